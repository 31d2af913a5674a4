// The browser front end: the program runs in a web page, on the page's only thread, and hands the
// thread back to the page at its safe points (the virtual PC's waits and the end of each frame).
// While the program sleeps the page turns key events into set-1 make and break codes, gamepads
// into the game port's sticks and the mouse over the canvas into the light gun's host position,
// draws the newest published picture, and its audio callback pulls the sound from the renderer.
// The page's JavaScript (web/corvale-page.js) calls the functions marked EMSCRIPTEN_KEEPALIVE.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/run_loop.h"
#include "frontend/front_ends.h"
#include "host/pc.h"
#include "host/pc_internal.h"

// The page's persistent folder: the program's own folder and the current one, where images given
// to the page, their battery files, snapshots, screen dumps and "corvale.ini" live.
static const char PAGE_FOLDER[] = "/corvale";
static const char PAGE_PROGRAM[] = "/corvale/corvale"; // argv[0]: the folders start here
static const char DEMO_IMAGE[] = "/usr/share/corvale/demo.sms";

// --- Keyboard: KeyboardEvent.code to set 1, as the window's table gives SDL's scan codes ---------
struct code_key {
    const char *code;
    uint8_t set1;
    bool grey;
};
static const code_key code_keys[] = {
    {"Escape", 0x01, false},       {"Digit1", 0x02, false},        {"Digit2", 0x03, false},
    {"Digit3", 0x04, false},       {"Digit4", 0x05, false},        {"Digit5", 0x06, false},
    {"Digit6", 0x07, false},       {"Digit7", 0x08, false},        {"Digit8", 0x09, false},
    {"Digit9", 0x0A, false},       {"Digit0", 0x0B, false},        {"Minus", 0x0C, false},
    {"Equal", 0x0D, false},        {"Backspace", 0x0E, false},     {"Tab", 0x0F, false},
    {"KeyQ", 0x10, false},         {"KeyW", 0x11, false},          {"KeyE", 0x12, false},
    {"KeyR", 0x13, false},         {"KeyT", 0x14, false},          {"KeyY", 0x15, false},
    {"KeyU", 0x16, false},         {"KeyI", 0x17, false},          {"KeyO", 0x18, false},
    {"KeyP", 0x19, false},         {"BracketLeft", 0x1A, false},   {"BracketRight", 0x1B, false},
    {"Enter", 0x1C, false},        {"ControlLeft", 0x1D, false},   {"KeyA", 0x1E, false},
    {"KeyS", 0x1F, false},         {"KeyD", 0x20, false},          {"KeyF", 0x21, false},
    {"KeyG", 0x22, false},         {"KeyH", 0x23, false},          {"KeyJ", 0x24, false},
    {"KeyK", 0x25, false},         {"KeyL", 0x26, false},          {"Semicolon", 0x27, false},
    {"Quote", 0x28, false},        {"Backquote", 0x29, false},     {"ShiftLeft", 0x2A, false},
    {"Backslash", 0x2B, false},    {"KeyZ", 0x2C, false},          {"KeyX", 0x2D, false},
    {"KeyC", 0x2E, false},         {"KeyV", 0x2F, false},          {"KeyB", 0x30, false},
    {"KeyN", 0x31, false},         {"KeyM", 0x32, false},          {"Comma", 0x33, false},
    {"Period", 0x34, false},       {"Slash", 0x35, false},         {"ShiftRight", 0x36, false},
    {"NumpadMultiply", 0x37, false}, {"AltLeft", 0x38, false},     {"Space", 0x39, false},
    {"CapsLock", 0x3A, false},     {"F1", 0x3B, false},            {"F2", 0x3C, false},
    {"F3", 0x3D, false},           {"F4", 0x3E, false},            {"F5", 0x3F, false},
    {"F6", 0x40, false},           {"F7", 0x41, false},            {"F8", 0x42, false},
    {"F9", 0x43, false},           {"F10", 0x44, false},           {"NumLock", 0x45, false},
    {"ScrollLock", 0x46, false},   {"Numpad7", 0x47, false},       {"Numpad8", 0x48, false},
    {"Numpad9", 0x49, false},      {"NumpadSubtract", 0x4A, false}, {"Numpad4", 0x4B, false},
    {"Numpad5", 0x4C, false},      {"Numpad6", 0x4D, false},       {"NumpadAdd", 0x4E, false},
    {"Numpad1", 0x4F, false},      {"Numpad2", 0x50, false},       {"Numpad3", 0x51, false},
    {"Numpad0", 0x52, false},      {"NumpadDecimal", 0x53, false}, {"IntlBackslash", 0x56, false},
    {"F11", 0x57, false},          {"F12", 0x58, false},
    // The grey keys send 0xE0 before their codes.
    {"NumpadEnter", 0x1C, true},   {"ControlRight", 0x1D, true},   {"NumpadDivide", 0x35, true},
    {"PrintScreen", 0x37, true},   {"AltRight", 0x38, true},       {"Home", 0x47, true},
    {"ArrowUp", 0x48, true},       {"PageUp", 0x49, true},         {"ArrowLeft", 0x4B, true},
    {"ArrowRight", 0x4D, true},    {"End", 0x4F, true},            {"ArrowDown", 0x50, true},
    {"PageDown", 0x51, true},      {"Insert", 0x52, true},         {"Delete", 0x53, true},
    {"MetaLeft", 0x5B, true},      {"MetaRight", 0x5C, true},      {"ContextMenu", 0x5D, true},
};
constexpr int CODE_KEY_COUNT = sizeof code_keys / sizeof code_keys[0];
static bool held[CODE_KEY_COUNT];

