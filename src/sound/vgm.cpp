// The VGM recorder. The commands go to the file as the game writes: a wait for the emulated time
// passed since the last command (0x61 with a 16-bit count, 0x62 and 0x63 for a 60 Hz or 50 Hz
// frame, 0x70-0x7F for 1-16 samples), then 0x50 (PSG byte), 0x4F (Game Gear stereo) or 0x51
// (YM2413 register and value). The header, whose counts are known only at the end, is written
// last over the space kept for it, followed by 0x66 and a GD3 tag naming the game.
#include "sound/vgm.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/replace_file.h"
#include "core/settings.h"
#include "sound/psg.h"
#include "sound/psg_chip.h"
#include "sound/ym2413.h"
#include "video/scheduler.h"

uint8_t vgm_recording;

constexpr uint32_t VGM_VERSION = 0x151;
constexpr uint32_t VGM_SAMPLE_RATE = 44100;
constexpr long VGM_HEADER_SIZE = 0x80;
constexpr uint8_t VGM_GG_STEREO = 0x4F, VGM_PSG = 0x50, VGM_YM2413 = 0x51;
constexpr uint8_t VGM_WAIT = 0x61, VGM_WAIT_735 = 0x62, VGM_WAIT_882 = 0x63, VGM_WAIT_SHORT = 0x70;
constexpr uint8_t VGM_END = 0x66;
constexpr uint8_t YM_LAST_REGISTER = 0x38;

static replacement_file out;
static bool written_ok;
static int64_t start_time;       // emulated T-states when the recording began
static uint64_t samples_written; // waits written so far
static bool ym_used;
static char requested_path[PATH_BUFFER_SIZE];

static void put(const void *bytes, size_t n) {
    if (written_ok) written_ok = std::fwrite(bytes, 1, n, out.file) == n;
}
static void put8(uint8_t v) {
    put(&v, 1);
}
static void put16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    put(b, 2);
}
static void put32(uint32_t v) {
    put16(static_cast<uint16_t>(v));
    put16(static_cast<uint16_t>(v >> 16));
}

// Waits up to the present emulated time.
static void catch_up() {
    const uint64_t now =
        static_cast<uint64_t>(emulated_tstates() - start_time) * VGM_SAMPLE_RATE / PSG_MASTER_CLOCK;
    uint64_t wait = now > samples_written ? now - samples_written : 0;
    samples_written += wait;
    while (wait > 0) {
        if (wait == 735 || wait == 882) {
            put8(wait == 735 ? VGM_WAIT_735 : VGM_WAIT_882);
            return;
        }
        if (wait <= 16) {
            put8(static_cast<uint8_t>(VGM_WAIT_SHORT + wait - 1));
            return;
        }
        const uint16_t n = static_cast<uint16_t>(wait > 0xFFFF ? 0xFFFF : wait);
        put8(VGM_WAIT);
        put16(n);
        wait -= n;
    }
}

void vgm_psg_byte(uint8_t value) {
    catch_up();
    put8(VGM_PSG);
    put8(value);
}

void vgm_gg_stereo(uint8_t value) {
    catch_up();
    put8(VGM_GG_STEREO);
    put8(value);
}

void vgm_ym_write(uint8_t reg, uint8_t value) {
    catch_up();
    ym_used = true;
    put8(VGM_YM2413);
    put8(reg);
    put8(value);
}

// The chips' registers as they stand, so that a player starts where the game is.
static void write_present_state() {
    for (int c = 0; c < 3; ++c) {
        const uint16_t period = psg_regs[2 * c] & 0x3FF;
        vgm_psg_byte(static_cast<uint8_t>(0x80 | c << 5 | (period & 0x0F)));
        vgm_psg_byte(static_cast<uint8_t>(period >> 4));
    }
    vgm_psg_byte(static_cast<uint8_t>(0xE0 | (psg_regs[6] & 7)));
    for (int c = 0; c < 4; ++c)
        vgm_psg_byte(static_cast<uint8_t>(0x90 | c << 5 | (psg_regs[2 * c + 1] & 0x0F)));
    if (gg_cart) vgm_gg_stereo(gg_stereo);
    bool any = false;
    for (int r = 0; r <= YM_LAST_REGISTER; ++r)
        any = any || ym_regs[r] != 0;
    if (emu_settings.fmsound == 1 && any)
        for (int r = 0; r <= YM_LAST_REGISTER; ++r)
            vgm_ym_write(static_cast<uint8_t>(r), ym_regs[r]);
}

