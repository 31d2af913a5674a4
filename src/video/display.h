// The host display: video mode, the DAC entries the picture uses, the border, and the tables
// that place emulated lines on the host screen.
//
// Host palette index contract (DAC entries), relied on by the renderers, the menus, the
// light-gun marks and the screen dump:
//   0-31  colour RAM entries (or the fixed colours 0-31 when colourapprox is on)
//   32-63 the fixed Master System colours 32-63
//   64    border colour, 65 white, 66 black; 0x10 is what a blanked display shows.
#pragma once
#include <cstdint>

constexpr int PICTURE_LINES = 192;
constexpr int PICTURE_WIDTH = 256;

constexpr uint8_t DAC_BORDER = 64; // border (overscan) colour
constexpr uint8_t DAC_WHITE = 65;  // light-gun cross-hair colours
constexpr uint8_t DAC_BLACK = 66;
constexpr uint8_t DAC_BLANKED = 0x10; // pixel value of a line with the display switched off

constexpr uint8_t VGA_MODE_GRAPHICS = 0x13; // 320 x 200, 256 colours
constexpr uint8_t VGA_MODE_EGA = 0x0D;      // the "/mono" mode: no picture is drawn
constexpr uint8_t VGA_MODE_TEXT = 0x03;

constexpr uint8_t SCREEN_KIND_VGA = 8;
constexpr uint8_t SCREEN_KIND_MONO = 1;

// The TMS9918 colours as DAC values (6 bits: red, green, blue); colour 0, transparent on the
// chip, shows black.
extern const uint8_t tms_palette[16][3];

// The colour (6-bit red, green, blue) last written to each DAC entry: what the host screen's
// pixels look like, for the light gun's sensor.
extern uint8_t dac_colours[256][3];

extern uint8_t *screen_base;             // first byte of the host display memory
extern uint8_t *scr_line[PICTURE_LINES]; // host address of each picture line's first pixel

// TMS9918 expansion: for colour byte c and pattern nibble k, the four pixels at
// scr_table + c * 64 + k * 4 (high nibble of c where a pattern bit is set, low where clear).
extern uint8_t *scr_table;
extern uint8_t *scr_table_row[256]; // scr_table + c * 64

// One bit plane of a VRAM tile row expanded to eight pixel bytes (bit 7 first), each 0 or 1.
// A decoded row is the OR of the four planes' entries shifted by the plane number.
extern uint64_t plane_expand[256];

void display_init();
void display_shutdown();
void free_display_tables();
void build_display_tables();
void build_scr_line();
void clear_screen();
void set_sms_colour(uint8_t entry, uint8_t colour);
void set_gg_colour(uint8_t entry, uint8_t low, uint8_t high);
void update_border();
void load_fixed_palette();
void load_tms_palette();
