// The emulator in its SDL window (run under an X server such as xvfb-run): a game is played with
// the keyboard, as SDL key events, and with a game controller, SDL's virtual joystick standing
// in for one; the pause key pauses; the light phaser is aimed and fired with the X server's own
// mouse, moved and clicked by xdotool. What the game did is read from the published pictures.
// Without a display the tests are skipped.
#include <gtest/gtest.h>

#include <SDL.h>
#include <csignal>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/image_run.h"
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

    // Runs the window on this thread with the image (after a switch, if one is given), and
    // `player` on another.
    void run(const char *image, void (*player)(WindowPlay *), const char *switch_word = nullptr) {
        host_options opts;
        opts.scale = 1;
        std::vector<std::string> words = {"corvale"};
        if (switch_word) words.push_back(switch_word);
        words.push_back(image);
        std::vector<char *> argv;
        for (auto &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        std::thread t(player, this);
        result = run_window(opts, static_cast<int>(words.size()), argv.data());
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
    pc_picture before_shots;       // the light phaser program before the first shot
    std::vector<pc_picture> shots; // and after each shot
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

// What a shell command printed, or "" when it could not run.
std::string command_output(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    return out;
}

// The light phaser program aimed at picture pixels, as host pixels (x + 32, y + 4).
struct phaser_aim {
    int x, y;
};
const phaser_aim PHASER_AIMS[] = {{128, 96}, {78, 66}, {178, 126}, {218, 176}};

// The window pixel nearest the middle of those the window maps to host pixel `host` (of `count`
// across a picture `size` window pixels wide starting at `start`).
int window_pixel(int host, int count, int start, int size) {
    int first = -1, last = -1;
    for (int p = 0; p < size; ++p)
        if (p * count / size == host) {
            if (first < 0) first = p;
            last = p;
        }
    return start + (first + last) / 2;
}

// The phaser program's result line: picture row 1, lines 8-15, columns 80-167.
bool result_line_differs(const pc_picture &a, const pc_picture &b) {
    for (int line = 8; line < 16; ++line)
        for (int x = 80; x < 168; ++x) {
            const int at = (line + 4) * 320 + 32 + x;
            if (a.pixels[at] != b.pixels[at]) return true;
        }
    return false;
}

// Moves the X pointer over each aim with xdotool and pulls the trigger (the left button, held
// for a few frames), keeping the picture each shot leaves. The window shows the 320 x 200 host
// screen over 90% of its largest 4:3 rectangle, centred.
void play_phaser(WindowPlay *w) {
    auto prompt = [](const pc_picture &p) { return p.pixels[(180 + 4) * 320 + 32 + 90] == 1; };
    if (!w->until(prompt, 1000)) return WindowPlay::quit();
    const std::string id =
        command_output("xdotool search --sync --pid " + std::to_string(getpid()) + " | tail -1");
    const std::string geometry = command_output("xdotool getwindowgeometry --shell " + id);
    const char *wp = std::strstr(geometry.c_str(), "WIDTH=");
    const char *hp = std::strstr(geometry.c_str(), "HEIGHT=");
    if (id.empty() || !wp || !hp) return WindowPlay::quit();
    const int width = std::atoi(wp + 6), height = std::atoi(hp + 7);
    int face_w = width, face_h = width * 3 / 4;
    if (face_h > height) {
        face_h = height;
        face_w = height * 4 / 3;
    }
    const int picture_w = static_cast<int>(face_w * 0.9),
              picture_h = static_cast<int>(face_h * 0.9);
    w->started = true;
    w->before_shots = w->picture;
    for (const phaser_aim &a : PHASER_AIMS) {
        const int x = window_pixel(a.x + 32, 320, (width - picture_w) / 2, picture_w);
        const int y = window_pixel(a.y + 4, 200, (height - picture_h) / 2, picture_h);
        const std::string window = " --window " + id.substr(0, id.find('\n')) + " ";
        // The pointer and the button reach the program through the X server and SDL's event
        // queue: on a busy machine that takes frames, so the trigger is held until the result
        // line changes (every aim gives a line of its own) rather than for a fixed time, and a
        // shot that changed nothing (the pointer came late) is fired again.
        const pc_picture before = w->picture;
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::system(
                ("xdotool mousemove" + window + std::to_string(x) + " " + std::to_string(y))
                    .c_str());
            w->frames(15);
            std::system("xdotool mousedown 1");
            bool changed = false;
            for (int waited = 0; waited < 250 && !changed && w->frames(1); ++waited)
                changed = result_line_differs(w->picture, before);
            std::system("xdotool mouseup 1");
            w->frames(10);
            if (changed) break;
        }
        w->shots.push_back(w->picture);
    }
    WindowPlay::quit();
}

// The result line (picture row 1: lines 8-15, columns 80-167) after a shot in the window is the
// one a headless run of the same shot shows, which the headless tests check against the aim.
// The program polls TH for one frame from the frame it sees the trigger, and where its polls fall
// within the lines decides a line either way of the aim; in the window the trigger arrives at
// whatever frame X delivers it, so the shot must match a headless shot fired at one of a dozen
// consecutive frames.
TEST_F(WindowPlay, LightPhaserAimedAndFiredWithTheMouse) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is missing";
    run("tests/video/fixtures/phaser.sms", play_phaser, "/lightgun");
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(started) << "the program did not start, or its window was not found";
    ASSERT_EQ(shots.size(), std::size(PHASER_AIMS));
    for (size_t i = 0; i < shots.size(); ++i) {
        const phaser_aim &a = PHASER_AIMS[i];
        SCOPED_TRACE(testing::Message() << "aim " << a.x << "," << a.y);
        int least_differing = 64000, changed = 0;
        for (int trigger = 30; trigger < 42; ++trigger) {
            image_run_options options;
            options.frames = trigger + 30;
            options.keys = "1:mouse=" + std::to_string(a.x + 32) + "x" + std::to_string(a.y + 4) +
                           " " + std::to_string(trigger) + "-" + std::to_string(trigger + 2) +
                           ":mouseleft";
            options.switches = {"/lightgun"};
            const image_run_result headless =
                run_program_image("tests/video/fixtures/phaser.sms", options);
            int differing = 0;
            changed = 0;
            for (int line = 8; line < 16; ++line)
                for (int x = 80; x < 168; ++x) {
                    const int at = (line + 4) * 320 + 32 + x;
                    differing += shots[i].pixels[at] != headless.picture.pixels[at];
                    changed += shots[i].pixels[at] != before_shots.pixels[at];
                }
            if (differing < least_differing) least_differing = differing;
        }
        EXPECT_EQ(least_differing, 0);
        EXPECT_GT(changed, 0) << "the line still shows no shot";
    }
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
