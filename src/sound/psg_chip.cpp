// The SN76489 as the chip makes its sound. Each channel is a counter clocked at 3,579,545 / 16 Hz
// that toggles a flip-flop when it runs out and reloads; the noise clock's rising edges (its own
// counter's, or at rate 3 tone 2's output) shift a 16-bit register whose bit 0 is the noise. The
// chip's outputs are square edges at exact T-state times, each channel swinging from minus to plus
// its volume: each edge is placed into the output as a band-limited step (a windowed sinc
// integrated), at its fraction of a sample, so that tones above half the output rate do not fold
// back as false pitches. The console's output capacitor then takes away what DC is left (a held
// channel, periodic noise).
#include "sound/psg_chip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

constexpr int64_t NEVER = INT64_MAX;
constexpr int STEP_PHASES = 256; // fractions of a sample an edge is placed at
// Cut-off of the step, as a fraction of the output rate: with 32 taps and this window the
// stop band begins at half the rate, where folding would start.
constexpr double STEP_CUTOFF = 0.43;
constexpr double STEP_KAISER_BETA = 6.0;
constexpr double OUTPUT_HIGHPASS_HZ = 10.0; // the console's output capacitor
constexpr int RENDER_BLOCK = 1024;          // frames integrated at a time
constexpr int DELTA_SIZE = RENDER_BLOCK + PSG_STEP_TAPS + 2;
constexpr uint8_t CHANNEL_NOISE = 3;
constexpr uint8_t NOISE_WHITE = 0x04;

static float volume_table[16]; // psg_volume_gain of each step

// --- The band-limited step -----------------------------------------------------------------------
// step_table[p][i]: how much of an edge at fraction p / STEP_PHASES past a frame goes into the
// i-th frame after it. Each row sums to exactly 1, so a step integrates to its full height.
static float step_table[STEP_PHASES + 1][PSG_STEP_TAPS];

static double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

static void build_tables() {
    static bool built = false;
    if (built) return;
    built = true;
    for (int v = 0; v < 16; ++v)
        volume_table[v] = psg_volume_gain(static_cast<uint8_t>(v));
    const double half = PSG_STEP_TAPS / 2.0;
    for (int p = 0; p <= STEP_PHASES; ++p) {
        double f = (double)p / STEP_PHASES, sum = 0;
        double row[PSG_STEP_TAPS];
        for (int i = 0; i < PSG_STEP_TAPS; ++i) {
            // Frame i + 1 after the edge's frame, the edge delayed by half the taps.
            double t = (i + 1) - f - half;
            double x = 2 * STEP_CUTOFF * t;
            double sinc = x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x);
            double r = t / half;
            double window = r * r < 1 ? bessel_i0(STEP_KAISER_BETA * std::sqrt(1 - r * r)) /
                                            bessel_i0(STEP_KAISER_BETA)
                                      : 0;
            row[i] = 2 * STEP_CUTOFF * sinc * window;
            sum += row[i];
        }
        for (int i = 0; i < PSG_STEP_TAPS; ++i)
            step_table[p][i] = (float)(row[i] / sum);
    }
}

// --- Volume --------------------------------------------------------------------------------------
float psg_volume_gain(uint8_t v) {
    v &= 0x0F;
    return v == 15 ? 0.0f : (float)std::pow(10.0, -2.0 * v / 20.0);
}

static float channel_gain(const psg_chip &chip, int c) {
    float g = volume_table[chip.volume[c] & 0x0F];
    return c == CHANNEL_NOISE && !chip.noise_enabled ? 0.0f : g;
}

// --- Placing steps -------------------------------------------------------------------------------
// Which of the three delta buffers a channel's sound goes to: 0 both sides, 1 left, 2 right, -1
// neither.
static int routing(uint8_t stereo, int c) {
    bool right = stereo & (1 << c), left = stereo & (0x10 << c);
    return left && right ? 0 : left ? 1 : right ? 2 : -1;
}

