// PCX screen dumps of the host screen: the 128-byte header, each screen row run-length
// encoded on its own, the palette mark and the 256-entry palette that reproduces the host
// colours of the picture at 8 bits per component.
#include "files/pcx.h"

#include <cstring>

#include "core/machine.h"
#include "core/settings.h"
#include "files/save_file.h"
#include "host/pc.h"
#include "video/display.h"
#include "video/render.h"
#include "video/vdp.h"

// --- Header ---------------------------------------------------------------------------------

// The header fields that are not zero; words are little-endian. The 16-colour palette at 16
// (48 bytes), the reserved byte at 64 and the filler from 70 on are all zero.
struct pcx_header_field {
    uint8_t offset;
    uint8_t size;
    uint16_t value;
};
constexpr pcx_header_field pcx_header[] = {
    {0, 1, 0x0A},                  // manufacturer: ZSoft
    {1, 1, 5},                     // version 5: a 256-colour palette follows the image
    {2, 1, 1},                     // run-length encoding
    {3, 1, 8},                     // bits per pixel
    {4, 2, 0},                     // x min
    {6, 2, 0},                     // y min
    {8, 2, PC_SCREEN_WIDTH - 1},   // x max
    {10, 2, PC_SCREEN_HEIGHT - 1}, // y max
    {12, 2, PC_SCREEN_WIDTH},      // horizontal resolution
    {14, 2, PC_SCREEN_HEIGHT},     // vertical resolution
    {65, 1, 1},                    // colour planes
    {66, 2, PC_SCREEN_WIDTH},      // bytes per line
    {68, 2, 1},                    // palette type: colour
};

static void build_header(uint8_t header[PCX_HEADER_SIZE]) {
    std::memset(header, 0, PCX_HEADER_SIZE);
    for (const auto &f : pcx_header) {
        header[f.offset] = static_cast<uint8_t>(f.value);
        if (f.size == 2) header[f.offset + 1] = static_cast<uint8_t>(f.value >> 8);
    }
}

// --- Image data -----------------------------------------------------------------------------

constexpr uint8_t PCX_RUN = 0xC0; // a byte with both top bits set counts the next byte's run
constexpr int PCX_LONGEST_RUN = 63;

size_t pcx_encode_row(const uint8_t *pixels, int count, uint8_t *out) {
    size_t length = 0;
    for (int i = 0; i < count;) {
        uint8_t value = pixels[i];
        int run = 1;
        while (i + run < count && run < PCX_LONGEST_RUN && pixels[i + run] == value)
            ++run;
        // A lone byte stands for itself unless it looks like a run count.
        if (run > 1 || value >= PCX_RUN) out[length++] = static_cast<uint8_t>(PCX_RUN | run);
        out[length++] = value;
        i += run;
    }
    return length;
}

// --- Palette --------------------------------------------------------------------------------

constexpr int FIXED_COLOURS = 64; // the Master System's 6-bit colours
constexpr int TMS_COLOURS = 16;
constexpr int CRAM_ENTRIES = 32;

// The host's 6-bit DAC levels at 8 bits: d becomes 4d + 3, and 0 stays 0.
static uint8_t from_dac(unsigned d) {
    return d ? static_cast<uint8_t>(4 * d + 3) : 0;
}
// A 2-bit Master System component (DAC 16v + 15) and a 4-bit Game Gear one (DAC 4v + 3).
static uint8_t from_sms(unsigned v) {
    return v ? static_cast<uint8_t>(64 * v + 63) : 0;
}
static uint8_t from_gg(unsigned v) {
    return v ? static_cast<uint8_t>(16 * v + 15) : 0;
}

static void sms_colour(uint8_t colour, uint8_t rgb[3]) {
    rgb[0] = from_sms(colour & 3);
    rgb[1] = from_sms((colour >> 2) & 3);
    rgb[2] = from_sms((colour >> 4) & 3);
}

// Colour RAM entry n as the host palette shows it.
static void cram_colour(unsigned n, uint8_t rgb[3]) {
    if (gg_mode) {
        uint8_t lo = VPAL[2 * n], hi = VPAL[2 * n + 1];
        rgb[0] = from_gg(lo & 0x0F);
        rgb[1] = from_gg(lo >> 4);
        rgb[2] = from_gg(hi & 0x0F);
    } else {
        sms_colour(VPAL[n], rgb);
    }
}

// Entries the picture does not use (32-63 and the cross-hair colours without colour
// approximation, 64 and above with it) are black, although the host shows colours there.
void pcx_palette_entry(uint8_t index, uint8_t rgb[3]) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (vdp_tms_mode()) {
        if (index < TMS_COLOURS)
            for (int c = 0; c < 3; ++c)
                rgb[c] = from_dac(tms_palette[index][c]);
    } else if (emu_settings.colourapprox == 1) {
        if (index < FIXED_COLOURS) sms_colour(index, rgb);
    } else if (index < CRAM_ENTRIES) {
        cram_colour(index, rgb);
    } else if (index == DAC_BORDER && emu_settings.noborder == 0) {
        // The Game Gear's border shows colour 0; the Master System's the backdrop that
        // register 7 picks from the sprite palette.
        cram_colour(gg_cart ? 0 : (vdp_reg[7] & 0x0F) | 0x10, rgb);
    }
}

// --- The file -------------------------------------------------------------------------------

bool pcx_write(std::FILE *file) {
    uint8_t header[PCX_HEADER_SIZE];
    build_header(header);
    bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header;

    const uint8_t *screen = display_memory();
    uint8_t encoded[2 * PC_SCREEN_WIDTH];
    for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
        size_t length = pcx_encode_row(screen + y * PC_SCREEN_WIDTH, PC_SCREEN_WIDTH, encoded);
        if (std::fwrite(encoded, 1, length, file) != length) written = false;
    }

    uint8_t palette[1 + PCX_PALETTE_SIZE];
    palette[0] = PCX_PALETTE_MARK;
    for (int i = 0; i < 256; ++i)
        pcx_palette_entry(static_cast<uint8_t>(i), palette + 1 + 3 * i);
    if (std::fwrite(palette, 1, sizeof palette, file) != sizeof palette) written = false;
    return written;
}

// The picture is drawn afresh from the VDP, so the file shows no light-gun marks.
static bool write_screen(std::FILE *file) {
    redraw_screen();
    return pcx_write(file);
}

static const save_window_layout pcx_windows = {"SAVE SCREEN", 10, {0, 3, 32, 22}, {2, 3, 31, 22}};

uint8_t pcx_save() {
    return save_file(pcx_windows, ".pcx", write_screen);
}
