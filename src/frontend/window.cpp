// The SDL window front end, the emulator people run. The program runs on its own thread; this
// (main) thread turns SDL's events into key bytes, stick and mouse states and the quit request,
// and presents the newest published picture at the display's refresh: the 320 x 200 screen
// through the DAC, in the 4:3 shape of a VGA monitor, with the overscan colour around it. The
// audio callback drains the queue of OPL writes and speaker changes.
#include "frontend/window.h"

#include <SDL.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/run_loop.h"
#include "frontend/front_ends.h"
#include "host/pc.h"
#include "host/pc_internal.h"
#include "sound/vgm.h"

constexpr int AUDIO_RATE = 48000;
constexpr int AUDIO_BUFFER_FRAMES = 512; // about 11 ms at 48 kHz
constexpr double PICTURE_SHARE = 0.9;    // of the monitor's 4:3 face; the rest is overscan

// --- Keyboard ------------------------------------------------------------------------------------
struct set1_key {
    uint8_t code;
    bool grey;
};

static set1_key set1_of(int sc) {
    static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return {letters[sc - SDL_SCANCODE_A], false};
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0)
        return {(uint8_t)(0x02 + sc - SDL_SCANCODE_1), false};
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10)
        return {(uint8_t)(0x3B + sc - SDL_SCANCODE_F1), false};
    switch (sc) {
    case SDL_SCANCODE_RETURN:
        return {0x1C, false};
    case SDL_SCANCODE_ESCAPE:
        return {0x01, false};
    case SDL_SCANCODE_BACKSPACE:
        return {0x0E, false};
    case SDL_SCANCODE_TAB:
        return {0x0F, false};
    case SDL_SCANCODE_SPACE:
        return {0x39, false};
    case SDL_SCANCODE_MINUS:
        return {0x0C, false};
    case SDL_SCANCODE_EQUALS:
        return {0x0D, false};
    case SDL_SCANCODE_LEFTBRACKET:
        return {0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET:
        return {0x1B, false};
    case SDL_SCANCODE_BACKSLASH:
        return {0x2B, false};
    case SDL_SCANCODE_NONUSHASH:
        return {0x2B, false};
    case SDL_SCANCODE_SEMICOLON:
        return {0x27, false};
    case SDL_SCANCODE_APOSTROPHE:
        return {0x28, false};
    case SDL_SCANCODE_GRAVE:
        return {0x29, false};
    case SDL_SCANCODE_COMMA:
        return {0x33, false};
    case SDL_SCANCODE_PERIOD:
        return {0x34, false};
    case SDL_SCANCODE_SLASH:
        return {0x35, false};
    case SDL_SCANCODE_NONUSBACKSLASH:
        return {0x56, false};
    case SDL_SCANCODE_CAPSLOCK:
        return {0x3A, false};
    case SDL_SCANCODE_F11:
        return {0x57, false};
    case SDL_SCANCODE_F12:
        return {0x58, false};
    case SDL_SCANCODE_PRINTSCREEN:
        return {0x37, true};
    case SDL_SCANCODE_SCROLLLOCK:
        return {0x46, false};
    case SDL_SCANCODE_INSERT:
        return {0x52, true};
    case SDL_SCANCODE_HOME:
        return {0x47, true};
    case SDL_SCANCODE_PAGEUP:
        return {0x49, true};
    case SDL_SCANCODE_DELETE:
        return {0x53, true};
    case SDL_SCANCODE_END:
        return {0x4F, true};
    case SDL_SCANCODE_PAGEDOWN:
        return {0x51, true};
    case SDL_SCANCODE_RIGHT:
        return {0x4D, true};
    case SDL_SCANCODE_LEFT:
        return {0x4B, true};
    case SDL_SCANCODE_DOWN:
        return {0x50, true};
    case SDL_SCANCODE_UP:
        return {0x48, true};
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return {0x45, false};
    case SDL_SCANCODE_KP_DIVIDE:
        return {0x35, true};
    case SDL_SCANCODE_KP_MULTIPLY:
        return {0x37, false};
    case SDL_SCANCODE_KP_MINUS:
        return {0x4A, false};
    case SDL_SCANCODE_KP_PLUS:
        return {0x4E, false};
    case SDL_SCANCODE_KP_ENTER:
        return {0x1C, true};
    case SDL_SCANCODE_KP_1:
        return {0x4F, false};
    case SDL_SCANCODE_KP_2:
        return {0x50, false};
    case SDL_SCANCODE_KP_3:
        return {0x51, false};
    case SDL_SCANCODE_KP_4:
        return {0x4B, false};
    case SDL_SCANCODE_KP_5:
        return {0x4C, false};
    case SDL_SCANCODE_KP_6:
        return {0x4D, false};
    case SDL_SCANCODE_KP_7:
        return {0x47, false};
    case SDL_SCANCODE_KP_8:
        return {0x48, false};
    case SDL_SCANCODE_KP_9:
        return {0x49, false};
    case SDL_SCANCODE_KP_0:
        return {0x52, false};
    case SDL_SCANCODE_KP_PERIOD:
        return {0x53, false};
    case SDL_SCANCODE_LCTRL:
        return {0x1D, false};
    case SDL_SCANCODE_LSHIFT:
        return {0x2A, false};
    case SDL_SCANCODE_LALT:
        return {0x38, false};
    case SDL_SCANCODE_LGUI:
        return {0x5B, true};
    case SDL_SCANCODE_RCTRL:
        return {0x1D, true};
    case SDL_SCANCODE_RSHIFT:
        return {0x36, false};
    case SDL_SCANCODE_RALT:
        return {0x38, true};
    case SDL_SCANCODE_RGUI:
        return {0x5C, true};
    case SDL_SCANCODE_APPLICATION:
        return {0x5D, true};
    default:
        return {0, false};
    }
}

