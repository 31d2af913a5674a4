// The key script and the headless PC's time: key bytes and the mouse from a script by frame
// number, the frame limit, and time passing while a screen waits for a key. Without a window, time
// is emulated time: frames the program ends, plus frames it spends waiting for keys in a screen.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/pc.h"
#include "host/pc_internal.h"

// A program that finds no key this many times without running a scan line in between is
// waiting in a screen: that counts as one frame of time passing.
constexpr int IDLE_POLLS_PER_FRAME = 64;

enum script_event_kind : uint8_t { SCRIPT_KEY, SCRIPT_MOUSE_MOVE, SCRIPT_MOUSE_BUTTON };

struct script_event {
    uint64_t frame;
    uint8_t kind;
    uint8_t code; // key: scan code; mouse button: its bit
    bool grey;
    bool released;
    int16_t x, y; // mouse move: host screen pixel
};

static std::vector<script_event> events; // sorted by frame, stable
static size_t next_event = 0;
static int idle_polls = 0;
static uint64_t idle_scanline_mark = 0;

void headless_reset() {
    events.clear();
    next_event = 0;
    idle_polls = 0;
    idle_scanline_mark = 0;
}

static void release_due_events() {
    while (next_event < events.size() && events[next_event].frame <= pc_core.frames) {
        const script_event &e = events[next_event++];
        if (e.kind == SCRIPT_MOUSE_MOVE)
            mouse_move_to_pixel(e.x, e.y);
        else if (e.kind == SCRIPT_MOUSE_BUTTON)
            mouse_button(e.code, !e.released);
        else
            pc_key(e.code, e.grey, e.released);
    }
}

static void check_limit() {
    if (pc_core.frame_limit >= 0 && pc_core.frames >= (uint64_t)pc_core.frame_limit)
        pc_request_quit();
}

void script_frame_end() {
    idle_polls = 0;
    release_due_events();
    check_limit();
}

void headless_idle_poll() {
    if (pc_core.scanlines != idle_scanline_mark) {
        idle_scanline_mark = pc_core.scanlines;
        idle_polls = 0;
    }
    if (++idle_polls < IDLE_POLLS_PER_FRAME) return;
    idle_polls = 0;
    ++pc_core.frames;
    release_due_events();
    check_limit();
}

// With --realtime a screen's key wait lets time pass as the console's frames would: one frame
// each 20 ms, until a scripted key, the frame limit or a signal. Nothing else ends the wait, as
// in the window.
static bool wait_one_realtime_frame() {
    constexpr uint64_t FRAME_NS = 20000000;
    host_sleep_until_ns(host_time_ns() + FRAME_NS);
    ++pc_core.frames;
    release_due_events();
    check_limit();
    return !pc_quit.load();
}

// The program waits for a key and none is queued: jump to the next scripted key (or the frame
// limit). False when nothing can ever arrive.
bool headless_wait_for_key() {
    if (keyboard_has_bytes()) return true;
    if (pc_quit.load()) return false;
    if (pc_core.realtime) return wait_one_realtime_frame();
    if (next_event >= events.size()) {
        if (pc_core.frame_limit >= 0) {
            pc_core.frames = std::max<uint64_t>(pc_core.frames, (uint64_t)pc_core.frame_limit);
            check_limit();
        }
        return false;
    }
    uint64_t target = events[next_event].frame;
    if (pc_core.frame_limit >= 0 && target > (uint64_t)pc_core.frame_limit)
        target = (uint64_t)pc_core.frame_limit;
    pc_core.frames = std::max(pc_core.frames, target);
    release_due_events();
    check_limit();
    return !pc_quit.load();
}

// --- The key script ------------------------------------------------------------------------------
static bool parse_frame(const std::string &s, uint64_t *out) {
    if (s.empty() || s.size() > 12) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (uint64_t)(c - '0');
    }
    *out = v;
    return true;
}

