// The text grid of the in-emulator screens: a 32 x 24 grid of 8 x 8 characters shown through the
// emulated VDP itself, from a private video memory (CSET) that holds the font and the menu name
// table. Also the key reading of the screens and their two small text editors.
#pragma once
#include <cstdint>

constexpr int MENU_COLUMNS = 32;
constexpr int MENU_ROWS = 24;
constexpr int FONT_FILE_SIZE = 768;         // 96 glyphs of 8 rows, characters 32-127
constexpr int CSET_NAME_TABLE = 0x2000;     // the menu name table inside CSET
constexpr int CSET_NAME_TABLE_SIZE = 0x600; // 24 rows of 32 two-byte entries
constexpr uint8_t TEXT_NORMAL = 79;         // white on blue
constexpr uint8_t TEXT_INVERSE = 121;       // blue on white
extern const char FONT_FILE_NAME[];         // "char.set"

// Scan codes the screens compare with (set 1, as the BIOS reports them).
constexpr uint8_t SCAN_ESCAPE = 0x01;
constexpr uint8_t SCAN_BACKSPACE = 0x0E;
constexpr uint8_t SCAN_ENTER = 0x1C;
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PAGE_UP = 0x49;
constexpr uint8_t SCAN_KEYPAD_MINUS = 0x4A;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_KEYPAD_PLUS = 0x4E;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PAGE_DOWN = 0x51;
constexpr uint8_t SCAN_DELETE = 0x53;

// The game's display state, kept while a screen is open. The help and option screens read the
// game's register 4 and machine kind here, and the options may change the machine kind that
// menu_close puts back.
struct menu_saved_state {
    uint8_t *name_table;
    uint8_t *evram_source;
    uint8_t gg_mode;
    uint8_t vdp_reg4, vdp_reg0, vdp_reg1;
    uint8_t hscroll, vscroll;
    uint8_t display_on, left_blank;
    uint8_t first_sprite_y;
};
extern menu_saved_state menu_saved;

// Reads "char.set" (from the current directory, else beside the executable) and builds the 192
// menu patterns in CSET; without a usable file the program is asked to end.
void font_load();

void menu_open();
void menu_close();

// Drawing on the grid: nothing shows until menu_refresh. Text wraps from column 31 to column 0
// of the next row; the callers keep it within the 24 rows.
void put_char(uint8_t column, uint8_t row, uint8_t attribute, uint8_t character);
void print_at(uint8_t column, uint8_t row, uint8_t attribute, const char *text);
void print_n_at(uint8_t column, uint8_t row, uint8_t attribute, const char *text, int count);
// Spaces over columns first_column..end_column-1 of rows first_row..end_row-1.
void clear_rect(uint8_t first_column, uint8_t first_row, uint8_t end_column, uint8_t end_row,
                uint8_t attribute);
// Draws the whole picture from the current name table and shows it.
void menu_refresh();

// The scan code for Escape, Enter, Backspace and extended keys, the character otherwise.
uint8_t wait_key();
// Whether the last wait_key answered with a scan code (Escape, Enter, Backspace, the extended
// keys) rather than a character. The two share their values: Up is 0x48 like 'H', Delete 0x53
// like 'S', Escape 1 like Ctrl-A; a screen tells them apart with these.
bool key_was_scan_code();
inline bool scan_key(uint8_t key, uint8_t scan_code) {
    return key_was_scan_code() && key == scan_code;
}
inline bool typed_key(uint8_t key, char character) {
    return !key_was_scan_code() && key == static_cast<uint8_t>(character);
}
uint8_t wait_scancode();

// One-row editor starting empty: 1 = accepted with Enter, 0 = cancelled with Escape.
uint8_t line_input(uint8_t column, uint8_t row, uint8_t attribute, uint8_t max_length,
                   char *buffer);
// Window that edits work_path in place: 0 = accepted (Enter), 1 = cancelled (Escape).
uint8_t text_input_window(uint8_t first_row, const char *title);
// The window on its own, which the file-name prompt opens after taking the file name off.
uint8_t work_path_window(uint8_t first_row, const char *title);