void vgm_start(const replacement_file &file) {
    out = file;
    written_ok = true;
    ym_used = false;
    samples_written = 0;
    start_time = emulated_tstates();
    const uint8_t room[VGM_HEADER_SIZE] = {};
    put(room, sizeof room); // the header comes at the end
    vgm_recording = 1;
    write_present_state();
}

// A GD3 text: UTF-16, little-endian, ending in a zero.
static void put_gd3_text(const std::string &text) {
    for (unsigned char c : text)
        put16(c < 0x80 ? c : '?');
    put16(0);
}

// The running image's name, from its battery file's path (the image's, with another extension).
static std::string game_name() {
    if (!cart_loaded) return "";
    const char *name = battery_path;
    for (const char *p = battery_path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    std::string s = name;
    size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

static void write_gd3() {
    const std::string system = gg_cart                      ? "Sega Game Gear"
                               : emu_settings.language == 1 ? "Sega Mark III"
                                                            : "Sega Master System";
    // Track, game, system and author in English and Japanese, the date, who made the file and
    // a note.
    const std::string texts[11] = {"", "", game_name(), "", system, "", "", "", "", "Corvale", ""};
    uint32_t length = 0;
    for (const auto &t : texts)
        length += 2 * (static_cast<uint32_t>(t.size()) + 1);
    put("Gd3 ", 4);
    put32(0x100);
    put32(length);
    for (const auto &t : texts)
        put_gd3_text(t);
}

static void write_header(uint32_t gd3_at, uint32_t end_at) {
    uint8_t h[VGM_HEADER_SIZE] = {};
    auto set32 = [&h](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(h, "Vgm ", 4);
    set32(0x04, end_at - 0x04);
    set32(0x08, VGM_VERSION);
    set32(0x0C, PSG_MASTER_CLOCK);
    set32(0x10, ym_used ? PSG_MASTER_CLOCK : 0); // the YM2413 runs from the same clock
    set32(0x14, gd3_at - 0x14);
    set32(0x18, static_cast<uint32_t>(samples_written));
    set32(0x24, emu_settings.lines_per_frame == 262 ? 60 : 50);
    h[0x28] = static_cast<uint8_t>(PSG_NOISE_FEEDBACK);
    h[0x29] = static_cast<uint8_t>(PSG_NOISE_FEEDBACK >> 8);
    h[0x2A] = PSG_NOISE_WIDTH;
    h[0x2B] = 0; // Sega's PSG: period 0 is not 0x400, output not negated, stereo, clock / 8 on
    set32(0x34, VGM_HEADER_SIZE - 0x34);
    if (written_ok) written_ok = std::fseek(out.file, 0, SEEK_SET) == 0;
    put(h, sizeof h);
}

bool vgm_stop() {
    if (!vgm_recording) return false;
    catch_up();
    put8(VGM_END);
    const long gd3_at = std::ftell(out.file);
    write_gd3();
    const long end_at = std::ftell(out.file);
    written_ok = written_ok && gd3_at > 0 && end_at > 0;
    write_header(static_cast<uint32_t>(gd3_at), static_cast<uint32_t>(end_at));
    vgm_recording = 0;
    return replacement_commit(out, written_ok);
}

void vgm_record_from_start(const char *path) {
    std::snprintf(requested_path, sizeof requested_path, "%s", path);
}

void vgm_start_requested() {
    if (!requested_path[0]) return;
    replacement_file file;
    if (replacement_open(file, requested_path))
        vgm_start(file);
    else
        std::printf("Cannot record %s\n", requested_path);
    requested_path[0] = 0;
}