// "XxY": a host screen pixel, x 0-319 and y 0-199.
static bool parse_pixel(const std::string &s, int16_t *x, int16_t *y) {
    const size_t by = s.find('x');
    uint64_t px, py;
    if (by == std::string::npos || !parse_frame(s.substr(0, by), &px) ||
        !parse_frame(s.substr(by + 1), &py) || px >= 320 || py >= 200)
        return false;
    *x = static_cast<int16_t>(px);
    *y = static_cast<int16_t>(py);
    return true;
}

// The mouse's buttons by name: their bits in the driver's button byte.
static bool mouse_button_from_name(const std::string &name, uint8_t *bit) {
    static const char *const names[] = {"mouseleft", "mouseright", "mousemiddle"};
    for (uint8_t b = 0; b < 3; ++b)
        if (name == names[b]) {
            *bit = b;
            return true;
        }
    return false;
}

bool pc_load_key_script(const std::string &script_arg, std::string *error) {
    std::string script = script_arg;
    if (!script.empty() && script[0] == '@') {
        std::ifstream in(script.substr(1));
        if (!in) {
            *error = "cannot read key script " + script.substr(1);
            return false;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        script = ss.str();
    }
    std::vector<script_event> parsed;
    size_t i = 0;
    auto separator = [](char c) {
        return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    while (i < script.size()) {
        if (separator(script[i])) {
            ++i;
            continue;
        }
        size_t colon = script.find(':', i);
        if (colon == std::string::npos) {
            *error = "key script item without ':' at \"" + script.substr(i) + "\"";
            return false;
        }
        std::string frames = script.substr(i, colon - i);
        // The name runs to the next separator; a name that is itself a comma is one character.
        size_t j = colon + 1;
        if (j < script.size() && script[j] == ',') ++j;
        while (j < script.size() && !separator(script[j]))
            ++j;
        std::string name = script.substr(colon + 1, j - colon - 1);
        i = j;
        const std::string mouse_move = "mouse=";
        if (name.compare(0, mouse_move.size(), mouse_move) == 0) {
            uint64_t frame;
            int16_t x, y;
            if (!parse_frame(frames, &frame)) {
                *error = "bad frame number \"" + frames + "\" for a mouse move in key script";
                return false;
            }
            if (!parse_pixel(name.substr(mouse_move.size()), &x, &y)) {
                *error = "bad mouse position \"" + name.substr(mouse_move.size()) +
                         "\" in key script (XxY, x 0-319, y 0-199)";
                return false;
            }
            parsed.push_back({frame, SCRIPT_MOUSE_MOVE, 0, false, false, x, y});
            continue;
        }
        bool press = true, release = true;
        if (name.size() > 1 && name.back() == '+') {
            release = false;
            name.pop_back();
        } else if (name.size() > 1 && name.back() == '-') {
            press = false;
            name.pop_back();
        }
        uint64_t from, to;
        size_t dash = frames.find('-');
        bool ok = dash == std::string::npos
                      ? parse_frame(frames, &from) && (to = from + 1, true)
                      : parse_frame(frames.substr(0, dash), &from) &&
                            parse_frame(frames.substr(dash + 1), &to) && to >= from;
        if (!ok) {
            *error = "bad frame number \"" + frames + "\" in key script";
            return false;
        }
        uint8_t code;
        bool grey = false;
        uint8_t kind = SCRIPT_KEY;
        if (mouse_button_from_name(name, &code)) {
            kind = SCRIPT_MOUSE_BUTTON;
        } else if (!pc_key_from_name(name, &code, &grey)) {
            *error = "unknown key name \"" + name + "\" in key script";
            return false;
        }
        if (press) parsed.push_back({from, kind, code, grey, false, 0, 0});
        if (release) parsed.push_back({press ? to : from, kind, code, grey, true, 0, 0});
    }
    std::stable_sort(
        parsed.begin(), parsed.end(),
        [](const script_event &a, const script_event &b) { return a.frame < b.frame; });
    events = parsed;
    next_event = 0;
    release_due_events();
    return true;
}

bool pc_start(const host_options &opts) {
    pc_init(opts);
    if (opts.keys.empty()) return true;
    std::string error;
    if (pc_load_key_script(opts.keys, &error)) return true;
    std::fprintf(stderr, "corvale: %s\n", error.c_str());
    return false;
}