// A step of `height` at T-state time t into delta buffer b.
static void add_step(psg_chip &chip, int b, int64_t t, float height) {
    if (b < 0 || height == 0) return;
    // Position in frames after frames_done: exact in integers, then one division.
    int64_t num = (t - chip.origin) * (int64_t)chip.rate -
                  (int64_t)chip.frames_done * (int64_t)PSG_MASTER_CLOCK;
    if (num < 0) num = 0;
    int64_t whole = num / PSG_MASTER_CLOCK;
    int phase =
        (int)(((num % PSG_MASTER_CLOCK) * STEP_PHASES + PSG_MASTER_CLOCK / 2) / PSG_MASTER_CLOCK);
    if (whole + 1 + PSG_STEP_TAPS > DELTA_SIZE) return; // beyond what may be pending: not reached
    if (b != 0) chip.sided = true;
    float *d = chip.deltas[b].data() + whole + 1;
    const float *k = step_table[phase];
    for (int i = 0; i < PSG_STEP_TAPS; ++i)
        d[i] += height * k[i];
}

// Channel c's output changes at time t (its level already holds the old value). The chip's output
// swings either side of its rest level: a volume change of a playing tone moves no DC.
static void set_level(psg_chip &chip, int c, int64_t t) {
    float level = (chip.output[c] ? 0.5f : -0.5f) * channel_gain(chip, c) * PSG_FULL_SCALE;
    float change = level - chip.level[c];
    chip.level[c] = level;
    add_step(chip, routing(chip.stereo, c), t, change);
}

// --- The counters --------------------------------------------------------------------------------
static int64_t tone_reload(const psg_chip &chip, int c) {
    return (int64_t)chip.period[c] * PSG_CLOCK_DIVIDER;
}

static int64_t noise_reload(const psg_chip &chip) {
    static const int64_t fixed[3] = {0x10, 0x20, 0x40};
    return fixed[chip.noise & 3] * PSG_CLOCK_DIVIDER;
}

// Rate 3: the noise is clocked by tone 2's output instead of a counter of its own.
static bool noise_follows_tone2(const psg_chip &chip) {
    return (chip.noise & 3) == 3;
}

static void noise_shift(psg_chip &chip) {
    uint16_t r = chip.lfsr;
    unsigned feedback = chip.noise & NOISE_WHITE ? __builtin_parity(r & PSG_NOISE_FEEDBACK) : r & 1;
    chip.lfsr = (uint16_t)((r >> 1) | feedback << (PSG_NOISE_WIDTH - 1));
}

// One toggle of the noise's clock at time t: the register shifts on each rise.
static void noise_clock(psg_chip &chip, int64_t t) {
    chip.flip_flop[CHANNEL_NOISE] ^= 1;
    if (!chip.flip_flop[CHANNEL_NOISE]) return;
    noise_shift(chip);
    uint8_t out = chip.lfsr & 1;
    if (out == chip.output[CHANNEL_NOISE]) return;
    chip.output[CHANNEL_NOISE] = out;
    set_level(chip, CHANNEL_NOISE, t);
}

// Runs every counter up to time t (edges before t).
static void advance(psg_chip &chip, int64_t t) {
    const bool linked = noise_follows_tone2(chip);
    for (int c = 0; c < 3; ++c) {
        int64_t reload = tone_reload(chip, c);
        if (chip.next_toggle[c] >= t) continue;
        const bool clocks_noise = linked && c == 2;
        if ((channel_gain(chip, c) == 0 || routing(chip.stereo, c) < 0) && !clocks_noise) {
            // Unheard: only the flip-flop's phase is kept.
            int64_t k = (t - 1 - chip.next_toggle[c]) / reload + 1;
            chip.flip_flop[c] ^= k & 1;
            chip.output[c] = chip.flip_flop[c];
            chip.next_toggle[c] += k * reload;
            set_level(chip, c, t); // the level is 0: nothing sounds
            continue;
        }
        for (; chip.next_toggle[c] < t; chip.next_toggle[c] += reload) {
            chip.flip_flop[c] ^= 1;
            chip.output[c] = chip.flip_flop[c];
            set_level(chip, c, chip.next_toggle[c]);
            if (clocks_noise) noise_clock(chip, chip.next_toggle[c]);
        }
    }
    if (linked) return;
    int64_t reload = noise_reload(chip);
    for (; chip.next_toggle[CHANNEL_NOISE] < t; chip.next_toggle[CHANNEL_NOISE] += reload)
        noise_clock(chip, chip.next_toggle[CHANNEL_NOISE]);
}

