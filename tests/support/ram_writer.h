// A one-page cartridge for the tests of battery RAM: it maps cartridge RAM (0x08 to 0xFFFC),
// stores 0x5A at 0x8000, then waits in a loop; its ".sav" holds 0x5A first once it is saved.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

inline std::vector<uint8_t> ram_writer() {
    static const uint8_t code[] = {
        0xF3,             // DI
        0x3E, 0x08,       // LD A,08h
        0x32, 0xFC, 0xFF, // LD (FFFCh),A   cartridge RAM, bank 0, at 0x8000
        0x3E, 0x5A,       // LD A,5Ah
        0x32, 0x00, 0x80, // LD (8000h),A
        0x18, 0xFE,       // JR $
    };
    std::vector<uint8_t> image(0x4000, 0);
    std::copy(std::begin(code), std::end(code), image.begin());
    return image;
}