bool sdl_scancode_to_set1(int sdl_scancode, uint8_t *code, bool *grey) {
    set1_key k = set1_of(sdl_scancode);
    if (k.code == 0) return false;
    *code = k.code;
    *grey = k.grey;
    return true;
}

// --- Sticks --------------------------------------------------------------------------------------
struct stick_device {
    SDL_GameController *controller;
    SDL_Joystick *joystick;
};
static stick_device devices[2];
static int device_count = 0;

void sdl_sticks_close() {
    for (int i = 0; i < device_count; ++i) {
        if (devices[i].controller)
            SDL_GameControllerClose(devices[i].controller);
        else if (devices[i].joystick)
            SDL_JoystickClose(devices[i].joystick);
        devices[i] = {};
    }
    device_count = 0;
    pc_set_stick(0, false, 0, 0, 0);
    pc_set_stick(1, false, 0, 0, 0);
}

int sdl_sticks_open() {
    sdl_sticks_close();
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n && device_count < 2; ++i) {
        stick_device d = {};
        if (SDL_IsGameController(i)) d.controller = SDL_GameControllerOpen(i);
        if (!d.controller) d.joystick = SDL_JoystickOpen(i);
        if (d.controller || d.joystick) devices[device_count++] = d;
    }
    sdl_sticks_refresh();
    return device_count;
}

static pc_pad_reading read_device(const stick_device &d) {
    pc_pad_reading r = {0, 0, 0, 0};
    bool left = false, right = false, up = false, down = false;
    if (d.controller) {
        SDL_GameController *c = d.controller;
        r.x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        r.y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
        left = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        right = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        up = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
        down = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        const SDL_GameControllerButton order[4] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
                                                   SDL_CONTROLLER_BUTTON_X,
                                                   SDL_CONTROLLER_BUTTON_Y};
        for (int b = 0; b < 4; ++b)
            if (SDL_GameControllerGetButton(c, order[b])) r.buttons |= (uint8_t)(1 << b);
        r.button_count = 4;
    } else {
        SDL_Joystick *j = d.joystick;
        if (SDL_JoystickNumAxes(j) > 0) r.x = SDL_JoystickGetAxis(j, 0);
        if (SDL_JoystickNumAxes(j) > 1) r.y = SDL_JoystickGetAxis(j, 1);
        if (SDL_JoystickNumHats(j) > 0) {
            Uint8 hat = SDL_JoystickGetHat(j, 0);
            left = hat & SDL_HAT_LEFT;
            right = hat & SDL_HAT_RIGHT;
            up = hat & SDL_HAT_UP;
            down = hat & SDL_HAT_DOWN;
        }
        r.button_count = SDL_JoystickNumButtons(j);
        for (int b = 0; b < 4 && b < r.button_count; ++b)
            if (SDL_JoystickGetButton(j, b)) r.buttons |= (uint8_t)(1 << b);
    }
    if (left) r.x = -32768;
    if (right) r.x = 32767;
    if (up) r.y = -32768;
    if (down) r.y = 32767;
    return r;
}

