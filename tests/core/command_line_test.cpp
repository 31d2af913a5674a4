// The command line: switches and their number arguments, file names by extension, and the
// help text of "/?".
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/command_line.h"
#include "core/machine.h"
#include "core/settings.h"
#include "core/temp_dir.h"
#include "support/machine_fixture.h"
#include "z80/z80.h"

namespace {

class CommandLineTest : public machine_fixture {
  protected:
    void SetUp() override {
        help_requested = 0;
        gg_mode = 0;
        machine_fixture::SetUp();
    }
    void TearDown() override {
        machine_fixture::TearDown();
        help_requested = 0;
    }
    // Parses the arguments after the program's path; returns what was printed.
    static std::string parse(std::initializer_list<std::string> args) {
        std::vector<std::string> text{"corvale"};
        text.insert(text.end(), args);
        std::vector<char *> argv;
        for (auto &a : text)
            argv.push_back(a.data());
        testing::internal::CaptureStdout();
        parse_command_line(static_cast<int>(argv.size()), argv.data());
        return testing::internal::GetCapturedStdout();
    }
    void write_image(const std::string &name, uint8_t fill) {
        dir.write(name, std::vector<uint8_t>(2 * ROM_PAGE_SIZE, fill));
    }
};

struct switch_case {
    std::vector<std::string> args;
    std::function<int()> field;
    int expected;
};

TEST_F(CommandLineTest, SwitchesSetTheirFields) {
    auto &s = emu_settings;
    const switch_case cases[] = {
        {{"-SPEED", "80"}, [&] { return s.speed; }, 80},
        {{"/speed", "80"}, [&] { return s.speed; }, 80},
        {{"/Speed", "70000"}, [&] { return s.speed; }, 70000 - 65536},
        {{"/delay", "65535"}, [&] { return s.slowdown; }, 65535},
        {{"/delay", "-1"}, [&] { return s.slowdown; }, 65535},
        {{"/frame", "300"}, [&] { return s.frameskip; }, 44},
        {{"/frame", "3"}, [&] { return s.frameskip_fixed; }, 1},
        {{"/li", "7"}, [&] { return s.lineintmode; }, 0},
        {{"/li", "2"}, [&] { return s.lineintmode; }, 2},
        {{"/top", "255"}, [&] { return s.top_line; }, 255},
        {{"/speed", "+75;"}, [&] { return s.speed; }, 75},
        {{"/nofm"}, [&] { return s.fmsound; }, 0},
        {{"/jap"}, [&] { return s.language; }, 1},
        {{"/nojoy"}, [&] { return s.joysticks; }, 0xFF},
        {{"/ggpad"}, [&] { return s.fourbuttonpad; }, 1},
        {{"/4bpad"}, [&] { return s.fourbuttonpad; }, 2},
        {{"/p2joy"}, [&] { return s.p2joy; }, 1},
        {{"/bswap"}, [&] { return s.buttonswap; }, 1},
        {{"/ggbig"}, [&] { return s.ggscreen; }, 1},
        {{"/approx"}, [&] { return s.colourapprox; }, 1},
        {{"/noborder"}, [&] { return s.noborder; }, 1},
        {{"/262"}, [&] { return s.lines_per_frame; }, 262},
        {{"/opl3s"}, [&] { return s.adlibspeed * 10 + s.opl3; }, 21},
        {{"/opl3vs"}, [&] { return s.adlibspeed * 10 + s.opl3; }, 11},
        {{"/opl2"}, [&] { return s.adlibspeed * 10 + s.opl3; }, 10},
        {{"/swapspk"}, [&] { return s.swapspeakers; }, 1},
        {{"/QUIET"}, [&] { return s.sound * 10 + s.adlib; }, 0},
        {{"/mono"}, [&] { return s.screen_kind * 100 + s.bytes_pp * 10 + s.mono; }, 101},
        {{"/lightgun"}, [&] { return s.lightgun; }, 1},
        {{"/flip"}, [&] { return s.flip; }, 0},
        {{"/flip", "-flip"}, [&] { return s.flip; }, 1},
        // A number switch given last, with nothing after it, changes nothing.
        {{"/speed"}, [&] { return s.speed; }, 100},
        {{"/frame"}, [&] { return s.frameskip * 10 + s.frameskip_fixed; }, 10},
        {{"/nosuchswitch", "/speedy", "80"}, [&] { return s.speed; }, 100},
    };
    for (const auto &c : cases) {
        settings_defaults("corvale");
        std::vector<char *> argv{const_cast<char *>("corvale")};
        std::vector<std::string> args = c.args;
        for (auto &a : args)
            argv.push_back(a.data());
        testing::internal::CaptureStdout();
        parse_command_line(static_cast<int>(argv.size()), argv.data());
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.field(), c.expected) << c.args[0];
        // "80" after a switch that takes no number is a file name without an extension.
        if (c.args[0] != "/nosuchswitch") {
            EXPECT_EQ(out, "") << c.args[0];
        }
    }
}

