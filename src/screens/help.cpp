// The help screen: the function keys' screens as a list that opens them, five speed settings
// changed in place, and the banner. Also the quit prompt that F10 opens.
#include "screens/help.h"

#include <cstdlib>
#include <cstring>

#include "core/report.h"
#include "core/settings.h"
#include "core/speed.h"
#include "core/text.h"
#include "input/keyboard.h"
#include "screens/text.h"

uint8_t help_cursor;

void format_byte(uint8_t value, char *out) {
    int n = 0;
    if (value >= 100) out[n++] = static_cast<char>('0' + value / 100);
    if (value >= 10) out[n++] = static_cast<char>('0' + value / 10 % 10);
    out[n++] = static_cast<char>('0' + value % 10);
    out[n] = 0;
}

void format_word(uint16_t value, char *out) {
    for (int i = 4; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value = static_cast<uint16_t>(value / 10);
    }
    out[5] = 0;
}

uint32_t read_entered_number(const char *text) {
    if (text[0] == '#' || text[0] == '$')
        return static_cast<uint32_t>(std::strtoul(text + 1, nullptr, 16));
    return read_decimal(text);
}

// Cursor indices of the rows that do more than open a screen.
enum : uint8_t {
    HELP_THIS_SCREEN = 0,
    HELP_QUIT = 8,
    HELP_SOUND = 9,
    HELP_F12 = 10,
    HELP_EMPTY = 11,
    HELP_SCREEN_SKIP = 12,
    HELP_SLOW_DOWN = 13,
    HELP_GG_SIZE = 14,
    HELP_KEEP_SPEED = 15,
    HELP_PERCENT = 16,
};
constexpr uint8_t HELP_FIRST_ROW = 3;
constexpr uint8_t HELP_CURSOR_COLUMN = 4;

// The speed model's figures depend on the machine the game runs as, not on the menu's.
static void use_game_render_mode() {
    render_mode = menu_saved.gg_mode ? RENDER_GG : RENDER_SMS;
}

static void draw_help() {
    const emu_settings_record &s = emu_settings;
    clear_rect(2, 1, 30, 22, TEXT_NORMAL);
    print_at(10, 1, TEXT_NORMAL, "HELP SCREEN");
    static const char *const screens[] = {
        "F1 : This screen.",
        "F2 : Screen Dump (PCX).",
        "F3 : Pro Action Replay.",
        "F4 : Joystick Options.",
        "F5 : Load New Cart.",
        "F6 : Save Snap File.",
        "F7 : Load Snap File.",
        "F8 : Emulation Options.",
        "F10: Quit.",
        "F11: Sound Option.",
        "F12:",
    };
    for (uint8_t i = 0; i < 11; ++i)
        print_at(5, static_cast<uint8_t>(HELP_FIRST_ROW + i), TEXT_NORMAL, screens[i]);
    print_at(10, 13, TEXT_NORMAL, "N/A.");

    char number[6];
    print_at(5, 15, TEXT_NORMAL, "Alter Screen Skip");
    print_at(23, 15, TEXT_NORMAL, "1/");
    format_byte(s.frameskip, number);
    print_at(25, 15, TEXT_NORMAL, number);
    print_at(5, 16, TEXT_NORMAL, "Alter Slow Down");
    format_word(s.slowdown, number);
    print_at(22, 16, TEXT_NORMAL, number);
    print_at(5, 17, TEXT_NORMAL, "GG Screen Size :");
    print_at(22, 17, TEXT_NORMAL, s.ggscreen ? "Large" : "Small");
    print_at(5, 18, TEXT_NORMAL, "Keep close to ");
    format_word(s.speed, number);
    print_at(19, 18, TEXT_NORMAL, number + 2);
    print_at(22, 18, TEXT_NORMAL, "% :");
    print_at(26, 18, TEXT_NORMAL, s.keepspeed ? "Yes" : "No.");
    print_at(5, 19, TEXT_NORMAL, "Percent Speed : ");
    use_game_render_mode();
    format_word(percent_speed(menu_saved.vdp_reg4), number);
    render_mode = RENDER_SMS;
    print_at(21, 19, TEXT_NORMAL, number);
    print_at(26, 19, TEXT_NORMAL, "%");
    print_at(5, 21, TEXT_NORMAL, "PRESS ESCAPE TO RETURN.");
    print_at(static_cast<uint8_t>((MENU_COLUMNS - std::strlen(corvale_banner)) / 2), 23,
             TEXT_NORMAL, corvale_banner);
}

// Enter on a number row: the typed value replaces the setting. Empty or cancelled entries
// change nothing.
static void enter_value(uint8_t index) {
    struct entry_place {
        uint8_t column, row, length;
    };
    entry_place place = index == HELP_SCREEN_SKIP ? entry_place{25, 15, 3}
                        : index == HELP_SLOW_DOWN ? entry_place{22, 16, 5}
                                                  : entry_place{21, 19, 5};
    char text[8] = {};
    if (!line_input(place.column, place.row, TEXT_NORMAL, place.length, text) || text[0] == 0)
        return;
    uint32_t value = read_entered_number(text);
    emu_settings_record &s = emu_settings;
    if (index == HELP_SCREEN_SKIP) {
        s.frameskip = static_cast<uint8_t>(value);
    } else if (index == HELP_SLOW_DOWN) {
        s.slowdown = static_cast<uint16_t>(value);
    } else {
        s.speed = static_cast<uint16_t>(value);
        use_game_render_mode();
        choose_slowdown(menu_saved.vdp_reg4);
        render_mode = RENDER_SMS;
    }
}