static int code_index(const char *code) {
    for (int i = 0; i < CODE_KEY_COUNT; ++i)
        if (std::strcmp(code_keys[i].code, code) == 0) return i;
    return -1;
}

// A key the PC keyboard has is the program's, not the browser's (F5 does not reload the page, F1
// opens no help): its default action is prevented. A held key repeats as repeated make codes.
static EM_BOOL key_event(int type, const EmscriptenKeyboardEvent *e, void *) {
    int i = code_index(e->code);
    if (i < 0) return EM_FALSE;
    bool released = type == EMSCRIPTEN_EVENT_KEYUP;
    if (released && !held[i]) return EM_TRUE;
    held[i] = !released;
    pc_key(code_keys[i].set1, code_keys[i].grey, released);
    return EM_TRUE;
}

// The page lost the focus: the keys it held are let go, as the window does.
static EM_BOOL focus_lost(int, const EmscriptenFocusEvent *, void *) {
    for (int i = 0; i < CODE_KEY_COUNT; ++i) {
        if (held[i]) pc_key(code_keys[i].set1, code_keys[i].grey, true);
        held[i] = false;
    }
    return EM_FALSE;
}

// --- Mouse over the canvas: the host screen's 640 x 200 -------------------------------------------
static EM_BOOL mouse_event(int, const EmscriptenMouseEvent *e, void *) {
    double w = 0, h = 0;
    emscripten_get_element_css_size("#screen", &w, &h);
    int x = w > 0 ? (int)(e->targetX * 640 / w) : 0;
    int y = h > 0 ? (int)(e->targetY * 200 / h) : 0;
    uint8_t buttons = 0;
    if (e->buttons & 1) buttons |= 1; // left
    if (e->buttons & 2) buttons |= 2; // right
    if (e->buttons & 4) buttons |= 4; // middle
    pc_set_mouse(x, y, buttons);
    return EM_FALSE;
}

// --- Gamepads: the first two are the game port's sticks A and B ----------------------------------
static int axis_value(double a) {
    double v = a * 32767.0;
    return v < -32768 ? -32768 : v > 32767 ? 32767 : (int)v;
}

// A pad with the standard layout reads like a game controller in the window (left stick, the
// pad's cross, buttons A B X Y); any other like a joystick (axes 0 and 1, buttons 0 to 3).
static pc_pad_reading read_pad(const EmscriptenGamepadEvent &g) {
    pc_pad_reading r = {0, 0, 0, g.numButtons};
    if (g.numAxes > 0) r.x = axis_value(g.axis[0]);
    if (g.numAxes > 1) r.y = axis_value(g.axis[1]);
    for (int b = 0; b < 4 && b < g.numButtons; ++b)
        if (g.digitalButton[b]) r.buttons |= (uint8_t)(1 << b);
    if (std::strcmp(g.mapping, "standard") == 0 && g.numButtons > 15) {
        if (g.digitalButton[12]) r.y = -32768; // up
        if (g.digitalButton[13]) r.y = 32767;  // down
        if (g.digitalButton[14]) r.x = -32768; // left
        if (g.digitalButton[15]) r.x = 32767;  // right
        r.button_count = 4;
    }
    return r;
}

static void poll_pads() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    int n = emscripten_get_num_gamepads();
    pc_pad_reading pads[2];
    int found = 0;
    for (int i = 0; i < n && found < 2; ++i) {
        EmscriptenGamepadEvent g;
        if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected)
            continue;
        pads[found++] = read_pad(g);
    }
    pc_set_pads(pads, found);
}

