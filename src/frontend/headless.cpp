// The headless front end: runs the program on the virtual PC without a window, then writes the
// last published picture and the sound rendered in emulated time to the files the options
// name, and prints the frame-rate figure.
#include <cstdio>
#include <string>

#include "core/run_loop.h"
#include "frontend/front_ends.h"
#include "host/pc.h"
#include "host/pc_internal.h"
#include "sound/vgm.h"

constexpr int HEADLESS_SAMPLE_RATE = 44100;

static void wav_sink(const int16_t *samples, size_t count, void *wav) {
    wav_append(*static_cast<wav_file *>(wav), samples, count);
}

int run_headless(const host_options &opts, int argc, char **argv) {
    if (!pc_start(opts)) return 2;
    wav_file wav;
    std::string wav_error;
    bool wav_open = false;
    if (!opts.wav.empty()) {
        // A file that cannot be created is reported at the end; nothing is captured for it.
        wav_open = wav_begin(wav, opts.wav, HEADLESS_SAMPLE_RATE, &wav_error);
        if (wav_open) {
            pc_audio_capture_start(HEADLESS_SAMPLE_RATE);
            pc_audio_capture_to(wav_sink, &wav);
        }
    }
    if (!opts.vgm.empty()) vgm_record_from_start(opts.vgm.c_str());
    int result = program_main(argc, argv);
    uint64_t end = host_time_ns();

    if (!opts.screen_png.empty()) {
        pc_picture picture;
        pc_read_published(&picture);
        if (picture.generation == 0) pc_read_current(&picture); // nothing was ever published
        std::string error;
        if (!pc_write_png(opts.screen_png, picture, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            if (result == 0) result = 1;
        }
    }
    if (!opts.wav.empty()) {
        pc_audio_capture_finish();
        pc_audio_capture_to(nullptr, nullptr);
        if (!wav_open || !wav_finish(wav, &wav_error)) {
            std::fprintf(stderr, "%s\n", wav_error.c_str());
            if (result == 0) result = 1;
        }
    }
    pc_shutdown();
    if (opts.bench) {
        // Emulated frames per host second from the end of the game's first frame on, so that
        // start-up (the speed measurement above all) does not count.
        double seconds = (end - pc_core.first_frame_ns) / 1e9;
        uint64_t frames = pc_core.frames_emulated > 0 ? pc_core.frames_emulated - 1 : 0;
        double fps = seconds > 0 ? frames / seconds : 0.0;
        std::printf("fps=%.1f\n", fps);
        std::fflush(stdout);
    }
    return result;
}
