// The line renderers. Tile patterns are kept decoded in EVRAM (one byte per pixel, rebuilt for
// the rows the VDP marked changed); a line is composed from it into a line buffer, sprites are
// laid over it, and the colour stage writes host palette indices into the display memory.
#include "video/render.h"

#include <bit>
#include <cstring>

#include "core/machine.h"
#include "core/settings.h"
#include "host/pc.h"
#include "video/display.h"
#include "video/vdp.h"

uint8_t *evram_source;

// Pixel byte in the line buffers: bits 0-3 colour, bit 4 sprite palette, bit 7 in front of
// sprites (a priority tile) or a sprite pixel already drawn.
constexpr uint8_t PIXEL_SPRITE_PALETTE = 0x10;
constexpr uint8_t PIXEL_FRONT = 0x80;
constexpr uint8_t PIXEL_SPRITE = PIXEL_FRONT | PIXEL_SPRITE_PALETTE;

// Name-table entry bits.
constexpr uint16_t NAME_TILE = 0x01FF;
constexpr uint16_t NAME_HFLIP = 0x0200;
constexpr uint16_t NAME_VFLIP = 0x0400;

// The Game Gear shows picture lines 24-167, columns 48-207.
constexpr int GG_FIRST_LINE = 24;
constexpr int GG_LAST_LINE = 167;
constexpr int GG_FIRST_COLUMN = 48;
constexpr int GG_WIDTH = 160;
constexpr int GG_LARGE_WIDTH = 240;

// The background and sprite pass work in line buffer 1 (through its pointer 256 bytes in);
// the TMS9918 renderer composes in line buffer 2.
static uint8_t *bg_buffer() {
    return line_buffer1 + 256;
}
static uint8_t *tms_buffer() {
    return line_buffer2 + 256;
}

