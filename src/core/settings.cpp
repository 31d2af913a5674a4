// The settings record and the run-control bytes, with the built-in defaults.
#include "core/settings.h"

#include <cstring>

#include "core/boards.h"

emu_settings_record emu_settings;
volatile uint8_t run_state;
uint8_t return_to_help;
uint8_t render_mode;

static void copy_path(char *dst, const char *src) {
    std::strncpy(dst, src ? src : "", PATH_BUFFER_SIZE - 1);
    dst[PATH_BUFFER_SIZE - 1] = 0;
}

void settings_defaults(const char *start_path) {
    emu_settings_record &s = emu_settings;
    s = emu_settings_record{};
    copy_path(s.romdir, start_path);
    copy_path(s.snapdir, start_path);
    copy_path(s.pcxdir, start_path);
    s.speed = 100;
    s.frameskip = 1;
    s.frameskip_fixed = 0;
    s.slowdown = 0;
    s.keepspeed = 1;
    s.lines_per_frame = 311;
    s.lineintmode = 0;
    s.top_line = 304;
    s.vblank_optional = 1;
    s.linecount_mode = 1;
    s.language = 0;
    s.fmsound = 1;
    s.spritecollision = 0x20;
    s.colourapprox = 0;
    s.noborder = 0;
    s.ggscreen = 0;
    s.lightgun = 0;
    s.fourbuttonpad = 0;
    s.p2joy = 0;
    s.buttonswap = 0;
    s.joysticks = 0;
    s.sound = 1;
    s.adlib = 1;
    s.adlibspeed = 0;
    s.opl3 = 1;
    s.swapspeakers = 0;
    s.whitenoise = 1;
    s.sbclone = 0;
    s.samplerate = SAMPLERATE_DEFAULT;
    s.screen_kind = 8;
    s.bytes_pp = 1;
    s.mono = 0;
    s.flip = 1;
    s.mapper = BOARD_AUTO;
    s.key_pause = 57;     // space
    s.key_reset = 1;      // escape
    s.key_player1up = 72; // cursor keys
    s.key_player1down = 80;
    s.key_player1left = 75;
    s.key_player1right = 77;
    s.key_player1button1 = 56; // alt
    s.key_player1button2 = 29; // ctrl
    s.key_player2up = 2;       // 1
    s.key_player2down = 16;    // q
    s.key_player2left = 17;    // w
    s.key_player2right = 18;   // e
    s.key_player2button1 = 3;  // 2
    s.key_player2button2 = 4;  // 3
}