// A tone period of 0 or 1 holds the flip-flop high (the chip's counter would toggle above any
// audible rate; games use it to play samples through the volume); a longer one counts again.
static void tone_period_changed(psg_chip &chip, int c, uint16_t old_period, int64_t now) {
    if (chip.period[c] <= 1) {
        chip.next_toggle[c] = NEVER;
        chip.flip_flop[c] = chip.output[c] = 1;
        set_level(chip, c, now);
    } else if (old_period <= 1) {
        chip.next_toggle[c] = now + tone_reload(chip, c);
    }
}

// --- The registers -------------------------------------------------------------------------------
void psg_chip_write(psg_chip &chip, uint8_t value, int64_t now) {
    advance(chip, now);
    if (value & 0x80) chip.latched = (value >> 4) & 7; // latch: channel in bits 1-2, volume bit 0
    const int c = chip.latched >> 1;
    const bool is_volume = chip.latched & 1;
    if (is_volume) {
        chip.volume[c] = value & 0x0F; // a latch byte's low bits, or a data byte's
        set_level(chip, c, now);
        return;
    }
    if (c == CHANNEL_NOISE) {
        const bool was_linked = noise_follows_tone2(chip);
        chip.noise = value & 7;
        chip.lfsr = PSG_NOISE_SEED;
        // The noise's own counter starts again when it takes over from tone 2.
        if (was_linked && !noise_follows_tone2(chip))
            chip.next_toggle[CHANNEL_NOISE] = now + noise_reload(chip);
        return;
    }
    uint16_t old = chip.period[c];
    if (value & 0x80)
        chip.period[c] = (uint16_t)((old & 0x3F0) | (value & 0x0F));
    else
        chip.period[c] = (uint16_t)((old & 0x00F) | (value & 0x3F) << 4);
    tone_period_changed(chip, c, old, now);
}

void psg_chip_stereo(psg_chip &chip, uint8_t value, int64_t now) {
    advance(chip, now);
    for (int c = 0; c < PSG_CHANNELS; ++c) {
        int from = routing(chip.stereo, c), to = routing(value, c);
        if (from == to) continue;
        add_step(chip, from, now, -chip.level[c]);
        add_step(chip, to, now, chip.level[c]);
    }
    chip.stereo = value;
}

void psg_chip_load(psg_chip &chip, const uint16_t regs[8], int64_t now) {
    advance(chip, now);
    for (int c = 0; c < 3; ++c) {
        uint16_t old = chip.period[c];
        chip.period[c] = regs[2 * c] & 0x3FF;
        tone_period_changed(chip, c, old, now);
    }
    chip.noise = regs[6] & 7;
    if (chip.next_toggle[CHANNEL_NOISE] < now) chip.next_toggle[CHANNEL_NOISE] = now;
    for (int c = 0; c < PSG_CHANNELS; ++c) {
        chip.volume[c] = regs[2 * c + 1] & 0x0F;
        set_level(chip, c, now);
    }
}

// --- Sampling ------------------------------------------------------------------------------------
void psg_chip_restart(psg_chip &chip, int64_t now) {
    // A channel whose counter would have run during the pause picks up from now.
    for (int c = 0; c < PSG_CHANNELS; ++c)
        if (chip.next_toggle[c] != NEVER && chip.next_toggle[c] < now) chip.next_toggle[c] = now;
    chip.origin = now;
    chip.frames_done = 0;
    for (auto &d : chip.deltas)
        std::fill(d.begin(), d.end(), 0.0f);
    // The levels stand as they are: the capacitor has charged to them.
    chip.highpass_both = chip.highpass_left = chip.highpass_right = 0;
    chip.sided = false;
}

