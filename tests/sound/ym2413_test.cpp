// The YM2413 translated onto the OPL: set-up, pitches, instruments, user instrument, rhythm.
#include "sound/sound_fixture.h"

namespace {

using FmOplTest = SoundTest;

// The FM set-up for an OPL3, written down from the chip layout: OPL2 mode, rhythm off, then
// channels i, 3+i, 6+i for i = 0-2 with every operator silent.
opl_stream fm_setup_stream() {
    opl_stream s = {{0x105, 0x00}, {0xBD, 0x00}};
    for (uint16_t i = 0; i < 3; ++i) {
        const uint16_t mods[3] = {i, uint16_t(8 + i), uint16_t(16 + i)};
        const uint16_t chans[3] = {i, uint16_t(3 + i), uint16_t(6 + i)};
        for (int g = 0; g < 3; ++g) {
            const uint16_t m = mods[g], k = uint16_t(mods[g] + 3);
            const uint8_t op_char = g == 2 ? 0x21 : 0x01;
            const uint8_t sustain = g == 2 ? 0xF0 : 0xFF;
            const opl_stream ch = {{uint16_t(0x20 + m), op_char},    {uint16_t(0x20 + k), op_char},
                                   {uint16_t(0x40 + m), 0x3F},       {uint16_t(0x40 + k), 0x3F},
                                   {uint16_t(0x60 + m), 0xF0},       {uint16_t(0x60 + k), 0xF0},
                                   {uint16_t(0x80 + m), sustain},    {uint16_t(0x80 + k), sustain},
                                   {uint16_t(0xC0 + chans[g]), 0x00}};
            s.insert(s.end(), ch.begin(), ch.end());
        }
    }
    return s;
}

TEST_F(FmOplTest, FirstWriteSetsUpFmThenLoadsTheChannel) {
    ASSERT_EQ(fm_active, 0);
    ym(0x30, 0x15); // channel 0: instrument 1, volume 5
    opl_stream expected = fm_setup_stream();
    // Instrument 1 from its table row: modulator EG+KSR+MUL 1, carrier EG+MUL 2, AR/DR,
    // SL/RR, sine waves, feedback 7; modulator level 63-35 = 28; carrier level 6 (volume 5).
    const opl_stream load = {{0x20, 0x31}, {0x23, 0x22}, {0x60, 0xF0}, {0x63, 0xF0},
                             {0x80, 0xE8}, {0x83, 0xF7}, {0xE0, 0x00}, {0xE3, 0x00},
                             {0xC0, 0x0E}, {0x40, 0x1C}, {0x43, 0x06}};
    expected.insert(expected.end(), load.begin(), load.end());
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(fm_active, 1);
    EXPECT_EQ(fm_chan_instr[0], 1);
    EXPECT_EQ(fm_chan_level[0], 6);
    for (int c = 1; c < FM_CHANNELS; ++c)
        EXPECT_EQ(fm_chan_instr[c], FM_NO_INSTRUMENT);

    // From now on the PSG is dropped and the stereo byte in use is forced to both sides.
    psg_tone(0, 100);
    psg_volume(0, 0);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(psg_regs[0], 0xFFFF);
    psg_stereo_write(0x0F);
    EXPECT_EQ(take(), (opl_stream{{0xC0, 0x3A}, {0xC1, 0x3A}, {0xC2, 0x3A}, {0xC7, 0x3A}}));
    // A snapshot load re-sends the PSG pitches: they must not key the FM voices on.
    for (uint8_t ch = 0; ch < 4; ++ch) psg_set_freq(ch);
    EXPECT_TRUE(take().empty());
    // A reset returns the chip to the PSG and empties the register file.
    opl_reset();
    EXPECT_EQ(fm_active, 0);
    EXPECT_EQ(ym_regs[0x30], 0);
}

TEST_F(FmOplTest, FrequencyRegistersGiveTheOplPitch) {
    ym(0x30, 0x15);
    take();
    ym(0x10, 0x58); // F-number 0x58, no block yet
    EXPECT_EQ(take(), (opl_stream{{0xA0, 0xB0}, {0xB0, 0x00}}));
    ym(0x20, 0x19); // F-number bit 8, block 4, key on: f = 0x158 -> OPL F = 0x2B0
    EXPECT_EQ(take(), (opl_stream{{0xA0, 0xB0}, {0xB0, 0x32}}));
    EXPECT_EQ(fm_chan_freq[0], 4 << 10 | 0x2B0);
    ym(0x28, 0x0E); // channel 8: block 7, key off, F-number 0
    EXPECT_EQ(take(), (opl_stream{{0xA8, 0x00}, {0xB8, 0x1C}}));
    ym(0x18, 0xFF);
    EXPECT_EQ(take(), (opl_stream{{0xA8, 0xFE}, {0xB8, 0x1D}}));
    // Registers naming channels 9-15 and the gaps reach nothing.
    for (uint8_t r : {0x19, 0x1F, 0x29, 0x2F, 0x39, 0x3F, 0x08, 0x0F})
        ym(r, 0x5A);
    EXPECT_TRUE(take().empty());
    for (int c = 0; c < FM_CHANNELS; ++c)
        EXPECT_EQ(fm_chan_instr[c], c == 0 ? 1 : 255);
}

TEST_F(FmOplTest, BuiltInInstrumentsLoadOnlyWhenTheyChange) {
    ym(0x31, 0x15);
    take();
    ym(0x31, 0x13); // same instrument, new volume: levels only
    EXPECT_EQ(take(), (opl_stream{{0x41, 0x1C}, {0x44, 0x03}}));
    ym(0x31, 0x2F); // instrument 2 on channel 1: a full load
    EXPECT_EQ(take().size(), 11u);
    EXPECT_EQ(fm_chan_instr[1], 2);
}

TEST_F(FmOplTest, UserInstrumentLoadsEveryTime) {
    ym(0x34, 0x00);
    take();
    ym(0x34, 0x0F); // channel 4 (operators 9 and 12), user instrument, volume 15
    const opl_stream user_load = {{0x29, 0x01}, {0x2C, 0x11}, {0x69, 0xF1}, {0x6C, 0x84},
                                  {0x89, 0x9D}, {0x8C, 0x8E}, {0xE9, 0x00}, {0xEC, 0x00},
                                  {0xC4, 0x08}, {0x49, 0x4D}, {0x4C, 0x3F}};
    EXPECT_EQ(take(), user_load);
}

TEST_F(FmOplTest, UserInstrumentChangesReachEveryChannelPlayingIt) {
    ym(0x31, 0x05); // channels 1 and 4 play the user instrument, 2 a built-in one
    ym(0x34, 0x07);
    ym(0x32, 0x35);
    take();
    ym(0x02, 0x45); // modulator KSL 1, total level 5
    EXPECT_EQ(fm_instruments[0][FMI_M_LVL], 58);
    EXPECT_EQ(fm_instruments[0][FMI_M_KSL], 1);
    auto reload = [](uint16_t c, uint16_t m, uint16_t k) {
        return opl_stream{{uint16_t(0x20 + m), 0x01}, {uint16_t(0x20 + k), 0x11},
                          {uint16_t(0x60 + m), 0xF1}, {uint16_t(0x60 + k), 0x84},
                          {uint16_t(0x80 + m), 0x9D}, {uint16_t(0x80 + k), 0x8E},
                          {uint16_t(0xE0 + m), 0x00}, {uint16_t(0xE0 + k), 0x00},
                          {uint16_t(0xC0 + c), 0x08}, {uint16_t(0x40 + m), 0x45}};
    };
    opl_stream expected = reload(1, 1, 4);
    const opl_stream ch4 = reload(4, 9, 12);
    expected.insert(expected.end(), ch4.begin(), ch4.end());
    EXPECT_EQ(take(), expected);

    // Each register's fields, seen through a reload of channel 1.
    struct field_case {
        uint8_t reg, value;
        uint16_t opl_reg;
        uint8_t opl_value;
    };
    const field_case fields[] = {
        {0x00, 0xF7, 0x21, 0x37}, // AM/VIB dropped; EG, KSR, MUL 7
        {0x01, 0x2C, 0x24, 0x2C}, // carrier EG, MUL 12
        {0x03, 0xDD, 0xE1, 0x01}, // modulator half-sine
        {0x03, 0xDD, 0xE4, 0x01}, // carrier half-sine
        {0x03, 0xDD, 0xC1, 0x0A}, // feedback 5
        {0x04, 0x3C, 0x61, 0x3C}, {0x05, 0xA5, 0x64, 0xA5},
        {0x06, 0x42, 0x81, 0x42}, {0x07, 0x17, 0x84, 0x17},
    };
    for (const auto &f : fields) {
        ym(f.reg, f.value);
        bool seen = false;
        for (const auto &w : take())
            if (w.reg == f.opl_reg) {
                EXPECT_EQ(w.value, f.opl_value) << "register " << int(f.reg);
                seen = true;
            }
        EXPECT_TRUE(seen) << "register " << int(f.reg);
    }
    // Carrier KSL from register 3 goes with the carrier level at the next volume write.
    ym(0x31, 0x04);
    const opl_stream last = take();
    EXPECT_EQ(last.back(), (bus_opl_write{0x44, 0xC4}));
}

TEST_F(FmOplTest, RhythmModeSetsUpTheDrums) {
    ym(0x36, 0x0A);       // bass drum volume 10 (as a melodic write while rhythm is off)
    ym_regs[0x37] = 0x53; // hi-hat 5, snare 3
    ym_regs[0x38] = 0x7C; // tom 7, cymbal 12
    ym(0x26, 0x20);       // channel 6 sustain
    ym(0x16, 0x40);
    take();
    ym(0x0E, 0x31); // rhythm on, bass drum keyed
    const opl_stream expected = {
        {0xF0, 0x00}, {0xF3, 0x00}, {0xC6, 0x00}, {0xF1, 0x00}, {0xF4, 0x00}, {0xC7, 0x00},
        {0xF2, 0x00}, {0xF5, 0x00}, {0xC8, 0x00}, {0x70, 0xF0}, {0x73, 0xF0}, {0x71, 0xF0},
        {0x74, 0xF0}, {0x72, 0xF0}, {0x75, 0xF0}, {0x30, 0x00}, {0x33, 0x01}, {0x31, 0x01},
        {0x34, 0x01}, {0x32, 0x01}, {0x35, 0x01}, {0x90, 0x04}, {0x93, 0x04}, {0x91, 0x07},
        {0x94, 0x07}, {0x92, 0x06}, {0x95, 0x06}, {0x50, 0x0F}, {0x53, 20},   {0x51, 6},
        {0x54, 3},    {0x52, 10},   {0x55, 36}, // volume table
        {0xA6, 0x80}, {0xB6, 0x00}, {0xA7, 0x00}, {0xB7, 0x00}, {0xA8, 0x00}, {0xB8, 0x00},
        {0xBD, 0x31}};
    EXPECT_EQ(take(), expected);

    // Drum volumes: the instrument bits of 0x36 are ignored and nothing is reloaded.
    const uint8_t instr6 = fm_chan_instr[6];
    ym(0x36, 0xF5);
    EXPECT_EQ(take(), (opl_stream{{0x53, 6}}));
    ym(0x37, 0x21);
    EXPECT_EQ(take(), (opl_stream{{0x51, 2}, {0x54, 1}}));
    ym(0x38, 0x0F);
    EXPECT_EQ(take(), (opl_stream{{0x52, 0}, {0x55, 63}}));
    EXPECT_EQ(fm_chan_instr[6], instr6);
    // Turning rhythm off only writes 0xBD.
    ym(0x0E, 0xC0);
    EXPECT_EQ(take(), (opl_stream{{0xBD, 0xC0}}));
}

TEST_F(FmOplTest, RhythmModeKeepsTheRememberedInstrumentsOfTheDrumChannels) {
    ym(0x37, 0x15);
    ym(0x30, 0x05); // user instrument on channel 0
    ym(0x38, 0x05); // user instrument on channel 8
    ym(0x0E, 0x20);
    take();
    ym(0x07, 0x11); // in rhythm mode only channels 0-5 follow the user instrument
    for (const auto &w : take()) {
        EXPECT_NE(w.reg, 0x32); // channel 8's modulator
        EXPECT_NE(w.reg, 0xC8);
    }
    ym(0x0E, 0x00);
    EXPECT_EQ(fm_chan_instr[7], 1);
    take();
    ym(0x37, 0x17); // the same instrument as before rhythm mode: no reload
    EXPECT_EQ(take(), (opl_stream{{0x51, 0x1C}, {0x54, 0x0A}}));
    ym(0x37, 0x27);
    EXPECT_EQ(take().size(), 11u);
}

TEST_F(FmOplTest, SilenceMutesAndResumeRestores) {
    ym(0x30, 0x15);
    ym(0x10, 0x58);
    ym(0x20, 0x19);
    take();
    sound_silence();
    const opl_stream silent = take();
    ASSERT_EQ(silent.size(), 18u);
    EXPECT_EQ(silent[0], (bus_opl_write{0x40, 0x3F})); // modulator muted too
    EXPECT_EQ(silent[1], (bus_opl_write{0x43, 0x3F}));
    EXPECT_EQ(silent[17], (bus_opl_write{0x55, 0x3F}));
    EXPECT_EQ(fm_chan_level[0], 6);
    EXPECT_EQ(fm_chan_instr[0], 1);

    sound_resume();
    const opl_stream resumed = take();
    // Channel 0: its instrument reloaded in full, its levels and its pitch with the key on.
    const opl_stream ch0 = {{0x20, 0x31}, {0x23, 0x22}, {0x60, 0xF0}, {0x63, 0xF0}, {0x80, 0xE8},
                            {0x83, 0xF7}, {0xE0, 0x00}, {0xE3, 0x00}, {0xC0, 0x0E}, {0x40, 0x1C},
                            {0x43, 0x06}, {0xA0, 0xB0}, {0xB0, 0x32}};
    ASSERT_GE(resumed.size(), ch0.size());
    EXPECT_EQ(opl_stream(resumed.begin(), resumed.begin() + ch0.size()), ch0);
    // Channel 1 never had an instrument: modulator muted, carrier at its level 0, pitch 0.
    EXPECT_EQ(opl_stream(resumed.begin() + ch0.size(), resumed.begin() + ch0.size() + 4),
              (opl_stream{{0x41, 0x3F}, {0x44, 0x00}, {0xA1, 0x00}, {0xB1, 0x00}}));
    EXPECT_EQ(resumed.size(), ch0.size() + 8 * 4);
}

TEST_F(FmOplTest, ResumeInRhythmModeRestoresTheDrums) {
    ym(0x30, 0x15);
    ym_regs[0x36] = 0x03;
    ym_regs[0x37] = 0x45;
    ym_regs[0x38] = 0x67;
    ym(0x0E, 0x20);
    ym(0x17, 0x20);
    ym(0x27, 0x1F); // key bit set, but drums are keyed through 0xBD only
    take();
    sound_silence();
    take();
    sound_resume();
    const opl_stream resumed = take();
    const opl_stream drums = {{0xA6, 0x00}, {0xB6, 0x00}, {0xA7, 0x40}, {0xB7, 0x1E},
                              {0xA8, 0x00}, {0xB8, 0x00}, {0x50, 0x0F}, {0x53, 3},
                              {0x51, 4},    {0x54, 6},    {0x52, 8},    {0x55, 10}};
    ASSERT_GT(resumed.size(), drums.size());
    EXPECT_EQ(opl_stream(resumed.end() - drums.size(), resumed.end()), drums);
    for (const auto &w : resumed)
        EXPECT_NE(w.reg, 0xBD);
    EXPECT_EQ(resumed.size(), 13u + 5 * 4 + drums.size());
}

TEST_F(FmOplTest, WithoutTheOplWritesAreOnlyStored) {
    emu_settings.adlib = 0;
    ym(0x30, 0x15);
    ym(0x0E, 0x20);
    EXPECT_TRUE(bus_accesses().empty());
    EXPECT_EQ(fm_active, 0);
    EXPECT_EQ(ym_regs[0x30], 0x15);
}

} // namespace
