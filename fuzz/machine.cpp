// Fuzzes the whole machine with a hostile cartridge: the input is a short header and the image
// of 1 to 4 pages, run for 3 to 5 frames with every frame drawn as a Master System, a Game Gear
// or a Master System already in the TMS9918 mode, on any cartridge board, with the pads pressed
// from the input.
//
// Header: byte 0 the machine and timing, byte 1 the sound and picture settings, byte 2 the
// board (chosen from the image as a ".sms" or ".sg" file, or set), then two pad bytes per frame. Everything after the header is the image, its last page padded with 0xFF
// as an unprogrammed ROM reads.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/boards.h"
#include "core/cartridge.h"
#include "core/machine.h"
#include "core/settings.h"
#include "fuzz_support.h"
#include "video/ports.h"
#include "video/vdp.h"

constexpr int MAX_FRAMES = 5;
constexpr size_t HEADER_SIZE = 3 + 2 * MAX_FRAMES;
constexpr size_t MAX_PAGES = 4;

// The keys of the default key map, in the order of the pad bits below: player 1 up, down,
// left, right, buttons 1 and 2, player 2 up, down (the first pad byte), player 2 left,
// right, buttons 1 and 2, pause (Start on the Game Gear) and reset (the second).
static const char *const pad_keys[16] = {"up", "down",  "left", "right", "alt", "ctrl",
                                         "1",  "q",     "w",    "e",     "2",   "3",
                                         "space", "escape", nullptr, nullptr};

// Each frame, every pad key is pressed or released as its bit says.
static std::string pad_script(const uint8_t *pads, int frames) {
    std::string script;
    for (int f = 0; f < frames; ++f) {
        unsigned bits = pads[2 * f] | pads[2 * f + 1] << 8;
        for (int k = 0; k < 16; ++k) {
            if (!pad_keys[k]) continue;
            script += std::to_string(f) + ":" + pad_keys[k] + ((bits >> k) & 1 ? "+ " : "- ");
        }
    }
    return script;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint8_t header[HEADER_SIZE];
    const fuzz_bytes rest = fuzz_split_head(data, size, header);
    const uint8_t *image = rest.data;
    const size_t image_size = rest.size;

    const uint8_t machine = header[0] % 3; // 0 Master System, 1 Game Gear, 2 TMS9918 mode
    const int frames = 3 + (header[1] >> 6) % 3;

    std::vector<std::vector<uint8_t>> pages;
    size_t page_count = (image_size + ROM_PAGE_SIZE - 1) / ROM_PAGE_SIZE;
    if (page_count == 0) page_count = 1;
    if (page_count > MAX_PAGES) page_count = MAX_PAGES;
    for (size_t p = 0; p < page_count; ++p) {
        pages.emplace_back(ROM_PAGE_SIZE, 0xFF);
        const size_t at = p * ROM_PAGE_SIZE;
        if (at < image_size)
            std::memcpy(pages[p].data(), image + at,
                        std::min<size_t>(ROM_PAGE_SIZE, image_size - at));
    }

    fuzz_power_on(frames, pad_script(header + 3, frames));
    emu_settings_record &s = emu_settings;
    s.keepspeed = 0;
    s.frameskip = 1; // every frame drawn
    s.lineintmode = (header[0] >> 2) % 3;
    if (header[0] & 0x10) s.lines_per_frame = 262;
    s.vblank_optional = (header[0] >> 5) & 1;
    s.linecount_mode = 1 + ((header[0] >> 6) & 1);
    if (header[0] & 0x80) s.spritecollision = 0;
    s.colourapprox = header[1] & 1;
    s.ggscreen = (header[1] >> 1) & 1;
    s.noborder = (header[1] >> 2) & 1;
    s.fmsound = (header[1] >> 3) & 1;
    if (header[1] & 0x10) s.adlib = 0; // the PC speaker plays the PSG
    s.lightgun = (header[1] >> 5) & 1;

    // 0 and 1: chosen from the image, named as a Master System or an SG-1000 cartridge (its
    // Codemasters or Sega header, its size, its first bank writes); 2-5: each board set.
    const uint8_t board_choice = header[2] % 6;
    std::strcpy(work_path, board_choice == 1 ? "fuzz.sg" : "fuzz.sms");
    const uint8_t setting = board_choice < 2 ? BOARD_AUTO : static_cast<uint8_t>(board_choice - 2);
    fuzz_insert_cartridge(pages, machine == 1, setting);
    if (machine == 2) {
        // Register 4 = 3 with mode 4 off: the TMS9918 Graphics II picture from the first line.
        const uint8_t tms_registers[][2] = {{0, 0x02}, {1, 0xE2}, {4, VDP_R4_TMS}};
        for (const auto &r : tms_registers) {
            port_out(PORT_VDP_CONTROL, r[1]);
            port_out(PORT_VDP_CONTROL, static_cast<uint8_t>(VDP_CODE_REGISTER + r[0]));
        }
    }
    fuzz_run_frames();
    fuzz_power_off();
    return 0;
}
