// The sound the PC makes: the OPL chip synthesised by Nuked OPL3, the speaker's square wave and
// the sound card's DAC, mixed to 16-bit stereo. Register writes and speaker changes arrive as
// events stamped with the emulated time (the count of scan lines) they happened at, and one
// renderer applies each at its sample position; the DAC's frames come ahead of their time and are
// added at theirs. Headless the renderer runs on the program's thread as emulated time passes
// (held back while a playing DAC's frames are still to come); in a window it runs in the audio
// callback, a fixed latency behind the program, so that a frame's events are all known before
// they are due.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <adplug/nukedopl.h>
}

#include "host/front_end.h"
#include "host/pc_internal.h"

constexpr int SPEAKER_AMPLITUDE = 5000;
constexpr uint64_t FRAME_TSTATES = 311 * PC_SCANLINE_TSTATES;
// The window's renderer plays two frames behind the program: the program emulates a frame in
// a burst and then waits for its time, so the events of the frame being played are all queued.
constexpr uint64_t REALTIME_LATENCY_TSTATES = 2 * FRAME_TSTATES;
// Further apart than this (a screen held the program still, or the host stalled), the renderer
// jumps to the program's time instead of drifting.
constexpr uint64_t REALTIME_DRIFT_TSTATES = 4 * FRAME_TSTATES;
// The DAC frames the renderer keeps: a quarter of a second and more at any rate the card runs,
// more than the window's renderer ever lags or jumps back.
constexpr uint64_t DAC_RING_FRAMES = 65536;
// Headless, captured samples go to the sink in blocks of this many frames.
constexpr size_t CAPTURE_BLOCK_FRAMES = 16384;

struct speaker_wave {
    uint8_t gate;
    uint32_t divisor;
    uint32_t phase; // one period is 2^32
    uint32_t step;  // phase added per output sample
};

// The DAC's stream as the renderer plays it: frames of the card's clock, [begin, end) held.
struct dac_stream {
    int rate = 0; // 0: the card never played
    uint64_t begin = 0, end = 0;
    bool playing = false; // started and not stopped: frames after `end` are still to come
    std::vector<int16_t> ring = std::vector<int16_t>(2 * DAC_RING_FRAMES);
};

// --- The renderer --------------------------------------------------------------------------------
static opl3_chip chip;
static speaker_wave speaker;
static dac_stream dac;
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

static int16_t saturate(int v) {
    return (int16_t)std::clamp(v, -32768, 32767);
}

// --- The DAC's stream ----------------------------------------------------------------------------
static void dac_start(int new_rate, uint64_t first) {
    dac.playing = true;
    if (new_rate != dac.rate || first >= dac.end + DAC_RING_FRAMES) {
        // Frames of another rate would sound at the wrong times: the stream begins anew.
        dac.rate = new_rate;
        dac.begin = dac.end = first;
        return;
    }
    if (first < dac.end) {
        dac.end = std::max(first, dac.begin); // the frames after the new start are replaced
        return;
    }
    // A pause: silence until the new start, the older frames kept for a renderer still behind.
    for (; dac.end < first; ++dac.end) {
        size_t at = 2 * (dac.end % DAC_RING_FRAMES);
        dac.ring[at] = dac.ring[at + 1] = 0;
    }
    dac.begin = std::max(dac.begin, dac.end > DAC_RING_FRAMES ? dac.end - DAC_RING_FRAMES : 0);
}

static void dac_append(const int16_t *samples, int frames) {
    while (frames > 0) {
        size_t at = dac.end % DAC_RING_FRAMES;
        int n = (int)std::min<uint64_t>((uint64_t)frames, DAC_RING_FRAMES - at);
        std::memcpy(&dac.ring[2 * at], samples, 2 * sizeof(int16_t) * (size_t)n);
        samples += 2 * n;
        frames -= n;
        dac.end += (uint64_t)n;
    }
    dac.begin = std::max(dac.begin, dac.end > DAC_RING_FRAMES ? dac.end - DAC_RING_FRAMES : 0);
}

// One channel of DAC frame k, silence where the stream holds none.
static int dac_sample(int64_t k, int channel) {
    if (k < (int64_t)dac.begin || k >= (int64_t)dac.end) return 0;
    return dac.ring[2 * ((uint64_t)k % DAC_RING_FRAMES) + channel];
}

