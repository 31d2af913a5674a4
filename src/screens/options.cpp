// The option screens. Each is a list with a '>' cursor at column 5; Left and Right change the
// selected setting, which takes effect at once, and the screen redraws after every change.
#include "screens/options.h"

#include "core/cartridge.h"
#include "core/replace_file.h"
#include "core/settings.h"
#include "core/text.h"
#include "files/save_file.h"
#include "screens/browser.h"
#include "core/speed.h"
#include "input/keyboard.h"
#include "screens/help.h"
#include "screens/text.h"
#include "sound/psg.h"
#include "sound/speaker.h"
#include "sound/vgm.h"
#include "video/display.h"
#include "video/lightgun.h"
#include "video/scheduler.h"

uint8_t options_cursor;
uint8_t sound_cursor;
uint8_t joy_cursor;

const char options_credit[] = "FM voices: Corvale's own";

constexpr uint8_t CURSOR_COLUMN = 5;
constexpr uint16_t LINES_PAL = 311;
constexpr uint16_t LINES_NTSC = 262;
constexpr uint16_t TOP_LINE_DEFAULT = 304;
constexpr uint16_t TOP_LINE_EARLY = 255;

static void draw_cursor(uint8_t row) {
    put_char(CURSOR_COLUMN, row, TEXT_INVERSE, '>');
}
static void erase_cursor(uint8_t row) {
    put_char(CURSOR_COLUMN, row, TEXT_NORMAL, ' ');
}

// Up and Down with wrap-around over count rows.
static uint8_t step_cursor(uint8_t cursor, uint8_t key, int count) {
    if (key == SCAN_DOWN) return static_cast<uint8_t>((cursor + 1) % count);
    return static_cast<uint8_t>(cursor == 0 ? count - 1 : cursor - 1);
}

static void print_number_tail(uint8_t column, uint8_t row, uint16_t value, int digits) {
    char number[6];
    format_word(value, number);
    print_at(column, row, TEXT_NORMAL, number + 5 - digits);
}

// --- Emulation options ------------------------------------------------------------------------

enum : uint8_t {
    OPT_BORDER = 0,
    OPT_TOP_LINE = 1,
    OPT_VBLANK = 2,
    OPT_SCREEN_LINES = 3,
    OPT_PRESET_07 = 5,
    OPT_PRESET_06 = 6,
    OPT_PRESET_05 = 7,
    OPT_LANGUAGE = 9,
    OPT_LINE_INT = 10,
    OPT_FM = 11,
    OPT_COLOUR_APPROX = 12,
    OPT_SPRITES = 13,
    OPT_LIGHTGUN = 14,
    OPT_SCREEN_MODE = 15,
};
constexpr uint8_t OPTIONS_FIRST_ROW = 4;

static void set_lines_per_frame(uint16_t lines) {
    emu_settings_record &s = emu_settings;
    if (lines == LINES_NTSC) {
        base_cost_for_lines(LINES_PAL, LINES_NTSC);
        s.lines_per_frame = LINES_NTSC;
        if (vline >= LINES_NTSC) vline = LINES_NTSC - 1;
    } else if (s.lines_per_frame != LINES_PAL) {
        base_cost_for_lines(s.lines_per_frame, LINES_PAL);
        s.lines_per_frame = LINES_PAL;
    }
}

static void apply_preset(uint8_t vblank_optional, uint8_t linecount_mode, uint16_t top_line) {
    emu_settings_record &s = emu_settings;
    s.vblank_optional = vblank_optional;
    s.linecount_mode = linecount_mode;
    s.top_line = top_line;
    set_lines_per_frame(LINES_PAL);
}

