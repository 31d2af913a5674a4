// See fuzz_support.h. The machine is set up the way the headless picture tests set it up, and
// taken down the same way, so the fuzzers run the program's own routines only.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "core/boards.h"
#include "core/machine.h"
#include "core/settings.h"
#include "host/front_end.h"
#include "input/keyboard.h"
#include "screens/par.h"
#include "sound/psg.h"
#include "sound/ym2413.h"
#include "video/display.h"
#include "video/lightgun.h"
#include "video/ports.h"
#include "video/render.h"
#include "video/scheduler.h"
#include "video/vdp.h"
#include "z80/z80.h"

namespace fs = std::filesystem;

static fs::path folder;

static void remove_folder() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
}

static const fs::path &temporary_folder() {
    if (folder.empty()) {
        std::error_code error;
        fs::path base = fs::temp_directory_path(error);
        if (error) base = "/tmp";
        std::string pattern = (base / "corvale-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("corvale fuzz: no temporary folder");
            std::abort();
        }
        folder = pattern;
        std::atexit(remove_folder);
    }
    return folder;
}

std::string fuzz_path(const std::string &name) {
    return (temporary_folder() / name).string();
}

bool fuzz_write_file(const std::string &path, const uint8_t *data, size_t size) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

void fuzz_clear_folder() {
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator(temporary_folder(), ignored))
        fs::remove_all(entry.path(), ignored);
}

void fuzz_power_on(long frames, const std::string &keys) {
    host_options host;
    host.headless = true;
    host.frames = frames;
    pc_init(host);
    std::string error;
    if (!keys.empty() && !pc_load_key_script(keys, &error)) {
        std::fprintf(stderr, "corvale fuzz: key script refused: %s\n", error.c_str());
        std::abort();
    }
    settings_defaults("corvale");
    run_state = RUN_EMULATE;
    cart_loaded = 0;
    gg_cart = gg_mode = 0;
    // Bytes that only program start sets: the machine reset leaves them as the last run left
    // them (Game Gear ports 2-5, the scheduler's counters, the cheat table, the sound chips).
    gg_port2 = gg_port3 = gg_port4 = gg_port5 = 0;
    irq_lines = 0;
    line_counter = 0xFF;
    frameskip_count = 0;
    hscroll_pending = 0;
    status_latch = 0;
    crosshair_phase = 0;
    for (auto &r : ym_regs)
        r = 0;
    par_clear();
    allocate_machine_memory();
}

void fuzz_insert_cartridge(std::vector<std::vector<uint8_t>> &pages, bool game_gear,
                           uint8_t board_setting) {
    gg_cart = gg_mode = game_gear ? 1 : 0;
    machine_reset();
    for (size_t p = 0; p < pages.size() && p < MAX_ROM_PAGES; ++p)
        rom_pages[p] = pages[p].data();
    rom_page_count = static_cast<uint16_t>(pages.size());
    unsigned span = 1;
    while (span < pages.size())
        span <<= 1;
    bank_mask = static_cast<uint8_t>(span - 1);
    choose_board(board_setting);
    set_initial_map();
    opl_found = opl_detect();
    opl_reset();
    display_init();
    clear_screen();
    decode_all_rows();
    kbd_hook();
}

void fuzz_run_frames() {
    frameskip_count = 0;
    run_state = RUN_EMULATE;
    sound_resume();
    while (run_state == RUN_EMULATE) {
        if (gg_mode)
            run_z80_gg();
        else
            run_z80_sms();
    }
}

void fuzz_power_off() {
    kbd_unhook();
    display_shutdown();
    for (auto &page : rom_pages)
        page = nullptr;
    rom_page_count = 0;
    free_machine_memory();
    gg_cart = gg_mode = 0;
    run_state = RUN_EMULATE;
    pc_shutdown();
}
