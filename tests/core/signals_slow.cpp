// SIGTERM and SIGINT sent to the emulator, run as its own process on the headless PC at the
// console's speed: during play and during start-up's speed measurements, the program leaves
// through its normal shut-down, with the battery RAM the game wrote in its ".sav".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/temp_dir.h"
#include "support/emulator_path.h"
#include "support/ram_writer.h"

namespace {

struct ended {
    bool exited = false;
    int status = -1;
    double seconds_after_signal = 0;
    std::string output;
};

// Starts the emulator on the image, sends the signal after the delay, and waits for the end.
ended signal_after(const std::string &image, int sig, std::chrono::milliseconds delay,
                   const temp_dir &dir) {
    std::string out_path = dir.path("out.txt");
    pid_t child = fork();
    if (child == 0) {
        int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        std::string exe = emulator_path();
        execl(exe.c_str(), exe.c_str(), "--headless", "--realtime", image.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    ended e;
    if (child < 0) return e;
    std::this_thread::sleep_for(delay);
    kill(child, sig);
    auto sent = std::chrono::steady_clock::now();
    int status = 0;
    for (int waited = 0; waited < 1000; ++waited) { // ten seconds at most
        if (waitpid(child, &status, WNOHANG) == child) {
            e.exited = WIFEXITED(status);
            e.status = e.exited ? WEXITSTATUS(status) : -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!e.exited && e.status == -1 && waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    e.seconds_after_signal =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    auto bytes = dir.read("out.txt");
    e.output.assign(bytes.begin(), bytes.end());
    return e;
}

const char *const CLOSING_LINE = "Corvale V1.0 by the Corvale team\n";

TEST(Signals, DuringPlayTheBatteryRamIsSaved) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        temp_dir dir;
        dir.write("ram.sms", ram_writer());
        ended e = signal_after(dir.path("ram.sms"), sig, std::chrono::milliseconds(2000), dir);
        ASSERT_TRUE(e.exited) << e.output;
        EXPECT_EQ(e.status, 0);
        EXPECT_LT(e.seconds_after_signal, 2.0);
        EXPECT_NE(e.output.find(CLOSING_LINE), std::string::npos) << e.output;
        std::vector<uint8_t> saved = dir.read("ram.sav");
        ASSERT_EQ(saved.size(), 0x4000u);
        EXPECT_EQ(saved[0], 0x5A);
    }
}

// The speed measurements run before the first frame of the game: the signal ends them, and no
// frame of the game runs (so there is no battery RAM to keep).
TEST(Signals, DuringStartUpsMeasurementsTheProgramEndsNormally) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        temp_dir dir;
        dir.write("ram.sms", ram_writer());
        ended e = signal_after(dir.path("ram.sms"), sig, std::chrono::milliseconds(150), dir);
        ASSERT_TRUE(e.exited) << e.output;
        EXPECT_EQ(e.status, 0);
        EXPECT_LT(e.seconds_after_signal, 2.0);
        EXPECT_NE(e.output.find(CLOSING_LINE), std::string::npos) << e.output;
        EXPECT_FALSE(dir.exists("ram.sav"));
    }
}

} // namespace