static uint64_t load8(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
// A little-endian name-table entry.
static unsigned load_name(const uint8_t *p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else {
        return p[0] | p[1] << 8;
    }
}

static void store8(uint8_t *p, uint64_t v) {
    std::memcpy(p, &v, 8);
}

// The same byte in all eight lanes of a word.
static constexpr uint64_t lanes(uint8_t b) {
    return 0x0101010101010101ull * b;
}

// ---------------------------------------------------------------------------------------------
// Decoding tile rows

void decode_dirty_rows() {
    const uint8_t *source = evram_source ? evram_source : VRAM;
    for (unsigned i = 0; i < dirty_count; ++i) {
        unsigned r = dirty_rows[i];
        if (r >= VDP_ROWS_END) break;
        row_dirty[r] = 0;
        const uint8_t *planes = source + 4 * r;
        uint64_t pixels = plane_expand[planes[0]] | plane_expand[planes[1]] << 1 |
                          plane_expand[planes[2]] << 2 | plane_expand[planes[3]] << 3;
        store8(EVRAM + 8 * r, pixels);
    }
    dirty_rows[0] = VDP_ROWS_END;
    dirty_count = 0;
}

void decode_all_rows() {
    for (unsigned r = 0; r < VDP_ROWS; ++r) {
        dirty_rows[r] = static_cast<uint16_t>(r);
        row_dirty[r] = 1;
    }
    dirty_rows[VDP_ROWS] = VDP_ROWS_END;
    dirty_count = VDP_ROWS;
    decode_dirty_rows();
}

// ---------------------------------------------------------------------------------------------
// Colour stage: the composed line (256 pixel bytes) to host palette indices.

enum class colour_kind { palette_index, approximated, tms };

static uint8_t blank_pixel() {
    return emu_settings.colourapprox ? 0 : DAC_BORDER;
}

static void map_pixels(uint8_t *dst, const uint8_t *src, int count, colour_kind kind) {
    switch (kind) {
    case colour_kind::palette_index:
        for (int i = 0; i < count; i += 8)
            store8(dst + i, load8(src + i) & lanes(0x1F));
        break;
    case colour_kind::approximated:
        for (int i = 0; i < count; ++i)
            dst[i] = colour_map[src[i] & 0x1F];
        break;
    case colour_kind::tms:
        std::memcpy(dst, src, count);
        break;
    }
}

// The host rows a picture line lands on are drawn now: the VGA shows them with the colours
// the DAC holds at this moment.
static void rows_drawn(const uint8_t *dst, bool doubled_row) {
    int row = static_cast<int>((dst - screen_base) / PC_SCREEN_WIDTH);
    host_row_drawn(row);
    if (doubled_row) host_row_drawn(row + 1);
}

static void finish_line(uint8_t line, const uint8_t *out, colour_kind kind) {
    uint8_t *dst = scr_line[line];
    bool doubled_row = gg_mode && emu_settings.ggscreen != 0 && (line & 3) == 0;
    rows_drawn(dst, doubled_row);
    if (!gg_mode) {
        if (!display_on) {
            std::memset(dst, DAC_BLANKED, PICTURE_WIDTH);
            return;
        }
        map_pixels(dst, out, PICTURE_WIDTH, kind);
        if (left_blank) std::memset(dst, blank_pixel(), 8);
        return;
    }
    // Game Gear: only the window's 160 columns are shown.
    bool large = emu_settings.ggscreen != 0;
    if (!display_on) {
        if (large) {
            std::memset(dst + 8, DAC_BLANKED, GG_LARGE_WIDTH);
            if (doubled_row) std::memset(dst + 8 + PC_SCREEN_WIDTH, DAC_BLANKED, GG_LARGE_WIDTH);
        } else {
            std::memset(dst + GG_FIRST_COLUMN, DAC_BLANKED, GG_WIDTH);
        }
        return;
    }
    if (!large) {
        map_pixels(dst + GG_FIRST_COLUMN, out + GG_FIRST_COLUMN, GG_WIDTH, kind);
        return;
    }
    // Large: each pair of pixels (a, b) becomes a, b, b; every fourth line is shown twice.
    uint8_t mapped[GG_WIDTH];
    map_pixels(mapped, out + GG_FIRST_COLUMN, GG_WIDTH, kind);
    uint8_t *row = dst + 8;
    for (int i = 0; i < GG_WIDTH; i += 2) {
        row[0] = mapped[i];
        row[1] = mapped[i + 1];
        row[2] = mapped[i + 1];
        row += 3;
    }
    if (doubled_row) std::memcpy(dst + 8 + PC_SCREEN_WIDTH, dst + 8, GG_LARGE_WIDTH);
}

static bool outside_gg_window(uint8_t line) {
    return gg_mode && (line < GG_FIRST_LINE || line > GG_LAST_LINE);
}

// Picture line plus vertical scroll, wrapped within the 224 lines of the name table.
static unsigned scrolled_row(uint8_t line) {
    unsigned y = line + vscroll;
    return y >= 224 ? y - 224 : y;
}

// A sprite's top line: Y + 1, where 240-255 stand for -16 to -1 (entering from above).
static int sprite_top(uint8_t y) {
    int top = static_cast<uint8_t>(y + 1);
    return top >= 240 ? top - 256 : top;
}

// ---------------------------------------------------------------------------------------------
// Mode 4

// What bits 9-15 of a name-table entry do to its tile row: the vertical flip as an XOR of the
// row offset, the horizontal flip, and the palette (bit 11) and priority (bit 12) flag bytes
// for all eight pixels. Bits 13-15 change nothing.
struct tile_attributes {
    uint64_t flags;
    uint32_t row_xor;
    uint32_t hflip;
};
static constexpr tile_attributes make_attributes(unsigned high_bits) {
    unsigned bits = high_bits << 9;
    uint8_t flag = static_cast<uint8_t>(((bits & 0x0800) ? PIXEL_SPRITE_PALETTE : 0) |
                                        ((bits & 0x1000) ? PIXEL_FRONT : 0));
    return {lanes(flag), (bits & NAME_VFLIP) ? 56u : 0u, (bits & NAME_HFLIP) ? 1u : 0u};
}
struct tile_attribute_list {
    tile_attributes a[128];
};
static constexpr tile_attribute_list make_attribute_list() {
    tile_attribute_list t{};
    for (unsigned i = 0; i < 128; ++i)
        t.a[i] = make_attributes(i);
    return t;
}
static constexpr tile_attribute_list tile_attribute_table = make_attribute_list();

// Columns first..last-1 of name-table row (y >> 3) into bg at 8 pixels a column.
static void compose_columns(uint8_t *bg, unsigned y, int first, int last) {
    const uint8_t *names = name_table + (y >> 3) * 64;
    const uint8_t *patterns = EVRAM; // locals: the byte stores below may alias any global
    unsigned row_offset = (y & 7) * 8;
#pragma GCC unroll 4
    for (int c = first; c < last; ++c) {
        unsigned entry = load_name(names + 2 * c);
        const tile_attributes &a = tile_attribute_table.a[entry >> 9];
        uint64_t pixels = load8(patterns + (entry & NAME_TILE) * 64 + (row_offset ^ a.row_xor));
        if (a.hflip) pixels = __builtin_bswap64(pixels);
        pixels |= a.flags;
        store8(bg + 8 * c, pixels);
    }
}

// A sprite pixel goes where the line shows neither a priority tile of colour 1-15 nor an
// earlier sprite's pixel.
static bool sprite_may_draw(uint8_t under) {
    return (under & 0x8F) < 0x81;
}

static void draw_sprite_row(uint8_t *out, int x, const uint8_t *pattern) {
    uint64_t p = load8(pattern);
    if (p == 0) return;
    if (x >= 0 && x <= PICTURE_WIDTH - 8) {
        // Eight pixels at once. Pattern bytes and the low nibbles are 0-15, so adding 0x7F
        // to each sets its bit 7 exactly when it is not 0, with no carry into the next byte.
        uint64_t under = load8(out + x);
        uint64_t opaque = (p + lanes(0x7F)) & lanes(0x80);
        uint64_t blocked = ((under & lanes(0x0F)) + lanes(0x7F)) & under & lanes(0x80);
        uint64_t drawn = opaque & ~blocked;
        uint64_t mask = (drawn >> 7) * 0xFF;
        store8(out + x, (under & ~mask) | ((p | lanes(PIXEL_SPRITE)) & mask));
        return;
    }
    for (int i = 0; i < 8; ++i, ++x) {
        uint8_t pixel = pattern[i];
        if (!pixel || static_cast<unsigned>(x) >= PICTURE_WIDTH) continue;
        if (sprite_may_draw(out[x])) out[x] = pixel | PIXEL_SPRITE;
    }
}

// Zoomed sprites: every pixel twice, tested on the left one of the pair.
static void draw_sprite_row_zoomed(uint8_t *out, int x, const uint8_t *pattern) {
    for (int i = 0; i < 8; ++i, x += 2) {
        uint8_t p = pattern[i];
        if (!p) continue;
        bool left_shown = static_cast<unsigned>(x) < PICTURE_WIDTH;
        bool right_shown = static_cast<unsigned>(x + 1) < PICTURE_WIDTH;
        if (left_shown && !sprite_may_draw(out[x])) continue;
        if (left_shown) out[x] = p | PIXEL_SPRITE;
        if (right_shown) out[x + 1] = p | PIXEL_SPRITE;
    }
}

// Which sprites cross each picture line, in table order. Scanning all 64 Y bytes on every
// line costs more than the background, and the Y bytes rarely change within a frame, so the
// lists are rebuilt only when the Y bytes, the table's place or the sprite height change.
struct sprite_line_lists {
    const uint8_t *table; // sat_y they were built from (null: not built)
    int height;
    uint8_t y[64];
    uint8_t count[PICTURE_LINES];
    uint8_t sprites[PICTURE_LINES][64];
};
static sprite_line_lists sprite_lists;

static const sprite_line_lists &sprites_by_line(int height) {
    sprite_line_lists &s = sprite_lists;
    const uint8_t *table = sat_y;
    if (s.table == table && s.height == height && std::memcmp(s.y, table, 64) == 0) return s;
    s.table = table;
    s.height = height;
    std::memcpy(s.y, table, 64);
    std::memset(s.count, 0, sizeof s.count);
    // The table ends after 64 entries or at the first Y of 0xD0.
    for (int n = 0; n < 64 && table[n] != 0xD0; ++n) {
        int top = sprite_top(table[n]);
        int first = top < 0 ? 0 : top;
        int last = top + height - 1;
        if (last > PICTURE_LINES - 1) last = PICTURE_LINES - 1;
        for (int line = first; line <= last; ++line)
            s.sprites[line][s.count[line]++] = static_cast<uint8_t>(n);
    }
    return s;
}

// Earlier sprites stay in front of later ones.
static void draw_sprites(uint8_t *out, uint8_t line) {
    bool zoom = vdp_reg[1] & VDP_R1_ZOOM;
    bool tall = !zoom && (vdp_reg[1] & VDP_R1_TALL);
    int height = (zoom || tall) ? 16 : 8;
    const sprite_line_lists &lists = sprites_by_line(height);
    unsigned count = lists.count[line];
    if (!count) return;
    const uint8_t *ys = sat_y;
    const uint8_t *xn = sat_xn;
    const uint8_t *patterns = sprite_evram;
    int shift = early_clock;
    for (unsigned k = 0; k < count; ++k) {
        unsigned n = lists.sprites[line][k];
        int row = line - sprite_top(ys[n]);
        int x = xn[2 * n] - shift;
        unsigned tile = xn[2 * n + 1];
        if (zoom) {
            draw_sprite_row_zoomed(out, x, patterns + tile * 64 + ((row >> 1) & 7) * 8);
        } else {
            if (tall) tile = (tile & 0xFE) + ((row & 8) ? 1 : 0);
            draw_sprite_row(out, x, patterns + tile * 64 + (row & 7) * 8);
        }
    }
}

// Columns from..to-1 (0 <= from < to <= 32); with the lock, the right eight columns use the
// unscrolled row y_right.
static void compose_span(uint8_t *bg, unsigned y, unsigned y_right, int from, int to) {
    if (from < 24) compose_columns(bg, y, from, to < 24 ? to : 24);
    if (to > 24) compose_columns(bg, y_right, from > 24 ? from : 24, to);
}

void render_line(uint8_t line) {
    if (dirty_count) decode_dirty_rows();
    if (outside_gg_window(line)) return;
    uint8_t *out = bg_buffer();
    if (display_on) {
        uint8_t *bg = bg_buffer();
        unsigned y = scrolled_row(line);
        unsigned y_right = vscroll_lock ? line : y;
        // The top 16 lines may be locked against the horizontal scroll.
        unsigned shift = (hscroll_lock && line < 16) ? 0 : hscroll;
        if (gg_mode) {
            // Only line positions 48-207 are shown: compose just the columns that reach them.
            int start = (GG_FIRST_COLUMN - shift) & 0xFF;
            int first = start >> 3;
            int end = ((start + GG_WIDTH - 1) >> 3) + 1;
            compose_span(bg, y, y_right, first, end < 32 ? end : 32);
            if (end > 32) compose_span(bg, y, y_right, 0, end - 32);
        } else {
            compose_span(bg, y, y_right, 0, 32);
        }
        // Rotated right by the scroll: out[(i + shift) & 0xFF] = bg[i]. With the last shift
        // bytes copied in front of the line, the rotated line is simply bg - shift.
        std::memcpy(bg - shift, bg + PICTURE_WIDTH - shift, shift);
        out = bg - shift;
        draw_sprites(out, line);
    }
    finish_line(line, out,
                emu_settings.colourapprox ? colour_kind::approximated : colour_kind::palette_index);
}

// ---------------------------------------------------------------------------------------------
// TMS9918 Graphics II

constexpr int TMS_PATTERNS = 0x0000;
constexpr int TMS_COLOURS = 0x2000;
constexpr int TMS_SPRITE_PATTERNS = 0x1800;

static void tms_background(uint8_t *out, unsigned y) {
    const uint8_t *names = name_table + (y >> 3) * 32;
    unsigned third = (y >> 6) * 0x800;
    for (int c = 0; c < 32; ++c) {
        unsigned at = TMS_PATTERNS + third + names[c] * 8 + (y & 7);
        uint8_t pattern = VRAM[at];
        const uint8_t *expand = scr_table_row[VRAM[at + TMS_COLOURS]];
        std::memcpy(out + 8 * c, expand + (pattern >> 4) * 4, 4);
        std::memcpy(out + 8 * c + 4, expand + (pattern & 0x0F) * 4, 4);
    }
}

// Sprites 31 down to 0, so lower numbers end on top; no priority test and no end mark.
static void tms_sprites(uint8_t *out, uint8_t line) {
    bool large = vdp_reg[1] & VDP_R1_TALL;
    int magnify = (vdp_reg[1] & VDP_R1_ZOOM) ? 2 : 1;
    int size = (large ? 16 : 8) * magnify;
    for (int n = 31; n >= 0; --n) {
        const uint8_t *sprite = sat_y + 4 * n;
        uint8_t colour = sprite[3] & 0x0F;
        if (!colour) continue;
        int row = line - sprite_top(sprite[0]);
        if (row < 0 || row >= size) continue;
        row /= magnify;
        int x = sprite[1] - ((sprite[3] & 0x80) ? 32 : 0) - early_clock;
        unsigned bits; // pattern bits of this row, leftmost pixel in the top bit
        int width;
        if (large) {
            unsigned pattern = (sprite[2] & 0xFE) + ((row & 8) ? 1 : 0);
            const uint8_t *base = VRAM + TMS_SPRITE_PATTERNS + (row & 7);
            bits = base[pattern * 8] << 8 | base[(pattern + 2) * 8];
            width = 16;
        } else {
            bits = VRAM[TMS_SPRITE_PATTERNS + sprite[2] * 8 + row];
            width = 8;
        }
        for (int i = 0; i < width; ++i) {
            if (!((bits >> (width - 1 - i)) & 1)) continue;
            for (int k = 0; k < magnify; ++k) {
                int pos = x + i * magnify + k;
                if (static_cast<unsigned>(pos) < PICTURE_WIDTH) out[pos] = colour;
            }
        }
    }
}

void render_line_tms(uint8_t line) {
    if (dirty_count) decode_dirty_rows();
    if (outside_gg_window(line)) return;
    uint8_t *out = tms_buffer();
    if (display_on) {
        tms_background(out, scrolled_row(line));
        tms_sprites(out, line);
    }
    finish_line(line, out, colour_kind::tms);
}

// ---------------------------------------------------------------------------------------------

void redraw_screen() {
    if (emu_settings.screen_kind == SCREEN_KIND_MONO) return;
    bool tms = vdp_tms_mode();
    for (int line = 0; line < PICTURE_LINES; ++line) {
        if (tms)
            render_line_tms(static_cast<uint8_t>(line));
        else
            render_line(static_cast<uint8_t>(line));
    }
}
