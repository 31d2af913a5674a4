// Sound measurements for tests: see pitch.h.
#include "support/pitch.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace {

uint32_t le32(const uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

} // namespace

std::vector<float> mix_to_mono(const std::vector<int16_t> &samples, int channels) {
    std::vector<float> mono;
    if (channels < 1) return mono;
    mono.reserve(samples.size() / channels);
    for (size_t i = 0; i + channels <= samples.size(); i += channels) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += samples[i + c];
        mono.push_back(sum / (32768.0f * channels));
    }
    return mono;
}

bool wav_read(const std::string &path, wav_sound *out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        return false;
    int bits = 0;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint32_t size = le32(&b[pos + 4]);
        const size_t body = pos + 8;
        if (body + size > b.size()) return false;
        if (!std::memcmp(&b[pos], "fmt ", 4) && size >= 16) {
            if (le16(&b[body]) != 1) return false; // PCM only
            out->channels = le16(&b[body + 2]);
            out->rate = static_cast<int>(le32(&b[body + 4]));
            bits = le16(&b[body + 14]);
        } else if (!std::memcmp(&b[pos], "data", 4)) {
            if (bits != 16 || out->channels < 1) return false;
            std::vector<int16_t> samples(size / 2);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<int16_t>(le16(&b[body + 2 * i]));
            out->mono = mix_to_mono(samples, out->channels);
            return true;
        }
        pos = body + size + (size & 1);
    }
    return false;
}

double sound_rms(const std::vector<float> &s, size_t begin, size_t count) {
    if (begin >= s.size() || count == 0) return 0;
    if (begin + count > s.size()) count = s.size() - begin;
    double sum = 0;
    for (size_t i = begin; i < begin + count; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / count);
}

double sound_pitch(const std::vector<float> &s, size_t begin, size_t count, int rate, double fmin,
                   double fmax) {
    const size_t min_lag = static_cast<size_t>(rate / fmax);
    const size_t max_lag = static_cast<size_t>(rate / fmin) + 1;
    if (min_lag < 2 || begin + count > s.size() || count <= 2 * max_lag) return 0;
    double mean = 0;
    for (size_t i = begin; i < begin + count; ++i)
        mean += s[i];
    mean /= count;
    const size_t n = count - max_lag - 1; // the same number of products at every lag
    std::vector<double> r(max_lag + 2, 0.0);
    for (size_t lag = min_lag - 1; lag <= max_lag + 1 && lag < r.size(); ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = begin; i < begin + n; ++i) {
            const double x = s[i] - mean, y = s[i + lag] - mean;
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        r[lag] = (xx > 0 && yy > 0) ? xy / std::sqrt(xx * yy) : 0;
    }
    double best = 0;
    for (size_t lag = min_lag; lag <= max_lag; ++lag)
        best = std::max(best, r[lag]);
    if (best < 0.5) return 0;
    // The shortest lag that is nearly as good as the best: the period, not a multiple of it.
    for (size_t lag = min_lag; lag <= max_lag; ++lag) {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double denom = a - 2 * b + c;
            const double shift = denom != 0 ? 0.5 * (a - c) / denom : 0;
            return rate / (lag + shift);
        }
    }
    return 0;
}

// Energy at frequency f of the windowed samples, by the Goertzel recurrence.
static double goertzel_energy(const std::vector<float> &windowed, int rate, double f) {
    const double coeff = 2 * std::cos(2 * 3.14159265358979323846 * f / rate);
    double s1 = 0, s2 = 0;
    for (float x : windowed) {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

double sound_spectral_peak(const std::vector<float> &s, size_t begin, size_t count, int rate,
                           double fmin, double fmax) {
    if (begin + count > s.size() || count < 16) return 0;
    std::vector<float> windowed(count);
    for (size_t i = 0; i < count; ++i)
        windowed[i] = static_cast<float>(
            s[begin + i] * (0.5 - 0.5 * std::cos(2 * 3.14159265358979323846 * i / (count - 1))));
    double best_f = 0, best = -1;
    for (double f = fmin; f <= fmax; f += 1.0) {
        const double e = goertzel_energy(windowed, rate, f);
        if (e > best) best = e, best_f = f;
    }
    // Narrow down around the best step.
    for (double step = 0.25; step >= 0.05; step /= 2) {
        for (double f : {best_f - step, best_f + step}) {
            const double e = goertzel_energy(windowed, rate, f);
            if (e > best) best = e, best_f = f;
        }
    }
    return best_f;
}
