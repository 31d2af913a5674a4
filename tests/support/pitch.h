// Measuring sound for tests: reading a 16-bit PCM WAV file, the loudness of a stretch and
// its fundamental pitch.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct wav_sound {
    int rate = 0;
    int channels = 0;
    std::vector<float> mono; // the channels mixed, -1..1
};

// False when the file is missing or not 16-bit PCM.
bool wav_read(const std::string &path, wav_sound *out);
// Interleaved 16-bit samples of the given channel count, mixed to mono.
std::vector<float> mix_to_mono(const std::vector<int16_t> &samples, int channels);

// Root mean square of samples [begin, begin + count).
double sound_rms(const std::vector<float> &s, size_t begin, size_t count);
// Fundamental frequency in Hz of samples [begin, begin + count) between fmin and fmax, by
// autocorrelation; 0 when no period stands out (silence, noise).
double sound_pitch(const std::vector<float> &s, size_t begin, size_t count, int rate, double fmin,
                   double fmax);

// The frequency between fmin and fmax (1 Hz steps, refined) where samples [begin, begin + count)
// under a Hann window have the most energy.
double sound_spectral_peak(const std::vector<float> &s, size_t begin, size_t count, int rate,
                           double fmin, double fmax);
