// The mode 4 and TMS9918 line renderers: tile decoding, scrolling and its locks, flips, the
// sprite rules, the Game Gear window in both sizes, the colour stage and the display switch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/machine.h"
#include "core/settings.h"
#include "host/pc.h"
#include "support/display_fixture.h"
#include "video/display.h"
#include "video/render.h"
#include "video/vdp.h"

namespace {

class RenderTest : public DisplayFixture {
  protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        evram_source = VRAM;
        display_on = 1;
        std::memset(display_memory(), 0xEE, PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT);
        // An empty sprite list unless a test puts sprites in it.
        sat_y[0] = 0xD0;
    }

    // Row r of a mode 4 tile as eight colour numbers, stored as four bit planes in VRAM.
    static void tile_row(unsigned tile, unsigned r, const uint8_t (&colours)[8]) {
        uint8_t *p = VRAM + tile * 32 + r * 4;
        for (int plane = 0; plane < 4; ++plane) {
            uint8_t b = 0;
            for (int x = 0; x < 8; ++x)
                b |= ((colours[x] >> plane) & 1) << (7 - x);
            p[plane] = b;
        }
    }
    static void solid_tile(unsigned tile, uint8_t colour) {
        uint8_t row[8];
        std::memset(row, colour, 8);
        for (unsigned r = 0; r < 8; ++r)
            tile_row(tile, r, row);
    }
    static void name(unsigned column, unsigned row, uint16_t entry) {
        name_table[row * 64 + column * 2] = entry & 0xFF;
        name_table[row * 64 + column * 2 + 1] = entry >> 8;
    }
    static void fill_names(uint16_t entry) {
        for (unsigned r = 0; r < 28; ++r)
            for (unsigned c = 0; c < 32; ++c)
                name(c, r, entry);
    }
    static void sprite(int n, uint8_t y, uint8_t x, uint8_t tile) {
        sat_y[n] = y;
        sat_xn[2 * n] = x;
        sat_xn[2 * n + 1] = tile;
    }
    // The 256 host pixels of a Master System picture line.
    static std::vector<uint8_t> line_pixels(uint8_t line) {
        render_line(line);
        return std::vector<uint8_t>(scr_line[line], scr_line[line] + 256);
    }
    static uint8_t host(int row, int column) {
        return display_memory()[row * PC_SCREEN_WIDTH + column];
    }
};

// Tile rows decode to one byte per pixel, bit 7 of each plane first.
TEST_F(RenderTest, DirtyRowsAreDecodedOncePlaneByPlane) {
    VRAM[4 * 7 + 0] = 0x80; // row 7: pixel 0 gets plane 0
    VRAM[4 * 7 + 1] = 0x81; // pixels 0 and 7 get plane 1
    VRAM[4 * 7 + 2] = 0x01; // pixel 7 gets plane 2
    VRAM[4 * 7 + 3] = 0xFF; // every pixel gets plane 3
    row_dirty[7] = 1;
    dirty_rows[0] = 7;
    dirty_rows[1] = VDP_ROWS_END;
    dirty_count = 1;
    decode_dirty_rows();
    const uint8_t expected[8] = {11, 8, 8, 8, 8, 8, 8, 14};
    EXPECT_EQ(0, std::memcmp(EVRAM + 7 * 8, expected, 8));
    EXPECT_EQ(row_dirty[7], 0);
    EXPECT_EQ(dirty_count, 0);
    EXPECT_EQ(dirty_rows[0], VDP_ROWS_END);
}

TEST_F(RenderTest, DecodeAllRowsReadsTheCurrentSourceWhole) {
    std::memset(CSET, 0xFF, CSET_SIZE); // every pixel colour 15
    evram_source = CSET;
    decode_all_rows();
    for (int i = 0; i < EVRAM_SIZE; ++i)
        ASSERT_EQ(EVRAM[i], 15) << i;
    EXPECT_EQ(dirty_count, 0);
    EXPECT_EQ(row_dirty[4095], 0);
    evram_source = VRAM;
    decode_all_rows();
    EXPECT_EQ(EVRAM[0x7FFF], 0);
}

