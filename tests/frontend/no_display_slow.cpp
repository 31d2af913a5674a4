// The window front end on a machine without a display, as a new user would start it: SDL falls
// back on a video driver that shows nothing, and the program says so and ends with a failure
// status instead of running unseen. Asked for through SDL_VIDEODRIVER, the same driver runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/temp_dir.h"
#include "support/emulator_path.h"
#include "support/ram_writer.h"

extern char **environ;

namespace {

struct ended {
    bool exited = false; // within the time allowed
    int status = -1;
    std::string output;
};

// Runs the emulator with these arguments in an environment without a display (and with the
// video driver given, when not null); kills it after 30 seconds.
ended run_without_display(const std::vector<std::string> &args, const char *video_driver,
                          const temp_dir &dir) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_VIDEODRIVER" &&
            name != "SDL_AUDIODRIVER")
            env.push_back(entry);
    }
    env.push_back("SDL_AUDIODRIVER=dummy");
    if (video_driver) env.push_back(std::string("SDL_VIDEODRIVER=") + video_driver);
    std::string exe = emulator_path();
    std::vector<char *> argv = {exe.data()}, envp;
    std::vector<std::string> words = args;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string out_path = dir.path("out.txt");
    pid_t child = fork();
    if (child == 0) {
        int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    ended e;
    if (child < 0) return e;
    int status = 0;
    for (int waited = 0; waited < 3000; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child) {
            e.exited = WIFEXITED(status);
            e.status = e.exited ? WEXITSTATUS(status) : -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!e.exited) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    auto bytes = dir.read("out.txt");
    e.output.assign(bytes.begin(), bytes.end());
    return e;
}

TEST(NoDisplay, TheProgramSaysSoAndFailsLeavingBatteryRamAlone) {
    temp_dir dir;
    dir.write("game.sms", ram_writer());
    const std::vector<uint8_t> older(0x4000, 0x42);
    dir.write("game.sav", older);
    ended e = run_without_display({dir.path("game.sms")}, nullptr, dir);
    ASSERT_TRUE(e.exited) << "still running after 30 seconds: " << e.output;
    EXPECT_EQ(e.status, 1);
    EXPECT_NE(e.output.find("corvale: cannot open a window (no display: SDL's \""),
              std::string::npos)
        << e.output;
    EXPECT_NE(e.output.find("\" video driver shows nothing); --headless runs without one\n"),
              std::string::npos)
        << e.output;
    EXPECT_EQ(dir.read("game.sav"), older);
}

// The same driver chosen on purpose runs the game, which writes its battery RAM: so the file
// left alone above was left alone because the program did not run.
TEST(NoDisplay, TheDriverAskedForByNameRuns) {
    for (const char *driver : {"offscreen", "dummy"}) {
        SCOPED_TRACE(driver);
        temp_dir dir;
        dir.write("game.sms", ram_writer());
        dir.write("game.sav", std::vector<uint8_t>(0x4000, 0x42));
        ended e = run_without_display({"--frames", "200", dir.path("game.sms")}, driver, dir);
        ASSERT_TRUE(e.exited) << e.output;
        EXPECT_EQ(e.status, 0) << e.output;
        EXPECT_EQ(e.output.find("cannot open a window"), std::string::npos) << e.output;
        std::vector<uint8_t> saved = dir.read("game.sav");
        ASSERT_EQ(saved.size(), 0x4000u);
        EXPECT_EQ(saved[0], 0x5A);
    }
}

} // namespace
