// A stand-in for the PC's input devices behind the virtual PC's ports, for tests: the keyboard
// controller's data byte at 0x60, the interrupt controller's end-of-interrupt at 0x20, and a
// game port at 0x201 whose axis bits read 1 for a set number of reads after each write.
#pragma once
#include <cstdint>

struct input_ports_state {
    uint8_t key_byte = 0;     // what port 0x60 reads
    int eoi_count = 0;        // writes of 0x20 to port 0x20
    int game_port_writes = 0; // writes to port 0x201 (each fires the one-shots)
    // Reads for which each axis bit stays 1 after a write (A X, A Y, B X, B Y);
    // -1 is an axis with nothing connected: its bit reads 1 forever.
    int axis_reads[4] = {-1, -1, -1, -1};
    uint8_t buttons = 0xF0; // bits 4-7, 0 while a button is held
    int axis_left[4] = {0, 0, 0, 0};
};

extern input_ports_state input_ports;

// Puts the devices on the port hooks (and a fresh state in input_ports); remove takes them off.
void input_ports_install();
void input_ports_remove();
