// Battery RAM against a hostile disk: the disk full while the file is written, a battery file
// that is a folder. Every time a message, the older file as it was, and the game going on.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/settings.h"
#include "support/machine_fixture.h"

namespace {

std::vector<uint8_t> two_pages() {
    return std::vector<uint8_t>(2 * ROM_PAGE_SIZE, 0x11);
}

void fill_cart_ram(uint8_t value) {
    mapper_write(0xFFFC, 0x08);
    for (uint16_t a = 0x8000; a < 0xC000; a += 0x100)
        write_bank[a >> 13][a] = value;
    mapper_write(0xFFFC, 0x00);
}

using FileFaults = machine_fixture;

// The disk fills up part way through the new battery file: a file size limit makes the write
// fail as a full disk would (the signal it raises is ignored, so the write reports the error).
TEST_F(FileFaults, DiskFullWhileBatteryRamIsWrittenKeepsTheOlderFile) {
    dir.write("game.sms", two_pages());
    std::vector<uint8_t> older(BRAM_BANK_SIZE, 0x42);
    dir.write("game.sav", older);
    std::snprintf(work_path, sizeof work_path, "%s", dir.path("game.sms").c_str());
    ASSERT_EQ(load_cartridge(), 0);
    fill_cart_ram(0x99);

    std::fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        testing::internal::CaptureStdout();
        save_battery_ram(rom_page_count);
        std::string out = testing::internal::GetCapturedStdout();
        _exit(out == "Can't create Save File : " + dir.path("game.sav") + "\n" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not reported";
    EXPECT_EQ(dir.read("game.sav"), older);
    EXPECT_FALSE(dir.exists("game.sav.tmp"));
}

// A folder where the battery file should be: the game starts with cleared RAM, and its RAM
// cannot be kept, which the player is told; the folder stays.
TEST_F(FileFaults, BatteryFileThatIsAFolder) {
    dir.write("game.sms", two_pages());
    std::filesystem::create_directory(dir.path("game.sav"));
    dir.write("game.sav/inside", {1, 2, 3});
    std::snprintf(work_path, sizeof work_path, "%s", dir.path("game.sms").c_str());
    testing::internal::CaptureStdout();
    ASSERT_EQ(load_cartridge(), 0);
    std::string loaded = testing::internal::GetCapturedStdout();
    EXPECT_EQ(run_state, RUN_EMULATE) << loaded; // the game goes on
    EXPECT_EQ(cart_loaded, 1);
    EXPECT_EQ(BRAM[0][0], 0);
    EXPECT_EQ(loaded,
              "SAV file " + dir.path("game.sav") + " is a folder, battery RAM will not be kept\n");

    fill_cart_ram(0x77);
    testing::internal::CaptureStdout();
    save_battery_ram(rom_page_count);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Can't create Save File : " + dir.path("game.sav") + "\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("game.sav")));
    EXPECT_EQ(dir.read("game.sav/inside"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(dir.exists("game.sav.tmp"));
}

} // namespace