void psg_chip_init(psg_chip &chip, uint32_t rate, int64_t now) {
    build_tables();
    chip.rate = rate;
    for (int c = 0; c < 3; ++c)
        chip.period[c] = 0;
    for (int c = 0; c < PSG_CHANNELS; ++c) {
        chip.volume[c] = 15;
        chip.flip_flop[c] = chip.output[c] = 0;
        chip.level[c] = 0;
    }
    chip.flip_flop[0] = chip.flip_flop[1] = chip.flip_flop[2] = 1; // period 0 holds them high
    chip.output[0] = chip.output[1] = chip.output[2] = 1;
    chip.next_toggle[0] = chip.next_toggle[1] = chip.next_toggle[2] = NEVER;
    chip.next_toggle[CHANNEL_NOISE] = now;
    chip.noise = 0;
    chip.latched = 0;
    chip.stereo = 0xFF;
    chip.lfsr = PSG_NOISE_SEED;
    chip.noise_enabled = 1;
    chip.leak = (float)std::exp(-2 * M_PI * OUTPUT_HIGHPASS_HZ / rate);
    for (auto &d : chip.deltas)
        d.assign(DELTA_SIZE, 0.0f);
    psg_chip_restart(chip, now);
}

uint64_t psg_chip_frames_due(const psg_chip &chip, int64_t now) {
    if (now <= chip.origin) return 0;
    return (uint64_t)(now - chip.origin) * chip.rate / PSG_MASTER_CLOCK;
}

static int16_t to_sample(float v) {
    // Rounded to the nearest: the offset keeps the truncation on positive numbers.
    return static_cast<int16_t>(static_cast<int>(std::clamp(v, -32768.0f, 32767.0f) + 32768.5f) -
                                32768);
}

int psg_chip_render(psg_chip &chip, int64_t now, int16_t *out, int max_frames) {
    int produced = 0;
    while (produced < max_frames) {
        uint64_t due = psg_chip_frames_due(chip, now);
        if (due <= chip.frames_done) break;
        int n = (int)std::min<uint64_t>(due - chip.frames_done,
                                        (uint64_t)std::min(RENDER_BLOCK, max_frames - produced));
        // Every edge before this time has been placed: frames up to frames_done + n are final.
        uint64_t upto = chip.frames_done + (uint64_t)n;
        int64_t t = chip.origin + (int64_t)((upto * PSG_MASTER_CLOCK + chip.rate - 1) / chip.rate);
        advance(chip, t);
        float *both = chip.deltas[0].data(), *left = chip.deltas[1].data(),
              *right = chip.deltas[2].data();
        float hb = chip.highpass_both, hl = chip.highpass_left, hr = chip.highpass_right;
        const float leak = chip.leak;
        int16_t *o = out + 2 * produced;
        const bool was_sided = chip.sided;
        // Integrating the steps gives the level; the leak is the capacitor. Sound on one side
        // only is rare (Game Gear stereo): without it one integrator serves both sides.
        if (!chip.sided) {
            for (int i = 0; i < n; ++i) {
                hb = hb * leak + both[i];
                o[2 * i] = o[2 * i + 1] = to_sample(hb);
            }
        } else {
            for (int i = 0; i < n; ++i) {
                hb = hb * leak + both[i];
                hl = hl * leak + left[i];
                hr = hr * leak + right[i];
                o[2 * i] = to_sample(hb + hl);
                o[2 * i + 1] = to_sample(hb + hr);
            }
            // Once the one-sided sound has died away the single integrator takes over again.
            if (std::fabs(hl) < 0.01f && std::fabs(hr) < 0.01f) {
                bool pending = false;
                for (int i = n; i < n + PSG_STEP_TAPS + 1 && !pending; ++i)
                    pending = left[i] != 0 || right[i] != 0;
                if (!pending) {
                    chip.sided = false;
                    hl = hr = 0;
                }
            }
        }
        chip.highpass_both = hb;
        chip.highpass_left = hl;
        chip.highpass_right = hr;
        // Steps reach at most PSG_STEP_TAPS + 1 frames past the last one produced.
        for (int b = 0; b < (was_sided ? 3 : 1); ++b) {
            auto &d = chip.deltas[b];
            std::memmove(d.data(), d.data() + n, (PSG_STEP_TAPS + 1) * sizeof(float));
            std::fill(d.begin() + PSG_STEP_TAPS + 1, d.begin() + PSG_STEP_TAPS + 1 + n, 0.0f);
        }
        if (was_sided && !chip.sided) {
            std::fill(chip.deltas[1].begin(), chip.deltas[1].end(), 0.0f);
            std::fill(chip.deltas[2].begin(), chip.deltas[2].end(), 0.0f);
        }
        chip.frames_done = upto;
        produced += n;
    }
    return produced;
}