void sdl_sticks_refresh() {
    if (device_count == 0) return;
    pc_pad_reading readings[2];
    for (int i = 0; i < device_count && i < 2; ++i)
        readings[i] = read_device(devices[i]);
    pc_set_pads(readings, device_count);
}

// --- Presentation --------------------------------------------------------------------------------
// With a GPU the picture goes through an SDL renderer, which scales it. Without one the program
// scales it itself, by nearest neighbour from the indexed picture straight into the window's
// framebuffer, and sends the X server only what changed: a software OpenGL rasterizer or SDL's
// software renderer both cost many times more for the same picture.
struct window_state {
    SDL_Window *window;
    SDL_Renderer *renderer; // null on the framebuffer path
    SDL_Texture *texture;
    SDL_AudioDeviceID audio;
    SDL_Rect picture; // where the 320 x 200 screen lands in the window
    SDL_Rect face;    // the monitor's face: the picture with the overscan colour around it
    uint64_t shown_generation;
    // Framebuffer path: the source column of each output column.
    std::vector<uint16_t> column_source;
    bool whole_window; // the next picture repaints the whole window (resize, expose)
};
static window_state win;
static pc_picture frame; // the copy being shown (kept off the stack)

static void output_size(int *w, int *h) {
    if (win.renderer)
        SDL_GetRendererOutputSize(win.renderer, w, h);
    else
        SDL_GetWindowSize(win.window, w, h);
}

static void layout() {
    int w, h;
    output_size(&w, &h);
    // The monitor's face is the largest 4:3 rectangle in the window; the picture fills most of it.
    int fw = w, fh = w * 3 / 4;
    if (fh > h) {
        fh = h;
        fw = h * 4 / 3;
    }
    win.picture.w = (int)(fw * PICTURE_SHARE);
    win.picture.h = (int)(fh * PICTURE_SHARE);
    win.picture.x = (w - win.picture.w) / 2;
    win.picture.y = (h - win.picture.h) / 2;
    int bx = (int)(win.picture.w * (1 - PICTURE_SHARE) / PICTURE_SHARE / 2);
    int by = (int)(win.picture.h * (1 - PICTURE_SHARE) / PICTURE_SHARE / 2);
    win.face = {win.picture.x - bx, win.picture.y - by, win.picture.w + 2 * bx,
                win.picture.h + 2 * by};
    win.column_source.resize((size_t)(win.picture.w > 0 ? win.picture.w : 0));
    for (int x = 0; x < win.picture.w; ++x)
        win.column_source[(size_t)x] = (uint16_t)(x * PC_SCREEN_WIDTH / win.picture.w);
    win.whole_window = true;
}

static uint32_t argb(const uint8_t *c) {
    return 0xFF000000u | (uint32_t)pc_dac_8bit(c[0]) << 16 | (uint32_t)pc_dac_8bit(c[1]) << 8 |
           pc_dac_8bit(c[2]);
}

// The published picture's colours, one palette for each set of row colours it has (one when the
// colours did not change while it was drawn); all black once text mode ended the picture or
// under "/mono", which shows nothing. On the framebuffer path the entries are in the window
// surface's pixel format.
static uint32_t palettes[PC_SCREEN_HEIGHT][256];

static void frame_palettes(const SDL_PixelFormat *format) {
    bool shown = frame.mode == 0x13;
    int sets = frame.row_colours_count ? frame.row_colours_count : 1;
    for (int k = 0; k < sets; ++k) {
        const uint8_t(*dac)[3] = frame.row_colours_count ? frame.row_colours[k].dac : frame.dac;
        for (int i = 0; i < 256; ++i) {
            uint32_t c = shown ? argb(dac[i]) : 0xFF000000u;
            palettes[k][i] =
                format ? SDL_MapRGB(format, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF) : c;
        }
    }
}