// The first output sample whose DAC frames are not all in the stream yet.
static uint64_t dac_covered_until() {
    if (dac.rate == rate) return dac.end;
    // Output sample j interpolates frames floor(j * dac.rate / rate) - 1 to + 2.
    return dac.end > 2 ? (dac.end - 2) * (uint64_t)rate / (uint64_t)dac.rate : 0;
}

// Adds the DAC to output samples [first, first + frames). At the card's own rate frame k is
// output sample k; at another rate the frames around each sample's time are interpolated
// (Catmull-Rom), as the mixer's converter does.
static void dac_mix(int16_t *out, uint64_t first, int frames) {
    if (dac.rate == 0 || dac.begin == dac.end) return;
    uint64_t last = first + (uint64_t)frames;
    if (dac.rate == rate) {
        uint64_t from = std::max(first, dac.begin), to = std::min(last, dac.end);
        for (uint64_t k = from; k < to; ++k) {
            int16_t *o = out + 2 * (k - first);
            const int16_t *s = &dac.ring[2 * (k % DAC_RING_FRAMES)];
            o[0] = saturate(o[0] + s[0]);
            o[1] = saturate(o[1] + s[1]);
        }
        return;
    }
    for (uint64_t j = first; j < last; ++j) {
        uint64_t scaled = j * (uint64_t)dac.rate;
        int64_t k = (int64_t)(scaled / (uint64_t)rate);
        if (k + 2 < (int64_t)dac.begin || k - 1 >= (int64_t)dac.end) continue;
        float t = (float)(scaled % (uint64_t)rate) / (float)rate;
        for (int c = 0; c < 2; ++c) {
            float p0 = (float)dac_sample(k - 1, c), p1 = (float)dac_sample(k, c);
            float p2 = (float)dac_sample(k + 1, c), p3 = (float)dac_sample(k + 2, c);
            float v = p1 + 0.5f * t *
                               (p2 - p0 +
                                t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 +
                                     t * (3.0f * (p1 - p2) + p3 - p0)));
            int16_t &o = out[2 * (j - first) + c];
            o = saturate(o + (int)std::lrint(v));
        }
    }
}

