// The console's controls as the README and the manual page list them: each default key, held
// in a whole-program run, presses its pad bit, its Start bit or its pause, and only that; the
// keys of "corvale.ini" move each control to another key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/program_run.h"

namespace {

// Maps cartridge RAM at 0x8000 and copies ports 0xDC, 0xDD and 0x00 into its first three bytes
// for ever; the pause button's NMI stores 1 in the fourth. The battery file the program writes
// at the end holds what the game last read.
std::vector<uint8_t> port_recorder() {
    static const uint8_t main_loop[] = {
        0xF3,             // 0000 DI
        0x31, 0xF0, 0xDF, // 0001 LD SP,DFF0h
        0x3E, 0x08,       // 0004 LD A,08h
        0x32, 0xFC, 0xFF, // 0006 LD (FFFCh),A   cartridge RAM, bank 0, at 0x8000
        0xDB, 0xDC,       // 0009 IN A,(DCh)
        0x32, 0x00, 0x80, // 000B LD (8000h),A
        0xDB, 0xDD,       // 000E IN A,(DDh)
        0x32, 0x01, 0x80, // 0010 LD (8001h),A
        0xDB, 0x00,       // 0013 IN A,(00h)
        0x32, 0x02, 0x80, // 0015 LD (8002h),A
        0x18, 0xEF,       // 0018 JR 0009h
    };
    static const uint8_t nmi[] = {
        0x3E, 0x01,       // 0066 LD A,01h
        0x32, 0x03, 0x80, // 0068 LD (8003h),A
        0xED, 0x45,       // 006B RETN
    };
    std::vector<uint8_t> image(0x4000, 0x00);
    std::copy(std::begin(main_loop), std::end(main_loop), image.begin());
    std::copy(std::begin(nmi), std::end(nmi), image.begin() + 0x66);
    return image;
}

struct pads {
    uint8_t dc = 0, dd = 0, gg_start = 0, paused = 0;
    bool operator==(const pads &) const = default;
};

std::ostream &operator<<(std::ostream &os, const pads &p) {
    char text[64];
    std::snprintf(text, sizeof text, "DC=%02X DD=%02X port0=%02X paused=%d", p.dc, p.dd,
                  p.gg_start, p.paused);
    return os << text;
}

// The program in a folder of its own (its corvale.ini is the test's, and no settings file of
// the user's is read): the recorder runs as "game" + suffix with the key script, and the pads
// are what its battery file holds.
class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getcwd(here_, sizeof here_), nullptr);
        const char *config = std::getenv("XDG_CONFIG_HOME");
        had_config_home_ = config != nullptr;
        if (config) config_home_ = config;
        setenv("XDG_CONFIG_HOME", dir_.path("config").c_str(), 1);
        ASSERT_EQ(chdir(dir_.path("").c_str()), 0);
        dir_.write("game.sms", port_recorder());
        dir_.write("game.gg", port_recorder());
    }
    void TearDown() override {
        EXPECT_EQ(chdir(here_), 0);
        if (had_config_home_)
            setenv("XDG_CONFIG_HOME", config_home_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    pads play(const std::string &image, const std::string &keys) {
        std::remove(dir_.path("game.sav").c_str());
        host_options opts;
        opts.frames = 120;
        opts.keys = keys;
        std::string out;
        EXPECT_EQ(run_headless_program({"corvale", image}, opts, &out), 0) << out;
        pc_shutdown();
        std::vector<uint8_t> ram = dir_.read("game.sav");
        pads p;
        if (ram.size() < 4) {
            ADD_FAILURE() << "no battery file: " << out;
            return p;
        }
        p.dc = ram[0];
        p.dd = ram[1];
        p.gg_start = ram[2];
        p.paused = ram[3];
        return p;
    }

    temp_dir dir_;

  private:
    char here_[4096];
    bool had_config_home_ = false;
    std::string config_home_;
};

// One control: the key (as the key script and corvale.ini name it) and what it presses.
struct control {
    const char *what;
    const char *default_key;
    const char *ini_key;
    const char *other_key; // a key it is moved to through corvale.ini
    bool game_gear;
    uint8_t dc_bit, dd_bit, start_bit; // the bit it clears (0 for none)
    bool pauses;
};

const control CONTROLS[] = {
    {"player 1 up", "up", "player1up", "i", false, 0x01, 0, 0, false},
    {"player 1 down", "down", "player1down", "k", false, 0x02, 0, 0, false},
    {"player 1 left", "left", "player1left", "j", false, 0x04, 0, 0, false},
    {"player 1 right", "right", "player1right", "l", false, 0x08, 0, 0, false},
    {"player 1 button 1", "alt", "player1button1", "z", false, 0x10, 0, 0, false},
    {"player 1 button 2", "ctrl", "player1button2", "x", false, 0x20, 0, 0, false},
    {"player 2 up", "1", "player2up", "t", false, 0x40, 0, 0, false},
    {"player 2 down", "q", "player2down", "g", false, 0x80, 0, 0, false},
    {"player 2 left", "w", "player2left", "f", false, 0, 0x01, 0, false},
    {"player 2 right", "e", "player2right", "h", false, 0, 0x02, 0, false},
    {"player 2 button 1", "2", "player2button1", "c", false, 0, 0x04, 0, false},
    {"player 2 button 2", "3", "player2button2", "v", false, 0, 0x08, 0, false},
    {"reset", "escape", "reset", "r", false, 0, 0x10, 0, false},
    {"pause", "space", "pause", "p", false, 0, 0, 0, true},
    {"Game Gear start", "space", "pause", "p", true, 0, 0, 0x80, false},
};

pads pressed(pads idle, const control &c) {
    idle.dc &= static_cast<uint8_t>(~c.dc_bit);
    idle.dd &= static_cast<uint8_t>(~c.dd_bit);
    idle.gg_start &= static_cast<uint8_t>(~c.start_bit);
    if (c.pauses) idle.paused = 1;
    return idle;
}

// Held from frame 60 to the end: the key's make code, never its break code.
std::string hold(const char *key) {
    return std::string("60:") + key + "+";
}

TEST_F(ControlsTest, EachDefaultKeyPressesItsControlAndNothingElse) {
    const pads idle_sms = play("game.sms", "");
    const pads idle_gg = play("game.gg", "");
    EXPECT_EQ(idle_sms.dc, 0xFF);
    EXPECT_EQ(idle_sms.dd & 0x1F, 0x1F);
    EXPECT_EQ(idle_sms.paused, 0);
    EXPECT_EQ(idle_gg.gg_start & 0x80, 0x80);
    for (const control &c : CONTROLS) {
        SCOPED_TRACE(c.what);
        const pads idle = c.game_gear ? idle_gg : idle_sms;
        EXPECT_EQ(play(c.game_gear ? "game.gg" : "game.sms", hold(c.default_key)),
                  pressed(idle, c));
    }
}

TEST_F(ControlsTest, CorvaleIniMovesEachControlToAnotherKey) {
    const pads idle_sms = play("game.sms", "");
    const pads idle_gg = play("game.gg", "");
    std::string ini;
    for (const control &c : CONTROLS)
        ini += std::string(c.ini_key) + " = " + c.other_key + "\n";
    dir_.write_text("corvale.ini", ini);
    for (const control &c : CONTROLS) {
        SCOPED_TRACE(c.what);
        const char *image = c.game_gear ? "game.gg" : "game.sms";
        const pads idle = c.game_gear ? idle_gg : idle_sms;
        EXPECT_EQ(play(image, hold(c.other_key)), pressed(idle, c));
        EXPECT_EQ(play(image, hold(c.default_key)), idle) << "the default key still acts";
    }
}

} // namespace
