// The SN76489 translated onto the OPL: what reaches the chip for each PSG write.
#include "sound/sound_fixture.h"

#include "host/pc.h"

namespace {

using PsgOplTest = SoundTest;

TEST_F(PsgOplTest, ToneDividersGiveFnumberAndBlock) {
    // F = 2345678 / divider, halved into blocks until it fits in 10 bits; key-on always set.
    struct pitch_case {
        uint16_t divider;
        uint8_t a, b;
    };
    const pitch_case cases[] = {
        {1023, 0x3D, 0x2A}, {100, 0xDD, 0x36},
        {18, 0xFA, 0x3F},   {10, 0x94, 0x23}, // block 8 spills into the key-on bit
        {0, 0x01, 0x20},                      // a zero divider plays F-number 1
    };
    for (const auto &c : cases) {
        for (uint8_t ch = 0; ch < 3; ++ch) {
            SCOPED_TRACE(testing::Message() << "divider " << c.divider << " channel " << int(ch));
            psg_noise(0); // keep the noise off tone 2
            bus_clear_logs();
            psg_tone(ch, c.divider);
            EXPECT_EQ(take(), (opl_stream{{uint16_t(0xA0 + ch), c.a}, {uint16_t(0xB0 + ch), c.b}}));
            EXPECT_EQ(psg_regs[2 * ch], c.divider);
        }
    }
}

TEST_F(PsgOplTest, NoiseRatesPlayOnTheSnareChannel) {
    const uint8_t block_bytes[3] = {0x2E, 0x2A, 0x26}; // one octave apart
    for (uint8_t rate = 0; rate < 3; ++rate) {
        for (uint8_t white = 0; white < 2; ++white) { // the noise type makes no difference
            psg_noise(static_cast<uint8_t>(white << 2 | rate));
            EXPECT_EQ(take(), (opl_stream{{0xA7, 0x3C}, {0xB7, block_bytes[rate]}}));
            EXPECT_EQ(psg_regs[6], white << 2 | rate);
        }
    }
}

TEST_F(PsgOplTest, NoiseRateThreeTracksToneTwo) {
    psg_noise(0);
    psg_tone(2, 100);
    take();
    psg_noise(3);
    EXPECT_EQ(take(), (opl_stream{{0xA7, 0xDD}, {0xB7, 0x36}}));
    psg_tone(2, 1023);
    EXPECT_EQ(take(), (opl_stream{{0xA2, 0x3D}, {0xB2, 0x2A}, {0xA7, 0x3D}, {0xB7, 0x2A}}));
    psg_tone(1, 18); // other tone channels leave the noise alone
    EXPECT_EQ(take(), (opl_stream{{0xA1, 0xFA}, {0xB1, 0x3F}}));
    psg_noise(1);
    take();
    psg_tone(2, 100);
    EXPECT_EQ(take(), (opl_stream{{0xA2, 0xDD}, {0xB2, 0x36}}));
}

TEST_F(PsgOplTest, VolumesBecomeCarrierLevels) {
    struct volume_case {
        uint8_t attenuation, level;
    };
    const volume_case cases[] = {{0, 0x03}, {1, 0x07}, {7, 0x1F}, {14, 0x3B}, {15, 0x3F}};
    const uint16_t level_reg[4] = {0x43, 0x44, 0x45, 0x54};
    for (const auto &c : cases) {
        for (int ch = 0; ch < 4; ++ch) {
            psg_volume(ch, c.attenuation);
            EXPECT_EQ(take(), (opl_stream{{level_reg[ch], c.level}}))
                << "channel " << ch << " attenuation " << int(c.attenuation);
            EXPECT_EQ(psg_regs[2 * ch + 1], c.attenuation);
        }
    }
}

TEST_F(PsgOplTest, ToneLatchTakesTheNextByteAsDataWhateverItIs) {
    psg_port_write(0x85); // tone 0, low bits 5
    EXPECT_TRUE(stream().empty());
    EXPECT_EQ(psg_latch_pending, 1);
    psg_port_write(0x9F); // looks like "volume 0 = 15" but is the data byte
    // divider 0x1F5 = 501: F = 4681 -> 585 in block 3
    EXPECT_EQ(take(), (opl_stream{{0xA0, 0x49}, {0xB0, 0x2E}}));
    EXPECT_EQ(psg_regs[0], 0x1F5);
    EXPECT_EQ(psg_regs[1], 0xFFFF);
    EXPECT_EQ(psg_latch_pending, 0);
    psg_port_write(0x1F); // nothing latched: bit 7 is not looked at, so this is volume 0 = 15
    EXPECT_EQ(take(), (opl_stream{{0x43, 0x3F}}));
}

TEST_F(PsgOplTest, WhiteNoiseOffNeverWritesTheSnareLevel) {
    emu_settings.whitenoise = 0;
    psg_volume(3, 0);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(psg_regs[7], 0);
    sound_resume();
    EXPECT_EQ(take(), (opl_stream{{0x43, 0xFF}, {0x44, 0xFF}, {0x45, 0xFF}}));
    sound_silence();
    EXPECT_EQ(take(), (opl_stream{{0x43, 0x3F}, {0x44, 0x3F}, {0x45, 0x3F}}));
}

TEST_F(PsgOplTest, SilenceAndResumeKeepTheRegisterFile) {
    // After a reset the volume words are 0xFFFF: resuming writes level 63 with both KSL bits.
    sound_resume();
    EXPECT_EQ(take(), (opl_stream{{0x43, 0xFF}, {0x44, 0xFF}, {0x45, 0xFF}, {0x54, 0xFF}}));
    psg_volume(0, 2);
    psg_volume(3, 5);
    take();
    sound_silence();
    EXPECT_EQ(take(), (opl_stream{{0x43, 0x3F}, {0x44, 0x3F}, {0x45, 0x3F}, {0x54, 0x3F}}));
    EXPECT_EQ(psg_regs[1], 2);
    EXPECT_EQ(psg_regs[7], 5);
    sound_resume();
    EXPECT_EQ(take(), (opl_stream{{0x43, 0x0B}, {0x44, 0xFF}, {0x45, 0xFF}, {0x54, 0x17}}));
    emu_settings.sound = 0;
    sound_resume();
    EXPECT_TRUE(take().empty());
}

TEST_F(PsgOplTest, StereoBytesSetTheOpl3Outputs) {
    struct stereo_case {
        uint8_t stereo, swap, c0, c1, c2, c7;
    };
    const stereo_case cases[] = {
        {0x0F, 0, 0x2A, 0x2A, 0x2A, 0x2A},
        {0xF0, 0, 0x1A, 0x1A, 0x1A, 0x1A},
        {0x0F, 1, 0x1A, 0x1A, 0x1A, 0x1A},
        {0xF0, 1, 0x2A, 0x2A, 0x2A, 0x2A},
        {0xFF, 0, 0x3A, 0x3A, 0x3A, 0x3A},
        {0x00, 1, 0x0A, 0x0A, 0x0A, 0x0A},
        // tone 0 right only, tone 1 left only, tone 2 both, noise none
        {0x65, 0, 0x2A, 0x1A, 0x3A, 0x0A},
        {0x65, 1, 0x1A, 0x2A, 0x3A, 0x0A},
    };
    for (const auto &c : cases) {
        emu_settings.swapspeakers = c.swap;
        psg_stereo_write(c.stereo);
        EXPECT_EQ(take(), (opl_stream{{0xC0, c.c0}, {0xC1, c.c1}, {0xC2, c.c2}, {0xC7, c.c7}}))
            << "stereo " << int(c.stereo) << " swap " << int(c.swap);
        EXPECT_EQ(gg_stereo, c.stereo);
        EXPECT_EQ(psg_stereo, c.stereo);
    }
    // The option screen's re-send after toggling the swap.
    emu_settings.swapspeakers = 0;
    psg_apply_stereo();
    EXPECT_EQ(take(), (opl_stream{{0xC0, 0x2A}, {0xC1, 0x1A}, {0xC2, 0x3A}, {0xC7, 0x0A}}));
}

TEST_F(PsgOplTest, NoOpl3MeansNoStereoWrites) {
    emu_settings.opl3 = 0;
    psg_stereo_write(0x0F);
    psg_apply_stereo();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(psg_stereo, 0x0F);
}

TEST_F(PsgOplTest, SoundOffStoresNothing) {
    emu_settings.sound = 0;
    psg_tone(0, 100);
    psg_volume(1, 3);
    psg_noise(2);
    EXPECT_TRUE(bus_accesses().empty());
    for (uint16_t w : psg_regs)
        EXPECT_EQ(w, 0xFFFF);
}

TEST_F(PsgOplTest, SpeakerOutputLeavesTheOplAlone) {
    emu_settings.adlib = 0;
    psg_tone(0, 254);
    psg_volume(0, 4);
    EXPECT_TRUE(stream().empty());
    EXPECT_EQ(psg_regs[0], 254);
    EXPECT_EQ(bus_speaker_gate() & 3, 3);
}

TEST_F(PsgOplTest, AccessTimingIsDummyStatusReads) {
    struct timing_case {
        uint8_t speed;
        int after_index, after_data;
    };
    const timing_case cases[] = {{0, 0, 0}, {1, 6, 35}, {2, 2, 12}};
    for (const auto &c : cases) {
        for (int bank = 0; bank < 2; ++bank) {
            const uint16_t index_port = bank ? PC_PORT_OPL_INDEX2 : PC_PORT_OPL_INDEX;
            const uint16_t data_port = bank ? PC_PORT_OPL_DATA2 : PC_PORT_OPL_DATA;
            emu_settings.adlibspeed = c.speed;
            bus_clear_logs();
            if (bank)
                opl_write_bank2(0x05, 0x01);
            else
                opl_write(0x43, 0x3F);
            std::vector<bus_access> expected;
            expected.push_back({true, index_port, uint8_t(bank ? 0x05 : 0x43)});
            for (int i = 0; i < c.after_index; ++i)
                expected.push_back({false, index_port, 0});
            expected.push_back({true, data_port, uint8_t(bank ? 0x01 : 0x3F)});
            for (int i = 0; i < c.after_data; ++i)
                expected.push_back({false, index_port, 0});
            const auto &got = bus_accesses();
            ASSERT_EQ(got.size(), expected.size()) << "speed " << int(c.speed) << " bank " << bank;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].write, expected[i].write);
                EXPECT_EQ(got[i].port, expected[i].port);
                if (expected[i].write) {
                    EXPECT_EQ(got[i].value, expected[i].value);
                }
            }
        }
    }
    emu_settings.adlibspeed = 3; // an unknown timing writes nothing at all
    bus_clear_logs();
    opl_write(0x43, 0x3F);
    opl_write_bank2(0x05, 0x00);
    EXPECT_TRUE(bus_accesses().empty());
}

