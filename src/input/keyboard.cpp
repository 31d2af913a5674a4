// The keyboard interrupt handler: make and break codes become the pad bits of the Master
// System ports, the Game Gear Start button, the pause NMI, the reset button and the function
// keys' requests to the run loop.
#include "input/keyboard.h"

#include "core/machine.h"
#include "core/settings.h"
#include "host/pc.h"
#include "video/ports.h"
#include "z80/z80.h"

constexpr uint8_t PIC_END_OF_INTERRUPT = 0x20;

static interrupt_handler saved_vector9;

void kbd_hook() {
    cli();
    saved_vector9 = get_vector(PC_VECTOR_KEYBOARD);
    set_vector(PC_VECTOR_KEYBOARD, kbd_interrupt);
    sti();
}

void kbd_unhook() {
    cli();
    set_vector(PC_VECTOR_KEYBOARD, saved_vector9);
    sti();
}

static void function_key(uint8_t key) {
    switch (key) {
    case KEY_F1:
        run_state = RUN_HELP;
        break;
    case KEY_F2:
        run_state = RUN_SAVE_SCREEN;
        break;
    case KEY_F3:
        run_state = RUN_CHEATS;
        break;
    case KEY_F4:
        run_state = RUN_JOYSTICK_OPTIONS;
        break;
    case KEY_F5:
        run_state = RUN_LOAD_CART;
        break;
    case KEY_F6:
        run_state = RUN_SAVE_SNAP;
        break;
    case KEY_F7:
        run_state = RUN_LOAD_SNAP;
        break;
    case KEY_F8:
        run_state = RUN_OPTIONS;
        break;
    case KEY_F9:
        emu_settings.top_line = static_cast<uint16_t>(emu_settings.top_line + 1);
        break;
    case KEY_F10:
        run_state = RUN_QUIT_PROMPT;
        break;
    case KEY_F11:
        run_state = RUN_SOUND_OPTIONS;
        break;
    default:
        break; // F12 and every other key: no request
    }
}

// One pad bit: cleared while its key is held (the ports are active low), set on release.
static void pad_bit(uint8_t &image, uint8_t bit, bool pressed) {
    if (pressed)
        image = static_cast<uint8_t>(image & ~bit);
    else
        image = static_cast<uint8_t>(image | bit);
}

void kbd_key_byte(uint8_t code) {
    const uint8_t key = code & 0x7F;
    const bool pressed = (code & KBD_BREAK) == 0;
    const emu_settings_record &s = emu_settings;

    // The grey keys' 0xE0 prefix arrives as a "release" of key 0x60, which no setting and no
    // function key uses, so the grey arrows act exactly like the keypad arrows.
    if (pressed) function_key(key);

    // Every setting is compared in this order and every match acts: a key given to two
    // settings moves both bits.
    if (key == s.key_reset) pad_bit(port_dd, 0x10, pressed);
    if (key == s.key_pause) {
        if (gg_cart)
            pad_bit(gg_port0, 0x80, pressed); // Start is held until the release
        else if (pressed)
            z80_state.nmi_pending = 1; // each make code (repeats too) is one more pause
    }
    if (key == s.key_player1up) pad_bit(port_dc, 0x01, pressed);
    if (key == s.key_player1down) pad_bit(port_dc, 0x02, pressed);
    if (key == s.key_player1left) pad_bit(port_dc, 0x04, pressed);
    if (key == s.key_player1right) pad_bit(port_dc, 0x08, pressed);
    if (key == s.key_player1button1) pad_bit(port_dc, 0x10, pressed);
    if (key == s.key_player1button2) pad_bit(port_dc, 0x20, pressed);
    if (key == s.key_player2up) pad_bit(port_dc, 0x40, pressed);
    if (key == s.key_player2down) pad_bit(port_dc, 0x80, pressed);
    if (key == s.key_player2left) pad_bit(port_dd, 0x01, pressed);
    if (key == s.key_player2right) pad_bit(port_dd, 0x02, pressed);
    if (key == s.key_player2button1) pad_bit(port_dd, 0x04, pressed);
    if (key == s.key_player2button2) pad_bit(port_dd, 0x08, pressed);
}

void kbd_interrupt() {
    kbd_key_byte(inb(PC_PORT_KBD_DATA));
    outb(PC_PORT_PIC_COMMAND, PIC_END_OF_INTERRUPT);
}
