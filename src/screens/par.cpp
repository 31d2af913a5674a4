// The Pro Action Replay codes: up to eight, each a 16-bit address and a byte that the scheduler
// pokes into the machine at the end of every frame while the code is on; and the F3 screen on
// which they are typed and switched on and off.
#include "screens/par.h"

#include <cstring>

#include "core/cartridge.h"
#include "core/text.h"
#include "input/keyboard.h"
#include "screens/text.h"

char par_text[PAR_ENTRIES][10];
uint16_t par_addr[PAR_ENTRIES];
uint8_t par_value[PAR_ENTRIES];
uint8_t par_on[PAR_ENTRIES];
uint8_t par_count;

void par_clear() {
    for (int n = 0; n < PAR_ENTRIES; ++n) {
        std::memcpy(par_text[n], "0000-0000", 10);
        par_addr[n] = 0;
        par_value[n] = 0;
        par_on[n] = 0;
    }
    par_count = 0;
}

// A code is "XXXX-XXXX" or "XXXXXXXX" in hex: the third to sixth digits are the address, the
// last two the value; the first two are not used.
uint8_t par_store(uint8_t entry, const char *text) {
    if (entry >= PAR_ENTRIES) return 0;
    size_t length = std::strlen(text);
    char code[10];
    if (length >= 5 && text[4] == '-') {
        if (length < 9) return 0;
        std::memcpy(code, text, 9);
    } else {
        if (length < 8) return 0;
        std::memcpy(code, text, 4);
        code[4] = '-';
        std::memcpy(code + 5, text + 4, 4);
    }
    code[9] = 0;

    uint8_t digit[9] = {};
    for (int i = 0; i < 9; ++i) {
        char c = code[i];
        if (i == 4 && c == '-') continue;
        if (c >= '0' && c <= '9') {
            digit[i] = static_cast<uint8_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit[i] = static_cast<uint8_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit[i] = static_cast<uint8_t>(c - 'a' + 10);
            code[i] = static_cast<char>(c - 'a' + 'A');
        } else {
            return 0;
        }
    }
    std::memcpy(par_text[entry], code, 10);
    par_addr[entry] =
        static_cast<uint16_t>(digit[2] << 12 | digit[3] << 8 | digit[5] << 4 | digit[6]);
    par_value[entry] = static_cast<uint8_t>(digit[7] << 4 | digit[8]);
    return 1;
}

// --- The code screen (F3) --------------------------------------------------------------------

uint8_t par_cursor;

constexpr uint8_t PAR_CURSOR_COLUMN = 5;
constexpr uint8_t PAR_TEXT_COLUMN = 6;
constexpr uint8_t PAR_STATE_COLUMN = 18;
constexpr uint8_t PAR_FIRST_ROW = 6;
constexpr uint8_t PAR_ENTRY_WINDOW_ROW = 4;

static void draw_frame() {
    clear_rect(2, 3, 30, 19, TEXT_NORMAL);
    print_at(2, 4, TEXT_NORMAL, "PRO ACTION REPLAY");
    print_at(5, 15, TEXT_NORMAL, "PRESS ESCAPE TO RETURN.");
}

// The list, counting the codes that are on: the scheduler pokes nothing while the count is 0.
static void draw_codes() {
    put_char(PAR_CURSOR_COLUMN, static_cast<uint8_t>(PAR_FIRST_ROW + par_cursor), TEXT_INVERSE,
             '>');
    par_count = 0;
    for (uint8_t i = 0; i < PAR_ENTRIES; ++i) {
        uint8_t row = static_cast<uint8_t>(PAR_FIRST_ROW + i);
        print_at(PAR_TEXT_COLUMN, row, TEXT_NORMAL, par_text[i]);
        print_at(PAR_STATE_COLUMN, row, TEXT_NORMAL, par_on[i] ? "ON " : "OFF");
        if (par_on[i]) ++par_count;
    }
}

static void erase_cursor() {
    put_char(PAR_CURSOR_COLUMN, static_cast<uint8_t>(PAR_FIRST_ROW + par_cursor), TEXT_NORMAL, ' ');
}

void par_error_screen() {
    kbd_unhook();
    menu_open();
    clear_rect(2, 3, 29, 19, TEXT_NORMAL);
    print_at(6, 8, TEXT_NORMAL, "INVALID P.A.R. CODE!");
    print_at(0, 10, TEXT_NORMAL, "Code should contain 8 characters");
    print_at(0, 11, TEXT_NORMAL, "of 0-9 and A-F, with an optional");
    print_at(7, 12, TEXT_NORMAL, "'-' in the middle.");
    print_at(9, 14, TEXT_NORMAL, "PRESS ESCAPE.");
    menu_refresh();
    while (wait_scancode() != SCAN_ESCAPE) {
    }
    menu_close();
    kbd_hook();
}

// The selected code through the text-entry window, which runs as a screen of its own: the code
// screen closes around it. A good code replaces the entry and switches it on; a bad one changes
// nothing.
static void enter_code() {
    menu_close();
    kbd_hook();
    copy_text(work_path, PATH_BUFFER_SIZE, par_text[par_cursor]);
    if (text_input_window(PAR_ENTRY_WINDOW_ROW, "Enter Action Replay Code") == 0) {
        if (par_store(par_cursor, work_path)) {
            par_on[par_cursor] = 1;
        } else {
            par_error_screen();
        }
    }
    kbd_unhook();
    menu_open();
}

void par_screen() {
    kbd_unhook();
    menu_open();
    par_count = 0;
    bool full_redraw = true;
    for (;;) {
        if (full_redraw) draw_frame();
        full_redraw = false;
        draw_codes();
        menu_refresh();
        uint8_t key = wait_scancode();
        if (key == SCAN_ESCAPE) break;
        switch (key) {
        case SCAN_UP:
            erase_cursor();
            par_cursor = static_cast<uint8_t>((par_cursor + PAR_ENTRIES - 1) % PAR_ENTRIES);
            break;
        case SCAN_DOWN:
            erase_cursor();
            par_cursor = static_cast<uint8_t>((par_cursor + 1) % PAR_ENTRIES);
            break;
        case SCAN_LEFT:
        case SCAN_RIGHT:
            par_on[par_cursor] ^= 1; // no check: even "0000-0000" can be switched on
            break;
        case SCAN_ENTER:
            enter_code();
            full_redraw = true;
            break;
        default:
            break;
        }
    }
    menu_close();
    kbd_hook();
}