TEST_F(CommandLineTest, NumberArgumentIsConsumedEvenWhenItIsAName) {
    write_image("game.sms", 1);
    std::string out = parse({"/speed", dir.path("game.sms")});
    EXPECT_EQ(emu_settings.speed, 0);
    EXPECT_EQ(cart_loaded, 0);
    EXPECT_EQ(out, "");
}

TEST_F(CommandLineTest, NamesAreLoadedByTheirExtension) {
    write_image("GAME.SMS", 0x11);
    write_image("GAME.GG", 0x22);
    std::string out = parse({dir.path("GAME.GG")});
    EXPECT_EQ(out, "");
    EXPECT_EQ(cart_loaded, 1);
    EXPECT_EQ(gg_cart, 1);
    EXPECT_EQ(gg_mode, 1);
    EXPECT_EQ(read_slice[0][0], 0x22);

    z80_state.halted = 1;
    out = parse({dir.path("GAME.SMS")});
    EXPECT_EQ(out, "");
    EXPECT_EQ(gg_cart, 0);
    EXPECT_EQ(gg_mode, 0);
    EXPECT_EQ(z80_state.halted, 0);
    EXPECT_EQ(read_slice[0][0], 0x11);
    EXPECT_EQ(run_state, RUN_EMULATE);
}

const char UNKNOWN_NAME_MESSAGE[] =
    "File did not have .sms or .gg extension, so I did not know\nhow to deal with it.\n";

TEST_F(CommandLineTest, UnknownExtensionGivesTheMessageOnlyBeforeAnAcceptedName) {
    EXPECT_EQ(parse({"GAME.BIN"}), UNKNOWN_NAME_MESSAGE);
    EXPECT_EQ(parse({".gg"}), UNKNOWN_NAME_MESSAGE); // no longer than the suffix
    EXPECT_EQ(parse({".sms"}), UNKNOWN_NAME_MESSAGE);
    EXPECT_EQ(cart_loaded, 0);

    write_image("game.sms", 1);
    EXPECT_EQ(parse({dir.path("game.sms"), "GAME.BIN"}), "");
    EXPECT_EQ(cart_loaded, 1);
}

TEST_F(CommandLineTest, MissingImageLeavesNoCartridgeMapped) {
    std::string out = parse({dir.path("absent.gg")});
    EXPECT_EQ(out, "File " + dir.path("absent.gg") + " not present\n");
    EXPECT_EQ(cart_loaded, 0);
    EXPECT_EQ(gg_cart, 0);
    for (int s = 0; s < SLICE_COUNT; ++s) {
        EXPECT_EQ(read_slice[s], DUMMY_MEM);
        EXPECT_EQ(write_slice[s], DUMMY_MEM);
    }
    EXPECT_EQ(read_bank[7] + 0xE000, DUMMY_MEM);
    EXPECT_EQ(run_state, RUN_EMULATE);
}

TEST_F(CommandLineTest, MissingImageAfterAGoodOneKeepsTheGoodOne) {
    write_image("good.sms", 0x33);
    parse({dir.path("good.sms"), dir.path("absent.gg")});
    EXPECT_EQ(cart_loaded, 1);
    EXPECT_EQ(gg_cart, 0);
    EXPECT_EQ(gg_mode, 0);
    EXPECT_EQ(read_slice[0][0], 0x33);
}

