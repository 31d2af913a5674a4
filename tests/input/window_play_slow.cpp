// The emulator in its SDL window (run under an X server such as xvfb-run): a game is played with
// the keyboard, as SDL key events, and with a game controller, SDL's virtual joystick standing
// in for one; the pause key pauses. What the game did is read from the published pictures.
// Without a display the tests are skipped.
#include <gtest/gtest.h>

#include <SDL.h>
#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/menu_picture.h"
#include "support/sdl_events.h"

namespace {

constexpr int PICTURE_X = 32, PICTURE_Y = 4; // the Master System picture on the host screen

struct box {
    int count = 0;
    int x0 = 9999, x1 = -1;
    int centre() const { return count ? (x0 + x1) / 2 : -1; }
};

// Pixels of host colours [low, high] within picture lines [first, last].
box find(const pc_picture &p, uint8_t low, uint8_t high, int first, int last) {
    box b;
    for (int line = first; line <= last; ++line)
        for (int x = 0; x < 256; ++x) {
            const uint8_t c = p.pixels[(line + PICTURE_Y) * 320 + PICTURE_X + x];
            if (c < low || c > high) continue;
            ++b.count;
            b.x0 = std::min(b.x0, x);
            b.x1 = std::max(b.x1, x);
        }
    return b;
}

// Drives the window from a second thread, as a player would, and ends the program.
class WindowPlay : public ::testing::Test {
  public:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: run under xvfb-run";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0)
            << SDL_GetError();
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(index);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
    }

    // Runs the window on this thread with the image, and `player` on another.
    void run(const char *image, void (*player)(WindowPlay *)) {
        host_options opts;
        opts.scale = 1;
        std::string error;
        char arg0[] = "corvale";
        std::vector<char> arg1(image, image + std::strlen(image) + 1);
        char *argv[] = {arg0, arg1.data(), nullptr};
        std::thread t(player, this);
        result = run_window(opts, 2, argv);
        t.join();
    }