// The voice set-up that a reset ends with, from the table of fixed timbres.
opl_stream psg_voice_setup(bool opl3) {
    opl_stream s;
    for (uint16_t c = 0; c < 3; ++c) {
        if (opl3) s.push_back({0x105, 0x01});
        const opl_stream ch = {{uint16_t(0x20 + c), 0x01},
                               {uint16_t(0x23 + c), 0x01},
                               {uint16_t(0x40 + c), 0x18},
                               {uint16_t(0x43 + c), 0x3F},
                               {uint16_t(0x60 + c), 0xF0},
                               {uint16_t(0x63 + c), 0xF0},
                               {uint16_t(0x80 + c), 0x14},
                               {uint16_t(0x83 + c), 0x13},
                               {uint16_t(0xE0 + c), 0x02},
                               {uint16_t(0xE3 + c), 0x00},
                               {uint16_t(0xC0 + c), uint8_t(opl3 ? 0x3A : 0x0A)},
                               {uint16_t(0xB0 + c), 0x00}};
        s.insert(s.end(), ch.begin(), ch.end());
    }
    const opl_stream tail = {{0xA8, 0x00}, {0xB8, 0x00}, {0xC7, 0x3A}, {0x34, 0x21}, {0x54, 0x3F},
                             {0x74, 0x99}, {0x94, 0x00}, {0xF4, 0x00}, {0xBD, 0x28}};
    s.insert(s.end(), tail.begin(), tail.end());
    return s;
}