// Name-table row n shows tile n; tile n's row r shows colours (r, n & 15, n >> 4, ...).
TEST_F(RenderTest, VerticalScrollWrapsAt224) {
    for (unsigned n = 0; n < 28; ++n) {
        for (unsigned r = 0; r < 8; ++r)
            tile_row(n, r, {uint8_t(r), uint8_t(n & 15), uint8_t(n >> 4), 0, 0, 0, 0, 0});
        for (unsigned c = 0; c < 32; ++c)
            name(c, n, n);
    }
    decode_all_rows();
    struct {
        uint8_t vscroll, line;
        unsigned name_row, tile_row;
    } const cases[] = {
        {0, 0, 0, 0},    {0, 191, 23, 7}, {32, 191, 27, 7},  // y = 223: the last row
        {40, 190, 0, 6},                                     // y = 230 - 224 = 6
        {224, 0, 0, 0},  {255, 0, 3, 7},  {255, 191, 27, 6}, // y = 446 - 224 = 222
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "vscroll " << int(c.vscroll) << " line " << int(c.line));
        vscroll = c.vscroll;
        auto px = line_pixels(c.line);
        EXPECT_EQ(px[0], c.tile_row);
        EXPECT_EQ(px[1], c.name_row & 15);
        EXPECT_EQ(px[2], c.name_row >> 4);
    }
}

// The right eight columns ignore the vertical scroll while register 0 bit 7 is set.
TEST_F(RenderTest, VerticalScrollLockKeepsTheRightColumnsUnscrolled) {
    for (unsigned n = 0; n < 28; ++n) {
        solid_tile(n, uint8_t(n & 15));
        for (unsigned c = 0; c < 32; ++c)
            name(c, n, n);
    }
    decode_all_rows();
    vscroll = 16; // two rows down
    vscroll_lock = 1;
    auto px = line_pixels(8); // unscrolled row 1, scrolled row 3
    EXPECT_EQ(px[191], 3);
    EXPECT_EQ(px[192], 1);
    EXPECT_EQ(px[255], 1);
    vscroll_lock = 0;
    px = line_pixels(8);
    EXPECT_EQ(px[192], 3);
}

// Every column has its own pattern, so any misplaced pixel shows.
TEST_F(RenderTest, HorizontalScrollRotatesTheLineRight) {
    auto colour = [](unsigned i) { return uint8_t((i * 7 + (i >> 3) * 5 + (i >> 6)) & 15); };
    for (unsigned c = 0; c < 32; ++c) {
        uint8_t row[8];
        for (unsigned x = 0; x < 8; ++x)
            row[x] = colour(c * 8 + x);
        for (unsigned r = 0; r < 8; ++r)
            tile_row(c, r, row);
        for (unsigned n = 0; n < 28; ++n)
            name(c, n, uint16_t(c | ((c & 1) << 11)));
    }
    decode_all_rows();
    auto shown = [&](unsigned i) { return uint8_t(colour(i) | (((i >> 3) & 1) << 4)); };
    struct {
        uint8_t hscroll, lock, blank, line;
        bool scrolled;
    } const cases[] = {
        {0, 0, 0, 0, true},   {8, 0, 0, 100, true},   {3, 0, 0, 100, true},  {255, 0, 0, 5, true},
        {8, 0, 1, 100, true}, {100, 1, 0, 15, false}, {100, 1, 0, 16, true}, {100, 1, 1, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "hscroll " << int(c.hscroll) << " lock " << int(c.lock)
                                        << " line " << int(c.line));
        hscroll = c.hscroll;
        hscroll_lock = c.lock;
        left_blank = c.blank;
        auto px = line_pixels(c.line);
        for (unsigned i = 0; i < 256; ++i) {
            unsigned at = c.scrolled ? (i + c.hscroll) & 0xFF : i;
            uint8_t expected = (c.blank && at < 8) ? DAC_BORDER : shown(i);
            ASSERT_EQ(px[at], expected) << "source pixel " << i;
        }
    }
}

