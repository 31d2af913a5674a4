// The window's audio callback driven beside a test's program: the sound it renders, to compare
// with what the headless WAV path captured of the same run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/pc.h"
#include "host/pc_internal.h"

// Starts the callback's renderer at this rate and runs `play`, which calls the function it is
// given after each emulated frame; there the frame ends and the callback asks, in blocks of 480
// as an audio device does, for the real time's worth of samples the frame took. Returns the
// interleaved stereo samples the callback was given.
template <class Play>
std::vector<int16_t> rendered_by_the_window(int rate, double samples_per_frame, Play play) {
    audio_start_realtime(rate);
    std::vector<int16_t> played;
    double due = 0;
    play([&] {
        host_frame_end();
        due += samples_per_frame;
        while (played.size() / 2 + 480 <= due) {
            int16_t buffer[2 * 480];
            audio_render_realtime(buffer, 480);
            played.insert(played.end(), buffer, buffer + 2 * 480);
        }
    });
    audio_stop_realtime();
    return played;
}

// How many samples differ where both sounds have them.
inline size_t differing_samples(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
    const size_t compared = a.size() < b.size() ? a.size() : b.size();
    size_t differ = 0;
    for (size_t i = 0; i < compared; ++i)
        if (a[i] != b[i]) ++differ;
    return differ;
}
