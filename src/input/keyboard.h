// The keyboard interrupt handler: pad bits from the key map, pause, reset and function keys.
// It owns vector 9 while the emulation runs and writes only single bytes that the main flow
// reads whole: the pad images, nmi_pending, run_state and top_line.
#pragma once
#include <cstdint>

// Set-1 scan codes of the function keys the handler acts on.
constexpr uint8_t KEY_F1 = 59;  // help screen
constexpr uint8_t KEY_F2 = 60;  // PCX screen dump
constexpr uint8_t KEY_F3 = 61;  // Pro Action Replay codes
constexpr uint8_t KEY_F4 = 62;  // joystick options
constexpr uint8_t KEY_F5 = 63;  // load another cartridge
constexpr uint8_t KEY_F6 = 64;  // save snapshot
constexpr uint8_t KEY_F7 = 65;  // load snapshot
constexpr uint8_t KEY_F8 = 66;  // emulation options
constexpr uint8_t KEY_F9 = 67;  // first line of the frame one lower (top_line + 1)
constexpr uint8_t KEY_F10 = 68; // quit prompt
constexpr uint8_t KEY_F11 = 87; // sound options
constexpr uint8_t KEY_F12 = 88; // nothing

constexpr uint8_t KBD_BREAK = 0x80; // bit 7 of a scan-code byte: the key was released

// Remembers the current vector 9 and installs the handler, with interrupts disabled.
void kbd_hook();
// Puts back the vector remembered by the last kbd_hook. Hook and unhook always alternate.
void kbd_unhook();

// The handler installed on vector 9: reads one byte from the keyboard controller, acts on it
// and acknowledges the interrupt. The byte is not passed on to the BIOS.
void kbd_interrupt();
// What the handler does with one make or break byte (the controller's data byte).
void kbd_key_byte(uint8_t code);