static const uint32_t *row_palette(int row) {
    return palettes[frame.row_colours_count ? frame.row_set[row] : 0];
}

// The overscan colour beside each host row, as the row's own colours give it.
static uint32_t row_border(int row) {
    return row_palette(row)[pc_row_overscan(frame, row)];
}

// The monitor's face as bands of one overscan colour each: above the picture the first row's,
// below it the last row's, and beside each row its own (the picture is drawn over the middle).
template <typename Fill> static void for_each_border_band(Fill fill) {
    const SDL_Rect &f = win.face, &p = win.picture;
    int band_top = f.y;
    uint32_t band_colour = row_border(0);
    for (int y = f.y; y <= f.y + f.h; ++y) {
        uint32_t colour = band_colour;
        if (y == f.y + f.h)
            colour = ~band_colour; // ends the last band
        else if (y >= p.y + p.h)
            colour = row_border(PC_SCREEN_HEIGHT - 1);
        else if (y >= p.y)
            colour = row_border((y - p.y) * PC_SCREEN_HEIGHT / p.h);
        if (colour == band_colour) continue;
        if (y > band_top) fill(SDL_Rect{f.x, band_top, f.w, y - band_top}, band_colour);
        band_top = y;
        band_colour = colour;
    }
}

// The border colours beside the rows, to notice a change on the framebuffer path.
static uint32_t row_borders[PC_SCREEN_HEIGHT];
static uint32_t shown_row_borders[PC_SCREEN_HEIGHT];

