// Ending the program while each screen waits for a key: SIGTERM or SIGINT on the headless
// front end at the console's pace, and closing the SDL window (under an X server such as
// xvfb-run). Every time the program leaves through its normal shut-down and the ".sav" holds
// the battery RAM the game wrote.
#include <gtest/gtest.h>

#include <SDL.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/menu_picture.h"
#include "support/sdl_events.h"

namespace {

struct screen_case {
    const char *key;        // key script name
    SDL_Scancode scan_code; // the same key in the window
    const char *shown;      // a text the screen shows
};

const screen_case screens[] = {
    {"f1", SDL_SCANCODE_F1, "HELP SCREEN"},      {"f2", SDL_SCANCODE_F2, "Save Screen"},
    {"f3", SDL_SCANCODE_F3, "PRO ACTION REPLAY"}, {"f4", SDL_SCANCODE_F4, "JOYSTICK OPTIONS"},
    {"f5", SDL_SCANCODE_F5, "<<<>>>"},           {"f6", SDL_SCANCODE_F6, "Save Snap File"},
    {"f7", SDL_SCANCODE_F7, "<<<>>>"},           {"f8", SDL_SCANCODE_F8, "MESS UP OPTIONS"},
    {"f10", SDL_SCANCODE_F10, "QUIT Corvale"},   {"f11", SDL_SCANCODE_F11, "SOUND OPTIONS"},
};

// Maps cartridge RAM, stores 0x5A at 0x8000, then loops.
void write_ram_writer(const temp_dir &dir) {
    std::vector<uint8_t> image = {0xF3, 0x3E, 0x08, 0x32, 0xFC, 0xFF, 0x3E,
                                  0x5A, 0x32, 0x00, 0x80, 0x18, 0xFE};
    image.resize(0x4000, 0);
    dir.write("ram.sms", image);
}

bool picture_shows(const pc_picture &picture, const std::string &text) {
    if (!is_menu_picture(picture)) return false;
    for (const std::string &row : menu_picture_text(picture))
        if (row.find(text) != std::string::npos) return true;
    return false;
}

// Polls the published picture for up to fifteen seconds, from a moment after the front end
// started (the picture of the run before is gone by then).
bool waits_showing(const std::string &text) {
    static pc_picture picture;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int waited = 0; waited < 1500; ++waited) {
        pc_read_published(&picture);
        if (picture_shows(picture, text)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void expect_battery_ram_kept(const temp_dir &dir) {
    std::vector<uint8_t> saved = dir.read("ram.sav");
    ASSERT_EQ(saved.size(), 0x4000u);
    EXPECT_EQ(saved[0], 0x5A);
}

TEST(EndInsideScreens, SignalOnTheHeadlessFrontEnd) {
    pc_install_signal_handlers();
    int n = 0;
    for (const screen_case &s : screens) {
        const int sig = n++ % 2 ? SIGINT : SIGTERM;
        SCOPED_TRACE(std::string(s.key) + (sig == SIGINT ? " SIGINT" : " SIGTERM"));
        temp_dir dir;
        write_ram_writer(dir);
        std::string image = dir.path("ram.sms");
        std::vector<char *> argv = {const_cast<char *>("corvale"), image.data()};
        host_options opts;
        opts.headless = true;
        opts.realtime = true;
        opts.keys = std::string("80:") + s.key;
        bool shown = false, running_at_signal = false;
        std::atomic<bool> returned{false};
        std::thread sender([&] {
            shown = waits_showing(s.shown);
            running_at_signal = !returned.load();
            kill(getpid(), sig);
        });
        testing::internal::CaptureStdout();
        int result = run_headless(opts, 2, argv.data());
        returned = true;
        std::string out = testing::internal::GetCapturedStdout();
        sender.join();
        pc_shutdown();
        EXPECT_TRUE(shown) << "the screen was not shown";
        EXPECT_TRUE(running_at_signal) << "the program ended before the signal";
        EXPECT_EQ(result, 0);
        EXPECT_NE(out.find("Corvale V1.0 by the Corvale team\n"), std::string::npos) << out;
        expect_battery_ram_kept(dir);
    }
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

TEST(EndInsideScreens, ClosingTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: run under xvfb-run";
    for (const screen_case &s : screens) {
        SCOPED_TRACE(s.key);
        temp_dir dir;
        write_ram_writer(dir);
        std::string image = dir.path("ram.sms");
        std::vector<char *> argv = {const_cast<char *>("corvale"), image.data()};
        host_options opts;
        opts.scale = 1;
        bool shown = false;
        std::thread player([&] {
            // The game's first pictures, then the key, then the window closed.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            for (int waited = 0; waited < 1500 && pc_published_generation() < 10; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            push_sdl_key(s.scan_code, true);
            push_sdl_key(s.scan_code, false);
            shown = waits_showing(s.shown);
            push_sdl_quit();
        });
        testing::internal::CaptureStdout();
        int result = run_window(opts, 2, argv.data());
        testing::internal::GetCapturedStdout();
        player.join();
        EXPECT_TRUE(shown) << "the screen was not shown";
        EXPECT_EQ(result, 0);
        expect_battery_ram_kept(dir);
    }
}

} // namespace