static void draw_options() {
    const emu_settings_record &s = emu_settings;
    clear_rect(2, 3, 30, 14, TEXT_NORMAL);
    print_at(8, 2, TEXT_NORMAL, "MESS UP OPTIONS");
    print_at(6, 4, TEXT_NORMAL, "Border :");
    print_at(15, 4, TEXT_NORMAL, s.noborder ? "Off" : "On.");
    print_at(6, 5, TEXT_NORMAL, "Top Line : ");
    print_number_tail(17, 5, s.top_line, 5);
    print_at(6, 6, TEXT_NORMAL, "Vblank : ");
    print_at(15, 6, TEXT_NORMAL, s.vblank_optional ? "Optional" : "Always. ");
    print_at(6, 7, TEXT_NORMAL, "Screen Lines :");
    print_number_tail(21, 7, s.lines_per_frame, 3);
    print_at(6, 9, TEXT_NORMAL, "V0.7 Default");
    print_at(6, 10, TEXT_NORMAL, "V0.6 Default");
    print_at(6, 11, TEXT_NORMAL, "V0.5 Default");
    print_at(6, 13, TEXT_NORMAL, "Language :");
    print_at(17, 13, TEXT_NORMAL, s.language ? "Japanese" : "English ");
    print_at(6, 14, TEXT_NORMAL, "Line Int Method");
    char number[4];
    format_byte(s.lineintmode, number);
    print_at(22, 14, TEXT_NORMAL, number);
    print_at(6, 15, TEXT_NORMAL, "YM2413 FM :");
    print_at(18, 15, TEXT_NORMAL, s.fmsound ? "On." : "Off");
    print_at(6, 16, TEXT_NORMAL, "Colour Approx :");
    print_at(22, 16, TEXT_NORMAL, s.colourapprox ? "On." : "Off");
    print_at(6, 17, TEXT_NORMAL, "Sprites currently :");
    print_at(26, 17, TEXT_NORMAL, s.spritecollision ? "Hit." : "Miss");
    print_at(6, 18, TEXT_NORMAL, "Lightgun :");
    print_at(17, 18, TEXT_NORMAL, s.lightgun ? "On." : "Off");
    print_at(6, 19, TEXT_NORMAL, "Scr Mode :");
    print_at(17, 19, TEXT_NORMAL, menu_saved.gg_mode ? "GG." : "SMS");
    print_at(3, 21, TEXT_NORMAL, options_credit);
    print_at(5, 22, TEXT_NORMAL, "PRESS ENTER TO SELECT.");
    print_at(5, 23, TEXT_NORMAL, "PRESS ESCAPE TO RETURN.");
}

// Colour approximation changes the host palette under the menu too: the menu closes, the
// setting changes, and the menu opens again in the new colour mode.
static void toggle_colour_approx() {
    menu_close();
    kbd_hook();
    emu_settings.colourapprox = !emu_settings.colourapprox;
    if (emu_settings.colourapprox) load_fixed_palette();
    clear_screen();
    kbd_unhook();
    menu_open();
}

static void change_option(uint8_t row) {
    emu_settings_record &s = emu_settings;
    switch (row) {
    case OPT_BORDER:
        s.noborder = !s.noborder;
        break;
    case OPT_TOP_LINE:
        s.top_line = s.top_line == TOP_LINE_DEFAULT ? TOP_LINE_EARLY : TOP_LINE_DEFAULT;
        break;
    case OPT_VBLANK:
        s.vblank_optional = !s.vblank_optional;
        break;
    case OPT_SCREEN_LINES:
        set_lines_per_frame(s.lines_per_frame == LINES_PAL ? LINES_NTSC : LINES_PAL);
        break;
    case OPT_LANGUAGE:
        s.language = !s.language;
        break;
    case OPT_LINE_INT:
        s.lineintmode = static_cast<uint8_t>((s.lineintmode + 1) % 3);
        break;
    case OPT_FM:
        s.fmsound = !s.fmsound;
        break;
    case OPT_COLOUR_APPROX:
        toggle_colour_approx();
        break;
    case OPT_SPRITES:
        s.spritecollision ^= 0x20;
        break;
    case OPT_LIGHTGUN:
        s.lightgun = !s.lightgun;
        if (mouse_present == 0) s.lightgun = 0;
        break;
    case OPT_SCREEN_MODE:
        menu_saved.gg_mode = !menu_saved.gg_mode; // the game's picture window, once closed
        break;
    default:
        break;
    }
}

