// The settings record every subsystem reads, and the run-control bytes through which the
// keyboard handler, the screens and the loaders tell the run loop what to do next.
#pragma once
#include <cstdint>

constexpr int PATH_BUFFER_SIZE = 200; // every path buffer: 199 characters and a zero
constexpr uint32_t SAMPLERATE_DEFAULT = 44100, SAMPLERATE_MIN = 8000, SAMPLERATE_MAX = 96000;

struct emu_settings_record {
    char romdir[PATH_BUFFER_SIZE];
    char snapdir[PATH_BUFFER_SIZE];
    char pcxdir[PATH_BUFFER_SIZE];
    uint16_t speed;
    uint8_t frameskip;
    uint8_t frameskip_fixed;
    uint16_t slowdown;
    uint8_t keepspeed;
    uint16_t lines_per_frame;
    uint8_t lineintmode;
    uint16_t top_line;
    uint8_t vblank_optional;
    uint8_t linecount_mode;
    uint8_t language;
    uint8_t fmsound;
    uint8_t spritecollision;
    uint8_t colourapprox;
    uint8_t noborder;
    uint8_t ggscreen;
    uint8_t lightgun;
    uint8_t fourbuttonpad;
    uint8_t p2joy;
    uint8_t buttonswap;
    uint8_t joysticks;
    uint8_t sound;
    uint8_t adlib;
    uint8_t adlibspeed;
    uint8_t opl3;
    uint8_t swapspeakers;
    uint8_t whitenoise;
    uint8_t sbclone;     // the PSG is synthesised and played on the sound card's DAC
    uint32_t samplerate; // the DAC's rate in Hz for it
    uint8_t screen_kind;
    uint8_t bytes_pp;
    uint8_t mono;
    uint8_t flip;
    uint8_t mapper; // the cartridge board asked for: a BOARD_ number, or BOARD_AUTO (boards.h)
    uint8_t key_pause;
    uint8_t key_reset;
    uint8_t key_player1up, key_player1down, key_player1left, key_player1right;
    uint8_t key_player1button1, key_player1button2;
    uint8_t key_player2up, key_player2down, key_player2left, key_player2right;
    uint8_t key_player2button1, key_player2button2;
};

extern emu_settings_record emu_settings;

// Puts every field at its built-in default; the directories hold start_path.
void settings_defaults(const char *start_path);

// run_state values: which screen or action the run loop takes next (0 runs the interpreter).
enum : uint8_t {
    RUN_EMULATE = 0,
    RUN_HELP = 1,
    RUN_SAVE_SCREEN = 2,
    RUN_CHEATS = 3,
    RUN_JOYSTICK_OPTIONS = 4,
    RUN_LOAD_CART = 5,
    RUN_SAVE_SNAP = 6,
    RUN_LOAD_SNAP = 7,
    RUN_OPTIONS = 8,
    RUN_QUIT = 10,
    RUN_SOUND_OPTIONS = 11,
    RUN_NOTHING = 12,
    RUN_QUIT_PROMPT = 15,
};

enum : uint8_t { RENDER_SMS = 0, RENDER_GG = 1, RENDER_NONE = 2 };

extern volatile uint8_t run_state; // written by the keyboard handler between instructions
extern uint8_t return_to_help;
extern uint8_t render_mode;
