// The sound the PC makes: the OPL chip synthesised by Nuked OPL3 and the speaker's square wave,
// mixed to 16-bit stereo. Register writes and speaker changes arrive as events; in a window they
// are queued for the audio callback, headless they are applied on the program's thread at the
// emulated time of the scan line they happened in.
#include <mutex>
#include <vector>

extern "C" {
#include <adplug/nukedopl.h>
}

#include "host/pc_internal.h"

constexpr int SPEAKER_AMPLITUDE = 5000;

struct speaker_wave {
    uint8_t gate;
    uint32_t divisor;
    double phase; // 0 .. 1 within one period
};

static opl3_chip chip;
static speaker_wave speaker;
static int rate = 44100;

// Realtime: the queue the audio callback drains.
static std::mutex queue_mutex;
static std::vector<pc_audio_event> queue;

// Capture: samples rendered in emulated time.
static std::vector<int16_t> captured;
static uint64_t captured_frames = 0;

static void apply(const pc_audio_event &e) {
    if (e.kind == PC_AUDIO_OPL) {
        OPL3_WriteReg(&chip, e.reg, e.value);
    } else {
        speaker.gate = e.value;
        speaker.divisor = e.divisor;
    }
}

static void render(int16_t *out, int frames) {
    OPL3_GenerateStream(&chip, out, (uint32_t)frames);
    if (speaker.gate != 3 || speaker.divisor == 0) return;
    double step = (double)PC_PIT_CLOCK_HZ / speaker.divisor / rate;
    if (step >= 0.5) return; // above what the output can carry: inaudible
    for (int i = 0; i < frames; ++i) {
        int s = speaker.phase < 0.5 ? SPEAKER_AMPLITUDE : -SPEAKER_AMPLITUDE;
        for (int c = 0; c < 2; ++c) {
            int v = out[2 * i + c] + s;
            out[2 * i + c] = (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
        }
        speaker.phase += step;
        if (speaker.phase >= 1.0) speaker.phase -= 1.0;
    }
}

static void reset_synth(int new_rate) {
    rate = new_rate;
    OPL3_Reset(&chip, (uint32_t)rate);
    speaker = {0, 65536, 0.0};
}

void audio_reset() {
    audio_stop_realtime();
    reset_synth(44100);
    std::lock_guard<std::mutex> lock(queue_mutex);
    queue.clear();
    captured.clear();
    captured_frames = 0;
}

void audio_start_realtime(int new_rate) {
    reset_synth(new_rate);
    pc_core.audio_mode = PC_AUDIO_REALTIME;
}

void audio_stop_realtime() {
    if (pc_core.audio_mode == PC_AUDIO_REALTIME) pc_core.audio_mode = PC_AUDIO_NONE;
}

void audio_render_realtime(int16_t *out, int frames) {
    static std::vector<pc_audio_event> pending;
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        pending.swap(queue);
    }
    for (const auto &e : pending)
        apply(e);
    pending.clear();
    render(out, frames);
}

// Headless capture: the emulated time is the count of scan lines.
static void capture_to_now() {
    uint64_t due = pc_core.scanlines * PC_SCANLINE_TSTATES * (uint64_t)rate / PC_Z80_CLOCK_HZ;
    while (captured_frames < due) {
        int n = (int)(due - captured_frames > 1024 ? 1024 : due - captured_frames);
        size_t at = captured.size();
        captured.resize(at + 2 * (size_t)n);
        render(&captured[at], n);
        captured_frames += (uint64_t)n;
    }
}

void audio_event(const pc_audio_event &e) {
    switch (pc_core.audio_mode) {
    case PC_AUDIO_REALTIME: {
        std::lock_guard<std::mutex> lock(queue_mutex);
        queue.push_back(e);
        break;
    }
    case PC_AUDIO_CAPTURE:
        capture_to_now();
        apply(e);
        break;
    default:
        break;
    }
}

void pc_audio_capture_start(int new_rate) {
    reset_synth(new_rate);
    captured.clear();
    // Start counting from the present scan line.
    captured_frames = pc_core.scanlines * PC_SCANLINE_TSTATES * (uint64_t)rate / PC_Z80_CLOCK_HZ;
    pc_core.audio_mode = PC_AUDIO_CAPTURE;
}

const std::vector<int16_t> &pc_audio_captured() {
    if (pc_core.audio_mode == PC_AUDIO_CAPTURE) capture_to_now();
    return captured;
}