TEST_F(RenderTest, HorizontalScrollOfEightWrapsTheLastTileToTheLeftEdge) {
    solid_tile(1, 3);
    solid_tile(2, 9);
    fill_names(1);
    name(31, 0, 2); // the last column of row 0
    decode_all_rows();
    hscroll = 8;
    auto px = line_pixels(0);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(px[x], 9);
    EXPECT_EQ(px[8], 3);
    left_blank = 1;
    px = line_pixels(0);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(px[x], DAC_BORDER);
    EXPECT_EQ(px[8], 3);
}

// Tile 5: pixel (x, r) has colour 1 + x where r is 0 and 9 + (x & 1) + (r & 6) elsewhere,
// so both flips are visible on rows 0 and 7.
TEST_F(RenderTest, TileFlipsAndPaletteBit) {
    for (unsigned r = 0; r < 8; ++r) {
        uint8_t row[8];
        for (unsigned x = 0; x < 8; ++x)
            row[x] = r == 0 ? uint8_t(1 + x) : uint8_t(9 + (x & 1));
        tile_row(5, r, row);
    }
    decode_all_rows();
    struct {
        uint16_t entry;
        uint8_t line;
        uint8_t expected[8];
    } const cases[] = {
        {0x0005, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0x0205, 0, {8, 7, 6, 5, 4, 3, 2, 1}}, // horizontal flip
        {0x0405, 7, {1, 2, 3, 4, 5, 6, 7, 8}}, // vertical flip: row 7 shows row 0
        {0x0405, 0, {9, 10, 9, 10, 9, 10, 9, 10}},
        {0x0605, 7, {8, 7, 6, 5, 4, 3, 2, 1}},         // both
        {0x0805, 0, {17, 18, 19, 20, 21, 22, 23, 24}}, // sprite palette
        {0x1005, 0, {1, 2, 3, 4, 5, 6, 7, 8}},         // priority: no change of colour
        {0xE005, 0, {1, 2, 3, 4, 5, 6, 7, 8}},         // bits 13-15 ignored
        {0x0105, 0, {0, 0, 0, 0, 0, 0, 0, 0}},         // bit 8: tile 261, empty
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.entry << " line " << int(c.line));
        fill_names(c.entry);
        auto px = line_pixels(c.line);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(px[x], c.expected[x]) << x;
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(px[248 + x], c.expected[x]) << x;
    }
}

TEST_F(RenderTest, DisplayOffBlanksTheWholeLine) {
    solid_tile(0, 7);
    decode_all_rows();
    display_on = 0;
    auto px = line_pixels(50);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(px[x], DAC_BLANKED);
    EXPECT_EQ(scr_line[50][-1], 0xEE); // nothing outside the picture
    EXPECT_EQ(scr_line[50][256], 0xEE);
}

TEST_F(RenderTest, ColourApproximationWritesSixBitColours) {
    emu_settings.colourapprox = 1;
    solid_tile(1, 2);
    fill_names(1);
    name(1, 0, 0x0801); // column 1 from the sprite palette
    VPAL[2] = 0x2A;
    VPAL[18] = 0x15;
    decode_all_rows();
    auto px = line_pixels(0);
    EXPECT_EQ(px[8], 0x15);
    EXPECT_EQ(px[16], 0x2A);
    left_blank = 1;
    px = line_pixels(0);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(px[x], 0); // the blank shows entry 0 (black)
    EXPECT_EQ(px[8], 0x15);
}

// ---------------------------------------------------------------------------------------------
// Sprites

class SpriteTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        solid_tile(0, 0);                // background colour 0
        solid_tile(10, 5);               // sprite tile 10: colour 5
        solid_tile(11, 6);               // sprite tile 11: colour 6
        for (unsigned r = 0; r < 8; ++r) // tile 12: row r has colour r + 1
            tile_row(12, r,
                     {uint8_t(r + 1), uint8_t(r + 1), uint8_t(r + 1), uint8_t(r + 1),
                      uint8_t(r + 1), uint8_t(r + 1), uint8_t(r + 1), uint8_t(r + 1)});
        for (unsigned r = 0; r < 8; ++r) // tile 13: colour 9, left half transparent
            tile_row(13, r, {0, 0, 0, 0, 9, 9, 9, 9});
        fill_names(0);
        decode_all_rows();
    }
    // Which picture lines 0-191 show sprite colour 16 + c at column x.
    static std::vector<int> lines_showing(int x) {
        std::vector<int> lines;
        for (int line = 0; line < 192; ++line) {
            render_line(uint8_t(line));
            if (scr_line[line][x] >= 16) lines.push_back(line);
        }
        return lines;
    }
    static std::vector<int> range(int first, int last) {
        std::vector<int> v;
        for (int i = first; i <= last; ++i)
            v.push_back(i);
        return v;
    }
};

TEST_F(SpriteTest, VerticalPlacementAndTopWrap) {
    struct {
        uint8_t y, reg1;
        std::vector<int> lines;
    } const cases[] = {
        {0, 0, range(1, 8)},        // top = Y + 1
        {0xFF, 0, range(0, 7)},     // Y + 1 wraps to 0
        {0xF7, 0, {}},              // top -8: an 8x8 sprite is above the picture
        {0xF7, 2, range(0, 7)},     // an 8x16 one shows its rows 8-15
        {0xEF, 1, {}},              // top -16: a zoomed sprite ends at line -1
        {0xF0, 1, {0}},             // top -15
        {0xB7, 0, range(184, 191)}, // 183 + 1: the last lines
        {0xBF, 0, {}},              // below the picture (top 192)
        {100, 3, range(101, 116)},  // zoom and 8x16 together: 16 lines (zoom)
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "Y " << int(c.y) << " reg1 " << int(c.reg1));
        vdp_reg[1] = c.reg1;
        sprite(0, c.y, 40, 10);
        sat_y[1] = 0xD0;
        EXPECT_EQ(lines_showing(40), c.lines);
    }
}

TEST_F(SpriteTest, EightBySixteenUsesTheEvenTileThenTheNext) {
    vdp_reg[1] = 2;
    sprite(0, 49, 40, 11); // odd tile number: bit 0 is dropped, tiles 10 and 11
    sat_y[1] = 0xD0;
    EXPECT_EQ(line_pixels(50)[40], 16 + 5);
    EXPECT_EQ(line_pixels(57)[40], 16 + 5);
    EXPECT_EQ(line_pixels(58)[40], 16 + 6);
    EXPECT_EQ(line_pixels(65)[40], 16 + 6);
}

TEST_F(SpriteTest, ZoomDoublesPixelsAndRows) {
    vdp_reg[1] = 1;
    sprite(0, 49, 40, 12);  // row r has colour r + 1
    sprite(1, 49, 100, 13); // left half transparent
    sat_y[2] = 0xD0;
    for (int d = 0; d < 16; ++d) {
        auto px = line_pixels(uint8_t(50 + d));
        EXPECT_EQ(px[39], 0);
        for (int x = 40; x < 56; ++x)
            ASSERT_EQ(px[x], 16 + 1 + d / 2) << "row " << d;
        EXPECT_EQ(px[56], 0);
        EXPECT_EQ(px[107], 0);
        EXPECT_EQ(px[108], 16 + 9);
        EXPECT_EQ(px[115], 16 + 9);
        EXPECT_EQ(px[116], 0);
    }
    EXPECT_EQ(line_pixels(66)[40], 0);
}

TEST_F(SpriteTest, HorizontalClippingAndEarlyClock) {
    sprite(0, 49, 252, 10);
    sat_y[1] = 0xD0;
    auto px = line_pixels(50);
    for (int x = 252; x < 256; ++x)
        EXPECT_EQ(px[x], 16 + 5);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(px[x], 0); // nothing wraps to the left edge
    EXPECT_EQ(scr_line[50][256], 0xEE);

    early_clock = 8;
    sprite(0, 49, 4, 10);
    px = line_pixels(50);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(px[x], 16 + 5);
    EXPECT_EQ(px[4], 0);
    EXPECT_EQ(scr_line[50][-1], 0xEE);
}

