// PCX screen dumps: the run-length encoding of a row, the palette rules, the header and the
// length of a whole file, the picture the player saw with each row's colours, and the file
// names.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "files/files_fixture.h"
#include "files/pcx.h"
#include "video/ports.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes repeat(const bytes &part, int times) {
    bytes out;
    for (int i = 0; i < times; ++i)
        for (uint8_t b : part)
            out.push_back(b);
    return out;
}
bytes join(const bytes &a, const bytes &b) {
    bytes out = a;
    for (uint8_t x : b)
        out.push_back(x);
    return out;
}

// A run of n equal bytes (n <= 63) is 0xC0 + n and the byte, or the byte alone when n is 1 and
// it is below 0xC0.
TEST(PcxRows, RunLengthEncoding) {
    struct row_case {
        const char *what;
        bytes pixels, encoded;
    };
    const row_case cases[] = {
        {"320 of 0x10: five runs of 63, one of 5", bytes(320, 0x10),
         join(repeat({0xFF, 0x10}, 5), {0xC5, 0x10})},
        {"a single 0xC3 looks like a count", {0xC3}, {0xC1, 0xC3}},
        {"a single 0x40 stands for itself", {0x40}, {0x40}},
        {"a single 0xBF stands for itself", {0xBF}, {0xBF}},
        {"a single 0xC0", {0xC0}, {0xC1, 0xC0}},
        {"two equal bytes", {0x40, 0x40}, {0xC2, 0x40}},
        {"63 equal bytes: one run", bytes(63, 7), {0xFF, 7}},
        {"64 equal bytes: the 64th starts a new run", bytes(64, 7), {0xFF, 7, 7}},
        {"changing bytes", {1, 2, 2, 3, 0xFE, 0xFE, 0xFE}, {1, 0xC2, 2, 3, 0xC3, 0xFE}},
        {"a lone 0xC3 between runs of zero", join(join(bytes(10, 0), {0xC3}), bytes(309, 0)),
         join(join({0xCA, 0, 0xC1, 0xC3}, repeat({0xFF, 0}, 4)), {0xC0 + 57, 0})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        bytes out(2 * c.pixels.size());
        size_t length =
            pcx_encode_row(c.pixels.data(), static_cast<int>(c.pixels.size()), out.data());
        out.resize(length);
        EXPECT_EQ(out, c.encoded);
    }
}

class PcxTest : public files_fixture {
  protected:
    void SetUp() override {
        files_fixture::SetUp();
        screen = display_memory();
    }
    // The decoded image of a PCX file: 320 x 200 pixels and 256 palette entries.
    struct decoded {
        bool ok = false;
        bytes pixels;
        bytes palette;
    };
    static decoded decode(const bytes &file) {
        decoded d;
        size_t at = PCX_HEADER_SIZE;
        while (d.pixels.size() < 64000 && at < file.size()) {
            uint8_t b = file[at++];
            int count = 1;
            if (b >= 0xC0 && at < file.size()) {
                count = b & 0x3F;
                b = file[at++];
            }
            d.pixels.insert(d.pixels.end(), count, b);
        }
        if (d.pixels.size() != 64000 || at + 769 != file.size() || file[at] != 0x0C) return d;
        d.palette.assign(file.begin() + at + 1, file.end());
        d.ok = true;
        return d;
    }
    uint8_t *screen = nullptr;
};

// Colour RAM and registers written as a game writes them: through the VDP's ports, which load
// the host palette.
void colour_ram(uint8_t address, uint8_t value) {
    port_out(PORT_VDP_CONTROL, address);
    port_out(PORT_VDP_CONTROL, 0xC0);
    port_out(PORT_VDP_DATA, value);
}
void vdp_register(uint8_t r, uint8_t value) {
    port_out(PORT_VDP_CONTROL, value);
    port_out(PORT_VDP_CONTROL, static_cast<uint8_t>(0x80 | r));
}
void master_system() {
    gg_cart = gg_mode = 0;
}
void game_gear() {
    gg_cart = gg_mode = 1;
}

struct palette_case {
    const char *what;
    void (*setup)();
    uint8_t index;
    uint8_t r, g, b;
    bool pixels_use_it = false; // every pixel shows the entry; otherwise none does
};

// The 8-bit colours are the DAC's 6-bit components widened as the monitor shows them, top bits
// repeated: 0, 31, 47, 63 become 0, 125, 190, 255; 7 becomes 28, 55 becomes 223.
TEST_F(PcxTest, PaletteEntries) {
    const palette_case cases[] = {
        {"SMS entry 3 = 0x3F is white",
         [] {
             master_system();
             colour_ram(3, 0x3F);
         },
         3, 255, 255, 255},
        {"SMS 0x15 is grey",
         [] {
             master_system();
             colour_ram(7, 0x15);
         },
         7, 125, 125, 125},
        {"SMS 0x02 is red 2",
         [] {
             master_system();
             colour_ram(9, 0x02);
         },
         9, 190, 0, 0},
        {"SMS entry 40 is black although the host shows fixed colour 40", [] { master_system(); },
         40, 0, 0, 0},
        {"GG bytes 0x0F, 0x00 are red",
         [] {
             game_gear();
             colour_ram(2, 0x0F);
             colour_ram(3, 0x00);
         },
         1, 255, 0, 0},
        {"GG bytes 0x10, 0x01",
         [] {
             game_gear();
             colour_ram(4, 0x10);
             colour_ram(5, 0x01);
         },
         2, 0, 28, 28},
        {"SMS border: the backdrop register 7 picks",
         [] {
             master_system();
             colour_ram(0x15, 0x30);
             vdp_register(7, 0x05);
         },
         64, 0, 0, 255},
        {"no border: black",
         [] {
             master_system();
             emu_settings.noborder = 1;
             colour_ram(0x15, 0x30);
             vdp_register(7, 0x05);
         },
         64, 0, 0, 0},
        {"GG border: colour 0",
         [] {
             game_gear();
             colour_ram(0, 0xF0);
             colour_ram(1, 0x0F);
         },
         64, 0, 255, 255},
        {"cross-hair white is black in the file where no pixel shows it", [] { master_system(); },
         65, 0, 0, 0},
        {"cross-hair white where the picture shows it", [] { master_system(); }, 65, 255, 255, 255,
         true},
        {"approximation: fixed colour 63",
         [] {
             emu_settings.colourapprox = 1;
             load_fixed_palette();
         },
         63, 255, 255, 255},
        {"approximation: fixed colour 0x22",
         [] {
             emu_settings.colourapprox = 1;
             load_fixed_palette();
         },
         0x22, 190, 0, 190},
        {"approximation: entry 64 is black",
         [] {
             emu_settings.colourapprox = 1;
             load_fixed_palette();
             colour_ram(0x15, 0x30);
             vdp_register(7, 0x05);
         },
         64, 0, 0, 0},
        {"TMS9918 colour 2", [] { vdp_register(4, 3); }, 2, 28, 190, 28},
        {"TMS9918 colour 15", [] { vdp_register(4, 3); }, 15, 223, 223, 223},
        {"TMS9918 entry 16 is black",
         [] {
             vdp_register(4, 3);
             colour_ram(16, 0x3F);
         },
         16, 0, 0, 0},
        // Register 4 means nothing while register 0 selects mode 4: the picture and the host
        // palette stay those of the colour RAM.
        {"3 in register 4 under mode 4",
         [] {
             vdp_register(0, 0x04);
             vdp_register(4, 3);
             colour_ram(2, 0x0C);
         },
         2, 0, 255, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        settings_defaults("corvale");
        machine_reset();
        load_fixed_palette();
        c.setup();
        // Pixel value 200 is no entry of any rule.
        std::memset(screen, c.pixels_use_it ? c.index : 200, 64000);
        host_publish_screen();
        pc_picture picture;
        host_shown_picture(&picture);
        static uint8_t pixels[64000];
        uint8_t palette[768];
        pcx_image(picture, pixels, palette);
        EXPECT_EQ(palette[3 * c.index], c.r);
        EXPECT_EQ(palette[3 * c.index + 1], c.g);
        EXPECT_EQ(palette[3 * c.index + 2], c.b);
        EXPECT_EQ(pixels[0], c.pixels_use_it ? c.index : 200) << "pixels keep their index";
    }
}

// With the display switched off every picture line is 0x10; with the rest of the screen 0x10
// too, each row is 12 bytes: 128 + 200 * 12 + 1 + 768 = 3,297.
TEST_F(PcxTest, OneColourScreenFile) {
    ASSERT_EQ(display_on, 0);
    colour_ram(0x10, 0x0B); // red 3, green 2
    std::memset(screen, 0x10, 64000);
    host_publish_screen();
    pcx_keep_shown_picture();
    set_work_path(dir.path("blank"));
    ASSERT_EQ(pcx_save(), 1);
    const bytes file = dir.read("blank.pcx");
    ASSERT_EQ(file.size(), 3297u);

    struct header_case {
        const char *what;
        size_t offset;
        uint8_t value;
    };
    const header_case header[] = {
        {"manufacturer", 0, 0x0A},    {"version", 1, 5},
        {"encoding", 2, 1},           {"bits per pixel", 3, 8},
        {"x max low", 8, 0x3F},       {"x max high", 9, 0x01},
        {"y max", 10, 199},           {"y max high", 11, 0},
        {"resolution x", 12, 0x40},   {"resolution x high", 13, 1},
        {"resolution y", 14, 200},    {"colour planes", 65, 1},
        {"bytes per line", 66, 0x40}, {"bytes per line high", 67, 1},
        {"palette type", 68, 1},
    };
    bytes expected_header(128, 0);
    for (const auto &h : header)
        expected_header[h.offset] = h.value;
    EXPECT_EQ(bytes(file.begin(), file.begin() + 128), expected_header);

    const bytes row = join(repeat({0xFF, 0x10}, 5), {0xC5, 0x10});
    EXPECT_EQ(bytes(file.begin() + 128, file.begin() + 2528), repeat(row, 200));
    EXPECT_EQ(file[2528], 0x0C);
    EXPECT_EQ(file[2529 + 3 * 0x10], 255);
    EXPECT_EQ(file[2529 + 3 * 0x10 + 1], 190);
    EXPECT_EQ(file[2529 + 3 * 0x10 + 2], 0);
}

// The dump is the picture the player saw when the game stopped, kept before the file-name
// prompt covered the screen: its pixels (a light-gun mark included) and the colours they had,
// whatever the screen and the colour RAM hold by the time the file is written.
TEST_F(PcxTest, DumpIsThePictureShownWhenTheGameStopped) {
    colour_ram(1, 0x03); // red
    std::memset(screen, DAC_BORDER, 64000);
    for (int y = 4; y < 196; ++y)
        std::memset(screen + y * 320 + 32, 1, 256);
    screen[(4 + 50) * 320 + 32 + 100] = DAC_WHITE; // a cross-hair pixel inside the picture
    host_publish_screen();
    pcx_keep_shown_picture();

    std::memset(screen, 0, 64000); // the prompt's screen
    colour_ram(1, 0x30);           // blue
    host_publish_screen();

    set_work_path(dir.path("picture"));
    ASSERT_EQ(pcx_save(), 1);
    const decoded d = decode(dir.read("picture.pcx"));
    ASSERT_TRUE(d.ok);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            bool picture = y >= 4 && y < 196 && x >= 32 && x < 288;
            uint8_t want = picture ? 1 : DAC_BORDER;
            if (y == 54 && x == 132) want = DAC_WHITE;
            ASSERT_EQ(d.pixels[y * 320 + x], want) << x << "," << y;
        }
    EXPECT_EQ(bytes(d.palette.begin() + 3, d.palette.begin() + 6), bytes({255, 0, 0}));
    EXPECT_EQ(bytes(d.palette.begin() + 3 * DAC_WHITE, d.palette.begin() + 3 * DAC_WHITE + 3),
              bytes({255, 255, 255}));
}

// A colour changed while the picture was drawn: the rows above the change keep the entry and
// its first colour, the rows below show theirs through an entry no pixel used (255 first).
TEST_F(PcxTest, RowsKeepTheColoursTheyWereDrawnWith) {
    colour_ram(1, 0x03); // red
    colour_ram(2, 0x0C); // green, the same in every row
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            screen[y * 320 + x] = x < 160 ? 1 : 2;
    host_publish_screen();
    for (int row = 0; row < 120; ++row)
        host_row_drawn(row);
    colour_ram(1, 0x30); // blue from row 120 on
    for (int row = 120; row < 200; ++row)
        host_row_drawn(row);
    host_publish_screen();
    pcx_keep_shown_picture();

    set_work_path(dir.path("rows"));
    ASSERT_EQ(pcx_save(), 1);
    const decoded d = decode(dir.read("rows.pcx"));
    ASSERT_TRUE(d.ok);
    auto colour_at = [&](int x, int y) {
        uint8_t p = d.pixels[y * 320 + x];
        return bytes(d.palette.begin() + 3 * p, d.palette.begin() + 3 * p + 3);
    };
    EXPECT_EQ(d.pixels[0], 1);
    EXPECT_EQ(colour_at(0, 0), bytes({255, 0, 0}));
    EXPECT_EQ(colour_at(159, 119), bytes({255, 0, 0}));
    EXPECT_EQ(d.pixels[120 * 320], 255);
    EXPECT_EQ(colour_at(0, 120), bytes({0, 0, 255}));
    EXPECT_EQ(colour_at(100, 199), bytes({0, 0, 255}));
    EXPECT_EQ(d.pixels[199 * 320 + 300], 2);
    EXPECT_EQ(colour_at(300, 199), bytes({0, 255, 0}));
}

// A Game Gear picture can show more colours than a PCX palette holds: every pixel gets the
// palette's nearest colour to its own, and the top rows' colours are exact.
TEST(PcxImage, MoreThan256ColoursTakeTheNearestEntry) {
    static pc_picture picture = {};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            picture.pixels[y * 320 + x] = static_cast<uint8_t>(x % 32);
    picture.row_colours_count = 200;
    for (int y = 0; y < 200; ++y) {
        picture.row_set[y] = static_cast<uint8_t>(y);
        for (int i = 0; i < 32; ++i) {
            uint8_t *c = picture.row_colours[y].dac[i];
            c[0] = static_cast<uint8_t>((y * 7 + i) & 63);
            c[1] = static_cast<uint8_t>((y * 3) & 63);
            c[2] = static_cast<uint8_t>(i * 2);
        }
    }
    static uint8_t pixels[64000];
    uint8_t palette[768];
    pcx_image(picture, pixels, palette);
    auto rgb = [](const uint8_t *c) {
        return std::array<int, 3>{pc_dac_8bit(c[0]), pc_dac_8bit(c[1]), pc_dac_8bit(c[2])};
    };
    auto distance = [](std::array<int, 3> a, const uint8_t *p) {
        int d = 0;
        for (int k = 0; k < 3; ++k)
            d += (a[k] - p[k]) * (a[k] - p[k]);
        return d;
    };
    int exact = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 32; ++x) {
            std::array<int, 3> want = rgb(picture.row_colours[y].dac[x]);
            int got = distance(want, palette + 3 * pixels[y * 320 + x]);
            for (int e = 0; e < 256; ++e)
                ASSERT_LE(got, distance(want, palette + 3 * e)) << x << "," << y;
            exact += got == 0;
            if (y == 0) {
                ASSERT_EQ(got, 0) << x;
            }
        }
    EXPECT_GE(exact, 256) << "every entry serves an exact colour";
    EXPECT_LT(exact, 200 * 32);
}

TEST_F(PcxTest, NameEndsInPcx) {
    struct name_case {
        const char *typed;
        const char *written;
    };
    const name_case cases[] = {
        {"C:\\PICS\\GAME.SMS", "C:\\PICS\\GAME.pcx"},
        {"C:\\PICS.D\\SHOT", "C:\\PICS.D\\SHOT.pcx"}, // the directory's dot does not cut
        {"pics.d/shot", "pics.d/shot.pcx"},
        {"shot.pcx", "shot.pcx"},
        {"a.b.c", "a.b.pcx"},
    };
    std::filesystem::create_directory(dir.path("pics.d"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        set_work_path(dir.path(c.typed));
        EXPECT_EQ(pcx_save(), 1);
        EXPECT_EQ(std::string(work_path), dir.path(c.written));
        EXPECT_TRUE(dir.exists(c.written));
    }
}

} // namespace
