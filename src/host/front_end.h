// The front ends' and the tests' side of the virtual PC: the options it is set up with, power-on
// reset of the whole PC, and the inputs and outputs a front end or a test drives or reads (key
// bytes, game-port sticks, the mouse, the published picture, the rendered sound).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/pc.h"

// --- What the PC is set up for: the front end's options (those beginning with two dashes) ------
struct host_options {
    bool headless = false;
    long frames = -1;       // end after this many emulated frames; -1: no limit
    std::string keys;       // key script, "@FILE" reads it from a file
    std::string screen_png; // write the last published picture here at the end
    std::string wav;        // render the sound in emulated time into this file (headless)
    std::string vgm;        // record the console's sound chips' writes into this VGM file
    bool bench = false;     // print fps=N as the last line
    bool no_audio = false;  // no OPL chip: its status reads 0xFF
    bool realtime = false;  // headless: host_sleep_until_ns really waits
    int scale = 0; // window: the 4:3 picture is 320N x 240N; 0: the largest up to 3 that fits
    bool fullscreen = false;
};

// Power-on state of the whole virtual PC for these options: ports, DAC, display memory, vectors,
// key buffers, sticks, clock counters. Stops the timer thread if one runs.
void pc_init(const host_options &opts);
// Stops what pc_init or the program started (timer thread, sound capture).
void pc_shutdown();

// Signal handlers for SIGINT and SIGTERM that ask the program to end.
void pc_install_signal_handlers();
// Asks the program to end (window closed, signal, frame limit).
void pc_request_quit();

// --- Keyboard ------------------------------------------------------------------------------------
// One byte from the keyboard (set 1): delivered to vector 9 at the next safe point. Any thread.
void pc_keyboard_byte(uint8_t byte);
// A key going down (or repeating) or up: its make or break code, with 0xE0 first for grey keys.
void pc_key(uint8_t scan_code, bool grey, bool released);
// Key names of the configuration file, F1-F12 and a few more; false for an unknown name.
bool pc_key_from_name(const std::string &name, uint8_t *scan_code, bool *grey);

// --- Key script (its frames count in either front end) --------------------------------------
// Items separated by commas or blanks: "N:key" presses the key at frame N and releases it at
// N+1; "N:key+" only presses, "N:key-" only releases; "N-M:key" presses at N, releases at M.
bool pc_load_key_script(const std::string &script, std::string *error);
// pc_init, then the options' key script if they name one. False, with the reason on standard
// error, when the script is refused: the front ends then end with status 2.
bool pc_start(const host_options &opts);

// --- Game port sticks (0 = A, 1 = B) and the mouse ----------------------------------------------
constexpr int PC_STICK_BUTTON1 = 1, PC_STICK_BUTTON2 = 2;
// Axis values -32768 .. 32767, 0 at rest. A stick that is not connected reads 1 forever.
void pc_set_stick(int stick, bool connected, int x, int y, uint8_t buttons);
// A joystick or game pad as a front end reads it.
struct pc_pad_reading {
    int x, y;        // -32768 .. 32767
    uint8_t buttons; // bits 0-3: buttons 1-4
    int button_count;
};
// The first two pads are sticks A and B. A single pad of four buttons or more also gives its
// buttons 3 and 4 to stick B's button bits, as a four-button pad does. No pad: neither stick.
void pc_set_pads(const pc_pad_reading *pads, int count);
// Host screen position (x 0-639, y 0-199) and button bits.
void pc_set_mouse(int x, int y, uint8_t buttons);
void pc_set_mouse_present(bool present);

// --- What the program published ------------------------------------------------------------------
// pc_picture and its rows' colours are in pc.h: the program reads the shown picture back too.
void pc_read_published(pc_picture *out);
// The generation of the newest published picture, without copying it.
uint64_t pc_published_generation();
// The current display memory, DAC and overscan colour, as if published now with every row drawn.
void pc_read_current(pc_picture *out);
// 320 x 200 x 3 bytes of 8-bit RGB, each row through its own colours.
void pc_picture_rgb(const pc_picture &picture, uint8_t *rgb);

// --- Sound ---------------------------------------------------------------------------------------
// Headless: from now on the OPL chip, the speaker and the sound card's DAC are synthesised in
// emulated time (the count of scan lines) into interleaved 16-bit stereo samples at this rate.
void pc_audio_capture_start(int rate);
// Hands the captured samples to sink in blocks as they complete, instead of keeping them all
// (null: keep them). count is in samples, two to a frame.
using pc_audio_sink = void (*)(const int16_t *samples, size_t count, void *context);
void pc_audio_capture_to(pc_audio_sink sink, void *context);
// Renders up to the current emulated time and returns what was captured and not handed to a
// sink. While the DAC plays, only as far as its frames have come.
const std::vector<int16_t> &pc_audio_captured();
// The end of the capture: renders up to the current emulated time whatever the DAC still owes,
// and hands the rest to the sink.
void pc_audio_capture_finish();

// Every OPL register write that reached the chip, in order (bank 2 registers as 0x100 + r).
struct pc_opl_write {
    uint16_t reg;
    uint8_t value;
};
void pc_opl_log_enable(bool on);
const std::vector<pc_opl_write> &pc_opl_log();
uint8_t pc_opl_register(int reg);
bool pc_opl_present();
// PIT channel 2 divisor (1-65536) and the speaker gate bits 0-1 of port 0x61.
void pc_speaker_state(uint32_t *divisor, uint8_t *gate);

// --- Counters ------------------------------------------------------------------------------------
uint64_t pc_frame_count();    // emulated frames, plus the frames a waiting program idled away
uint64_t pc_scanline_count(); // host_scanline calls
uint64_t pc_bus_time_ns();    // one microsecond per port access
