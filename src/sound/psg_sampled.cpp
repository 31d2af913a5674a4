// The sampled output: the PSG chip synthesised in the program's emulated time and handed to the
// sound card's DAC in the frames its rate asks for. The card's first frame sounds when it starts;
// from then on the frames follow one another, so the program counts them from its own clock.
#include "sound/psg_sampled.h"

#include <utility>

#include "core/settings.h"
#include "host/pc.h"
#include "sound/psg.h"
#include "sound/psg_chip.h"
#include "video/scheduler.h"

uint8_t psg_sampled_on;

static psg_chip chip;
static bool chip_ready;         // initialised, at chip.rate
static bool registers_current;  // the chip followed every write since it took psg_regs
static int64_t stopped_at = -1; // emulated time the output last stopped
static uint32_t ring_at;        // where the next frames go in the card's memory

static void write_rate(uint32_t rate) {
    for (int i = 0; i < 3; ++i)
        outb(static_cast<uint16_t>(PC_PORT_DAC_RATE + i), static_cast<uint8_t>(rate >> (8 * i)));
}

// Renders the frames due by now into the card's memory and queues them.
static void hand_over(int64_t now) {
    int16_t *memory = dac_memory();
    for (;;) {
        int16_t *at = memory + 2 * ring_at;
        int n = psg_chip_render(chip, now, at, PC_DAC_MEMORY_FRAMES - static_cast<int>(ring_at));
        if (n == 0) break;
        if (emu_settings.swapspeakers)
            for (int i = 0; i < n; ++i)
                std::swap(at[2 * i], at[2 * i + 1]);
        outb(PC_PORT_DAC_COUNT, static_cast<uint8_t>(n));
        outb(PC_PORT_DAC_COUNT + 1, static_cast<uint8_t>(n >> 8));
        ring_at = (ring_at + static_cast<uint32_t>(n)) % PC_DAC_MEMORY_FRAMES;
    }
}

void psg_sampled_start() {
    if (psg_sampled_on) return;
    const int64_t now = emulated_tstates();
    const uint32_t rate = emu_settings.samplerate;
    if (!chip_ready || chip.rate != rate) {
        psg_chip_init(chip, rate, now);
        chip_ready = true;
        registers_current = false;
    } else {
        psg_chip_restart(chip, now);
    }
    // The game ran on another output since the chip last listened: it takes the register file.
    if (stopped_at != now) registers_current = false;
    if (!registers_current) {
        psg_chip_load(chip, psg_regs, now);
        psg_chip_stereo(chip, gg_stereo, now);
        registers_current = true;
    }
    chip.noise_enabled = emu_settings.whitenoise;
    write_rate(rate);
    outb(PC_PORT_DAC_CONTROL, PC_DAC_PLAY);
    ring_at = 0;
    psg_sampled_on = 1;
}

void psg_sampled_stop() {
    if (!psg_sampled_on) return;
    stopped_at = emulated_tstates();
    hand_over(stopped_at);
    outb(PC_PORT_DAC_CONTROL, 0);
    psg_sampled_on = 0;
}

void psg_sampled_port_byte(uint8_t value) {
    const int64_t now = emulated_tstates();
    hand_over(now);
    psg_chip_write(chip, value, now);
}

void psg_sampled_stereo(uint8_t value) {
    const int64_t now = emulated_tstates();
    hand_over(now);
    psg_chip_stereo(chip, value, now);
}

void psg_sampled_frame_end() {
    hand_over(emulated_tstates());
}

void psg_sampled_power_on() {
    // The counters, the noise register and the output capacitor start afresh, as the chip's
    // do when the console is switched on; the first start initialises them.
    chip_ready = false;
    if (!psg_sampled_on) {
        registers_current = false;
        return;
    }
    const int64_t now = emulated_tstates();
    hand_over(now);
    psg_chip_init(chip, chip.rate, now);
    chip_ready = true;
    psg_chip_load(chip, psg_regs, now);
    psg_chip_stereo(chip, gg_stereo, now);
    chip.noise_enabled = emu_settings.whitenoise;
    registers_current = true;
}

void psg_sampled_load_registers() {
    registers_current = false;
    if (!psg_sampled_on) return;
    const int64_t now = emulated_tstates();
    hand_over(now);
    psg_chip_load(chip, psg_regs, now);
    registers_current = true;
}
