// The whole program on the headless virtual PC: start-up, the run loop and shut-down, with tiny
// hand-made cartridge images, checked by what it prints and the battery files it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/program_run.h"

namespace {

// Runs the program headless until the given number of frames (the start-up's speed
// measurements count too); returns its exit status.
int run_program(std::vector<std::string> args, long frames, std::string *out) {
    args.insert(args.begin(), "corvale");
    host_options opts;
    opts.frames = frames;
    int status = run_headless_program(args, opts, out);
    pc_shutdown();
    return status;
}

// A one-page image holding the given Z80 code at address 0.
std::vector<uint8_t> image(std::vector<uint8_t> code) {
    code.resize(0x4000, 0x00);
    return code;
}

// Maps cartridge RAM, stores 0x5A at 0x8000 and 0xA5 at 0xBFFF, then waits.
const std::vector<uint8_t> WRITES_RAM = {
    0xF3,             // DI
    0x3E, 0x08,       // LD A,08h
    0x32, 0xFC, 0xFF, // LD (FFFCh),A   cartridge RAM, bank 0, at 0x8000
    0x3E, 0x5A,       // LD A,5Ah
    0x32, 0x00, 0x80, // LD (8000h),A
    0x3E, 0xA5,       // LD A,A5h
    0x32, 0xFF, 0xBF, // LD (BFFFh),A
    0x18, 0xFE,       // JR $
};

// Never touches cartridge RAM.
const std::vector<uint8_t> WAITS = {
    0xF3,       // DI
    0x18, 0xFE, // JR $
};

const std::string BANNER_LINE = "Corvale V1.0 by the Corvale team\n";

bool ends_with(const std::string &text, const std::string &end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Program, BatteryRamWrittenByTheGameIsSavedAtExit) {
    temp_dir dir;
    dir.write("ram.sms", image(WRITES_RAM));
    std::string out;
    EXPECT_EQ(run_program({dir.path("ram.sms")}, 200, &out), 0);
    EXPECT_TRUE(ends_with(out, BANNER_LINE)) << out;
    std::vector<uint8_t> saved = dir.read("ram.sav");
    ASSERT_EQ(saved.size(), 0x4000u);
    EXPECT_EQ(saved[0], 0x5A);
    EXPECT_EQ(saved[0x3FFF], 0xA5);
    EXPECT_EQ(saved[1], 0x00);
}

TEST(Program, GameThatNeverWritesLeavesTheOlderFileAsItWas) {
    temp_dir dir;
    dir.write("wait.sms", image(WAITS));
    std::string out;
    EXPECT_EQ(run_program({dir.path("wait.sms")}, 200, &out), 0);
    EXPECT_FALSE(dir.exists("wait.sav"));

    std::vector<uint8_t> older(0x4000, 0);
    older[0x100] = 0x42;
    dir.write("wait.sav", older);
    EXPECT_EQ(run_program({dir.path("wait.sms")}, 200, &out), 0);
    EXPECT_EQ(dir.read("wait.sav"), older);
}

// A 50-byte program, as small technical test programs are: in a loop it stores a marker (green,
// %00 00 11 00) in RAM, reads it back into colour 0 through the VDP's ports and turns the display
// on, so the picture is green only if both the RAM and the ports work.
TEST(Program, FiftyByteProgramRuns) {
    const std::vector<uint8_t> program = {
        0xF3,             // DI
        0x31, 0xF0, 0xDF, // LD SP,DFF0h
        0x3E, 0x0C,       // loop: LD A,0Ch
        0x32, 0x00, 0xC0, // LD (C000h),A        the marker
        0x3E, 0x00, 0xD3, 0xBF, 0x3E, 0xC0, 0xD3, 0xBF, // colour RAM address 0
        0x3A, 0x00, 0xC0, 0xD3, 0xBE,                   // colour 0: the marker read back
        0x3E, 0x04, 0xD3, 0xBF, 0x3E, 0x80, 0xD3, 0xBF, // register 0: mode 4
        0x3E, 0x40, 0xD3, 0xBF, 0x3E, 0x81, 0xD3, 0xBF, // register 1: display on
        0x18, 0xDC,       // JR loop
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // never reached
    };
    ASSERT_EQ(program.size(), 50u);
    temp_dir dir;
    dir.write("tiny.sms", program);
    std::string out;
    host_options opts;
    opts.frames = 100;
    EXPECT_EQ(run_headless_program({"corvale", dir.path("tiny.sms")}, opts, &out), 0);
    pc_picture picture;
    pc_read_published(&picture);
    std::vector<uint8_t> rgb(320 * 200 * 3);
    pc_picture_rgb(picture, rgb.data());
    pc_shutdown();
    const uint8_t *middle = &rgb[(100 * 320 + 160) * 3];
    EXPECT_EQ(middle[0], 0);
    EXPECT_EQ(middle[1], 255);
    EXPECT_EQ(middle[2], 0);
    EXPECT_TRUE(ends_with(out, BANNER_LINE)) << out;
    EXPECT_FALSE(dir.exists("tiny.sav"));
}

// An empty file is refused with its own message; from there the program goes on exactly as for
// a file that is not there.
TEST(Program, EmptyImageGoesOnAsAMissingFile) {
    temp_dir dir;
    dir.write("tiny.sms", {});
    std::string tiny_out, missing_out;
    int tiny_status = run_program({dir.path("tiny.sms")}, 200, &tiny_out);
    int missing_status = run_program({dir.path("absent.sms")}, 200, &missing_out);

    std::string refused =
        "File " + dir.path("tiny.sms") + " is empty, not loaded\n";
    std::string not_present = "File " + dir.path("absent.sms") + " not present\n";
    size_t at = tiny_out.find(refused);
    ASSERT_NE(at, std::string::npos) << tiny_out;
    size_t missing_at = missing_out.find(not_present);
    ASSERT_NE(missing_at, std::string::npos) << missing_out;
    // The busy-wait measurement differs from run to run; everything else is the same.
    auto without_timing = [](std::string text) {
        size_t t = text.find("time_d=");
        if (t != std::string::npos) text.erase(t, text.find('\n', t) - t);
        return text;
    };
    EXPECT_EQ(without_timing(tiny_out.substr(0, at)),
              without_timing(missing_out.substr(0, missing_at)));
    EXPECT_EQ(tiny_out.substr(at + refused.size()),
              missing_out.substr(missing_at + not_present.size()));
    EXPECT_EQ(tiny_status, missing_status);
    EXPECT_TRUE(ends_with(tiny_out, BANNER_LINE)) << tiny_out;
    EXPECT_FALSE(dir.exists("tiny.sav"));
    EXPECT_EQ(dir.read("tiny.sms").size(), 0u);
}

TEST(Program, NameWithoutAKnownExtensionGivesTheMessage) {
    std::string out;
    EXPECT_EQ(run_program({"GAME.BIN"}, 10, &out), 0);
    EXPECT_NE(out.find("File did not have .sms or .gg extension, so I did not know\n"
                       "how to deal with it.\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(ends_with(out, BANNER_LINE)) << out;
}

TEST(Program, QuestionMarkPrintsTheHelpAndEndsWithStatusOne) {
    std::string out;
    EXPECT_EQ(run_program({"/?"}, 10, &out), 1);
    EXPECT_TRUE(ends_with(out, "\nPress F1 when in the emulator for the help screen.\n")) << out;
    EXPECT_NE(out.find(BANNER_LINE + "\nOptions:\n/?     - This help.\n"), std::string::npos);
}

} // namespace
