// The game port at 0x201: two sticks (A and B) of two axes and two buttons. A write fires the four
// axis one-shots; each axis bit then reads 1 for a time that grows with the stick's deflection,
// measured on the bus clock, so it is a number of port reads. An axis with no stick behind it
// never drops. Button bits read 0 while held. Stick states may be set from any thread.
#include <atomic>

#include "host/pc.h"
#include "host/pc_internal.h"

// One-shot length in bus accesses: 8 at full left/up, about 208 at rest, 408 at full right/down.
constexpr int GAME_AXIS_MIN_READS = 8;
constexpr int GAME_AXIS_RANGE_READS = 400;
constexpr uint64_t GAME_AXIS_NEVER = ~0ull;

struct game_stick {
    std::atomic<bool> connected;
    std::atomic<int> x, y;
    std::atomic<uint8_t> buttons;
};

static game_stick sticks[2];
static uint64_t axis_end_ns[4];

void game_port_reset() {
    for (auto &s : sticks) {
        s.connected = false;
        s.x = 0;
        s.y = 0;
        s.buttons = 0;
    }
    for (auto &e : axis_end_ns)
        e = GAME_AXIS_NEVER;
}

void pc_set_stick(int stick, bool connected, int x, int y, uint8_t buttons) {
    if (stick < 0 || stick > 1) return;
    if (x < -32768) x = -32768;
    if (x > 32767) x = 32767;
    if (y < -32768) y = -32768;
    if (y > 32767) y = 32767;
    sticks[stick].x = x;
    sticks[stick].y = y;
    sticks[stick].buttons = buttons;
    sticks[stick].connected = connected;
}

void pc_set_pads(const pc_pad_reading *pads, int count) {
    if (count <= 0) {
        pc_set_stick(0, false, 0, 0, 0);
        pc_set_stick(1, false, 0, 0, 0);
        return;
    }
    const pc_pad_reading &a = pads[0];
    pc_set_stick(0, true, a.x, a.y, a.buttons & 3);
    if (count > 1) {
        const pc_pad_reading &b = pads[1];
        pc_set_stick(1, true, b.x, b.y, b.buttons & 3);
    } else if (a.button_count >= 4) {
        pc_set_stick(1, false, 0, 0, (uint8_t)(a.buttons >> 2 & 3));
    } else {
        pc_set_stick(1, false, 0, 0, 0);
    }
}

static uint64_t axis_reads(int value) {
    return GAME_AXIS_MIN_READS + (uint64_t)(value + 32768) * GAME_AXIS_RANGE_READS / 65535;
}

void game_port_write() {
    uint64_t after = pc_core.bus_ns + PC_BUS_ACCESS_NS;
    for (int s = 0; s < 2; ++s) {
        if (!sticks[s].connected) {
            axis_end_ns[2 * s] = axis_end_ns[2 * s + 1] = GAME_AXIS_NEVER;
            continue;
        }
        axis_end_ns[2 * s] = after + axis_reads(sticks[s].x) * PC_BUS_ACCESS_NS;
        axis_end_ns[2 * s + 1] = after + axis_reads(sticks[s].y) * PC_BUS_ACCESS_NS;
    }
}

uint8_t game_port_read() {
    uint8_t value = 0xF0;
    for (int a = 0; a < 4; ++a)
        if (pc_core.bus_ns < axis_end_ns[a]) value |= (uint8_t)(1 << a);
    for (int s = 0; s < 2; ++s) {
        uint8_t held = sticks[s].buttons.load(); // a pad's buttons 3-4 come without axes
        if (held & PC_STICK_BUTTON1) value &= (uint8_t) ~(0x10 << (2 * s));
        if (held & PC_STICK_BUTTON2) value &= (uint8_t) ~(0x20 << (2 * s));
    }
    return value;
}
