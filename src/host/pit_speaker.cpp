// The 8253/8254 timer as the program uses it: channel 0 (the system tick, vector 8) and channel
// 2 (the speaker's square wave), programmed through the control port 0x43, and the speaker gate
// bits of port 0x61.
#include "host/pc.h"
#include "host/pc_internal.h"

constexpr uint8_t PIT_ACCESS_LOW = 1, PIT_ACCESS_HIGH = 2, PIT_ACCESS_BOTH = 3;
constexpr uint8_t SPEAKER_GATE_BITS = 0x03; // bit 0 gates channel 2, bit 1 drives the speaker

struct pit_channel {
    uint8_t access;   // which bytes a data write loads
    bool high_next;   // low/high flip-flop of access mode 3
    uint16_t reload;  // count as written so far
    uint32_t divisor; // 1-65536 once complete
};

static pit_channel channels[3];
static uint8_t port61 = 0;

void pit_reset() {
    for (auto &c : channels)
        c = {PIT_ACCESS_BOTH, false, 0, 65536};
    port61 = 0;
}

static void speaker_changed() {
    audio_event(
        {PC_AUDIO_SPEAKER, (uint8_t)(port61 & SPEAKER_GATE_BITS), 0, channels[2].divisor, 0});
}

static void channel_loaded(int n) {
    pit_channel &c = channels[n];
    c.divisor = c.reload == 0 ? 65536 : c.reload;
    if (n == 0) pit_channel0_changed(c.divisor);
    if (n == 2) speaker_changed();
}

static void write_data(int n, uint8_t value) {
    pit_channel &c = channels[n];
    switch (c.access) {
    case PIT_ACCESS_LOW:
        c.reload = value;
        channel_loaded(n);
        break;
    case PIT_ACCESS_HIGH:
        c.reload = (uint16_t)(value << 8);
        channel_loaded(n);
        break;
    default:
        if (!c.high_next) {
            c.reload = (uint16_t)((c.reload & 0xFF00) | value);
            c.high_next = true;
        } else {
            c.reload = (uint16_t)((c.reload & 0x00FF) | value << 8);
            c.high_next = false;
            channel_loaded(n);
        }
        break;
    }
}

void pit_port_write(uint16_t port, uint8_t value) {
    switch (port) {
    case PC_PORT_PIT_CONTROL: {
        int n = value >> 6;
        uint8_t access = (value >> 4) & 3;
        if (n == 3 || access == 0) break; // read-back and counter latch: nothing to keep
        channels[n].access = access;
        channels[n].high_next = false;
        break;
    }
    case PC_PORT_PIT_CHANNEL0:
        write_data(0, value);
        break;
    case PC_PORT_PIT_CHANNEL2:
        write_data(2, value);
        break;
    case PC_PORT_SPEAKER_GATE: {
        bool changed = ((port61 ^ value) & SPEAKER_GATE_BITS) != 0;
        port61 = value;
        if (changed) speaker_changed();
        break;
    }
    }
}

uint8_t pit_port_read(uint16_t port) {
    if (port == PC_PORT_SPEAKER_GATE) return port61;
    int n = port == PC_PORT_PIT_CHANNEL0 ? 0 : 2;
    return (uint8_t)(channels[n].reload & 0xFF);
}

void pc_speaker_state(uint32_t *divisor, uint8_t *gate) {
    *divisor = channels[2].divisor;
    *gate = port61 & SPEAKER_GATE_BITS;
}