void options_screen() {
    kbd_unhook();
    menu_open();
    run_state = RUN_EMULATE;
    while (run_state == RUN_EMULATE) {
        draw_options();
        uint8_t row = static_cast<uint8_t>(OPTIONS_FIRST_ROW + options_cursor);
        draw_cursor(row);
        menu_refresh();
        uint8_t key = wait_scancode();
        if (key == SCAN_ESCAPE) {
            run_state = RUN_HELP;
        } else if (key == SCAN_UP || key == SCAN_DOWN) {
            erase_cursor(row);
            options_cursor = step_cursor(options_cursor, key, OPTIONS_ROWS);
        } else if (key == SCAN_LEFT || key == SCAN_RIGHT) {
            change_option(options_cursor);
        } else if (key == SCAN_ENTER) {
            if (options_cursor == OPT_PRESET_07) apply_preset(1, 1, TOP_LINE_DEFAULT);
            if (options_cursor == OPT_PRESET_06) apply_preset(0, 1, TOP_LINE_DEFAULT);
            if (options_cursor == OPT_PRESET_05) apply_preset(0, 0, TOP_LINE_EARLY);
        }
    }
    menu_close();
    kbd_hook();
}

// --- Sound options ---------------------------------------------------------------------------

enum : uint8_t {
    SOUND_OUTPUT = 0,
    SOUND_LOG = 1,
    SOUND_NOISE = 2,
    SOUND_SPEAKERS = 3,
    SOUND_VGM = 4,
};
constexpr uint8_t SOUND_FIRST_ROW = 6;
// The windows of the VGM file's name question and failure, as those of a screen dump.
static const save_window_layout vgm_windows = {"SAVE VGM FILE", 9, {0, 3, 32, 22}, {2, 3, 31, 22}};
static char vgm_dir[PATH_BUFFER_SIZE]; // where the last recording went; the dumps' folder at first

static void draw_sound() {
    const emu_settings_record &s = emu_settings;
    clear_rect(2, 3, 30, 19, TEXT_NORMAL);
    print_at(9, 4, TEXT_NORMAL, "SOUND OPTIONS");
    print_at(6, 6, TEXT_NORMAL, "Sound Is ");
    print_at(15, 6, TEXT_NORMAL,
             s.sound == 0     ? "Off.      "
             : s.sbclone == 1 ? "Sampled.  "
             : s.adlib == 1   ? "Adlib.    "
                              : "PC Speaker");
    print_at(6, 7, TEXT_NORMAL, sound_log_open ? "Close LOG File" : "Create LOG File");
    print_at(6, 8, TEXT_NORMAL, "White Noise Is ");
    print_at(21, 8, TEXT_NORMAL, s.whitenoise ? "On." : "Off.");
    print_at(6, 9, TEXT_NORMAL, "Speakers :");
    print_at(17, 9, TEXT_NORMAL, s.swapspeakers ? "Swapped." : "Normal.");
    print_at(6, 10, TEXT_NORMAL, vgm_recording ? "Stop VGM Record" : "Record VGM File");
    print_at(5, 15, TEXT_NORMAL, "PRESS ENTER TO SELECT.");
    print_at(5, 17, TEXT_NORMAL, "PRESS ESCAPE TO RETURN.");
}

// Off, PC speaker, Adlib, sampled, off again; Adlib only when an OPL chip answered at start-up.
// The sampled output keeps the OPL (when there is one) for the YM2413.
static void next_sound_output() {
    emu_settings_record &s = emu_settings;
    if (s.sound == 0) {
        s.sound = 1;
        s.adlib = 0;
        s.sbclone = 0;
    } else if (s.sbclone == 1) {
        s.sound = 0;
        s.adlib = 0;
        s.sbclone = 0;
    } else if (opl_found && s.adlib == 0) {
        s.adlib = 1;
    } else {
        s.sbclone = 1;
    }
}

// Creating the log is a file operation: the game's display and keyboard come back around it.
static void toggle_sound_log() {
    if (sound_log_open) {
        sound_log_close();
        return;
    }
    menu_close();
    kbd_hook();
    sound_log_create();
    kbd_unhook();
    menu_open();
}

// Starts a recording under a name typed in the file-name prompt, or finishes the one running.
// Like the log, the prompt is a file operation: the game's display and keyboard come back around
// it.
static void toggle_vgm_record() {
    if (vgm_recording) {
        vgm_stop();
        return;
    }
    menu_close();
    kbd_hook();
    if (!vgm_dir[0]) copy_text(vgm_dir, PATH_BUFFER_SIZE, emu_settings.pcxdir);
    copy_text(work_path, PATH_BUFFER_SIZE, vgm_dir);
    replacement_file file;
    if (file_name_prompt(4, "Save VGM File") == 0 && save_file_open(vgm_windows, ".vgm", file)) {
        vgm_start(file);
        copy_text(vgm_dir, PATH_BUFFER_SIZE, work_path);
    }
    kbd_unhook();
    menu_open();
}