TEST_F(CommandLineTest, LaterNameReplacesTheEarlierAndSavesItsBatteryRam) {
    write_image("a.sms", 0x01);
    write_image("b.sms", 0x02);
    std::vector<char *> argv;
    std::string prog = "corvale", a = dir.path("a.sms"), b = dir.path("b.sms");
    argv = {prog.data(), a.data()};
    parse_command_line(2, argv.data());
    mapper_write(0xFFFC, 0x08);
    write_slice[4][0] = 0x5A;
    argv = {prog.data(), b.data()};
    parse_command_line(2, argv.data());
    EXPECT_EQ(read_slice[0][0], 0x02);
    std::vector<uint8_t> saved = dir.read("a.sav");
    ASSERT_EQ(saved.size(), static_cast<size_t>(BRAM_BANK_SIZE));
    EXPECT_EQ(saved[0], 0x5A);
}

TEST_F(CommandLineTest, OverlongNameIsRefusedNotCut) {
    std::string name(196, 'x');
    name += ".sms"; // 200 characters
    std::string out = parse({name});
    EXPECT_NE(out.find("199"), std::string::npos) << out;
    EXPECT_EQ(out.find("not present"), std::string::npos) << out;
    EXPECT_EQ(cart_loaded, 0);
    EXPECT_EQ(read_slice[0], DUMMY_MEM);
}

TEST_F(CommandLineTest, LoadFailureToEndTheProgramIsKept) {
    write_image("a.sms", 1);
    dir.write("a.sav", std::vector<uint8_t>(100, 1));
    std::string out = parse({dir.path("a.sms")});
    EXPECT_EQ(out, "SAV file not a multiple of 16K\n");
    EXPECT_EQ(run_state, RUN_QUIT);
}

TEST_F(CommandLineTest, NothingHappensAfterAFailedStart) {
    run_state = RUN_QUIT;
    EXPECT_EQ(parse({"/speed", "80", "/?", "GAME.BIN"}), "");
    EXPECT_EQ(emu_settings.speed, 100);
    EXPECT_EQ(help_requested, 0);
}

// The help text, as the user sees it.
const char HELP_TEXT[] = R"(Corvale V1.0 by the Corvale team

Options:
/?     - This help.
/quiet - Sound is off.
/li <number> - Select Line Int Method (0-2)
/delay <number> - Set delay level (0-65535)
/frame <number> - Set frame skip (0-255)
/nofm - No Japanese FM chip
/jap - Japanese Mark 3
/nojoy - No Joystick Detection
/ggpad - Use Gravis Gamepad (or equivalent 4 button pad)
/4bpad - Use other 4 button pad
/p2joy - Lets you play 2 player SMS games if you have only 1 joystick
/bswap - Swaps button 1 & 2 on PC Joystick
/ggbig - Use larger GG screen
/approx - Use colour approximation
/noborder - No colour border
/262 - Use 262 line option
/speed <number> - Set target speed (0-65535)
/opl2 - Use if you only have an OPL2 chip
/opl3s - For OPL3 chips that require slow accessing
/opl3vs - For OPL3 chips that require very slow accessing
/swapspk - Swaps the speakers
/mono    - mono EGA mode (no screen)
/lightgun - Use mouse as lightgun
<filename> If the file has a .sms or a .gg extension it will be accepted.

Press F1 when in the emulator for the help screen.
)";

TEST_F(CommandLineTest, QuestionMarkPrintsTheHelpAndStopsThere) {
    std::string out = parse({"/speed", "80", "-?", "/speed", "90", "GAME.BIN"});
    EXPECT_EQ(out, HELP_TEXT);
    EXPECT_EQ(help_requested, 1);
    EXPECT_EQ(run_state, RUN_QUIT);
    EXPECT_EQ(emu_settings.speed, 80); // nothing after "/?" is looked at
    EXPECT_EQ(RAM_C000, nullptr);      // the buffers are released
    EXPECT_EQ(BRAM[0], nullptr);
}

} // namespace
