// PCX screen dumps: the run-length encoding of a row, the palette rules, the header and the
// length of a whole file, the picture drawn afresh from the VDP, and the file names.
#include <gtest/gtest.h>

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

struct palette_case {
    const char *what;
    void (*setup)();
    uint8_t index;
    uint8_t r, g, b;
};

void master_system() {
    gg_cart = gg_mode = 0;
}
void game_gear() {
    gg_cart = gg_mode = 1;
}

// Master System components 0-3 become 0, 127, 191, 255; Game Gear components v become
// 16v + 15; TMS9918 DAC values d become 4d + 3 (0 stays 0).
TEST_F(PcxTest, PaletteEntries) {
    const palette_case cases[] = {
        {"SMS entry 3 = 0x3F is white",
         [] {
             master_system();
             VPAL[3] = 0x3F;
         },
         3, 255, 255, 255},
        {"SMS 0x15 is grey",
         [] {
             master_system();
             VPAL[7] = 0x15;
         },
         7, 127, 127, 127},
        {"SMS 0x02 is red 2",
         [] {
             master_system();
             VPAL[9] = 0x02;
         },
         9, 191, 0, 0},
        {"SMS entry 40 is black although the host shows fixed colour 40", [] { master_system(); },
         40, 0, 0, 0},
        {"GG bytes 0x0F, 0x00 are red",
         [] {
             game_gear();
             VPAL[2] = 0x0F;
             VPAL[3] = 0x00;
         },
         1, 255, 0, 0},
        {"GG bytes 0x10, 0x01",
         [] {
             game_gear();
             VPAL[4] = 0x10;
             VPAL[5] = 0x01;
         },
         2, 0, 31, 31},
        {"SMS border: the backdrop register 7 picks",
         [] {
             master_system();
             vdp_reg[7] = 0x05;
             VPAL[0x15] = 0x30;
         },
         64, 0, 0, 255},
        {"no border: black",
         [] {
             master_system();
             vdp_reg[7] = 0x05;
             VPAL[0x15] = 0x30;
             emu_settings.noborder = 1;
         },
         64, 0, 0, 0},
        {"GG border: colour 0",
         [] {
             game_gear();
             VPAL[0] = 0xF0;
             VPAL[1] = 0x0F;
         },
         64, 0, 255, 255},
        {"cross-hair white is black in the file", [] { master_system(); }, 65, 0, 0, 0},
        {"approximation: fixed colour 63", [] { emu_settings.colourapprox = 1; }, 63, 255, 255,
         255},
        {"approximation: fixed colour 0x22", [] { emu_settings.colourapprox = 1; }, 0x22, 191, 0,
         191},
        {"approximation: entry 64 is black",
         [] {
             emu_settings.colourapprox = 1;
             vdp_reg[7] = 0x05;
             VPAL[0x15] = 0x30;
         },
         64, 0, 0, 0},
        {"TMS9918 colour 2", [] { vdp_reg[4] = 3; }, 2, 31, 191, 31},
        {"TMS9918 colour 15", [] { vdp_reg[4] = 3; }, 15, 223, 223, 223},
        {"TMS9918 entry 16 is black",
         [] {
             vdp_reg[4] = 3;
             VPAL[16] = 0x3F;
         },
         16, 0, 0, 0},
        {"TMS9918 before approximation",
         [] {
             vdp_reg[4] = 3;
             emu_settings.colourapprox = 1;
         },
         2, 31, 191, 31},
        // Register 4 means nothing while register 0 selects mode 4: the picture and the host
        // palette stay those of the colour RAM.
        {"3 in register 4 under mode 4",
         [] {
             vdp_reg[4] = 3;
             vdp_reg[0] = 0x04;
             VPAL[2] = 0x0C;
         },
         2, 0, 255, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        settings_defaults("corvale");
        std::memset(VPAL, 0, VPAL_SIZE);
        std::memset(vdp_reg, 0, VDP_REGISTERS);
        c.setup();
        uint8_t rgb[3] = {1, 2, 3};
        pcx_palette_entry(c.index, rgb);
        EXPECT_EQ(rgb[0], c.r);
        EXPECT_EQ(rgb[1], c.g);
        EXPECT_EQ(rgb[2], c.b);
    }
}

// With the display switched off every picture line is 0x10; with the rest of the screen 0x10
// too, each row is 12 bytes: 128 + 200 * 12 + 1 + 768 = 3,297.
TEST_F(PcxTest, OneColourScreenFile) {
    ASSERT_EQ(display_on, 0);
    VPAL[0x10] = 0x0B; // red 3, green 2
    std::memset(screen, 0x10, 64000);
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
    EXPECT_EQ(file[2529 + 3 * 0x10 + 1], 191);
    EXPECT_EQ(file[2529 + 3 * 0x10 + 2], 0);
}

// The dump draws the picture again from the VDP: a light-gun mark left on the screen is not in
// the file, and the border area keeps what the screen holds there.
TEST_F(PcxTest, PictureIsRedrawnFromTheVdp) {
    for (int r = 0; r < 8; ++r)
        VRAM[4 * r] = 0xFF; // tile 0: colour 1 everywhere
    VRAM[0x3F00] = 0xD0;    // no sprites
    VPAL[1] = 0x03;         // red
    port_out(PORT_VDP_CONTROL, 0x40);
    port_out(PORT_VDP_CONTROL, 0x81); // display on
    decode_all_rows();
    std::memset(screen, DAC_BORDER, 64000);
    screen[(4 + 50) * 320 + 32 + 100] = DAC_WHITE; // a cross-hair pixel inside the picture
    screen[(4 + 51) * 320 + 32 + 100] = DAC_BLACK;

    set_work_path(dir.path("picture"));
    ASSERT_EQ(pcx_save(), 1);
    const decoded d = decode(dir.read("picture.pcx"));
    ASSERT_TRUE(d.ok);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            bool picture = y >= 4 && y < 196 && x >= 32 && x < 288;
            ASSERT_EQ(d.pixels[y * 320 + x], picture ? 1 : DAC_BORDER) << x << "," << y;
        }
    EXPECT_EQ(bytes(d.palette.begin() + 3, d.palette.begin() + 6), bytes({255, 0, 0}));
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
