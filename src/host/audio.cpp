// The sound the PC makes: the OPL chip synthesised by Nuked OPL3 and the speaker's square wave,
// mixed to 16-bit stereo. Register writes and speaker changes arrive as events stamped with the
// emulated time (the count of scan lines) they happened at, and one renderer applies each at its
// sample position: headless on the program's thread as emulated time passes, in a window in the
// audio callback, a fixed latency behind the program so that a frame's events are all known
// before they are due.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <adplug/nukedopl.h>
}

#include "host/pc_internal.h"

constexpr int SPEAKER_AMPLITUDE = 5000;
constexpr uint64_t FRAME_TSTATES = 311 * PC_SCANLINE_TSTATES;
// The window's renderer plays two frames behind the program: the program emulates a frame in
// a burst and then waits for its time, so the events of the frame being played are all queued.
constexpr uint64_t REALTIME_LATENCY_TSTATES = 2 * FRAME_TSTATES;
// Further apart than this (a screen held the program still, or the host stalled), the renderer
// jumps to the program's time instead of drifting.
constexpr uint64_t REALTIME_DRIFT_TSTATES = 4 * FRAME_TSTATES;

struct speaker_wave {
    uint8_t gate;
    uint32_t divisor;
    uint32_t phase; // one period is 2^32
    uint32_t step;  // phase added per output sample
};

// --- The renderer
// ---------------------------------------------------------------------------------
static opl3_chip chip;
static speaker_wave speaker;
static int rate = 44100;
static uint64_t position = 0; // emulated time of the next sample, in output samples

static uint64_t sample_at(uint64_t scanline) {
    return scanline * PC_SCANLINE_TSTATES * (uint64_t)rate / PC_Z80_CLOCK_HZ;
}

static void speaker_set(uint8_t gate, uint32_t divisor) {
    speaker.gate = gate;
    speaker.divisor = divisor;
    // Above half the output rate the tone cannot be carried: it is not played.
    uint64_t step = divisor ? ((uint64_t)PC_PIT_CLOCK_HZ << 32) / divisor / (uint64_t)rate : 0;
    speaker.step = step < 0x80000000u ? (uint32_t)step : 0;
}

static void apply(const pc_audio_event &e) {
    if (e.kind == PC_AUDIO_OPL)
        OPL3_WriteReg(&chip, e.reg, e.value);
    else
        speaker_set(e.value, e.divisor);
}

// Renders the next frames: the chip (silence without one), then the speaker added on top.
static void render(int16_t *out, int frames) {
    if (pc_core.opl_present)
        OPL3_GenerateStream(&chip, out, (uint32_t)frames);
    else
        std::memset(out, 0, (size_t)frames * 2 * sizeof *out);
    position += (uint64_t)frames;
    if (speaker.gate != 3 || speaker.step == 0) return;
    for (int i = 0; i < 2 * frames; i += 2) {
        int s = speaker.phase < 0x80000000u ? SPEAKER_AMPLITUDE : -SPEAKER_AMPLITUDE;
        out[i] = (int16_t)std::clamp(out[i] + s, -32768, 32767);
        out[i + 1] = (int16_t)std::clamp(out[i + 1] + s, -32768, 32767);
        speaker.phase += speaker.step;
    }
}

// Renders frames samples from `position` on, applying each event of the list at its sample;
// events due later stay in the list.
static void render_with_events(int16_t *out, int frames, std::vector<pc_audio_event> &events) {
    uint64_t end = position + (uint64_t)frames;
    size_t used = 0;
    for (; used < events.size(); ++used) {
        uint64_t at = sample_at(events[used].time);
        if (at >= end) break;
        if (at > position) {
            int n = (int)(at - position);
            render(out, n);
            out += 2 * n;
        }
        apply(events[used]);
    }
    if (end > position) render(out, (int)(end - position));
    events.erase(events.begin(), events.begin() + (std::ptrdiff_t)used);
}

