// The speed estimate, the frame-skip and slow-down choices, and the 311/262 cost conversion.
#include <gtest/gtest.h>

#include <vector>

#include "core/settings.h"
#include "core/speed.h"

namespace {

class SpeedModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_defaults("corvale");
        render_mode = RENDER_SMS;
        base_cost = 0;
        for (auto &row : draw_cost)
            for (auto &c : row)
                c = 0;
    }
};

// A console frame is 400 units, so an estimated frame time T gives 40000 / T percent.
TEST_F(SpeedModelTest, EstimateDividesDrawCostByFrameskipAndAddsTheWait) {
    base_cost = 100;
    draw_cost[0][DRAW_KIND_SMS] = 60;
    draw_cost[0][DRAW_KIND_GG_SMALL] = 20;
    draw_cost[0][DRAW_KIND_GG_LARGE] = 40;
    draw_cost[1][DRAW_KIND_SMS] = 300;
    struct Case {
        uint8_t reg4, render, ggscreen, frameskip;
        uint16_t slowdown, expected;
    } cases[] = {
        {0xFF, RENDER_SMS, 0, 1, 0, 40000 / 160},
        {0xFF, RENDER_SMS, 0, 2, 0, 40000 / 130},
        {0xFF, RENDER_SMS, 0, 1, 40, 40000 / 200},
        {0xFF, RENDER_GG, 0, 1, 0, 40000 / 120},
        {0xFF, RENDER_GG, 1, 1, 0, 40000 / 140},
        {0xFF, RENDER_NONE, 1, 1, 0, 40000 / 140}, // anything but 0 counts as Game Gear
        {3, RENDER_SMS, 0, 1, 0, 40000 / 400},
        {3, RENDER_SMS, 0, 3, 0, 40000 / 200},
        {3, RENDER_SMS, 0, 0, 0, 40000 / 100}, // frameskip 0 draws nothing: no draw cost
        {0xFF, RENDER_SMS, 0, 0, 300, 40000 / 400},
    };
    for (const Case &c : cases) {
        render_mode = c.render;
        emu_settings.ggscreen = c.ggscreen;
        emu_settings.frameskip = c.frameskip;
        emu_settings.slowdown = c.slowdown;
        EXPECT_EQ(percent_speed(c.reg4), c.expected)
            << "reg4 " << int(c.reg4) << " render " << int(c.render) << " skip " << int(c.frameskip)
            << " wait " << c.slowdown;
    }
}

TEST_F(SpeedModelTest, FastMachineKeepsFrameskipOneAndWaitsDownToTheTarget) {
    base_cost = 100;
    draw_cost[0][DRAW_KIND_SMS] = 60; // estimate 250 percent at frameskip 1
    emu_settings.speed = 100;
    emu_settings.frameskip = 3;
    choose_frameskip(0xFF);
    EXPECT_EQ(emu_settings.frameskip, 1);
    // 40000 / T <= 100 first holds at T = 397 (40000 / 397 = 100 in integers): 397 - 160.
    EXPECT_EQ(choose_slowdown(0xFF), 237);
    EXPECT_EQ(emu_settings.slowdown, 237);
    EXPECT_EQ(percent_speed(0xFF), 100);
    emu_settings.slowdown = 236;
    EXPECT_GT(percent_speed(0xFF), 100);
}

TEST_F(SpeedModelTest, SlowMachineSkipsFiveFramesAndDoesNotWait) {
    base_cost = 300;
    draw_cost[0][DRAW_KIND_SMS] = 900; // even at frameskip 5: 40000 / 480 = 83 percent
    emu_settings.speed = 100;
    emu_settings.slowdown = 50;
    choose_frameskip(0xFF);
    EXPECT_EQ(emu_settings.frameskip, 5);
    EXPECT_EQ(choose_slowdown(0xFF), 0);
}

TEST_F(SpeedModelTest, FrameskipIsTheSmallestThatReachesTheTarget) {
    base_cost = 200;
    draw_cost[0][DRAW_KIND_SMS] = 600;
    emu_settings.speed = 100; // needs 200 + 600 / f <= 400: f = 3
    choose_frameskip(0xFF);
    EXPECT_EQ(emu_settings.frameskip, 3);
}

TEST_F(SpeedModelTest, FrameskipAboveFiveIsLeftAlone) {
    base_cost = 100;
    draw_cost[0][DRAW_KIND_SMS] = 60;
    for (uint8_t skip : {6, 9, 255}) {
        emu_settings.frameskip = skip;
        choose_frameskip(0xFF);
        EXPECT_EQ(emu_settings.frameskip, skip);
    }
}

