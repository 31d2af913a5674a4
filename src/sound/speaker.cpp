// The PSG on the PC speaker: after every register write the loudest channel's pitch is played
// as one square wave from timer channel 2. Also the trace log "log.log", whose records the
// scan-line scheduler writes.
#include "sound/speaker.h"

#include "host/pc.h"
#include "sound/psg.h"

uint8_t sound_log_open;
FILE *sound_log_file;

// The PSG divider that gives f Hz on the speaker: 117283 / divider.
constexpr uint32_t PSG_TO_SPEAKER_HZ = 117283;
// Attenuations from this value up are too quiet to be worth a speaker tone.
constexpr uint8_t SPEAKER_QUIET_VOLUME = 12;

void psg_speaker_update() {
    uint8_t chosen = 0;
    uint8_t v = static_cast<uint8_t>(psg_regs[1] & 0xFF);
    for (uint8_t c = 1; c < 4; ++c) {
        // The whole word is compared: a word never written since reset (0xFFFF) never wins.
        if (psg_regs[2 * c + 1] < v) {
            chosen = c;
            v = static_cast<uint8_t>(psg_regs[2 * c + 1] & 0xFF);
        }
    }
    uint16_t d;
    if (chosen < 3)
        d = psg_regs[2 * chosen];
    else if ((psg_regs[6] & 3) == 3)
        d = psg_regs[4]; // noise clocked by tone 2
    else
        d = psg_regs[6]; // the noise control word itself
    const uint32_t f = d ? PSG_TO_SPEAKER_HZ / d : 1;
    if (v < SPEAKER_QUIET_VOLUME)
        speaker_tone(f);
    else
        speaker_off();
}

void speaker_tone(uint32_t f) {
    if (f <= 18) return; // below what the timer can divide down to: keep what plays
    const uint32_t divisor = PIT_CLOCK_HZ / f;
    const uint8_t gate = inb(PC_PORT_SPEAKER_GATE);
    if ((gate & SPEAKER_GATE_BITS) == 0) {
        outb(PC_PORT_SPEAKER_GATE, gate | SPEAKER_GATE_BITS);
        outb(PC_PORT_PIT_CONTROL, PIT_CH2_SQUARE_WAVE);
    }
    // A tone already sounding is only retuned, so its wave runs on without a restart.
    outb(PC_PORT_PIT_CHANNEL2, divisor & 0xFF);
    outb(PC_PORT_PIT_CHANNEL2, (divisor >> 8) & 0xFF);
}

void speaker_off() {
    outb(PC_PORT_SPEAKER_GATE, inb(PC_PORT_SPEAKER_GATE) & ~SPEAKER_GATE_BITS);
}

void sound_log_create() {
    sound_log_close(); // a second create starts the file afresh
    sound_log_file = std::fopen("log.log", "wb");
    if (!sound_log_file) {
        std::printf("Nasty error with PSG\n");
        return;
    }
    sound_log_open = 1;
}

void sound_log_close() {
    if (sound_log_file) std::fclose(sound_log_file);
    sound_log_file = nullptr;
    sound_log_open = 0;
}

void sound_log_frame_mark() {
    if (sound_log_open && sound_log_file) std::fputc(0xFF, sound_log_file);
}

void sound_log_line_interrupt(int vline, uint8_t iff1) {
    if (sound_log_open && sound_log_file)
        std::fprintf(sound_log_file, "vline=%d,iff1=%d\n", vline - 64, iff1);
}

void sound_log_interrupt(uint8_t peek_d000) {
    if (sound_log_open && sound_log_file)
        std::fprintf(sound_log_file, "peek 53248=%d\n", peek_d000);
}