    // Waits until n more pictures have been published; false after ten seconds without them.
    bool frames(int n) {
        pc_read_published(&picture);
        const uint64_t until = picture.generation + n;
        for (int waited = 0; waited < 1000; ++waited) {
            pc_read_published(&picture);
            if (picture.generation >= until) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Waits, ten pictures at a time, until the picture shows what `shown` looks for; false
    // when it has not after `limit` pictures.
    bool until(bool (*shown)(const pc_picture &), int limit) {
        for (int n = 0; n < limit; n += 10) {
            if (!frames(10)) return false;
            if (shown(picture)) return true;
        }
        return false;
    }
    // Polls the published picture for up to ten seconds (a screen publishes only when it
    // draws, so pictures cannot be counted there).
    bool shows(bool (*shown)(const pc_picture &)) {
        for (int waited = 0; waited < 1000; ++waited) {
            pc_read_published(&picture);
            if (shown(picture)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static void key(SDL_Scancode sc, bool down) { push_sdl_key(sc, down); }
    static void quit() { push_sdl_quit(); }

    SDL_Joystick *pad = nullptr;
    pc_picture picture;
    int result = -1;
    std::atomic<bool> started{false};
    // What the player saw, checked on the test's thread afterwards.
    std::vector<int> seen;
    bool frozen = false, resumed = false, green = false;
    bool help_shown = false, game_back = false, help_again = false;

    // Both games: the ship was seen, the right key moved it right, then the pad moved it back.
    void expect_ship_moved_right_then_back() {
        ASSERT_TRUE(started) << "no pictures came";
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_GE(seen[0], 0) << "no ship";
        EXPECT_GT(seen[1], seen[0] + 16) << "the right key did not move the ship";
        EXPECT_LT(seen[2], seen[1] - 16) << "the pad did not move the ship";
    }
};

// The demo cartridge: its ship is the only red thing (colour 18), green (colour 20) while
// button 1 is held; the pause button freezes the whole picture (scrolls, balls, colours).
void play_demo(WindowPlay *w) {
    auto ship = [](const pc_picture &p) { return find(p, 18, 18, 0, 191).count > 0; };
    if (!w->until(ship, 1000) || !w->frames(20)) return WindowPlay::quit();
    w->started = true;
    w->seen.push_back(find(w->picture, 18, 18, 0, 191).centre());

    WindowPlay::key(SDL_SCANCODE_RIGHT, true); // grey cursor right
    w->frames(20);
    WindowPlay::key(SDL_SCANCODE_RIGHT, false);
    w->frames(5);
    w->seen.push_back(find(w->picture, 18, 18, 0, 191).centre());

    SDL_JoystickSetVirtualAxis(w->pad, 0, -32768); // the pad pushed left
    w->frames(30);
    SDL_JoystickSetVirtualAxis(w->pad, 0, 0);
    w->frames(5);
    w->seen.push_back(find(w->picture, 18, 18, 0, 191).centre());

    SDL_JoystickSetVirtualButton(w->pad, 0, 1); // button 1: the ship turns green
    w->frames(10);
    w->green =
        find(w->picture, 20, 20, 0, 191).count > 0 && find(w->picture, 18, 18, 0, 191).count == 0;
    SDL_JoystickSetVirtualButton(w->pad, 0, 0);
    w->frames(5);

    WindowPlay::key(SDL_SCANCODE_SPACE, true); // pause
    WindowPlay::key(SDL_SCANCODE_SPACE, false);
    w->frames(10);
    const pc_picture paused = w->picture;
    w->frames(25);
    w->frozen = std::memcmp(paused.pixels, w->picture.pixels, sizeof paused.pixels) == 0;
    WindowPlay::key(SDL_SCANCODE_SPACE, true); // and on again
    WindowPlay::key(SDL_SCANCODE_SPACE, false);
    w->frames(25);
    w->resumed = std::memcmp(paused.pixels, w->picture.pixels, sizeof paused.pixels) != 0;
    WindowPlay::quit();
}

TEST_F(WindowPlay, DemoCartridgeWithKeyboardPadAndPause) {
    run("roms/demo.sms", play_demo);
    EXPECT_EQ(result, 0);
    expect_ship_moved_right_then_back();
    EXPECT_TRUE(green) << "pad button 1 did not reach the game";
    EXPECT_TRUE(frozen) << "the pause key did not pause";
    EXPECT_TRUE(resumed) << "the second press did not resume";
}

// vg-fighter: the player's ship is the only sprite in the lower half of the picture (sprite
// colours 16-31).
void play_fighter(WindowPlay *w) {
    auto ship = [](const pc_picture &p) { return find(p, 16, 31, 96, 191).count > 0; };
    if (!w->until(ship, 1000) || !w->frames(30)) return WindowPlay::quit();
    w->started = true;
    w->seen.push_back(find(w->picture, 16, 31, 96, 191).centre());
    WindowPlay::key(SDL_SCANCODE_RIGHT, true);
    w->frames(15);
    WindowPlay::key(SDL_SCANCODE_RIGHT, false);
    w->frames(3);
    w->seen.push_back(find(w->picture, 16, 31, 96, 191).centre());
    SDL_JoystickSetVirtualAxis(w->pad, 0, -32768);
    w->frames(30);
    SDL_JoystickSetVirtualAxis(w->pad, 0, 0);
    w->frames(3);
    w->seen.push_back(find(w->picture, 16, 31, 96, 191).centre());
    WindowPlay::quit();
}

TEST_F(WindowPlay, HomebrewShooterWithKeyboardAndPad) {
    run("../shared/roms/sms/homebrew/vg-fighter.sms", play_fighter);
    EXPECT_EQ(result, 0);
    expect_ship_moved_right_then_back();
}

// F1 opens the help screen over the game and Escape goes back to it; closing the window
// while the help screen waits for a key ends the program as during play.
void open_help(WindowPlay *w) {
    auto ship = [](const pc_picture &p) { return find(p, 18, 18, 0, 191).count > 0; };
    auto help = [](const pc_picture &p) {
        return is_menu_picture(p) && menu_picture_text(p)[1].substr(10, 11) == "HELP SCREEN";
    };
    auto game = [](const pc_picture &p) {
        return !is_menu_picture(p) && find(p, 18, 18, 0, 191).count > 0;
    };
    if (!w->until(ship, 1000)) return WindowPlay::quit();
    w->started = true;
    WindowPlay::key(SDL_SCANCODE_F1, true);
    WindowPlay::key(SDL_SCANCODE_F1, false);
    w->help_shown = w->shows(help);
    WindowPlay::key(SDL_SCANCODE_ESCAPE, true);
    WindowPlay::key(SDL_SCANCODE_ESCAPE, false);
    w->game_back = w->shows(game);
    WindowPlay::key(SDL_SCANCODE_F1, true);
    WindowPlay::key(SDL_SCANCODE_F1, false);
    w->help_again = w->shows(help);
    WindowPlay::quit();
}

TEST_F(WindowPlay, HelpScreenOpensWithF1AndEscapeReturns) {
    run("roms/demo.sms", open_help);
    ASSERT_TRUE(started) << "no pictures came";
    EXPECT_TRUE(help_shown) << "F1 did not show the help screen";
    EXPECT_TRUE(game_back) << "Escape did not go back to the game";
    EXPECT_TRUE(help_again);
    EXPECT_EQ(result, 0); // the close inside the screen ended the program normally
}

// SIGTERM while the help screen waits for a key: the program leaves through its normal
// shut-down, and the battery RAM the game wrote is in its ".sav".
void terminate_in_help(WindowPlay *w) {
    auto help = [](const pc_picture &p) {
        return is_menu_picture(p) && menu_picture_text(p)[1].substr(10, 11) == "HELP SCREEN";
    };
    if (!w->frames(30)) return WindowPlay::quit();
    w->started = true;
    WindowPlay::key(SDL_SCANCODE_F1, true);
    WindowPlay::key(SDL_SCANCODE_F1, false);
    w->help_shown = w->shows(help);
    std::raise(SIGTERM);
}

TEST_F(WindowPlay, SigtermInsideAScreenSavesBatteryRam) {
    temp_dir dir;
    // Maps cartridge RAM, stores 0x5A at 0x8000, then loops with interrupts on.
    std::vector<uint8_t> image = {0xF3, 0x3E, 0x08, 0x32, 0xFC, 0xFF, 0x3E,
                                  0x5A, 0x32, 0x00, 0x80, 0x18, 0xFE};
    image.resize(0x4000, 0);
    dir.write("ram.sms", image);
    pc_install_signal_handlers();
    std::string path = dir.path("ram.sms");
    run(path.c_str(), terminate_in_help);
    signal(SIGTERM, SIG_DFL);
    ASSERT_TRUE(started) << "no pictures came";
    EXPECT_TRUE(help_shown);
    EXPECT_EQ(result, 0);
    std::vector<uint8_t> saved = dir.read("ram.sav");
    ASSERT_EQ(saved.size(), 0x4000u);
    EXPECT_EQ(saved[0], 0x5A);
}

} // namespace
