// The SN76489 synthesised as the chip makes it: its register decode, three tone counters, the
// noise counter with the Master System's 16-bit shift register, 2 dB volume steps and the Game
// Gear's stereo register, sampled band-limited at an output rate. Time is the Z80's T-states.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t PSG_MASTER_CLOCK = 3579545; // the chip divides it by 16
constexpr uint32_t PSG_CLOCK_DIVIDER = 16;
constexpr uint16_t PSG_NOISE_FEEDBACK = 0x0009; // white noise: bits 0 and 3 tapped
constexpr uint8_t PSG_NOISE_WIDTH = 16;         // shift register bits
constexpr uint16_t PSG_NOISE_SEED = 0x8000;     // the register after a noise write
constexpr int PSG_CHANNELS = 4;                 // three tones, then the noise
// Output of one channel at full volume, from low to high (half of it either side of rest).
constexpr float PSG_FULL_SCALE = 8000.0f;
// Taps of the band-limited step; the output lags the chip by half of them.
constexpr int PSG_STEP_TAPS = 32;

struct psg_chip {
    // Registers as the chip holds them.
    uint16_t period[3]; // tone counter reloads, 10 bits
    uint8_t volume[4];  // attenuation, 0 loudest to 15 silent
    uint8_t noise;      // bits 0-1 rate, bit 2 white
    uint8_t latched;    // register the last latch byte named: bits 1-2 channel, bit 0 volume
    uint8_t stereo;     // bits 0-3 right, 4-7 left, per channel
    uint16_t lfsr;
    uint8_t noise_enabled; // 0 keeps the noise channel out of the mix

    // Counters, in T-states: the next toggle of each channel's flip-flop.
    int64_t next_toggle[4];
    uint8_t flip_flop[4]; // tones: the square wave; noise: its clock, shifting on each rise
    uint8_t output[4];    // what each channel puts out, 0 or 1

    // Sampling.
    uint32_t rate;
    int64_t origin;       // T-state time of output frame 0
    uint64_t frames_done; // output frames produced since origin
    float level[4];       // each channel's contribution now, wherever it is routed
    // The output capacitor: its state on each integrator and its decay per output frame.
    float highpass_left, highpass_right, highpass_both;
    float leak;
    bool sided; // some sound goes to one side only: three integrators run
    // Steps waiting to be integrated, from frames_done on: both sides, left only, right only.
    std::vector<float> deltas[3];
};

// Power-on state at this output rate, starting at T-state time `now`: silent, every tone
// period 0, the shift register seeded.
void psg_chip_init(psg_chip &chip, uint32_t rate, int64_t now);
// Output frame 0 is at T-state time `now` from here on; what was still to be integrated is
// dropped (a pause between two stretches of sound).
void psg_chip_restart(psg_chip &chip, int64_t now);

// A byte written to the chip at T-state time now (latch/data bytes as the chip decodes them).
void psg_chip_write(psg_chip &chip, uint8_t value, int64_t now);
// The Game Gear's stereo register at time now.
void psg_chip_stereo(psg_chip &chip, uint8_t value, int64_t now);
// The registers as the program's register file holds them (tone words, volumes, noise control).
void psg_chip_load(psg_chip &chip, const uint16_t regs[8], int64_t now);

// Output frames whose time has come by T-state time now (frame n at origin + n * clock / rate).
uint64_t psg_chip_frames_due(const psg_chip &chip, int64_t now);
// Runs the chip to T-state time now and writes up to max_frames of the frames due, interleaved
// left and right; returns how many. Call again for the rest.
int psg_chip_render(psg_chip &chip, int64_t now, int16_t *out, int max_frames);

// The attenuation of volume step v as a fraction of full scale: 2 dB a step, 15 silent.
float psg_volume_gain(uint8_t v);