TEST_F(SpriteTest, SpritesSeeScrollButNotTheOtherWayRound) {
    sprite(0, 49, 40, 10);
    sat_y[1] = 0xD0;
    hscroll = 77;
    auto px = line_pixels(50);
    EXPECT_EQ(px[40], 16 + 5);
    EXPECT_EQ(px[48], 0);
}

TEST_F(SpriteTest, EarlierSpritesStayInFront) {
    sprite(0, 49, 40, 10);
    sprite(1, 49, 44, 11);
    sprite(2, 49, 60, 13); // transparent left half over sprite 3
    sprite(3, 49, 60, 11);
    sat_y[4] = 0xD0;
    auto px = line_pixels(50);
    for (int x = 40; x < 48; ++x)
        EXPECT_EQ(px[x], 16 + 5) << x;
    for (int x = 48; x < 52; ++x)
        EXPECT_EQ(px[x], 16 + 6) << x;
    for (int x = 60; x < 64; ++x)
        EXPECT_EQ(px[x], 16 + 6) << x;
    for (int x = 64; x < 68; ++x)
        EXPECT_EQ(px[x], 16 + 9) << x;
}

TEST_F(SpriteTest, PriorityTilesCoverSpritesExceptWhereTheyHaveColourZero) {
    for (unsigned r = 0; r < 8; ++r)
        tile_row(20, r, {0, 0, 0, 0, 5, 5, 5, 5});
    fill_names(0);
    name(5, 6, 0x1000 | 20); // priority tile at column 5 (pixels 40-47) of row 6
    name(7, 6, 20);          // the same tile without priority at pixels 56-63
    decode_all_rows();
    sprite(0, 49, 40, 11);
    sprite(1, 49, 56, 11);
    sat_y[2] = 0xD0;
    auto px = line_pixels(50);
    for (int x = 40; x < 44; ++x)
        EXPECT_EQ(px[x], 16 + 6) << x; // tile colour 0: sprite
    for (int x = 44; x < 48; ++x)
        EXPECT_EQ(px[x], 5) << x; // colour 5: the tile
    for (int x = 56; x < 64; ++x)
        EXPECT_EQ(px[x], 16 + 6) << x; // no priority: sprite
}

TEST_F(SpriteTest, ListEndsAtD0OrAfterSixtyFourSprites) {
    for (int n = 0; n < 64; ++n)
        sprite(n, 49, uint8_t(n * 3), 10);
    std::memset(VRAM + 0x3F40, 0x31, 0x40); // bytes after the table are not sprites
    sat_y[10] = 0xD0;
    auto px = line_pixels(50);
    EXPECT_EQ(px[27], 16 + 5); // sprite 9
    EXPECT_EQ(px[36], 0);      // sprite 12: after the end mark
    sat_y[10] = 49;
    px = line_pixels(50);
    EXPECT_EQ(px[189 + 7], 16 + 5); // sprite 63 seen
    EXPECT_EQ(px[36], 16 + 5);
    for (int n = 0; n < 64; ++n)
        sat_y[n] = 0xE0; // all off-screen
    px = line_pixels(50);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(px[x], 0) << x; // nothing from beyond the table
}

TEST_F(SpriteTest, SpritePatternsFromTheUpperHalf) {
    solid_tile(256 + 10, 12);
    decode_all_rows();
    sprite(0, 49, 40, 10);
    sat_y[1] = 0xD0;
    sprite_evram = EVRAM + 0x4000;
    EXPECT_EQ(line_pixels(50)[40], 16 + 12);
    sprite_evram = EVRAM;
    EXPECT_EQ(line_pixels(50)[40], 16 + 5);
}

// ---------------------------------------------------------------------------------------------
// Game Gear

class GameGearTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        gg_cart = 1;
        gg_mode = 1;
        machine_reset(); // a Game Gear cartridge: colour_map is gg_approx
        display_on = 1;
        sat_y[0] = 0xD0;
        // Column c of every row shows colour c & 15 on pixels 0-3 and (c + 1) & 15 on 4-7.
        for (unsigned c = 0; c < 32; ++c) {
            uint8_t a = uint8_t(c & 15), b = uint8_t((c + 1) & 15);
            for (unsigned r = 0; r < 8; ++r)
                tile_row(c, r, {a, a, a, a, b, b, b, b});
            for (unsigned n = 0; n < 28; ++n)
                name(c, n, uint16_t(c));
        }
        decode_all_rows();
    }
    static uint8_t picture_colour(int x) {
        int c = x >> 3;
        return uint8_t((x & 4) ? (c + 1) & 15 : c & 15);
    }
};

TEST_F(GameGearTest, SmallWindowShowsColumns48To207OfLines24To167) {
    emu_settings.ggscreen = 0;
    build_scr_line();
    left_blank = 1; // not applied on the Game Gear
    for (int line = 0; line < 192; ++line)
        render_line(uint8_t(line));
    for (int row = 0; row < 200; ++row) {
        for (int col = 0; col < 320; ++col) {
            bool inside = row >= 28 && row <= 171 && col >= 80 && col <= 239;
            uint8_t expected = inside ? picture_colour(col - 32) : 0xEE;
            ASSERT_EQ(host(row, col), expected) << row << "," << col;
        }
    }
}

TEST_F(GameGearTest, ScrolledWindowShowsTheRotatedLine) {
    emu_settings.ggscreen = 0;
    build_scr_line();
    for (unsigned c = 0; c < 32; ++c)
        name(c, 17, uint16_t(31 - c)); // row 17: other tiles
    auto colour = [](int i, bool locked_column) {
        int c = i >> 3;
        int tile = locked_column ? c : 31 - c;
        return uint8_t((i & 4) ? (tile + 1) & 15 : tile & 15);
    };
    for (uint8_t h : {1, 13, 47, 48, 200, 255}) {
        for (uint8_t lock : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "hscroll " << int(h) << " vlock " << int(lock));
            hscroll = h;
            vscroll = 96; // line 40 shows name-table row 17; the locked columns row 5
            vscroll_lock = lock;
            render_line(40);
            for (int x = 48; x < 208; ++x) {
                int i = (x - h) & 0xFF;
                ASSERT_EQ(scr_line[40][x], colour(i, lock && i >= 192)) << x;
            }
        }
    }
}

TEST_F(GameGearTest, LargeWindowWidensPairsAndRepeatsEveryFourthLine) {
    emu_settings.ggscreen = 1;
    build_scr_line();
    for (int line = 0; line < 192; ++line)
        render_line(uint8_t(line));
    // Host row of each picture line: 24 -> 10 and 11, 25 -> 12, ..., 167 -> 189.
    std::vector<int> source_line(200, -1);
    int row = 10;
    for (int line = 24; line <= 167; ++line) {
        source_line[row++] = line;
        if ((line & 3) == 0) source_line[row++] = line;
    }
    ASSERT_EQ(row, 190);
    for (int r = 0; r < 200; ++r) {
        for (int col = 0; col < 320; ++col) {
            uint8_t expected = 0xEE;
            if (source_line[r] >= 0 && col >= 40 && col < 280) {
                int k = col - 40; // three host pixels a, b, b per two picture pixels
                int x = 48 + (k / 3) * 2 + (k % 3 ? 1 : 0);
                expected = picture_colour(x);
            }
            ASSERT_EQ(host(r, col), expected) << r << "," << col;
        }
    }
    display_on = 0;
    render_line(24);
    render_line(25);
    for (int col = 0; col < 320; ++col) {
        uint8_t expected = (col >= 40 && col < 280) ? DAC_BLANKED : 0xEE;
        ASSERT_EQ(host(10, col), expected);
        ASSERT_EQ(host(11, col), expected);
        ASSERT_EQ(host(12, col), expected);
    }
}

