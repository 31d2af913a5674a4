// The run loop's request handling and the shut-down's battery save and closing line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/report.h"
#include "core/run_loop.h"
#include "core/settings.h"
#include "core/temp_dir.h"
#include "support/machine_fixture.h"

namespace {

class RunLoopTest : public machine_fixture {
  protected:
    void SetUp() override {
        return_to_help = 0;
        machine_fixture::SetUp();
    }
    void TearDown() override {
        machine_fixture::TearDown();
        return_to_help = 0;
    }
};

TEST_F(RunLoopTest, RequestsReturnToTheGameOrToTheHelpScreen) {
    run_state = RUN_NOTHING;
    act_on_run_state();
    EXPECT_EQ(run_state, RUN_EMULATE);

    // A function started from the help screen's list leads back to the help screen.
    run_state = RUN_NOTHING;
    return_to_help = 1;
    act_on_run_state();
    EXPECT_EQ(run_state, RUN_HELP);
    EXPECT_EQ(return_to_help, 0);

    run_state = RUN_QUIT;
    return_to_help = 1;
    act_on_run_state();
    EXPECT_EQ(run_state, RUN_QUIT); // the end of the program is never overwritten
}

TEST_F(RunLoopTest, ShutDownWritesBatteryRamAndPrintsTheClosingLine) {
    dir.write("game.sms", std::vector<uint8_t>(2 * ROM_PAGE_SIZE, 0x01));
    std::snprintf(work_path, sizeof work_path, "%s", dir.path("game.sms").c_str());
    ASSERT_EQ(load_cartridge(), 0);
    mapper_write(0xFFFC, 0x08);
    write_bank[4][0x8000] = 0xC3;
    write_bank[5][0xBFFF] = 0x3C;

    testing::internal::CaptureStdout();
    shut_down();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, std::string(corvale_banner) + "\n");
    EXPECT_EQ(std::string(corvale_banner).rfind("Corvale V1.0", 0), 0u);
    EXPECT_LE(std::string(corvale_banner).size(), 32u); // fits the help screen's row

    std::vector<uint8_t> saved = dir.read("game.sav");
    ASSERT_EQ(saved.size(), static_cast<size_t>(BRAM_BANK_SIZE));
    EXPECT_EQ(saved[0], 0xC3);
    EXPECT_EQ(saved[0x3FFF], 0x3C);
    EXPECT_EQ(cart_loaded, 0);
    EXPECT_EQ(RAM_C000, nullptr);
}

} // namespace
