// The PSG on the PC speaker (the loudest channel's pitch through timer channel 2) and the
// trace log file.
#include "sound/sound_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/pc.h"

namespace {

// Clearing emu_settings.adlib after the base set-up means no OPL is in use, so each PSG change is
// played on the PC speaker through timer channel 2 and the speaker gate.
class SpeakerTest : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        emu_settings.adlib = 0;
    }
    // The divisor last written to timer channel 2, or -1.
    static long last_divisor() {
        // Timer channel 2 takes its divisor as a low byte then a high byte, so the last two logged
        // bytes make up the last divisor: 2588 arrives as 0x1C then 0x0A.
        const auto bytes = bus_port_writes(PC_PORT_PIT_CHANNEL2);
        if (bytes.size() < 2) return -1;
        return bytes[bytes.size() - 2] | bytes.back() << 8;
    }
};

TEST_F(SpeakerTest, LoudestChannelChoosesThePitch) {
    // Volumes are PSG attenuations, 0 loudest and 15 silent, with index 3 for noise; the lowest
    // attenuation picks the channel, and 12 or more everywhere turns the speaker off.
    struct choice_case {
        const char *what;
        uint16_t volumes[4];
        uint16_t tones[3];
        uint16_t noise;
        long divisor; // -1: the speaker is off
    };
    const choice_case cases[] = {
        // 117283 / 254 = 461 Hz; 1193180 / 461 = 2588
        {"tie keeps channel 0", {4, 4, 9, 15}, {254, 300, 400}, 0, 2588},
        {"channel 2 loudest", {5, 5, 2, 5}, {254, 300, 100}, 0, 1193180 / (117283 / 100)},
        {"channel 1 at threshold - 1", {12, 11, 12, 12}, {254, 500, 400}, 0, 5099},
        {"all quiet", {12, 13, 14, 12}, {254, 300, 400}, 0, -1},
        // white noise rate 0: the control word 4 is the divider, 29320 Hz
        {"noise, control word", {15, 15, 15, 3}, {254, 300, 400}, 4, 1193180 / 29320},
        {"noise on tone 2", {15, 15, 15, 3}, {254, 300, 500}, 3, 1193180 / (117283 / 500)},
    };
    // Each case writes the register file directly, then turns the speaker off and clears the log,
    // so only the writes of this one psg_speaker_update are checked.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (int ch = 0; ch < 4; ++ch)
            psg_regs[2 * ch + 1] = c.volumes[ch];
        for (int ch = 0; ch < 3; ++ch)
            psg_regs[2 * ch] = c.tones[ch];
        psg_regs[6] = c.noise;
        speaker_off();
        bus_clear_logs();
        psg_speaker_update();
        // Off means the gate's two low bits clear and no divisor; on means both bits set, control
        // word 0xB6 once, then the divisor.
        if (c.divisor < 0) {
            EXPECT_EQ(bus_speaker_gate() & 3, 0);
            EXPECT_TRUE(bus_port_writes(PC_PORT_PIT_CHANNEL2).empty());
        } else {
            EXPECT_EQ(bus_speaker_gate() & 3, 3);
            EXPECT_EQ(bus_port_writes(PC_PORT_PIT_CONTROL), (std::vector<uint8_t>{0xB6}));
            EXPECT_EQ(last_divisor(), c.divisor);
        }
    }
}

TEST_F(SpeakerTest, AfterResetTheSpeakerIsOff) {
    // Every word 0xFFFF: channel 0 with volume byte 0xFF wins and is too quiet.
    outb(PC_PORT_SPEAKER_GATE, 0x03);
    psg_speaker_update();
    EXPECT_EQ(bus_speaker_gate() & 3, 0);
}

TEST_F(SpeakerTest, ARunningToneIsRetunedWithoutRestartingTheTimer) {
    psg_tone(0, 254);
    psg_volume(0, 4);
    // Attenuation 4 is loud enough, and the port writes alone have already set the divisor: 117283
    // / 254 = 461 Hz, 1193180 / 461 = 2588.
    EXPECT_EQ(last_divisor(), 2588);
    bus_clear_logs();
    // A change of pitch writes only the new divisor, no control word: 117283 / 127 = 923 Hz,
    // giving 1292.
    psg_tone(0, 127); // 923 Hz
    EXPECT_TRUE(bus_port_writes(PC_PORT_PIT_CONTROL).empty());
    EXPECT_EQ(last_divisor(), 1193180 / 923);
    EXPECT_EQ(bus_speaker_gate() & 3, 3);
    // The gate's other bits are kept.
    outb(PC_PORT_SPEAKER_GATE, 0xFF);
    psg_volume(0, 15);
    EXPECT_EQ(bus_speaker_gate(), 0xFC);
}

