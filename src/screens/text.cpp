// The text grid of the in-emulator screens. A screen is drawn by the ordinary mode-4 renderer:
// opening one points the VDP's pattern source and name table at CSET, which holds the font as
// tiles, and sets a blue-and-white palette; closing puts the game's display state back.
#include "screens/text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/report.h"
#include "core/settings.h"
#include "host/pc.h"
#include "input/keyboard.h"
#include "video/display.h"
#include "video/render.h"
#include "video/vdp.h"

const char FONT_FILE_NAME[] = "char.set";

menu_saved_state menu_saved;

constexpr int FONT_GLYPHS = 96;
constexpr int INVERSE_PATTERNS = 0xC00; // patterns 96-191: the glyphs blue on white
constexpr int PATTERN_ROW_SIZE = 4;     // four bit planes per tile row
static_assert(INVERSE_PATTERNS == FONT_GLYPHS * 8 * PATTERN_ROW_SIZE, "inverse set follows the font");

// Menu colours in the Master System format 00BBGGRR.
constexpr uint8_t MENU_BLUE = 0x30;
constexpr uint8_t MENU_WHITE = 0x3F;
constexpr uint8_t SPRITE_LIST_END = 0xD0; // a sprite Y of 0xD0 ends the sprite list

// --- Font -----------------------------------------------------------------------------------

// Opens the font: the current directory first, then beside the executable, then where an
// installation puts the program's data (share/corvale beside bin/).
static std::FILE *open_font_file() {
    if (std::FILE *f = std::fopen(FONT_FILE_NAME, "rb")) return f;
    int saved_errno = errno;
    char path[PATH_BUFFER_SIZE];
    if (dos_program_path(path, sizeof path)) {
        char *slash = std::strrchr(path, '/');
        if (slash) {
            slash[1] = 0;
            char candidate[PATH_BUFFER_SIZE * 2];
            std::snprintf(candidate, sizeof candidate, "%s%s", path, FONT_FILE_NAME);
            if (std::FILE *f = std::fopen(candidate, "rb")) return f;
            std::snprintf(candidate, sizeof candidate, "%s../share/corvale/%s", path,
                          FONT_FILE_NAME);
            if (std::FILE *f = std::fopen(candidate, "rb")) return f;
        }
    }
    errno = saved_errno; // the report names why the current directory had none
    return nullptr;
}

void font_load() {
    std::printf("Filename:%s\n", FONT_FILE_NAME);
    std::FILE *f = open_font_file();
    if (!f) {
        error_report("Error:");
        std::printf("\nFile %s not present\n", FONT_FILE_NAME);
        run_state = RUN_QUIT;
        return;
    }
    uint8_t font[FONT_FILE_SIZE];
    size_t got = std::fread(font, 1, sizeof font, f);
    std::fclose(f);
    if (got != sizeof font) {
        std::printf("\nFile %s is shorter than %d bytes\n", FONT_FILE_NAME, FONT_FILE_SIZE);
        run_state = RUN_QUIT;
        return;
    }
    // Pattern g row r is at 32g + 4r = 4 x (font byte index). The normal glyph sets plane 0
    // only (colour 1 on colour 0); the inverse one also sets plane 1 everywhere (colour 3 on
    // colour 2).
    std::memset(CSET, 0, CSET_SIZE);
    for (int i = 0; i < FONT_FILE_SIZE; ++i) {
        CSET[PATTERN_ROW_SIZE * i] = font[i];
        CSET[INVERSE_PATTERNS + PATTERN_ROW_SIZE * i] = font[i];
        CSET[INVERSE_PATTERNS + PATTERN_ROW_SIZE * i + 1] = 0xFF;
    }
}

// --- Opening and closing --------------------------------------------------------------------

static uint8_t border_entry() {
    return static_cast<uint8_t>(0x10 | (vdp_reg[7] & 0x0F));
}

static void send_all_colours() {
    for (uint8_t n = 0; n < 32; ++n) {
        if (gg_cart)
            set_gg_colour(n, VPAL[2 * n], VPAL[2 * n + 1]);
        else
            set_sms_colour(n, VPAL[n]);
    }
}

