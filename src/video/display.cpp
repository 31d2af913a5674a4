// The host display: the VGA mode, where each emulated picture line sits on the 320 x 200 host
// screen, the DAC entries and the conversion of Master System and Game Gear colours into them,
// the border, and the lookup tables the line renderers use.
#include "video/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "core/settings.h"
#include "host/pc.h"
#include "video/vdp.h"

uint8_t dac_colours[256][3];
uint8_t *screen_base;
uint8_t *scr_line[PICTURE_LINES];
uint8_t *scr_table;
uint8_t *scr_table_row[256];
uint64_t plane_expand[256];

constexpr int SCR_TABLE_SIZE = 256 * 64;

const uint8_t tms_palette[16][3] = {
    {0, 0, 0},  {0, 0, 0},    {7, 47, 7},   {23, 55, 23}, {7, 7, 55},  {15, 23, 55},
    {39, 7, 7}, {15, 47, 55}, {55, 7, 7},   {55, 23, 23}, {47, 47, 7}, {47, 47, 31},
    {7, 31, 7}, {47, 15, 39}, {39, 39, 39}, {55, 55, 55},
};

static void dac_write(uint8_t entry, uint8_t red, uint8_t green, uint8_t blue) {
    dac_colours[entry][0] = red;
    dac_colours[entry][1] = green;
    dac_colours[entry][2] = blue;
    outb(PC_PORT_DAC_WRITE_INDEX, entry);
    outb(PC_PORT_DAC_DATA, red);
    outb(PC_PORT_DAC_DATA, green);
    outb(PC_PORT_DAC_DATA, blue);
}

// A 2-bit Master System component on the 6-bit DAC scale: 0, 31, 47, 63.
static uint8_t sms_level(unsigned v) {
    return v ? static_cast<uint8_t>(16 * v + 15) : 0;
}

// A 4-bit Game Gear component on the 6-bit DAC scale: 0, 7, 11, ... 63.
static uint8_t gg_level(unsigned v) {
    return v ? static_cast<uint8_t>(4 * v + 3) : 0;
}

void set_sms_colour(uint8_t entry, uint8_t colour) {
    dac_write(entry, sms_level(colour & 3), sms_level((colour >> 2) & 3),
              sms_level((colour >> 4) & 3));
}

void set_gg_colour(uint8_t entry, uint8_t low, uint8_t high) {
    dac_write(entry, gg_level(low & 0x0F), gg_level(low >> 4), gg_level(high & 0x0F));
}

void update_border() {
    if (emu_settings.noborder) {
        dac_write(DAC_BORDER, 0, 0, 0);
    } else if (gg_mode) {
        // The Game Gear's border shows background colour 0.
        set_gg_colour(DAC_BORDER, VPAL[0], VPAL[1]);
    } else {
        // The backdrop: register 7 picks an entry of the sprite palette.
        set_sms_colour(DAC_BORDER, VPAL[(vdp_reg[7] & 0x0F) | 0x10]);
    }
}

void load_tms_palette() {
    for (int n = 0; n < 16; ++n)
        dac_write(static_cast<uint8_t>(n), tms_palette[n][0], tms_palette[n][1], tms_palette[n][2]);
    for (int n = 16; n < 64; ++n)
        dac_write(static_cast<uint8_t>(n), 0, 0, 0);
}

void load_fixed_palette() {
    // The TMS9918 mode: register 4 = 3 with register 0 leaving mode 4 off.
    if (vdp_tms_mode()) {
        load_tms_palette();
    } else {
        for (int n = 0; n < 64; ++n)
            set_sms_colour(static_cast<uint8_t>(n), static_cast<uint8_t>(n));
    }
    dac_write(DAC_BORDER, 0, 0, 0);
    set_sms_colour(DAC_WHITE, 0x3F);
    dac_write(DAC_BLACK, 0, 0, 0);
}

void build_scr_line() {
    screen_base = display_memory();
    // The 256 x 192 picture centred: columns 32-287, rows 4-195. The Game Gear's window
    // (columns 48-207 of lines 24-167) then lands centred too.
    for (int line = 0; line < PICTURE_LINES; ++line)
        scr_line[line] = screen_base + (line + 4) * PC_SCREEN_WIDTH + 32;
    if (gg_mode && emu_settings.ggscreen) {
        // The Game Gear window enlarged to 240 x 180: every fourth line is shown twice, and
        // the renderer widens each pair of pixels to three.
        for (int line = 24; line <= 167; ++line) {
            int i = line - 24;
            scr_line[line] = screen_base + (10 + i + ((i + 3) >> 2)) * PC_SCREEN_WIDTH + 32;
        }
    }
}

void clear_screen() {
    screen_base = display_memory();
    uint8_t fill = emu_settings.colourapprox ? 0 : DAC_BORDER;
    if (emu_settings.screen_kind != SCREEN_KIND_MONO) bios_set_overscan(fill);
    std::memset(screen_base, fill, PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT);
}

void build_display_tables() {
    for (int b = 0; b < 256; ++b) {
        uint8_t pixels[8];
        for (int x = 0; x < 8; ++x)
            pixels[x] = (b >> (7 - x)) & 1;
        std::memcpy(&plane_expand[b], pixels, 8);
    }
    if (!scr_table) return;
    for (int c = 0; c < 256; ++c) {
        uint8_t *row = scr_table + c * 64;
        scr_table_row[c] = row;
        for (int k = 0; k < 16; ++k)
            for (int j = 0; j < 4; ++j)
                row[k * 4 + j] = static_cast<uint8_t>((k >> (3 - j)) & 1 ? c >> 4 : c & 0x0F);
    }
}

void free_display_tables() {
    std::free(scr_table);
    scr_table = nullptr;
    for (auto &row : scr_table_row)
        row = nullptr;
}

void display_init() {
    // The host screen is byte-per-pixel in every mode, so "/mono" uses the same table.
    if (!scr_table) scr_table = static_cast<uint8_t *>(std::calloc(SCR_TABLE_SIZE, 1));
    if (!scr_table) {
        std::printf("Can't allocate scr_table\n");
        run_state = RUN_QUIT;
    }
    build_display_tables();
    build_scr_line();
    bios_set_video_mode(emu_settings.screen_kind == SCREEN_KIND_MONO ? VGA_MODE_EGA
                                                                     : VGA_MODE_GRAPHICS);
    if (emu_settings.screen_kind == SCREEN_KIND_VGA) load_fixed_palette();
}

void display_shutdown() {
    bios_set_video_mode(VGA_MODE_TEXT);
    free_display_tables();
}