TEST_F(SpeakerTest, LowOrZeroPitchesLeaveThePlayingToneAlone) {
    psg_tone(0, 254);
    psg_volume(0, 4);
    bus_clear_logs();
    psg_tone(0, 0); // a zero divider gives 1 Hz
    EXPECT_TRUE(bus_port_writes(PC_PORT_PIT_CHANNEL2).empty());
    EXPECT_EQ(bus_speaker_gate() & 3, 3);
    // 117283 / 1023 = 114 Hz, so the divisor is 10466.
    psg_tone(0, 1023); // 114 Hz still plays
    EXPECT_EQ(last_divisor(), 1193180 / 114);
    bus_clear_logs();
    // 1193180 / 18 = 66287 would not fit in the two divisor bytes; at 19 Hz the divisor is 62799
    // and is written.
    speaker_tone(18);
    EXPECT_TRUE(bus_accesses().empty());
    speaker_tone(19);
    EXPECT_EQ(last_divisor(), 1193180 / 19);
}

TEST_F(SpeakerTest, SilenceTurnsTheSpeakerOffAndResumeWaitsForTheGame) {
    psg_tone(0, 254);
    psg_volume(0, 4);
    sound_silence();
    EXPECT_EQ(bus_speaker_gate() & 3, 0);
    bus_clear_logs();
    sound_resume();
    EXPECT_TRUE(bus_accesses().empty());
    // The speaker comes back on the next PSG write: channel 0 at attenuation 4 still wins, though
    // channel 1 at 14 is quiet.
    psg_volume(1, 14);
    EXPECT_EQ(bus_speaker_gate() & 3, 3);
}

// A fresh empty directory as the current directory for the log tests.
class SoundLogTest : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        old_cwd = std::filesystem::current_path();
        char tmpl[] = "/tmp/corvale_log_XXXXXX";
        // A failure here ends the test before the working directory is changed.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        // The base TearDown closes the log file before the directory holding it is removed.
        SoundTest::TearDown();
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }
    static std::string contents(const char *name) {
        // Read in binary so the 0xFF frame-mark byte comes back unchanged.
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path old_cwd, dir;
};

TEST_F(SoundLogTest, RecordsGoToTheFileInOrderUntranslated) {
    sound_log_frame_mark(); // closed: nothing anywhere
    sound_log_create();
    ASSERT_EQ(sound_log_open, 1);
    // The logged line is the argument less 64: 74 gives vline=10 and 64 gives vline=0.
    sound_log_line_interrupt(64 + 10, 1);
    sound_log_frame_mark();
    sound_log_interrupt(200);
    sound_log_line_interrupt(64, 0);
    sound_log_close();
    EXPECT_EQ(sound_log_open, 0);
    sound_log_interrupt(1); // closed again
    EXPECT_EQ(contents("log.log"),
              std::string("vline=10,iff1=1\n\xFFpeek 53248=200\nvline=0,iff1=0\n"));
}

TEST_F(SoundLogTest, CreatingAgainReplacesTheFile) {
    sound_log_create();
    sound_log_interrupt(7);
    // A second create truncates the file: the record of interrupt 7 is lost and only the 0xFF
    // frame mark remains.
    sound_log_create();
    sound_log_frame_mark();
    sound_log_close();
    EXPECT_EQ(contents("log.log"), std::string("\xFF"));
}

TEST_F(SoundLogTest, AFileThatCannotBeCreatedIsReported) {
    // A directory already named log.log makes opening the file fail.
    std::filesystem::create_directory("log.log"); // the name is taken by a directory
    testing::internal::CaptureStdout();
    sound_log_create();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nasty error with PSG\n");
    EXPECT_EQ(sound_log_open, 0);
    sound_log_frame_mark(); // harmless with no file
}

} // namespace