TEST_F(GameGearTest, ColourApproximationAndDisplayOffInTheSmallWindow) {
    emu_settings.ggscreen = 0;
    build_scr_line();
    emu_settings.colourapprox = 1;
    for (int i = 0; i < 32; ++i)
        gg_approx[i] = uint8_t(0x20 + i);
    render_line(100);
    EXPECT_EQ(scr_line[100][48], 0x20 + picture_colour(48));
    EXPECT_EQ(scr_line[100][207], 0x20 + picture_colour(207));
    EXPECT_EQ(scr_line[100][47], 0xEE);
    display_on = 0;
    render_line(100);
    for (int x = 48; x < 208; ++x)
        ASSERT_EQ(scr_line[100][x], DAC_BLANKED);
    EXPECT_EQ(scr_line[100][47], 0xEE);
    EXPECT_EQ(scr_line[100][208], 0xEE);
}

// ---------------------------------------------------------------------------------------------
// TMS9918 Graphics II

class TmsTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        vdp_reg[4] = 3;
        name_table = VRAM + 0x3800;
        sat_y = VRAM + 0x3B00;
        sat_y[0] = 0xD0; // not an end mark here
        sat_y[3] = 0;    // colour 0: skipped
    }
    static void tms_sprite(int n, uint8_t y, uint8_t x, uint8_t pattern, uint8_t colour) {
        uint8_t *s = sat_y + 4 * n;
        s[0] = y;
        s[1] = x;
        s[2] = pattern;
        s[3] = colour;
    }
    static std::vector<uint8_t> tms_pixels(uint8_t line) {
        render_line_tms(line);
        return std::vector<uint8_t>(scr_line[line], scr_line[line] + 256);
    }
};

TEST_F(TmsTest, BackgroundFromPatternAndColourTablesByThirds) {
    // Name byte 7 everywhere; each third has its own pattern and colour for row 3 of char 7.
    std::memset(name_table, 7, 768);
    const uint8_t patterns[3] = {0xA5, 0x0F, 0xF0};
    const uint8_t colours[3] = {0x4B, 0x21, 0xF0};
    for (int third = 0; third < 3; ++third) {
        VRAM[third * 0x800 + 7 * 8 + 3] = patterns[third];
        VRAM[0x2000 + third * 0x800 + 7 * 8 + 3] = colours[third];
    }
    name_table[8 * 32 + 1] = 0; // column 1 of the second third: char 0, all zero
    for (int third = 0; third < 3; ++third) {
        SCOPED_TRACE(third);
        auto px = tms_pixels(uint8_t(third * 64 + 3));
        for (int c = 0; c < 32; ++c) {
            for (int x = 0; x < 8; ++x) {
                uint8_t expected =
                    (patterns[third] >> (7 - x)) & 1 ? colours[third] >> 4 : colours[third] & 15;
                if (third == 1 && c == 1) expected = 0;
                ASSERT_EQ(px[c * 8 + x], expected) << c << "," << x;
            }
        }
    }
    vscroll = 61; // line 3 shows y = 64: the second third's row 0 (all zero)
    EXPECT_EQ(tms_pixels(3)[0], 0);
    vscroll = 200; // line 27 shows y = 227 - 224 = 3
    EXPECT_EQ(tms_pixels(27)[0], colours[0] >> 4);
}

TEST_F(TmsTest, SpritesSizesMagnifyAndOrder) {
    VRAM[0x1800 + 4 * 8 + 0] = 0x80; // pattern 4 row 0: leftmost pixel
    VRAM[0x1800 + 5 * 8 + 0] = 0x01; // pattern 5 row 0 (lower left): rightmost pixel
    VRAM[0x1800 + 6 * 8 + 0] = 0xFF; // pattern 6 row 0 (upper right): all
    VRAM[0x1800 + 7 * 8 + 0] = 0x80; // pattern 7 row 0 (lower right)
    struct {
        uint8_t reg1, line;
        uint8_t pattern;
        std::vector<int> columns; // columns showing the sprite on that line
    } const cases[] = {
        {0, 50, 4, {40}},                                 // 8x8, row 0
        {0, 51, 4, {}},                                   // row 1 is empty
        {2, 50, 5, {40, 48, 49, 50, 51, 52, 53, 54, 55}}, // 16x16 from 4 (bit 0 dropped)
        {2, 58, 4, {47, 48}},                             // lower half: patterns 5 and 7
        {1, 50, 4, {40, 41}},                             // 8x8 doubled
        {1, 51, 4, {40, 41}},
        {1, 52, 4, {}},
        {3, 66, 4, {54, 55, 56, 57}}, // 32x32: picture row 16 is pattern row 8
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "reg1 " << int(c.reg1) << " line " << int(c.line));
        vdp_reg[1] = c.reg1;
        tms_sprite(0, 49, 40, c.pattern, 0x0C);
        auto px = tms_pixels(c.line);
        std::vector<int> shown;
        for (int x = 0; x < 256; ++x)
            if (px[x] == 0x0C) shown.push_back(x);
        EXPECT_EQ(shown, c.columns);
    }
}