static void update_texture() {
    pc_read_published(&frame);
    if (frame.generation == win.shown_generation) return;
    win.shown_generation = frame.generation;
    frame_palettes(nullptr);
    void *pixels;
    int pitch;
    if (SDL_LockTexture(win.texture, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < PC_SCREEN_HEIGHT; ++y) {
        uint32_t *row = (uint32_t *)((uint8_t *)pixels + y * pitch);
        const uint8_t *src = frame.pixels + y * PC_SCREEN_WIDTH;
        const uint32_t *palette = row_palette(y);
        for (int x = 0; x < PC_SCREEN_WIDTH; ++x)
            row[x] = palette[src[x]];
    }
    SDL_UnlockTexture(win.texture);
}

static void present_renderer() {
    update_texture();
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    for_each_border_band([](SDL_Rect band, uint32_t b) {
        SDL_SetRenderDrawColor(win.renderer, b >> 16 & 0xFF, b >> 8 & 0xFF, b & 0xFF, 255);
        SDL_RenderFillRect(win.renderer, &band);
    });
    SDL_RenderCopy(win.renderer, win.texture, nullptr, &win.picture);
    SDL_RenderPresent(win.renderer);
}

static SDL_Rect clipped(SDL_Rect r, const SDL_Surface *surface) {
    SDL_Rect all = {0, 0, surface->w, surface->h}, out;
    if (!SDL_IntersectRect(&r, &all, &out)) out = {0, 0, 0, 0};
    return out;
}

static void present_framebuffer() {
    SDL_Surface *surface = SDL_GetWindowSurface(win.window); // a new one after a resize
    if (!surface || surface->format->BytesPerPixel != 4) return;
    pc_read_published(&frame);
    bool new_picture = frame.generation != win.shown_generation;
    win.shown_generation = frame.generation;
    frame_palettes(surface->format);
    for (int y = 0; y < PC_SCREEN_HEIGHT; ++y)
        row_borders[y] = row_border(y);
    bool border_changed = std::memcmp(row_borders, shown_row_borders, sizeof row_borders) != 0;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;

    SDL_Rect changed[2];
    int rects = 0;
    if (win.whole_window || border_changed) {
        if (win.whole_window) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        for_each_border_band(
            [surface](SDL_Rect band, uint32_t colour) { SDL_FillRect(surface, &band, colour); });
        changed[rects++] =
            clipped(win.whole_window ? SDL_Rect{0, 0, surface->w, surface->h} : win.face, surface);
        new_picture = true;
    }
    if (new_picture) {
        SDL_Rect r = clipped(win.picture, surface);
        const uint8_t *last_source = nullptr;
        uint32_t *last_row = nullptr;
        for (int y = r.y; y < r.y + r.h; ++y) {
            int sy = (y - win.picture.y) * PC_SCREEN_HEIGHT / win.picture.h;
            const uint8_t *src = frame.pixels + sy * PC_SCREEN_WIDTH;
            uint32_t *row = (uint32_t *)((uint8_t *)surface->pixels + y * surface->pitch) + r.x;
            if (src == last_source) {
                std::memcpy(row, last_row, (size_t)r.w * 4); // a line shown twice
            } else {
                const uint16_t *column = win.column_source.data() + (r.x - win.picture.x);
                const uint32_t *palette = row_palette(sy);
                for (int x = 0; x < r.w; ++x)
                    row[x] = palette[src[column[x]]];
            }
            last_source = src;
            last_row = row;
        }
        if (rects == 0) changed[rects++] = r;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    std::memcpy(shown_row_borders, row_borders, sizeof row_borders);
    win.whole_window = false;
    if (rects > 0) SDL_UpdateWindowSurfaceRects(win.window, changed, rects);
}

static void present() {
    if (win.renderer)
        present_renderer();
    else
        present_framebuffer();
}

// --- Events --------------------------------------------------------------------------------------
static bool held[SDL_NUM_SCANCODES];

static void key_event(const SDL_KeyboardEvent &e, bool released) {
    uint8_t code;
    bool grey;
    int sc = e.keysym.scancode;
    if (sc < 0 || sc >= SDL_NUM_SCANCODES || !sdl_scancode_to_set1(sc, &code, &grey)) return;
    if (released && !held[sc]) return;
    held[sc] = !released;
    pc_key(code, grey, released); // a repeat sends the make code again
}

static void release_all_keys() {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        if (!held[sc]) continue;
        uint8_t code;
        bool grey;
        if (sdl_scancode_to_set1(sc, &code, &grey)) pc_key(code, grey, true);
        held[sc] = false;
    }
}

static void mouse_update() {
    int mx, my;
    Uint32 state = SDL_GetMouseState(&mx, &my);
    // Window coordinates to renderer output coordinates (they differ on high-density displays).
    int ww, wh, ow, oh;
    SDL_GetWindowSize(win.window, &ww, &wh);
    output_size(&ow, &oh);
    if (ww > 0 && wh > 0) {
        mx = mx * ow / ww;
        my = my * oh / wh;
    }
    int x = win.picture.w > 0 ? (mx - win.picture.x) * 640 / win.picture.w : 0;
    int y = win.picture.h > 0 ? (my - win.picture.y) * 200 / win.picture.h : 0;
    uint8_t buttons = 0;
    if (state & SDL_BUTTON(SDL_BUTTON_LEFT)) buttons |= 1;
    if (state & SDL_BUTTON(SDL_BUTTON_RIGHT)) buttons |= 2;
    if (state & SDL_BUTTON(SDL_BUTTON_MIDDLE)) buttons |= 4;
    pc_set_mouse(x, y, buttons);
}

static void audio_callback(void *, Uint8 *stream, int len) {
    audio_render_realtime((int16_t *)stream, len / 4);
}

static bool open_audio() {
    SDL_AudioSpec want = {}, have = {};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = AUDIO_BUFFER_FRAMES;
    want.callback = audio_callback;
    win.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (win.audio == 0) return false;
    audio_start_realtime(have.freq);
    SDL_PauseAudioDevice(win.audio, 0);
    return true;
}

static std::atomic<bool> program_done{false};
static Uint32 wake_event = 0;

static void program_thread(int argc, char **argv, int *result) {
    *result = program_main(argc, argv);
    program_done.store(true);
    SDL_Event e = {};
    e.type = wake_event;
    SDL_PushEvent(&e);
}

// A new picture wakes the window's thread, which otherwise sleeps in its event wait.
static void wake_for_picture() {
    SDL_Event e = {};
    e.type = wake_event;
    SDL_PushEvent(&e);
}

// Mesa's hardware drivers need a render node under /dev/dri: without one there is no GPU, and
// an OpenGL renderer would run on a software rasterizer.
static bool has_render_node() {
    for (int n = 128; n < 136; ++n) {
        char path[32];
        std::snprintf(path, sizeof path, "/dev/dri/renderD%d", n);
        if (access(path, R_OK | W_OK) == 0) return true;
    }
    return false;
}

// A renderer that draws in software after all (a software OpenGL implementation).
static bool renderer_is_software(SDL_Renderer *renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using get_string_fn = const unsigned char *(*)(unsigned);
    auto get_string = reinterpret_cast<get_string_fn>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned GL_RENDERER_NAME = 0x1F01;
    const char *name =
        get_string ? reinterpret_cast<const char *>(get_string(GL_RENDERER_NAME)) : nullptr;
    if (!name) return false;
    return std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
           std::strstr(name, "Software") || std::strstr(name, "swrast");
}

// A GPU renderer, or null for the framebuffer path. SDL_RENDER_DRIVER, SDL's own setting,
// chooses a renderer whatever the machine has.
static SDL_Renderer *create_renderer(SDL_Window *window) {
    bool chosen = std::getenv("SDL_RENDER_DRIVER") != nullptr;
    if (!chosen && !has_render_node()) return nullptr;
    SDL_Renderer *renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer && !chosen && renderer_is_software(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    return renderer;
}

// --- Opening the window ------------------------------------------------------------------------
constexpr int DEFAULT_SCALE = 3;

void window_size_for_scale(int scale, int *w, int *h) {
    *w = (int)(320 * scale / PICTURE_SHARE);
    *h = (int)(240 * scale / PICTURE_SHARE);
}

int window_scale_to_fit(int usable_w, int usable_h) {
    for (int scale = DEFAULT_SCALE; scale > 1; --scale) {
        int w, h;
        window_size_for_scale(scale, &w, &h);
        if (w <= usable_w && h <= usable_h) return scale;
    }
    return 1;
}

// The scale asked for, or the one that fits the display the window opens on (the first). A
// display SDL cannot measure gets the default.
static int window_scale(const host_options &opts) {
    if (opts.scale > 0) return opts.scale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return DEFAULT_SCALE;
    return window_scale_to_fit(usable.w, usable.h);
}

bool driver_shows_nothing_unasked(const char *driver, const char *requested) {
    if (!driver) return false;
    if (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0)
        return false;
    if (!requested) return true;
    size_t length = std::strlen(driver);
    for (const char *item = requested; *item;) {
        const char *end = std::strchr(item, ',');
        size_t item_length = end ? (size_t)(end - item) : std::strlen(item);
        if (item_length == length && SDL_strncasecmp(item, driver, length) == 0) return false;
        if (!end) break;
        item = end + 1;
    }
    return true;
}

static void no_window_message(const char *reason) {
    std::fprintf(stderr, "corvale: cannot open a window (%s); --headless runs without one\n",
                 reason);
}

int run_window(const host_options &opts, int argc, char **argv) {
    if (!pc_start(opts)) return 2;
    if (!opts.vgm.empty()) vgm_record_from_start(opts.vgm.c_str());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        no_window_message(SDL_GetError());
        pc_shutdown();
        return 1;
    }
    // Without a display SDL falls back on a driver that draws into memory: a window nobody sees
    // and a program that runs for ever in silence. Unless the user chose that driver, say so and
    // end before the program starts (its battery RAM is not touched).
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver_shows_nothing_unasked(driver, std::getenv("SDL_VIDEODRIVER"))) {
        char reason[128];
        std::snprintf(reason, sizeof reason,
                      "no display: SDL's \"%s\" video driver shows nothing", driver);
        no_window_message(reason);
        SDL_Quit();
        pc_shutdown();
        return 1;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || !open_audio()) {
        // No sound device: there is no OPL chip either.
        pc_core.opl_present = false;
        opl_device_reset(false);
    }
    int face_w, face_h;
    window_size_for_scale(window_scale(opts), &face_w, &face_h);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opts.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    win.window = SDL_CreateWindow("Corvale", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, face_w,
                                  face_h, flags);
    bool shows = false;
    if (win.window) {
        // The window's own framebuffer, not one SDL would back with an OpenGL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        win.renderer = create_renderer(win.window);
        if (win.renderer) {
            win.texture =
                SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_STREAMING, PC_SCREEN_WIDTH, PC_SCREEN_HEIGHT);
            shows = win.texture != nullptr;
        } else {
            SDL_Surface *surface = SDL_GetWindowSurface(win.window);
            shows = surface && surface->format->BytesPerPixel == 4;
        }
    }
    if (!shows) {
        std::fprintf(stderr, "corvale: cannot open a window (%s)\n", SDL_GetError());
        if (win.audio) SDL_CloseAudioDevice(win.audio);
        SDL_Quit();
        pc_shutdown();
        return 1;
    }
    win.shown_generation = ~0ull;
    layout();
    sdl_sticks_open();
    SDL_ShowCursor(SDL_ENABLE);
    wake_event = SDL_RegisterEvents(1);

    // The refresh period, for renderers that do not wait for it themselves.
    SDL_DisplayMode mode;
    int refresh = 60;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(win.window), &mode) == 0 &&
        mode.refresh_rate > 0)
        refresh = mode.refresh_rate;
    const uint64_t period_ns = 1000000000ull / (uint64_t)refresh;

    program_done.store(false);
    pc_core.on_publish = wake_for_picture;
    int result = 0;
    std::thread program(program_thread, argc, argv, &result);
    bool window_closed = false;
    bool redraw = true; // an expose or a resize: present even without a new picture
    uint64_t last_present = 0, presents = 0;
    for (;;) {
        // Sleep until an event comes: input, the window system, or a new picture.
        SDL_Event e;
        bool got = SDL_WaitEventTimeout(&e, 100) != 0;
        while (got) {
            switch (e.type) {
            case SDL_QUIT:
                window_closed = true;
                pc_request_quit();
                break;
            case SDL_KEYDOWN:
                key_event(e.key, false);
                break;
            case SDL_KEYUP:
                key_event(e.key, true);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) layout();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_all_keys();
                win.whole_window = true; // exposed, resized, moved: paint it all again
                redraw = true;
                break;
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                mouse_update();
                break;
            case SDL_JOYDEVICEADDED:
            case SDL_JOYDEVICEREMOVED:
                sdl_sticks_open();
                break;
            case SDL_JOYAXISMOTION:
            case SDL_JOYHATMOTION:
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                sdl_sticks_refresh();
                break;
            default:
                break;
            }
            got = SDL_PollEvent(&e) != 0;
        }
        // A program that ended without ever showing a picture (the program is not built yet)
        // leaves its empty window until it is closed.
        if (program_done.load() && (vga_graphics_mode_was_set() || window_closed || pc_quit.load()))
            break;
        if (!redraw && pc_published_generation() == win.shown_generation) continue;
        // At most once per display refresh: a faster program's pictures wait for the next one.
        uint64_t now = host_time_ns();
        if (now - last_present < period_ns) {
            SDL_Delay((Uint32)((period_ns - (now - last_present)) / 1000000) + 1);
            now = host_time_ns();
        }
        present();
        redraw = false;
        last_present = now;
        ++presents;
    }
    pc_core.on_publish = nullptr;
    uint64_t end = host_time_ns();
    uint64_t first_frame = pc_core.first_frame_ns;
    uint64_t frames = pc_core.frames_emulated;
    program.join();
    if (win.audio) SDL_CloseAudioDevice(win.audio);
    audio_stop_realtime();
    sdl_sticks_close();
    if (win.texture) SDL_DestroyTexture(win.texture);
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    SDL_DestroyWindow(win.window);
    win = {};
    SDL_Quit();
    pc_shutdown();
    if (opts.bench && frames > 1 && end > first_frame) {
        // From the game's first frame on, as the headless figure counts.
        double seconds = (end - first_frame) / 1e9;
        std::printf("fps=%.1f\npresented=%.1f\n", (frames - 1) / seconds, presents / seconds);
        std::fflush(stdout);
    }
    return result;
}