// --- Picture ----------------------------------------------------------------------------------------
static pc_picture frame; // kept off the stack
static uint8_t rgb[PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT * 3];
static uint8_t rgba[PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT * 4];
static uint64_t shown_generation = ~0ull;
static bool program_running = false;

// The picture's pixels and the overscan colour beside each of its 200 rows (0xRRGGBB).
EM_JS(void, page_draw, (const uint8_t *pixels, const int32_t *borders), {
    Module.corvaleDraw(HEAPU8.subarray(pixels, pixels + 320 * 200 * 4),
                       HEAP32.subarray(borders >> 2, (borders >> 2) + 200));
});

static int32_t borders[PC_SCREEN_HEIGHT];

// Draws the newest published picture on the canvas and the overscan colour around it, each row
// with its own colours. While the program runs a picture it ended with text mode is black, as in
// the window; once it has ended the last picture stays, as the headless front end's screen file
// keeps it.
static void draw(bool final_picture) {
    pc_read_published(&frame);
    if (frame.generation == shown_generation && !final_picture) return;
    shown_generation = frame.generation;
    bool shown = frame.mode == 0x13 || final_picture;
    if (shown) {
        pc_picture_rgb(frame, rgb);
    } else {
        std::memset(rgb, 0, sizeof rgb);
    }
    for (int i = 0; i < PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT; ++i) {
        rgba[4 * i] = rgb[3 * i];
        rgba[4 * i + 1] = rgb[3 * i + 1];
        rgba[4 * i + 2] = rgb[3 * i + 2];
        rgba[4 * i + 3] = 0xFF;
    }
    for (int row = 0; row < PC_SCREEN_HEIGHT; ++row) {
        const uint8_t *c = pc_row_dac(frame, row)[pc_row_overscan(frame, row)];
        borders[row] =
            shown ? pc_dac_8bit(c[0]) << 16 | pc_dac_8bit(c[1]) << 8 | pc_dac_8bit(c[2]) : 0;
    }
    page_draw(rgba, borders);
}

// --- Sound ------------------------------------------------------------------------------------------
static std::vector<int16_t> samples;
static std::vector<float> left, right;

// --- Battery RAM ------------------------------------------------------------------------------------
// A page can be reloaded or closed without the program's shut-down, which is when the program
// writes battery RAM. So the page keeps it too: within a second of a change, and when the page
// is hidden. The file goes to the page's folder and from there to IndexedDB.
constexpr int KEEP_EVERY_ANIMATION_FRAMES = 60;
static std::vector<uint8_t> kept_battery_ram;
static int animation_frames_since_keep = 0;

static void keep_changed_battery_ram() {
    if (!program_running || !cart_loaded) return;
    std::vector<uint8_t> now(BRAM[0], BRAM[0] + BRAM_BANK_SIZE);
    now.insert(now.end(), BRAM[1], BRAM[1] + BRAM_BANK_SIZE);
    if (now == kept_battery_ram) return;
    kept_battery_ram = now;
    keep_battery_ram();
}

// --- The page's calls -------------------------------------------------------------------------------
extern "C" {

// The page's animation frame: the pads are read, the newest picture drawn, and now and then the
// battery RAM kept.
EMSCRIPTEN_KEEPALIVE void web_animation_frame() {
    poll_pads();
    if (program_running) draw(false);
    if (++animation_frames_since_keep >= KEEP_EVERY_ANIMATION_FRAMES) {
        animation_frames_since_keep = 0;
        keep_changed_battery_ram();
    }
}

// The page is hidden: it may be closed or reloaded next.
EMSCRIPTEN_KEEPALIVE void web_page_hidden() {
    keep_changed_battery_ram();
}

// The audio callback: frames of stereo sound, as float arrays the page copies out. While the page
// may not play yet (no click or key so far) it calls this with its one-sample frames, so that the
// chip follows the program's register writes and the queue of them stays short.
EMSCRIPTEN_KEEPALIVE float *web_audio_render(int frames) {
    samples.resize((size_t)frames * 2);
    left.resize((size_t)frames);
    right.resize((size_t)frames);
    audio_render_realtime(samples.data(), frames);
    for (int i = 0; i < frames; ++i) {
        left[(size_t)i] = samples[2 * (size_t)i] / 32768.0f;
        right[(size_t)i] = samples[2 * (size_t)i + 1] / 32768.0f;
    }
    return left.data();
}
EMSCRIPTEN_KEEPALIVE float *web_audio_right() {
    return right.data();
}

// The image the page was given: the program ends through its normal shut-down (battery RAM is
// written) and starts again on it.
static std::string next_image;
static bool image_waiting = false;

EMSCRIPTEN_KEEPALIVE void web_load_image(const char *path) {
    next_image = path;
    image_waiting = true;
    pc_request_quit();
}

// The page's stop button: the program ends as when the window is closed.
EMSCRIPTEN_KEEPALIVE void web_stop() {
    pc_request_quit();
}

EMSCRIPTEN_KEEPALIVE int web_frame_count() {
    return (int)pc_frame_count();
}

// A byte of the console's memory map as the processor reads it (the browser test looks at the
// demo's RAM); -1 while no cartridge runs.
EMSCRIPTEN_KEEPALIVE int web_peek(int address) {
    if (!program_running || !cart_loaded) return -1;
    return z80_read_byte((uint16_t)address);
}

} // extern "C"

