// The sampled-sound card at ports 0x220-0x229: its sample memory, rate and count registers, the
// play position its clock counts in emulated time, and the hand-over of each queued stretch of
// frames to the renderer, which mixes the DAC with the OPL chip and the speaker.
#include <algorithm>

#include "host/pc.h"
#include "host/pc_internal.h"

constexpr uint32_t DAC_DEFAULT_RATE = 44100;
// The rates the converter runs at; a rate outside them is taken as the nearest.
constexpr uint32_t DAC_MIN_RATE = 4000, DAC_MAX_RATE = 192000;

static int16_t memory[PC_DAC_MEMORY_FRAMES * 2];
static uint32_t rate_register;  // as written to 0x221-0x223
static uint32_t playing_rate;   // the rate of the stream playing, 0 while stopped
static uint32_t position_latch; // the play position as the last read of 0x224 saw it
static uint16_t count_register; // low byte as written to 0x228
static uint32_t ring_index;     // where the next queued frames begin in the memory

void sound_card_reset() {
    std::fill(std::begin(memory), std::end(memory), 0);
    rate_register = DAC_DEFAULT_RATE;
    playing_rate = 0;
    position_latch = 0;
    count_register = 0;
    ring_index = 0;
}

int16_t *dac_memory() {
    return memory;
}

static uint32_t clamped_rate() {
    return std::clamp(rate_register, DAC_MIN_RATE, DAC_MAX_RATE);
}

// Frames of the card's clock since power-on: at a scan-line boundary, as every event of the
// virtual PC.
static uint64_t play_position(uint32_t rate) {
    return pc_core.scanlines * PC_SCANLINE_TSTATES * rate / PC_Z80_CLOCK_HZ;
}

static void queue_frames(uint32_t count) {
    if (playing_rate == 0) return; // a stopped card plays nothing
    count = std::min<uint32_t>(count, PC_DAC_MEMORY_FRAMES);
    // The ring may wrap: the frames go to the renderer in at most two stretches.
    uint32_t first = std::min<uint32_t>(count, PC_DAC_MEMORY_FRAMES - ring_index);
    audio_dac_frames(memory + 2 * ring_index, (int)first);
    if (count > first) audio_dac_frames(memory, (int)(count - first));
    ring_index = (ring_index + count) % PC_DAC_MEMORY_FRAMES;
}

void sound_card_port_write(uint16_t port, uint8_t value) {
    switch (port) {
    case PC_PORT_DAC_CONTROL:
        if (value & PC_DAC_PLAY) {
            playing_rate = clamped_rate();
            ring_index = 0;
            audio_dac_start((int)playing_rate, play_position(playing_rate));
        } else if (playing_rate != 0) {
            playing_rate = 0;
            audio_dac_stop();
        }
        break;
    case PC_PORT_DAC_RATE:
    case PC_PORT_DAC_RATE + 1:
    case PC_PORT_DAC_RATE + 2: {
        int shift = 8 * (port - PC_PORT_DAC_RATE);
        rate_register = (rate_register & ~(0xFFu << shift)) | (uint32_t)value << shift;
        break;
    }
    case PC_PORT_DAC_COUNT:
        count_register = value;
        break;
    case PC_PORT_DAC_COUNT + 1:
        queue_frames(count_register | (uint32_t)value << 8);
        break;
    default:
        break;
    }
}

uint8_t sound_card_port_read(uint16_t port) {
    if (port < PC_PORT_DAC_POSITION || port > PC_PORT_DAC_POSITION + 3) return 0xFF;
    if (port == PC_PORT_DAC_POSITION)
        position_latch = (uint32_t)play_position(playing_rate ? playing_rate : clamped_rate());
    return (uint8_t)(position_latch >> (8 * (port - PC_PORT_DAC_POSITION)));
}