static bool is_setting_row(uint8_t index) {
    return index >= HELP_SCREEN_SKIP && index <= HELP_PERCENT;
}

// Waits for keys until one ends the key loop; returns false for Escape. The step is what a
// Left, Right, Page or Enter key asks of a setting row.
static bool help_keys(uint8_t drawn_cursor, int *step) {
    for (;;) {
        put_char(HELP_CURSOR_COLUMN, static_cast<uint8_t>(HELP_FIRST_ROW + help_cursor),
                 TEXT_INVERSE, '>');
        menu_refresh();
        uint8_t key = wait_scancode();
        switch (key) {
        case SCAN_ESCAPE:
            help_cursor = drawn_cursor;
            return false;
        case SCAN_UP:
        case SCAN_DOWN:
            put_char(HELP_CURSOR_COLUMN, static_cast<uint8_t>(HELP_FIRST_ROW + help_cursor),
                     TEXT_NORMAL, ' ');
            help_cursor = key == SCAN_DOWN   ? (help_cursor + 1) % HELP_ROWS
                          : help_cursor == 0 ? HELP_ROWS - 1
                                             : help_cursor - 1;
            break;
        case SCAN_LEFT:
        case SCAN_RIGHT:
        case SCAN_PAGE_UP:
        case SCAN_KEYPAD_MINUS:
        case SCAN_PAGE_DOWN:
        case SCAN_KEYPAD_PLUS:
            if (!is_setting_row(help_cursor)) break;
            *step = key == SCAN_LEFT                                    ? -1
                    : key == SCAN_RIGHT                                 ? 1
                    : (key == SCAN_PAGE_UP || key == SCAN_KEYPAD_MINUS) ? -10
                                                                        : 10;
            return true;
        case SCAN_ENTER:
            *step = 0;
            if (help_cursor == HELP_SCREEN_SKIP || help_cursor == HELP_SLOW_DOWN ||
                help_cursor == HELP_PERCENT)
                enter_value(help_cursor);
            return true;
        default:
            break;
        }
    }
}

// What the row under the cursor does once the key loop ends.
static void help_action(int step) {
    emu_settings_record &s = emu_settings;
    run_state = RUN_HELP; // redraw, unless the row opens something else
    switch (help_cursor) {
    case HELP_THIS_SCREEN:
    case HELP_PERCENT:
        break;
    case HELP_QUIT:
        run_state = RUN_QUIT;
        break;
    case HELP_SOUND:
        return_to_help = 1;
        run_state = RUN_SOUND_OPTIONS;
        break;
    case HELP_F12:
        return_to_help = 1;
        run_state = RUN_NOTHING;
        break;
    case HELP_EMPTY:
        return_to_help = 1;
        break;
    case HELP_SCREEN_SKIP:
        s.frameskip = static_cast<uint8_t>(s.frameskip + step);
        break;
    case HELP_SLOW_DOWN:
        s.slowdown = static_cast<uint16_t>(s.slowdown + step);
        break;
    case HELP_GG_SIZE:
        s.ggscreen = !s.ggscreen;
        if (s.keepspeed) {
            use_game_render_mode();
            s.slowdown = 0;
            choose_frameskip(menu_saved.vdp_reg4);
            choose_slowdown(menu_saved.vdp_reg4);
            render_mode = RENDER_SMS;
        }
        break;
    case HELP_KEEP_SPEED:
        s.keepspeed = !s.keepspeed;
        break;
    default:
        // Rows 1-7 open F2-F8's screens, and come back here afterwards.
        return_to_help = 1;
        run_state = static_cast<uint8_t>(RUN_SAVE_SCREEN + help_cursor - 1);
        break;
    }
}

void help_screen() {
    kbd_unhook();
    menu_open();
    do {
        draw_help();
        uint8_t drawn_cursor = help_cursor;
        int step = 0;
        if (!help_keys(drawn_cursor, &step)) {
            run_state = RUN_EMULATE;
            break;
        }
        help_action(step);
    } while (run_state == RUN_HELP);
    menu_close();
    kbd_hook();
}

uint8_t quit_prompt() {
    kbd_unhook();
    menu_open();
    clear_rect(9, 10, 22, 14, TEXT_NORMAL);
    print_at(10, 11, TEXT_NORMAL, "QUIT Corvale");
    print_at(13, 12, TEXT_NORMAL, "(Y/N)?");
    menu_refresh();
    uint8_t answer;
    for (;;) {
        uint8_t key = wait_key();
        if (typed_key(key, 'Y') || typed_key(key, 'y')) {
            answer = 1;
            break;
        }
        if (typed_key(key, 'N') || typed_key(key, 'n') || scan_key(key, SCAN_ESCAPE)) {
            answer = 0;
            break;
        }
    }
    menu_close();
    kbd_hook();
    return answer;
}