void menu_open() {
    menu_saved.name_table = name_table;
    menu_saved.evram_source = evram_source;
    menu_saved.gg_mode = gg_mode;
    menu_saved.vdp_reg4 = vdp_reg[4];
    menu_saved.vdp_reg0 = vdp_reg[0];
    menu_saved.vdp_reg1 = vdp_reg[1];
    menu_saved.hscroll = hscroll;
    menu_saved.vscroll = vscroll;
    menu_saved.display_on = display_on;
    menu_saved.left_blank = left_blank;
    menu_saved.first_sprite_y = sat_y[0];

    sat_y[0] = SPRITE_LIST_END;
    vscroll = 0;
    hscroll = 0;
    vdp_reg[0] = 0;
    vdp_reg[1] = VDP_R1_DISPLAY;
    display_on = 1;
    left_blank = 0;
    gg_mode = 0; // the whole 256 x 192 picture
    vdp_reg[4] = 0xFF;
    build_scr_line();
    evram_source = CSET;

    bool approx = emu_settings.colourapprox != 0;
    std::memcpy(BUFFER, approx ? colour_map : VPAL, approx ? 32 : VPAL_SIZE);

    name_table = CSET + CSET_NAME_TABLE;
    std::memset(name_table, 0, CSET_NAME_TABLE_SIZE);

    const uint8_t menu_colours[4] = {MENU_BLUE, MENU_WHITE, MENU_WHITE, MENU_BLUE};
    if (!approx) {
        std::memcpy(VPAL, menu_colours, sizeof menu_colours);
        VPAL[border_entry()] = MENU_BLUE;
        for (uint8_t n = 0; n < 32; ++n)
            set_sms_colour(n, VPAL[n]);
        update_border();
    } else {
        std::memcpy(colour_map, menu_colours, sizeof menu_colours);
    }
    decode_all_rows();
}

void menu_close() {
    name_table = menu_saved.name_table;
    evram_source = menu_saved.evram_source;
    vdp_reg[4] = menu_saved.vdp_reg4;
    vdp_reg[0] = menu_saved.vdp_reg0;
    vdp_reg[1] = menu_saved.vdp_reg1;
    hscroll = menu_saved.hscroll;
    vscroll = menu_saved.vscroll;
    display_on = menu_saved.display_on;
    left_blank = menu_saved.left_blank;
    sat_y[0] = menu_saved.first_sprite_y;

    bool approx = emu_settings.colourapprox != 0;
    std::memcpy(approx ? colour_map : VPAL, BUFFER, approx ? 32 : VPAL_SIZE);
    gg_mode = menu_saved.gg_mode;
    if (!approx) {
        send_all_colours();
        update_border();
    }
    if (vdp_reg[4] == VDP_R4_TMS) load_tms_palette();
    build_scr_line();
    clear_screen();
    decode_all_rows();
}

// --- Drawing --------------------------------------------------------------------------------

void put_char(uint8_t column, uint8_t row, uint8_t attribute, uint8_t character) {
    if (column >= MENU_COLUMNS || row >= MENU_ROWS) return; // never past the name table
    uint8_t *entry = CSET + CSET_NAME_TABLE + row * 2 * MENU_COLUMNS + column * 2;
    // Characters below 32 fall on patterns 224-255, which are blank.
    entry[0] = static_cast<uint8_t>(attribute == TEXT_INVERSE ? character + 64 : character - 32);
    entry[1] = 0;
}

void print_n_at(uint8_t column, uint8_t row, uint8_t attribute, const char *text, int count) {
    for (int i = 0; i < count && text[i]; ++i) {
        put_char(column, row, attribute, static_cast<uint8_t>(text[i]));
        if (++column == MENU_COLUMNS) {
            column = 0;
            ++row;
        }
    }
}

void print_at(uint8_t column, uint8_t row, uint8_t attribute, const char *text) {
    print_n_at(column, row, attribute, text, static_cast<int>(std::strlen(text)));
}

void clear_rect(uint8_t first_column, uint8_t first_row, uint8_t end_column, uint8_t end_row,
                uint8_t attribute) {
    for (uint8_t row = first_row; row < end_row; ++row)
        for (uint8_t column = first_column; column < end_column; ++column)
            put_char(column, row, attribute, ' ');
}

void menu_refresh() {
    redraw_screen();
    host_publish_screen();
}

// --- Keys -----------------------------------------------------------------------------------

constexpr uint8_t ASCII_BACKSPACE = 8, ASCII_ENTER = 13, ASCII_ESCAPE = 27;

