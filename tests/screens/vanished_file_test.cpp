// A file that vanishes between the browser's listing and its load (another program removed it
// while the player chose): the load says the file is not there, and the game that was running
// goes on unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/run_loop.h"
#include "core/text.h"
#include "host/pc.h"
#include "host/pc_internal.h"
#include "screens/screen_fixture.h"

namespace {

// Set while a test runs: the file the first published picture (the browser's list) removes.
std::string file_to_remove;

void remove_file_once_shown() {
    if (file_to_remove.empty()) return;
    std::filesystem::remove(file_to_remove);
    file_to_remove.clear();
}

class VanishedFile : public ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The running game: two pages whose every byte is 0x11.
        games.write("running.sms", std::vector<uint8_t>(2 * ROM_PAGE_SIZE, 0x11));
        ASSERT_TRUE(copy_text(work_path, sizeof work_path, games.path("running.sms").c_str()));
        testing::internal::CaptureStdout();
        ASSERT_EQ(load_cartridge(), 0);
        testing::internal::GetCapturedStdout();
        RAM_C000[0x100] = 0x5A;
        pc_core.on_publish = remove_file_once_shown;
    }
    void TearDown() override {
        pc_core.on_publish = nullptr;
        file_to_remove.clear();
        ScreenFixture::TearDown();
    }

    // Chooses the file in the browser of the run state's action: "g" finds it, Enter loads.
    std::string choose_vanishing(uint8_t state, const std::string &name) {
        games.write(name, std::vector<uint8_t>(2 * ROM_PAGE_SIZE, 0x22));
        file_to_remove = games.path(name);
        copy_text(emu_settings.romdir, sizeof emu_settings.romdir, games.path("").c_str());
        copy_text(emu_settings.snapdir, sizeof emu_settings.snapdir, games.path("").c_str());
        type("g");
        enter();
        run_state = state;
        testing::internal::CaptureStdout();
        on_screen([] { act_on_run_state(); });
        return testing::internal::GetCapturedStdout();
    }

    void expect_game_unchanged() {
        EXPECT_EQ(cart_loaded, 1);
        EXPECT_EQ(z80_read_byte(0x0000), 0x11);
        EXPECT_EQ(z80_read_byte(0x7FFF), 0x11);
        EXPECT_EQ(RAM_C000[0x100], 0x5A);
        EXPECT_EQ(run_state, RUN_EMULATE);
        EXPECT_FALSE(host_quit_requested());
        EXPECT_FALSE(bios_key_available()); // the keys were all read
    }

    temp_dir games;
};

TEST_F(VanishedFile, CartridgeGoneBeforeItsLoad) {
    std::string out = choose_vanishing(RUN_LOAD_CART, "gone.sms");
    EXPECT_NE(out.find("File " + games.path("gone.sms") + " not present"), std::string::npos)
        << out;
    expect_game_unchanged();
}

TEST_F(VanishedFile, SnapshotGoneBeforeItsLoad) {
    std::string out = choose_vanishing(RUN_LOAD_SNAP, "gone.msd");
    EXPECT_NE(out.find("File " + games.path("gone.msd") + " not present"), std::string::npos)
        << out;
    expect_game_unchanged();
}

} // namespace
