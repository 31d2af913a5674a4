// The configuration file: line rules, every kind of key, directory values and key names.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>

#include "core/boards.h"
#include "core/config_file.h"
#include "core/settings.h"
#include "core/temp_dir.h"

namespace {

class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override { settings_defaults("corvale"); }
    // Applies the text as a whole file; returns what was printed.
    std::string apply(const std::string &text) {
        dir.write_text("corvale.ini", text);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(read_config_from(dir.path("corvale.ini").c_str()));
        return testing::internal::GetCapturedStdout();
    }
    temp_dir dir;
};

struct line_case {
    const char *line;
    std::function<int()> field;
    int expected;
};

TEST_F(ConfigTest, LinesAndValues) {
    auto &s = emu_settings;
    const line_case cases[] = {
        {"speed=80", [&] { return s.speed; }, 80},
        {"mapper = Codemasters", [&] { return s.mapper; }, BOARD_CODEMASTERS},
        {"mapper=korean", [&] { return s.mapper; }, BOARD_KOREAN},
        {"mapper = none", [&] { return s.mapper; }, BOARD_NONE},
        {"mapper = sega", [&] { return s.mapper; }, BOARD_SEGA},
        {"mapper = auto", [&] { return s.mapper; }, BOARD_AUTO},
        {"mapper = sg1000", [&] { return s.mapper; }, BOARD_AUTO}, // no board: unchanged
        {"  \tSpeed \t=\t 80 \t", [&] { return s.speed; }, 80},
        {"SPEED = 75;comment", [&] { return s.speed; }, 75},
        {"speed = 70000", [&] { return s.speed; }, 70000 - 65536},
        {"speed = ;80", [&] { return s.speed; }, 100},
        {"speed =", [&] { return s.speed; }, 100},
        {"speed 80", [&] { return s.speed; }, 100},
        {"; speed = 80", [&] { return s.speed; }, 100},
        {"   ;speed = 80", [&] { return s.speed; }, 100},
        {"spee d = 80", [&] { return s.speed; }, 100},
        {"speed = 80\r", [&] { return s.speed; }, 80},
        {"slowdown = 1234", [&] { return s.slowdown; }, 1234},
        {"frameskip = 300", [&] { return s.frameskip; }, 44},
        {"frameskip = x", [&] { return s.frameskip * 10 + s.frameskip_fixed; }, 1},
        {"lineintmode = 5", [&] { return s.lineintmode; }, 0},
        {"lineintmode = 2", [&] { return s.lineintmode; }, 2},
        {"opl3 = NO", [&] { return s.opl3; }, 0},
        {"opl3 = maybe", [&] { return s.opl3; }, 1},
        {"swapspeakers = yes", [&] { return s.swapspeakers; }, 1},
        {"adlibspeed = slow", [&] { return s.adlibspeed; }, 1},
        {"adlibspeed = Medium", [&] { return s.adlibspeed; }, 2},
        {"lightgun = yes", [&] { return s.lightgun; }, 1},
        {"fourbuttonpad = gravis", [&] { return s.fourbuttonpad; }, 1},
        {"fourbuttonpad = normal", [&] { return s.fourbuttonpad; }, 2},
        {"p2joy = yes", [&] { return s.p2joy; }, 1},
        {"buttonswap = yes", [&] { return s.buttonswap; }, 1},
        {"ggscreen = large", [&] { return s.ggscreen; }, 1},
        {"colourapprox = yes", [&] { return s.colourapprox; }, 1},
        {"border = no", [&] { return s.noborder; }, 1},
        {"262linemode = yes", [&] { return s.lines_per_frame; }, 262},
        {"262linemode = no", [&] { return s.lines_per_frame; }, 311},
        {"spritecollision = off", [&] { return s.spritecollision; }, 0},
        {"fmsound = no", [&] { return s.fmsound; }, 0},
        {"language = Japanese", [&] { return s.language; }, 1},
        {"detectjoystick = no", [&] { return s.joysticks; }, 0xFF},
        {"detectjoystick = yes", [&] { return s.joysticks; }, 0},
        {"sound = off", [&] { return s.sound * 10 + s.adlib; }, 0},
        {"sound = on", [&] { return s.sound * 10 + s.adlib; }, 11},
        {"player1button1 = Z", [&] { return s.key_player1button1; }, 44},
        {"pause = Return", [&] { return s.key_pause; }, 28},
        {"reset = 0", [&] { return s.key_reset; }, 11},
        {"player2up = pagedown", [&] { return s.key_player2up; }, 81},
        {"player2button2 = `", [&] { return s.key_player2button2; }, 41},
        {"sbclone = yes", [&] { return s.speed; }, 100},
        {"sbclone = yes", [&] { return s.sbclone; }, 1},
        {"SBClone = No", [&] { return s.sbclone; }, 0},
        {"sbclone = maybe", [&] { return s.sbclone; }, 0},
        {"sbclone = yes", [&] { return s.adlib; }, 1}, // the OPL stays for the YM2413
        {"samplerate = 22050", [&] { return static_cast<int>(s.samplerate); }, 22050},
        {"samplerate = 8000", [&] { return static_cast<int>(s.samplerate); }, 8000},
        {"samplerate = 96000", [&] { return static_cast<int>(s.samplerate); }, 96000},
        {"samplerate = 7999", [&] { return static_cast<int>(s.samplerate); }, 44100},
        {"samplerate = 96001", [&] { return static_cast<int>(s.samplerate); }, 44100},
        {"samplerate = fast", [&] { return static_cast<int>(s.samplerate); }, 44100},
        {"samplerate = -48000", [&] { return static_cast<int>(s.samplerate); }, 44100},
    };
    for (const auto &c : cases) {
        settings_defaults("corvale");
        std::string out = apply(c.line);
        EXPECT_EQ(c.field(), c.expected) << c.line;
        EXPECT_EQ(out, "") << c.line;
    }
}