EM_JS(void, page_program_ended, (int status, double fps), { Module.corvaleEnded(status, fps); });
EM_JS(void, page_program_started, (const char *image), {
    Module.corvaleStarted(UTF8ToString(image));
});
EM_JS(void, page_file_written, (), { Module.corvaleFileWritten(); });
EM_JS(int, page_audio_rate, (), { return Module.corvaleAudioRate(); });

static void file_written() {
    page_file_written();
}

// One run of the program on one image, from power-on to its shut-down.
static int run_once(const host_options &opts, std::vector<std::string> args) {
    if (!pc_start(opts)) return 2;
    pc_core.on_file_written = file_written;
    // The sound is rendered from the start, so the chip has every register when the page may play.
    audio_start_realtime(page_audio_rate());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    program_running = true;
    shown_generation = ~0ull;
    kept_battery_ram.clear();
    page_program_started(args.back().c_str());
    int result = program_main((int)args.size(), argv.data());
    program_running = false;
    uint64_t end = host_time_ns();
    draw(true);
    uint64_t frames = pc_core.frames_emulated > 0 ? pc_core.frames_emulated - 1 : 0;
    double seconds = (end - pc_core.first_frame_ns) / 1e9;
    double fps = pc_core.frames_emulated > 1 && seconds > 0 ? frames / seconds : 0.0;
    if (opts.bench) {
        std::printf("fps=%.1f\n", fps);
        std::fflush(stdout);
    }
    pc_shutdown();
    page_program_ended(result, fps);
    return result;
}

// The browser compiles the module in a quick baseline form first and optimises what runs often a
// little later, in the background; the program measures a frame's cost once at its start-up and
// paces every frame by that figure. So the page first runs the demo cartridge for a moment without
// waits or pictures, and gives the browser a pause to finish optimising, before the run that
// measures.
constexpr long WARM_UP_FRAMES = 1500;
constexpr unsigned WARM_UP_PAUSE_MS = 300;

static void warm_up() {
    host_options quick;
    quick.headless = true;
    quick.frames = WARM_UP_FRAMES;
    quick.no_audio = true;
    if (!pc_start(quick)) return;
    std::string words[] = {PAGE_PROGRAM, DEMO_IMAGE};
    char *argv[] = {words[0].data(), words[1].data(), nullptr};
    program_main(2, argv);
    pc_shutdown();
    emscripten_sleep(WARM_UP_PAUSE_MS);
}

// The page starts the program with the front end's options ("--frames", "--keys", "--bench",
// "--no-audio") and the program's own command line, its last word the image to run.
int main(int argc, char **argv) {
    host_options opts;
    std::string error;
    if (!parse_host_options(&argc, argv, &opts, &error)) {
        std::fprintf(stderr, "corvale: %s\n", error.c_str());
        return 2;
    }
    opts.headless = false;
    opts.realtime = false;
    if (chdir(PAGE_FOLDER) != 0) std::printf("No folder %s\n", PAGE_FOLDER);

    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, key_event);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, key_event);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, focus_lost);
    emscripten_set_mousemove_callback("#screen", nullptr, EM_FALSE, mouse_event);
    emscripten_set_mousedown_callback("#screen", nullptr, EM_FALSE, mouse_event);
    emscripten_set_mouseup_callback("#screen", nullptr, EM_FALSE, mouse_event);

    std::vector<std::string> args = {PAGE_PROGRAM};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    if (args.size() < 2) args.push_back(DEMO_IMAGE);
    warm_up();
    for (;;) {
        if (image_waiting) { // the page gave an image: during the warm-up or after a run
            image_waiting = false;
            args.back() = next_image;
        }
        run_once(opts, args);
        // The page's scripted run is over; a later image runs without its limit and keys.
        opts.frames = -1;
        opts.keys.clear();
        opts.bench = false;
        // The program's switches stay; the image, always the page's last word, is replaced.
        while (!image_waiting)
            emscripten_sleep(50);
    }
}
