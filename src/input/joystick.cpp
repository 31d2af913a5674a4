// PC joysticks on the game port: detection, the centre measurement and the per-frame poll
// that turns axis counts and button bits into the console's pad bits.
#include "input/joystick.h"

#include <cstdio>

#include "core/machine.h"
#include "core/settings.h"
#include "host/pc.h"
#include "video/ports.h"
#include "z80/z80.h"

uint16_t axis_count[4];
uint16_t button_up[4];
uint16_t axis_low[4];
uint16_t axis_high[4];
uint8_t joy_pressed[3];
uint8_t pause_armed;

enum : int { PRESS_DC = 0, PRESS_DD = 1, PRESS_GG = 2 };

// Fires the one-shots and reads until the axis bit drops. Returns the count left of 65535,
// 0 when the bit never dropped (nothing connected).
static uint16_t time_axis(uint8_t axis_bit) {
    cli();
    outb(PC_PORT_GAME, 1);
    uint16_t count = 0xFFFF;
    while (count != 0 && (inb(PC_PORT_GAME) & axis_bit) != 0)
        --count;
    sti();
    return count;
}

void detect_joysticks() {
    emu_settings.joysticks = 0;
    uint16_t left = time_axis(GAME_PORT_A_X);
    if (left == 0) return;
    emu_settings.joysticks = 1;
    std::printf("Joystick A : Yes %u\n", static_cast<unsigned>(left));
    left = time_axis(GAME_PORT_B_X);
    if (left == 0) return;
    emu_settings.joysticks = 2;
    std::printf("Joystick B : Yes %u\n", static_cast<unsigned>(left));
}

void read_game_port() {
    if (emu_settings.joysticks == 0) return;
    for (int i = 0; i < 4; ++i) {
        axis_count[i] = 0;
        button_up[i] = 0;
    }
    const uint8_t in_use = emu_settings.joysticks >= 2 ? 0x0F : 0x03;
    cli();
    outb(PC_PORT_GAME, 0);
    for (uint16_t polls = 0; polls < GAME_PORT_MAX_POLLS; ++polls) {
        const uint8_t bits = inb(PC_PORT_GAME);
        if ((bits & in_use) == 0) break;
        for (int i = 0; i < 4; ++i)
            if (bits & (1 << i)) ++axis_count[i];
    }
    const uint8_t bits = inb(PC_PORT_GAME);
    for (int i = 0; i < 4; ++i)
        button_up[i] = (bits >> (4 + i)) & 1;
    sti();
}

void measure_centres() {
    read_game_port();
    uint16_t width[4];
    for (int i = 0; i < 4; ++i) {
        const uint16_t c = axis_count[i];
        width[i] = c / 5;
        axis_low[i] = c - width[i];
        axis_high[i] = c + width[i]; // c + c/5 can pass 65535 only on a stuck axis
        if (axis_high[i] < c) axis_high[i] = 0xFFFF;
    }
    std::printf("disp_x_A=%u disp_x_B=%u\n", static_cast<unsigned>(width[JOY_A_X]),
                static_cast<unsigned>(width[JOY_B_X]));
    std::printf("disp_y_A=%u disp_y_B=%u\n", static_cast<unsigned>(width[JOY_A_Y]),
                static_cast<unsigned>(width[JOY_B_Y]));
}

void joystick_release() {
    // One uninterruptible change, so that a key event of the keyboard handler is never lost
    // between our read and write of a pad byte.
    cli();
    port_dc |= joy_pressed[PRESS_DC];
    port_dd |= joy_pressed[PRESS_DD];
    gg_port0 |= joy_pressed[PRESS_GG];
    joy_pressed[PRESS_DC] = joy_pressed[PRESS_DD] = joy_pressed[PRESS_GG] = 0;
    sti();
}

namespace {

// What this poll presses, collected first and applied in one step.
struct press_set {
    uint8_t bits[3] = {0, 0, 0};
    void press(int image, uint8_t bit) { bits[image] |= bit; }
};

// An axis of one joystick as two directions: below the dead zone is left or up, above it
// right or down.
void axis(press_set &p, int a, int image, uint8_t low_bit, uint8_t high_bit) {
    if (axis_count[a] < axis_low[a]) p.press(image, low_bit);
    if (axis_count[a] > axis_high[a]) p.press(image, high_bit);
}

// Buttons 3 and 4 of a four-button pad on a Master System cartridge: one pause per press,
// re-armed only when both are seen released.
void pause_rule(bool held3, bool held4) {
    if (!held3 && !held4) pause_armed = 1;
    if (pause_armed && (held3 || held4)) {
        z80_state.nmi_pending = 1;
        pause_armed = 0;
    }
}

} // namespace

void joystick_press() {
    const emu_settings_record &s = emu_settings;
    // Button flags by game-port bit 4-7; a flag of 1 means not held.
    uint16_t up[4] = {button_up[0], button_up[1], button_up[2], button_up[3]};
    uint16_t t;
    if (s.fourbuttonpad == 1) { // Gravis GamePad: its buttons 2 and 3 come in bits 6 and 5
        t = up[1], up[1] = up[2], up[2] = t;
    }
    if (s.buttonswap) { // after the Gravis swap
        t = up[0], up[0] = up[1], up[1] = t;
        t = up[2], up[2] = up[3], up[3] = t;
    }
    const bool held4 = up[0] == 0, held5 = up[1] == 0, held6 = up[2] == 0, held7 = up[3] == 0;

    press_set p;
    if (!gg_cart && s.p2joy) {
        // Joystick A plays player 2.
        axis(p, JOY_A_X, PRESS_DD, 0x01, 0x02);
        axis(p, JOY_A_Y, PRESS_DC, 0x40, 0x80);
        if (s.fourbuttonpad) pause_rule(held6, held7);
        if (held4) p.press(PRESS_DD, 0x04);
        if (held5) p.press(PRESS_DD, 0x08);
    } else {
        axis(p, JOY_A_X, PRESS_DC, 0x04, 0x08);
        axis(p, JOY_A_Y, PRESS_DC, 0x01, 0x02);
        if (s.joysticks >= 2) {
            axis(p, JOY_B_X, PRESS_DD, 0x01, 0x02);
            axis(p, JOY_B_Y, PRESS_DC, 0x40, 0x80);
        }
        if (held4) p.press(PRESS_DC, 0x10);
        if (held5) p.press(PRESS_DC, 0x20);
        if (gg_cart) {
            if (held6 || held7) p.press(PRESS_GG, 0x80); // Start
        } else if (s.fourbuttonpad) {
            pause_rule(held6, held7);
        } else {
            // Joystick B's buttons are player 2's.
            if (held6) p.press(PRESS_DD, 0x04);
            if (held7) p.press(PRESS_DD, 0x08);
        }
    }

    cli();
    port_dc &= static_cast<uint8_t>(~p.bits[PRESS_DC]);
    port_dd &= static_cast<uint8_t>(~p.bits[PRESS_DD]);
    gg_port0 &= static_cast<uint8_t>(~p.bits[PRESS_GG]);
    for (int i = 0; i < 3; ++i)
        joy_pressed[i] |= p.bits[i];
    sti();
}

void poll_joysticks() {
    if (emu_settings.joysticks == 0) return;
    joystick_release();
    read_game_port();
    joystick_press();
}