TEST_F(ConfigTest, LaterLineWinsAndLastLineNeedsNoLineEnd) {
    apply("speed = 50\n\n   \n; a comment\nspeed = 60\nslowdown = 7");
    EXPECT_EQ(emu_settings.speed, 60);
    EXPECT_EQ(emu_settings.slowdown, 7);
}

TEST_F(ConfigTest, LongLineIsReadInParts) {
    // 299 characters of blanks end the first part; the rest is a line of its own.
    apply(std::string(299, ' ') + "speed = 42\n");
    EXPECT_EQ(emu_settings.speed, 42);
}

TEST_F(ConfigTest, UnknownKeyNameGivesTheMessageAndNoKey) {
    EXPECT_EQ(apply("player1button1 = F1\n"), "Key allocation error : f1\n");
    EXPECT_EQ(emu_settings.key_player1button1, 0);
    EXPECT_EQ(apply("player1up = Escape!\n"), "Key allocation error : escape!\n");
    EXPECT_EQ(emu_settings.key_player1up, 0);
}

TEST_F(ConfigTest, DirectoriesGetTheFilePlaceholder) {
    apply("romdir = C:\\ROMS\nsnapdir = C:\\ROMS\\\npcxdir = /home/me/Pics\n");
    EXPECT_STREQ(emu_settings.romdir, "C:\\ROMS\\dummy.fil");
    EXPECT_STREQ(emu_settings.snapdir, "C:\\ROMS\\dummy.fil");
    EXPECT_STREQ(emu_settings.pcxdir, "/home/me/Pics/dummy.fil");
    apply("pcxdir = /home/me/\n");
    EXPECT_STREQ(emu_settings.pcxdir, "/home/me/dummy.fil");
}

TEST_F(ConfigTest, DirectoryTooLongForThePathIsRefused) {
    std::string out = apply("romdir = /" + std::string(189, 'd') + "\n"); // 190 + 10 > 199
    EXPECT_NE(out, "");
    EXPECT_STREQ(emu_settings.romdir, "corvale");
    apply("romdir = /" + std::string(188, 'd') + "\n"); // 189 + 10 = 199
    EXPECT_EQ(std::string(emu_settings.romdir), "/" + std::string(188, 'd') + "/dummy.fil");
}