// Every register cleared, total levels silent, then the two control registers.
opl_stream chip_clear() {
    opl_stream s;
    for (int r = 0; r <= 0xFE; ++r)
        s.push_back({uint16_t(r), 0x00});
    for (int r = 0x40; r <= 0x54; ++r)
        s.push_back({uint16_t(r), 0xFF});
    s.push_back({0x01, 0x20});
    s.push_back({0xBD, 0x28});
    return s;
}

TEST_F(PsgOplTest, ResetClearsTheChipAndSetsUpThePsgVoices) {
    for (int opl3 = 0; opl3 < 2; ++opl3) {
        emu_settings.opl3 = static_cast<uint8_t>(opl3);
        opl_reset();
        const opl_stream got = take();
        const opl_stream clear = chip_clear();
        const opl_stream voices = psg_voice_setup(opl3);
        ASSERT_GT(got.size(), clear.size() + voices.size());
        EXPECT_EQ(opl_stream(got.begin(), got.begin() + clear.size()), clear);
        EXPECT_EQ(opl_stream(got.end() - voices.size(), got.end()), voices);
        EXPECT_EQ(fm_active, 0);
    }
    emu_settings.adlib = 0;
    opl_reset();
    EXPECT_TRUE(take().empty());
}

TEST_F(PsgOplTest, DetectionRunsTheTimerTest) {
    const opl_stream timer_test = {{0x01, 0x00}, {0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF},
                                   {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}};
    EXPECT_EQ(opl_detect(), 1);
    const opl_stream got = take();
    ASSERT_GT(got.size(), timer_test.size());
    EXPECT_EQ(opl_stream(got.begin(), got.begin() + timer_test.size()), timer_test);
    const opl_stream clear = chip_clear();
    EXPECT_EQ(
        opl_stream(got.begin() + timer_test.size(), got.begin() + timer_test.size() + clear.size()),
        clear);
    EXPECT_EQ(got.back(), (bus_opl_write{0x105, 0x01})); // OPL3 mode on last
    EXPECT_EQ(emu_settings.adlib, 1);
    EXPECT_EQ(fm_active, 0);

    // An empty slot reads 0xFF: the first status is not 0.
    bus_watch_start(false);
    EXPECT_EQ(opl_detect(), 0);
    EXPECT_EQ(take(), timer_test);
    EXPECT_EQ(emu_settings.adlib, 0);
    // Not even the ports are touched while the OPL is off.
    EXPECT_EQ(opl_detect(), 0);
    EXPECT_TRUE(bus_accesses().empty());
}

TEST_F(PsgOplTest, ShutdownSilencesAndStopsTheChip) {
    opl_found = 1;
    psg_volume(0, 0);
    take();
    opl_shutdown();
    EXPECT_EQ(take(), (opl_stream{{0x43, 0x3F},
                                  {0x44, 0x3F},
                                  {0x45, 0x3F},
                                  {0x54, 0x3F},
                                  {0x04, 0x60},
                                  {0x04, 0x80},
                                  {0xBD, 0x00},
                                  {0x105, 0x00}}));
    opl_found = 0;
}

} // namespace