TEST_F(TmsTest, LowerNumberedSpritesEndOnTopAndColourZeroSkips) {
    VRAM[0x1800 + 1 * 8 + 2] = 0xFF;
    tms_sprite(0, 9, 10, 1, 0x03);
    tms_sprite(1, 9, 14, 1, 0x05);
    tms_sprite(2, 9, 0, 1, 0x00);    // colour 0: not drawn
    tms_sprite(3, 0xD0, 0, 1, 0x06); // 0xD0 ends nothing here
    auto px = tms_pixels(12);        // row 2 of sprites 0 and 1
    for (int x = 10; x < 18; ++x)
        EXPECT_EQ(px[x], 3) << x;
    for (int x = 18; x < 22; ++x)
        EXPECT_EQ(px[x], 5) << x;
    EXPECT_EQ(px[0], 0);
    // Early clock (bit 7 of the colour byte) moves a sprite 32 pixels left, register 0 another 8.
    tms_sprite(0, 9, 100, 1, 0x83);
    early_clock = 8;
    px = tms_pixels(12);
    for (int x = 60; x < 68; ++x)
        EXPECT_EQ(px[x], 3) << x;
    EXPECT_EQ(px[68], 0);
    for (int x = 6; x < 14; ++x)
        EXPECT_EQ(px[x], 5) << x;
}

TEST_F(TmsTest, ColourNumbersAreWrittenUnmappedAndGameGearWindowApplies) {
    std::memset(name_table, 0, 768);
    VRAM[0x2000] = 0x0E; // char 0, row 0: colour 14 where the pattern is clear
    emu_settings.colourapprox = 1;
    auto px = tms_pixels(0);
    EXPECT_EQ(px[0], 14);
    left_blank = 1;
    px = tms_pixels(0);
    EXPECT_EQ(px[0], 0); // the blanked column with colour approximation
    EXPECT_EQ(px[8], 14);
    display_on = 0;
    px = tms_pixels(0);
    EXPECT_EQ(px[100], DAC_BLANKED);
    gg_mode = 1;
    display_on = 1;
    std::memset(scr_line[0], 0xEE, 256);
    render_line_tms(0);
    EXPECT_EQ(scr_line[0][100], 0xEE); // outside the Game Gear window
}

TEST_F(TmsTest, RedrawScreenPicksTheRendererAndDrawsNothingInMonoMode) {
    std::memset(name_table, 0, 768);
    VRAM[0x2000 + 5] = 0x0E; // char 0, row 5
    redraw_screen();
    EXPECT_EQ(scr_line[5][0], 14);
    EXPECT_EQ(scr_line[191][0], 0);
    vdp_reg[4] = 0; // mode 4: tile 0 is all colour 0 of the palette
    decode_all_rows();
    redraw_screen();
    EXPECT_EQ(scr_line[5][0], 0);
    vdp_reg[4] = 3;
    vdp_reg[0] = 0x04; // mode 4 on: register 4 is unused, the picture stays mode 4
    redraw_screen();
    EXPECT_EQ(scr_line[5][0], 0);
    vdp_reg[0] = 0;
    redraw_screen();
    EXPECT_EQ(scr_line[5][0], 14);
    std::memset(display_memory(), 0xEE, 64000);
    emu_settings.screen_kind = SCREEN_KIND_MONO;
    redraw_screen();
    EXPECT_EQ(scr_line[5][0], 0xEE);
}

} // namespace