TEST(KeyNames, EveryNameOfBothTables) {
    const char *names[] = {"escape",    "backspace",  "tab",  "return", "capslock",
                           "leftshift", "rightshift", "ctrl", "alt",    "space",
                           "up",        "down",       "left", "right",  "insert",
                           "delete",    "home",       "end",  "pageup", "pagedown"};
    const int codes[] = {1,  14, 15, 28, 58, 42, 54, 29, 56, 57,
                         72, 80, 75, 77, 82, 83, 71, 79, 73, 81};
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(key_code_for_name(names[i]), codes[i]) << names[i];

    const std::string chars = "1234567890-=qwertyuiop[]asdfghjkl;(`#zxcvbnm,./";
    const int char_codes[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16, 17, 18, 19,
                              20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 37,
                              38, 39, 40, 41, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};
    ASSERT_EQ(chars.size(), std::size(char_codes));
    for (size_t i = 0; i < chars.size(); ++i) {
        std::string name(1, chars[i]);
        EXPECT_EQ(key_code_for_name(name.c_str()), char_codes[i]) << name;
    }
    EXPECT_EQ(key_code_for_name("Q"), 16);
    EXPECT_EQ(key_code_for_name("SPACE"), 57);
}

TEST(ConfigFile, MissingFileKeepsTheDefaults) {
    temp_dir dir;
    scoped_env no_settings_folder("XDG_CONFIG_HOME", dir.path("no-such-folder").c_str());
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path("").c_str()), 0);
    settings_defaults("corvale");
    testing::internal::CaptureStdout();
    read_config_file();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "\nFile corvale.ini not present\n");
    EXPECT_EQ(emu_settings.speed, 100);

    // The file is looked for in the current directory.
    dir.write_text("corvale.ini", "speed = 33");
    read_config_file();
    EXPECT_EQ(emu_settings.speed, 33);
    ASSERT_EQ(chdir(previous), 0);
}

// The example installed for players ("share/corvale/corvale.ini") writes out every key the file
// can hold, each line commented out, with the built-in value wherever there is one: taking the ';'
// away from a line changes nothing. The folders, and frame skip (any value stops the choice
// made at start-up), show examples instead.
TEST_F(ConfigTest, ExampleFileNamesEveryKeyWithItsBuiltInValue) {
    std::ifstream example("assets/corvale.ini");
    ASSERT_TRUE(example);
    const std::set<std::string> every_key = {
        "romdir",         "snapdir",         "pcxdir",      "opl3",         "swapspeakers",
        "adlibspeed",     "lightgun",        "frameskip",   "lineintmode",  "fourbuttonpad",
        "p2joy",          "buttonswap",      "ggscreen",    "colourapprox", "border",
        "262linemode",    "spritecollision", "slowdown",    "fmsound",      "language",
        "detectjoystick", "sound",           "speed",       "pause",        "reset",
        "player1up",      "player1down",     "player1left", "player1right", "player1button1",
        "player1button2", "player2up",       "player2down", "player2left",  "player2right",
        "player2button1", "player2button2"};
    const std::set<std::string> examples_only = {"romdir", "snapdir", "pcxdir", "frameskip"};
    const std::regex setting("^; ([a-z0-9]+) = (.+)$");
    std::set<std::string> written;
    std::string line;
    while (std::getline(example, line)) {
        EXPECT_TRUE(line.empty() || line[0] == ';') << line;
        std::smatch m;
        if (!std::regex_match(line, m, setting)) continue;
        std::string key = m[1];
        EXPECT_TRUE(written.insert(key).second) << "twice: " << key;
        if (examples_only.count(key)) continue;
        settings_defaults("corvale");
        emu_settings_record before;
        std::memcpy(&before, &emu_settings, sizeof before);
        testing::internal::CaptureStdout();
        apply_config_line(line.c_str() + 2);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << line;
        EXPECT_EQ(std::memcmp(&before, &emu_settings, sizeof before), 0) << line;
    }
    EXPECT_EQ(written, every_key);

    // As it stands, every line a comment, the file changes nothing either.
    settings_defaults("corvale");
    emu_settings_record before;
    std::memcpy(&before, &emu_settings, sizeof before);
    EXPECT_TRUE(read_config_from("assets/corvale.ini"));
    EXPECT_EQ(std::memcmp(&before, &emu_settings, sizeof before), 0);
}

} // namespace