// The BIOS's key word: the scan code in the high byte, the character in the low (0 for an
// extended key). The BIOS's read waits for a key itself, at a safe point, and answers a
// request to end the program with Escape.
static uint16_t read_key_word() {
    return bios_read_key();
}

static bool last_key_scan_code = false;

uint8_t wait_key() {
    uint16_t word = read_key_word();
    uint8_t scan = static_cast<uint8_t>(word >> 8);
    uint8_t character = static_cast<uint8_t>(word & 0xFF);
    last_key_scan_code = character == 0 || character == ASCII_ESCAPE ||
                         character == ASCII_ENTER || character == ASCII_BACKSPACE;
    return last_key_scan_code ? scan : character;
}

bool key_was_scan_code() {
    return last_key_scan_code;
}

uint8_t wait_scancode() {
    return static_cast<uint8_t>(read_key_word() >> 8);
}

// --- Editors --------------------------------------------------------------------------------

// The cursor of the line editor: bits 0-2 and 3-5 of the attribute exchanged (79 <-> 121).
static uint8_t cursor_attribute(uint8_t attribute) {
    return static_cast<uint8_t>((attribute & 0x40) | (attribute & 0x07) << 3 |
                                (attribute & 0x38) >> 3);
}

uint8_t line_input(uint8_t column, uint8_t row, uint8_t attribute, uint8_t max_length,
                   char *buffer) {
    for (int i = 0; i <= max_length; ++i)
        put_char(static_cast<uint8_t>(column + i), row, attribute, ' ');
    uint8_t length = 0;
    for (;;) {
        put_char(static_cast<uint8_t>(column + length), row, cursor_attribute(attribute), ' ');
        menu_refresh();
        uint8_t k = wait_key();
        if (scan_key(k, SCAN_ESCAPE)) return 0;
        if (scan_key(k, SCAN_BACKSPACE) || scan_key(k, SCAN_DELETE)) {
            if (length > 0) {
                put_char(static_cast<uint8_t>(column + length), row, attribute, ' ');
                --length;
                buffer[length] = 0;
            }
        } else if (scan_key(k, SCAN_ENTER)) {
            buffer[length] = 0;
            return 1;
        } else if (key_was_scan_code()) {
            // Arrows and function keys type nothing.
        } else if (length < max_length) {
            put_char(static_cast<uint8_t>(column + length), row, attribute, k);
            buffer[length++] = static_cast<char>(k);
        }
    }
}

uint8_t text_input_window(uint8_t first_row, const char *title) {
    return work_path_window(first_row, title);
}

uint8_t work_path_window(uint8_t first_row, const char *title) {
    menu_open();
    kbd_unhook();
    clear_rect(0, first_row, MENU_COLUMNS, static_cast<uint8_t>(first_row + 13), TEXT_NORMAL);
    print_at(1, static_cast<uint8_t>(first_row + 1), TEXT_NORMAL, title);
    uint8_t text_row = static_cast<uint8_t>(first_row + 3);
    print_at(0, text_row, TEXT_NORMAL, work_path);

    size_t length = std::strlen(work_path);
    auto cursor_column = [&] { return static_cast<uint8_t>(length % MENU_COLUMNS); };
    auto cursor_row = [&] { return static_cast<uint8_t>(text_row + length / MENU_COLUMNS); };
    put_char(cursor_column(), cursor_row(), TEXT_INVERSE, ' ');
    menu_refresh();
    for (;;) {
        uint8_t k = wait_key();
        if (scan_key(k, SCAN_ESCAPE) || scan_key(k, SCAN_ENTER)) {
            menu_close();
            kbd_hook();
            return k == SCAN_ESCAPE ? 1 : 0;
        }
        if (scan_key(k, SCAN_BACKSPACE) || scan_key(k, SCAN_DELETE)) {
            if (length == 0) continue;
            put_char(cursor_column(), cursor_row(), TEXT_NORMAL, ' ');
            work_path[--length] = 0;
        } else {
            // Arrows, Home, End and function keys type nothing; a full buffer takes no more.
            if (key_was_scan_code() || length + 1 >= PATH_BUFFER_SIZE) continue;
            work_path[length] = static_cast<char>(k);
            work_path[length + 1] = 0;
            put_char(cursor_column(), cursor_row(), TEXT_NORMAL, k);
            ++length;
        }
        put_char(cursor_column(), cursor_row(), TEXT_INVERSE, ' ');
        menu_refresh();
    }
}