TEST_F(SpeedModelTest, RetuneUsesTheRegister4Class) {
    base_cost = 100;
    draw_cost[0][DRAW_KIND_SMS] = 20;
    draw_cost[1][DRAW_KIND_SMS] = 900;
    emu_settings.speed = 100;
    emu_settings.frameskip_fixed = 1; // does not protect frameskip here
    retune_speed(3);
    EXPECT_EQ(emu_settings.frameskip, 3); // 100 + 900 / 3 = 400
    EXPECT_EQ(emu_settings.slowdown, 0);
    retune_speed(0xFF);
    EXPECT_EQ(emu_settings.frameskip, 1);
    EXPECT_EQ(emu_settings.slowdown, 397 - 120);
}

TEST_F(SpeedModelTest, LineCountChangesScaleTheBaseCost) {
    struct Case {
        uint32_t before;
        uint16_t from, to;
        uint32_t after;
    } cases[] = {
        // 40000 / 100 = 400 frames; / 5 * 6 = 480; 40000 / 480 = 83.
        {100, 311, 262, 83},
        // 40000 / 83 = 481; / 6 * 5 = 400; 40000 / 400 = 100.
        {83, 262, 311, 100},
        // 40000 / 7 = 5714; / 5 * 6 = 6852; 40000 / 6852 = 5.
        {7, 311, 262, 5},
        {100, 311, 311, 100},
    };
    for (const Case &c : cases) {
        base_cost = c.before;
        base_cost_for_lines(c.from, c.to);
        EXPECT_EQ(base_cost, c.after) << c.before << " " << c.from << "->" << c.to;
    }
}

TEST_F(SpeedModelTest, ConversionOfAVerySlowFrameDoesNotDivideByZero) {
    base_cost = 50000; // 40000 / 50000 = 0 frames
    base_cost_for_lines(311, 262);
    EXPECT_EQ(base_cost, 40000u);
}

} // namespace

// The frame-cost measurement runs the real interpreter and scheduler for ten frames, then puts
// the machine back as it found it.
#include "core/machine.h"
#include "host/pc_internal.h"
#include "video/display.h"
#include "video/scheduler.h"
#include "video/vdp.h"
#include "z80/z80.h"

namespace {

TEST(FrameCostMeasurement, RunsTenFramesAndRestoresTheMachine) {
    settings_defaults("corvale");
    allocate_machine_memory();
    machine_reset();
    display_init();
    std::vector<uint8_t> page(ROM_PAGE_SIZE, 0x00);
    rom_pages[0] = page.data();
    rom_page_count = 1;
    set_initial_map();
    uint8_t *slices_before[SLICE_COUNT];
    for (int s = 0; s < SLICE_COUNT; ++s)
        slices_before[s] = read_slice[s];
    emu_settings.frameskip = 4;
    emu_settings.ggscreen = 1;
    gg_mode = 0;
    vdp_reg[4] = 0xF1;
    run_state = RUN_HELP;
    uint64_t host_frames_before = pc_core.frames_emulated;

    uint32_t cost = measure_frame_cost(3, 1, 0, 1);

    EXPECT_GE(cost, 1u);
    EXPECT_EQ(measured_frames, 10);
    // The measurement's frames are not the game's: the front end neither counts nor shows them.
    EXPECT_EQ(pc_core.frames_emulated, host_frames_before);
    EXPECT_EQ(measuring, 0);
    EXPECT_EQ(z80_state.halted, 0);
    EXPECT_EQ(hscroll, 0);
    EXPECT_EQ(emu_settings.frameskip, 4);
    EXPECT_EQ(emu_settings.ggscreen, 1);
    EXPECT_EQ(gg_mode, 0);
    EXPECT_EQ(vdp_reg[4], 0xF1);
    EXPECT_EQ(run_state, RUN_HELP);
    for (int s = 0; s < SLICE_COUNT; ++s) {
        EXPECT_EQ(read_slice[s], slices_before[s]) << s;
        EXPECT_EQ(read_bank[s] + s * SLICE_SIZE, read_slice[s]) << s;
    }
    // Register 1 and the display flag keep the measurement's values.
    EXPECT_EQ(vdp_reg[1], 0x60);
    EXPECT_EQ(display_on, 1);

    run_state = RUN_EMULATE;
    display_shutdown();
    rom_pages[0] = nullptr;
    rom_page_count = 0;
    free_machine_memory();
}

} // namespace
