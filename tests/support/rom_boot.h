// Runs a cartridge image from ../shared/roms on the headless virtual PC, for whole-image tests:
// the machine is reset, the image is paged in, the keyboard handler is hooked, and the Z80 runs
// until the headless front end's frame count ends it. Afterwards the machine's state and the
// published picture can be read.
#pragma once
#include <cstdint>
#include <string>

struct rom_boot_options {
    long frames = 60;
    std::string keys; // headless key script: "N:key" presses at frame N, releases at N + 1
    uint8_t lineintmode = 0;
    uint16_t lines_per_frame = 311;
    bool sound = false; // detect the OPL chip as start-up does and capture its sound at 44100 Hz
};

// False when the image cannot be read. Every call starts from a fresh machine and PC.
bool rom_boot_run(const char *path, const rom_boot_options &options);
// Releases what rom_boot_run obtained.
void rom_boot_end();

// count name-table entries of picture row `row` from column `column` as text: entry 0 is a
// blank, any other entry e is the character e + char_offset.
std::string rom_boot_text(int row, int column, int count, int char_offset = 0);
// True when some row of the name table holds `text` (with the same character offset).
bool rom_boot_screen_has(const std::string &text, int char_offset = 0);
