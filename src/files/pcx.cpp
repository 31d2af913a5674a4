// PCX screen dumps of the host screen: the 128-byte header, each screen row run-length
// encoded on its own, the palette mark and the 256-entry palette that reproduces the colours
// of the picture, row by row, at 8 bits per component.
#include "files/pcx.h"

#include <cstring>

#include "core/machine.h"
#include "core/settings.h"
#include "files/save_file.h"
#include "host/pc.h"
#include "video/display.h"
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

bool pcx_picture_entry(uint8_t index) {
    if (vdp_tms_mode()) return index < TMS_COLOURS;
    if (emu_settings.colourapprox == 1) return index < FIXED_COLOURS;
    return index < CRAM_ENTRIES || (index == DAC_BORDER && emu_settings.noborder == 0);
}

static uint32_t rgb_of(const uint8_t dac_colour[3]) {
    return static_cast<uint32_t>(pc_dac_8bit(dac_colour[0]) << 16 |
                                 pc_dac_8bit(dac_colour[1]) << 8 | pc_dac_8bit(dac_colour[2]));
}

static int squared_distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int c = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        d += c * c;
    }
    return d;
}

// The file's palette as it is built: which entries hold a colour of the picture, and which.
struct pcx_palette {
    uint32_t colour[256];
    bool taken[256];
};

// An entry for a colour that its own index already gives another colour.
static uint8_t entry_for_colour(pcx_palette &p, uint32_t colour) {
    for (int i = 0; i < 256; ++i)
        if (p.taken[i] && p.colour[i] == colour) return static_cast<uint8_t>(i);
    for (int i = 255; i >= 0; --i) {
        if (p.taken[i]) continue;
        p.taken[i] = true;
        p.colour[i] = colour;
        return static_cast<uint8_t>(i);
    }
    int best = 0;
    for (int i = 1; i < 256; ++i)
        if (squared_distance(p.colour[i], colour) < squared_distance(p.colour[best], colour))
            best = i;
    return static_cast<uint8_t>(best);
}

void pcx_image(const pc_picture &picture, uint8_t *pixels, uint8_t palette[768]) {
    auto set_of_row = [&](int row) { return picture.row_colours_count ? picture.row_set[row] : 0; };
    static bool used[PC_SCREEN_HEIGHT][256];
    static uint8_t remap[PC_SCREEN_HEIGHT][256];
    std::memset(used, 0, sizeof used);
    for (int row = 0; row < PC_SCREEN_HEIGHT; ++row) {
        const uint8_t *line = picture.pixels + row * PC_SCREEN_WIDTH;
        for (int x = 0; x < PC_SCREEN_WIDTH; ++x)
            used[set_of_row(row)][line[x]] = true;
    }

    // The sets of row colours from the top of the picture down: an index keeps the colour it
    // shows first, and later rows' other colours for it move elsewhere.
    pcx_palette p = {};
    struct further_colour {
        uint8_t set, index;
        uint32_t colour;
    };
    static further_colour further[PC_SCREEN_HEIGHT * 256];
    int further_count = 0;
    bool seen[PC_SCREEN_HEIGHT] = {};
    for (int row = 0; row < PC_SCREEN_HEIGHT; ++row) {
        int k = set_of_row(row);
        if (seen[k]) continue;
        seen[k] = true;
        const uint8_t(*dac)[3] = pc_row_dac(picture, row);
        for (int i = 0; i < 256; ++i) {
            if (!used[k][i]) continue;
            uint32_t colour = rgb_of(dac[i]);
            if (!p.taken[i]) {
                p.taken[i] = true;
                p.colour[i] = colour;
            }
            remap[k][i] = static_cast<uint8_t>(i);
            if (p.colour[i] != colour)
                further[further_count++] = {static_cast<uint8_t>(k), static_cast<uint8_t>(i),
                                            colour};
        }
    }
    for (int n = 0; n < further_count; ++n)
        remap[further[n].set][further[n].index] = entry_for_colour(p, further[n].colour);

    for (int i = 0; i < 256; ++i) {
        // An entry no pixel uses keeps the colour the monitor had there if the picture's
        // colours live in it; the others are black.
        uint32_t colour = 0;
        if (p.taken[i])
            colour = p.colour[i];
        else if (pcx_picture_entry(static_cast<uint8_t>(i)))
            colour = rgb_of(picture.dac[i]);
        palette[3 * i] = static_cast<uint8_t>(colour >> 16);
        palette[3 * i + 1] = static_cast<uint8_t>(colour >> 8);
        palette[3 * i + 2] = static_cast<uint8_t>(colour);
    }
    for (int row = 0; row < PC_SCREEN_HEIGHT; ++row) {
        const uint8_t *map = remap[set_of_row(row)];
        for (int x = 0; x < PC_SCREEN_WIDTH; ++x) {
            int at = row * PC_SCREEN_WIDTH + x;
            pixels[at] = map[picture.pixels[at]];
        }
    }
}

// --- The file -------------------------------------------------------------------------------

bool pcx_write(std::FILE *file, const pc_picture &picture) {
    uint8_t header[PCX_HEADER_SIZE];
    build_header(header);
    bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header;

    static uint8_t pixels[PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT];
    uint8_t palette[1 + PCX_PALETTE_SIZE];
    palette[0] = PCX_PALETTE_MARK;
    pcx_image(picture, pixels, palette + 1);

    uint8_t encoded[2 * PC_SCREEN_WIDTH];
    for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
        size_t length = pcx_encode_row(pixels + y * PC_SCREEN_WIDTH, PC_SCREEN_WIDTH, encoded);
        if (std::fwrite(encoded, 1, length, file) != length) written = false;
    }
    if (std::fwrite(palette, 1, sizeof palette, file) != sizeof palette) written = false;
    return written;
}

// The picture is the one the player saw as the game stopped, with its light-gun mark if one was
// showing: what is on screen now is the file-name prompt.
static pc_picture kept_picture;

void pcx_keep_shown_picture() {
    host_shown_picture(&kept_picture);
}

static bool write_screen(std::FILE *file) {
    if (kept_picture.generation == 0) pcx_keep_shown_picture(); // no game picture was kept
    return pcx_write(file, kept_picture);
}

static const save_window_layout pcx_windows = {"SAVE SCREEN", 10, {0, 3, 32, 22}, {2, 3, 31, 22}};

uint8_t pcx_save() {
    return save_file(pcx_windows, ".pcx", write_screen);
}
