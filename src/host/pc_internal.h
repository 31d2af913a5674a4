// State the pieces of the virtual PC share among themselves: the bus clock, the interrupt
// controller's pending lines, the audio path and the front-end mode. Not for the program.
#pragma once
#include <atomic>
#include <cstdint>

#include "host/front_end.h"

// Every port access takes this long on the ISA bus; it is the clock of the OPL timers and of the
// game port's one-shots, so neither depends on the host's speed.
constexpr uint64_t PC_BUS_ACCESS_NS = 1000;
constexpr uint32_t PC_PIT_CLOCK_HZ = 1193182;
// Emulated time of one scan line: 228 T-states of the 3,579,545 Hz Z80.
constexpr uint64_t PC_SCANLINE_TSTATES = 228;
constexpr uint64_t PC_Z80_CLOCK_HZ = 3579545;

enum pc_audio_mode : uint8_t {
    PC_AUDIO_NONE,     // no synthesis (headless without --wav)
    PC_AUDIO_REALTIME, // an audio callback drains the queue of writes
    PC_AUDIO_CAPTURE,  // synthesised on the program thread in emulated time
};

// Defaults are the power-on state of a program that never called pc_init: no frame limit, the
// OPL chip present, no synthesis.
struct pc_core_state {
    uint64_t bus_ns = 0; // bus clock: advanced by every inb/outb
    bool headless = false;
    bool realtime = false;
    bool opl_present = true;
    uint8_t audio_mode = PC_AUDIO_NONE;
    long frame_limit = -1;
    uint64_t frames = 0;            // emulated frames plus idled frames
    uint64_t frames_emulated = 0;   // host_frame_end calls only
    uint64_t first_frame_ns = 0;    // host time of the first host_frame_end: the game's first frame
    uint64_t scanlines = 0;         // host_scanline calls
    void (*on_publish)() = nullptr; // the window front end's wake-up for a new picture
    void (*on_file_written)() = nullptr; // the browser page keeps the program's files
};
extern pc_core_state pc_core;

// Set from any thread when something may be due at the next safe point (a key byte, a timer tick,
// an end-of-interrupt that unblocks a line). host_scanline tests only this.
extern std::atomic<bool> pc_irq_pending;
extern std::atomic<bool> pc_quit;

#ifdef __EMSCRIPTEN__
// The browser page (virtual_pc.cpp): the program runs on the page's only thread and gives it back
// at its safe points; the page then handles input, draws and plays, and resumes the program.
void browser_sleep_ns(uint64_t ns); // at least until the page's next turn, then about ns
void browser_yield_if_due();        // a turn for the page when the last was a while ago
#endif

// Interrupt controller (interrupts.cpp)
void pic_reset();
void pic_eoi();
void pc_deliver_interrupts(); // a safe point
void pit_channel0_changed(uint32_t divisor);
void pc_wake(); // wakes a program thread waiting in host_idle or bios_read_key
void pc_wait_for_event(uint64_t max_ns);

// Keyboard (keyboard.cpp)
void keyboard_reset();
bool keyboard_take_byte(uint8_t *byte); // next queued byte, if any
bool keyboard_has_bytes();
uint8_t keyboard_latch();
void keyboard_set_latch(uint8_t byte);
void bios_keyboard_handler();
bool bios_buffer_empty();

// OPL (opl_device.cpp)
void opl_device_reset(bool present);
void opl_port_write(uint16_t port, uint8_t value);
uint8_t opl_port_read(uint16_t port);

// Sound card (sound_card.cpp)
void sound_card_reset();
void sound_card_port_write(uint16_t port, uint8_t value);
uint8_t sound_card_port_read(uint16_t port);

// PIT and speaker (pit_speaker.cpp)
void pit_reset();
void pit_port_write(uint16_t port, uint8_t value);
uint8_t pit_port_read(uint16_t port);

// Game port (game_port.cpp)
void game_port_reset();
void game_port_write();
uint8_t game_port_read();

// VGA (vga.cpp)
void vga_reset();
void vga_port_write(uint16_t port, uint8_t value);
uint8_t vga_port_read(uint16_t port);
bool vga_graphics_mode_was_set();

// Mouse (mouse_dos.cpp)
void mouse_reset_state();
// The key script's mouse: a move to host screen pixel (x, y), one button (bit 0 left, 1 right,
// 2 middle) going down or up.
void mouse_move_to_pixel(int x, int y);
void mouse_button(uint8_t bit, bool down);

// Audio path (audio.cpp)
enum pc_audio_event_kind : uint8_t { PC_AUDIO_OPL, PC_AUDIO_SPEAKER };
struct pc_audio_event {
    uint8_t kind;
    uint8_t value;    // OPL value, or speaker gate bits
    uint16_t reg;     // OPL register (bank 2: 0x100 + r)
    uint32_t divisor; // speaker: PIT channel 2 divisor
    uint64_t time;    // emulated time: the scan line it happened in (audio_event sets it)
};
void audio_reset();
void audio_event(const pc_audio_event &event);
// The sound card's DAC: from frame first_frame of its clock (rate frames a second of emulated
// time) its stream plays; frames follow one after the other; stop ends the stream after them.
void audio_dac_start(int rate, uint64_t first_frame);
void audio_dac_frames(const int16_t *samples, int frames);
void audio_dac_stop();
// Realtime: the audio callback's work. Renders the next frames, a fixed latency behind the
// program's time, applying each queued event at its sample.
void audio_render_realtime(int16_t *out, int frames);
void audio_start_realtime(int rate);
void audio_stop_realtime();
// The program's emulated time (scan lines), which the realtime renderer follows.
void audio_program_time(uint64_t scanlines);

// Headless (headless.cpp)
void headless_reset();
void script_frame_end();
void headless_idle_poll();
bool headless_wait_for_key(); // the program waits for a key: let time pass; false: nothing will
                              // come