static void reset_synth(int new_rate) {
    rate = new_rate;
    OPL3_Reset(&chip, (uint32_t)rate);
    speaker = {};
    speaker_set(0, 65536);
    position = 0;
}

// --- The window: events queued for the audio callback
// ------------------------------------------------
static std::mutex queue_mutex;
static std::vector<pc_audio_event> queue;
static std::vector<pc_audio_event> pending; // the callback's own: taken from the queue, not due
static std::atomic<uint64_t> program_scanlines{0}; // the program's emulated time
static bool realtime_started = false;

// --- Headless: samples rendered in emulated time
// ------------------------------------------------------
static std::vector<int16_t> captured;

void audio_reset() {
    audio_stop_realtime();
    reset_synth(44100);
    std::lock_guard<std::mutex> lock(queue_mutex);
    queue.clear();
    pending.clear();
    captured.clear();
    program_scanlines.store(0);
    realtime_started = false;
}

void audio_start_realtime(int new_rate) {
    reset_synth(new_rate);
    realtime_started = false;
    pc_core.audio_mode = PC_AUDIO_REALTIME;
}

void audio_stop_realtime() {
    if (pc_core.audio_mode == PC_AUDIO_REALTIME) pc_core.audio_mode = PC_AUDIO_NONE;
}

void audio_program_time(uint64_t scanlines) {
    if (pc_core.audio_mode == PC_AUDIO_REALTIME)
        program_scanlines.store(scanlines, std::memory_order_relaxed);
}

void audio_render_realtime(int16_t *out, int frames) {
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        pending.insert(pending.end(), queue.begin(), queue.end());
        queue.clear();
    }
    // Where the program's time says this buffer should start.
    uint64_t now = program_scanlines.load(std::memory_order_relaxed) * PC_SCANLINE_TSTATES;
    uint64_t target = now > REALTIME_LATENCY_TSTATES
                          ? (now - REALTIME_LATENCY_TSTATES) * (uint64_t)rate / PC_Z80_CLOCK_HZ
                          : 0;
    uint64_t drift = REALTIME_DRIFT_TSTATES * (uint64_t)rate / PC_Z80_CLOCK_HZ;
    if (!realtime_started || position + drift < target || position > target + drift) {
        // Start, or catch up with the program: what fell due before the jump sounds at once.
        position = target;
        realtime_started = true;
    }
    render_with_events(out, frames, pending);
}

// Headless: renders up to the given emulated sample.
static void capture_until(uint64_t due) {
    std::vector<pc_audio_event> none;
    while (due > position) {
        int n = (int)std::min<uint64_t>(due - position, 4096);
        size_t at = captured.size();
        captured.resize(at + 2 * (size_t)n);
        render_with_events(&captured[at], n, none);
    }
}

void audio_event(const pc_audio_event &event) {
    pc_audio_event e = event;
    e.time = pc_core.scanlines; // the device writes happen on the program's thread
    switch (pc_core.audio_mode) {
    case PC_AUDIO_REALTIME: {
        std::lock_guard<std::mutex> lock(queue_mutex);
        queue.push_back(e);
        break;
    }
    case PC_AUDIO_CAPTURE:
        capture_until(sample_at(e.time));
        apply(e);
        break;
    default:
        break;
    }
}

void pc_audio_capture_start(int new_rate, uint64_t expected_frames) {
    reset_synth(new_rate);
    captured.clear();
    // Room for the whole run at once (50 frames a second is the most samples a frame), so the
    // buffer is not copied as it grows.
    if (expected_frames > 0) captured.reserve((expected_frames + 50) * 2 * (size_t)new_rate / 50);
    // Start counting from the present scan line.
    position = sample_at(pc_core.scanlines);
    pc_core.audio_mode = PC_AUDIO_CAPTURE;
}

const std::vector<int16_t> &pc_audio_captured() {
    if (pc_core.audio_mode == PC_AUDIO_CAPTURE) capture_until(sample_at(pc_core.scanlines));
    return captured;
}