static void change_sound(uint8_t row) {
    emu_settings_record &s = emu_settings;
    if (row == SOUND_OUTPUT) {
        next_sound_output();
    } else if (row == SOUND_NOISE) {
        s.whitenoise = !s.whitenoise;
    } else if (row == SOUND_SPEAKERS && s.opl3 == 1) {
        s.swapspeakers = !s.swapspeakers;
        psg_apply_stereo();
    }
}

void sound_screen() {
    kbd_unhook();
    menu_open();
    run_state = RUN_EMULATE;
    while (run_state == RUN_EMULATE) {
        draw_sound();
        uint8_t row = static_cast<uint8_t>(SOUND_FIRST_ROW + sound_cursor);
        draw_cursor(row);
        menu_refresh();
        uint8_t key = wait_scancode();
        if (key == SCAN_ESCAPE) {
            run_state = RUN_HELP;
        } else if (key == SCAN_UP || key == SCAN_DOWN) {
            erase_cursor(row);
            sound_cursor = step_cursor(sound_cursor, key, SOUND_ROWS);
        } else if (key == SCAN_LEFT || key == SCAN_RIGHT) {
            change_sound(sound_cursor);
        } else if (key == SCAN_ENTER && sound_cursor == SOUND_LOG) {
            toggle_sound_log();
        } else if (key == SCAN_ENTER && sound_cursor == SOUND_VGM) {
            toggle_vgm_record();
        }
    }
    menu_close();
    kbd_hook();
}

// --- Joystick options ------------------------------------------------------------------------

enum : uint8_t { JOY_FOUR_BUTTON = 0, JOY_P2 = 1, JOY_SWAP = 2 };
constexpr uint8_t JOY_FIRST_ROW = 6;

static void draw_joystick_values() {
    const emu_settings_record &s = emu_settings;
    static const char *const pads[] = {"No.   ", "Gravis", "Other."};
    print_at(19, 6, TEXT_NORMAL, s.fourbuttonpad < 3 ? pads[s.fourbuttonpad] : "??????");
    print_at(24, 7, TEXT_NORMAL, s.p2joy ? "Yes" : "No.");
    print_at(19, 8, TEXT_NORMAL, s.buttonswap ? "Yes" : "No.");
}

void joystick_screen() {
    emu_settings_record &s = emu_settings;
    kbd_unhook();
    menu_open();
    clear_rect(2, 3, 30, 19, TEXT_NORMAL);
    print_at(8, 4, TEXT_NORMAL, "JOYSTICK OPTIONS");
    print_at(6, 6, TEXT_NORMAL, "4 Button Pad");
    print_at(6, 7, TEXT_NORMAL, "SMS 2P 1 Joystick");
    print_at(6, 8, TEXT_NORMAL, "Swap Buttons");
    print_at(6, 10, TEXT_NORMAL, "Joysticks Detected :");
    char number[4];
    format_byte(s.joysticks, number);
    print_at(27, 10, TEXT_NORMAL, number);
    print_at(5, 12, TEXT_NORMAL, "PRESS ESCAPE TO RETURN.");
    for (;;) {
        uint8_t row = static_cast<uint8_t>(JOY_FIRST_ROW + joy_cursor);
        draw_cursor(row);
        draw_joystick_values();
        menu_refresh();
        uint8_t key = wait_scancode();
        if (key == SCAN_ESCAPE) break;
        if (key == SCAN_UP || key == SCAN_DOWN) {
            erase_cursor(row);
            joy_cursor = step_cursor(joy_cursor, key, JOY_ROWS);
        } else if (key == SCAN_LEFT || key == SCAN_RIGHT || key == SCAN_ENTER) {
            if (joy_cursor == JOY_FOUR_BUTTON)
                s.fourbuttonpad = static_cast<uint8_t>((s.fourbuttonpad + 1) % 3);
            else if (joy_cursor == JOY_P2)
                s.p2joy = !s.p2joy;
            else
                s.buttonswap = !s.buttonswap;
        }
    }
    menu_close();
    kbd_hook();
}
