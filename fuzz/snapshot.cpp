// Fuzzes the snapshot loader: the input (after its first byte) is the file, loaded while a
// Master System or a Game Gear cartridge runs (bit 0 of the first byte). A file the loader
// takes is then run for a frame, so the state it restored is also played.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/machine.h"
#include "files/snapshot.h"
#include "fuzz_support.h"
#include "video/display.h"
#include "video/render.h"
#include "z80/z80.h"

constexpr int CARTRIDGE_PAGES = 4;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const bool game_gear = data[0] & 1;
    const std::string file = fuzz_path(game_gear ? "snap.ggd" : "snap.msd");
    if (!fuzz_write_file(file, data + 1, size - 1)) return 0;

    // Every byte of page p is p, so the paging a snapshot restores shows in what is read.
    std::vector<std::vector<uint8_t>> pages;
    for (int p = 0; p < CARTRIDGE_PAGES; ++p)
        pages.emplace_back(ROM_PAGE_SIZE, static_cast<uint8_t>(p));
    fuzz_power_on(1, "");
    fuzz_insert_cartridge(pages, game_gear);
    std::snprintf(work_path, sizeof work_path, "%s", file.c_str());
    if (load_snapshot() == 0) {
        // As the run loop completes a load from the browser.
        z80_state.halted = 0;
        gg_mode = gg_cart;
        build_scr_line();
        decode_all_rows();
        fuzz_run_frames();
    }
    fuzz_power_off();
    return 0;
}