// Renders the next frames: the chip (silence without one), then the speaker and the DAC added on
// top.
static void render(int16_t *out, int frames) {
    if (pc_core.opl_present)
        OPL3_GenerateStream(&chip, out, (uint32_t)frames);
    else
        std::memset(out, 0, (size_t)frames * 2 * sizeof *out);
    dac_mix(out, position, frames);
    position += (uint64_t)frames;
    if (speaker.gate != 3 || speaker.step == 0) return;
    for (int i = 0; i < 2 * frames; i += 2) {
        int s = speaker.phase < 0x80000000u ? SPEAKER_AMPLITUDE : -SPEAKER_AMPLITUDE;
        out[i] = saturate(out[i] + s);
        out[i + 1] = saturate(out[i + 1] + s);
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
    dac.rate = 0;
    dac.begin = dac.end = 0;
    dac.playing = false;
    position = 0;
}

// --- The window: events and DAC frames queued for the audio callback -----------------------------
struct dac_command {
    enum : uint8_t { START, FRAMES, STOP } kind;
    int rate;       // START
    uint64_t first; // START: the first frame; FRAMES: how many
};

static std::mutex queue_mutex;
static std::vector<pc_audio_event> queue;
static std::vector<dac_command> dac_queue;
static std::vector<int16_t> dac_queue_samples;
// Events not due yet: the callback's own, or headless the program thread's.
static std::vector<pc_audio_event> pending;
static std::atomic<uint64_t> program_scanlines{0}; // the program's emulated time
static bool realtime_started = false;

// --- Headless: samples rendered in emulated time -------------------------------------------------
static std::vector<int16_t> captured;
static pc_audio_sink capture_sink = nullptr;
static void *capture_context = nullptr;

void audio_reset() {
    audio_stop_realtime();
    reset_synth(44100);
    std::lock_guard<std::mutex> lock(queue_mutex);
    queue.clear();
    dac_queue.clear();
    dac_queue_samples.clear();
    pending.clear();
    captured.clear();
    capture_sink = nullptr;
    program_scanlines.store(0);
    realtime_started = false;
}

void audio_start_realtime(int new_rate) {
    reset_synth(new_rate);
    pending.clear();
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

// The callback's side of the queue: events to the pending list, DAC frames into the stream.
static void take_queue() {
    std::lock_guard<std::mutex> lock(queue_mutex);
    pending.insert(pending.end(), queue.begin(), queue.end());
    queue.clear();
    size_t used = 0;
    for (const dac_command &c : dac_queue) {
        if (c.kind == dac_command::START) {
            dac_start(c.rate, c.first);
        } else if (c.kind == dac_command::FRAMES) {
            dac_append(&dac_queue_samples[used], (int)c.first);
            used += 2 * c.first;
        } else {
            dac.playing = false;
        }
    }
    dac_queue.clear();
    dac_queue_samples.clear();
}

void audio_render_realtime(int16_t *out, int frames) {
    take_queue();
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

// Headless: renders up to the given emulated sample, or only as far as a playing DAC's frames
// reach unless `whole`. Full blocks go to the sink when there is one.
static void capture_until(uint64_t due, bool whole) {
    if (dac.playing && !whole) due = std::min(due, dac_covered_until());
    while (due > position) {
        int n = (int)std::min<uint64_t>(due - position, 4096);
        size_t at = captured.size();
        captured.resize(at + 2 * (size_t)n);
        render_with_events(&captured[at], n, pending);
        if (capture_sink && captured.size() >= 2 * CAPTURE_BLOCK_FRAMES) {
            capture_sink(captured.data(), captured.size(), capture_context);
            captured.clear();
        }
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
        pending.push_back(e);
        capture_until(sample_at(e.time), false);
        break;
    default:
        break;
    }
}

// The DAC's commands: headless they act at once (and may let the rendering go on), in a window
// they wait in the queue for the callback.
static void dac_command_now(const dac_command &c, const int16_t *samples) {
    switch (pc_core.audio_mode) {
    case PC_AUDIO_REALTIME: {
        std::lock_guard<std::mutex> lock(queue_mutex);
        dac_queue.push_back(c);
        if (c.kind == dac_command::FRAMES)
            dac_queue_samples.insert(dac_queue_samples.end(), samples, samples + 2 * c.first);
        break;
    }
    case PC_AUDIO_CAPTURE:
        if (c.kind == dac_command::START) {
            // What is due before the start is rendered with the stream as it was.
            capture_until(sample_at(pc_core.scanlines), false);
            dac_start(c.rate, c.first);
        } else if (c.kind == dac_command::FRAMES) {
            dac_append(samples, (int)c.first);
        } else {
            dac.playing = false;
        }
        capture_until(sample_at(pc_core.scanlines), false);
        break;
    default:
        break;
    }
}

void audio_dac_start(int dac_rate, uint64_t first_frame) {
    dac_command_now({dac_command::START, dac_rate, first_frame}, nullptr);
}

void audio_dac_frames(const int16_t *samples, int frames) {
    if (frames > 0) dac_command_now({dac_command::FRAMES, 0, (uint64_t)frames}, samples);
}

void audio_dac_stop() {
    dac_command_now({dac_command::STOP, 0, 0}, nullptr);
}

void pc_audio_capture_start(int new_rate) {
    reset_synth(new_rate);
    captured.clear();
    pending.clear();
    pc_audio_capture_to(nullptr, nullptr);
    // Start counting from the present scan line.
    position = sample_at(pc_core.scanlines);
    pc_core.audio_mode = PC_AUDIO_CAPTURE;
}

void pc_audio_capture_to(pc_audio_sink sink, void *context) {
    capture_sink = sink;
    capture_context = context;
}

const std::vector<int16_t> &pc_audio_captured() {
    if (pc_core.audio_mode == PC_AUDIO_CAPTURE) capture_until(sample_at(pc_core.scanlines), false);
    return captured;
}

void pc_audio_capture_finish() {
    if (pc_core.audio_mode != PC_AUDIO_CAPTURE) return;
    capture_until(sample_at(pc_core.scanlines), true);
    if (capture_sink && !captured.empty()) {
        capture_sink(captured.data(), captured.size(), capture_context);
        captured.clear();
    }
}
