// A powered-on machine without a cartridge, for the port, VDP and scheduler tests: the
// buffers are obtained, the settings are the built-in defaults, the machine is reset and the
// host display is set up.
#pragma once
#include <gtest/gtest.h>

#include "core/machine.h"
#include "core/settings.h"
#include "video/display.h"
#include "video/ports.h"
#include "video/render.h"
#include "video/scheduler.h"
#include "video/vdp.h"
#include "z80/z80.h"

class VideoMachineTest : public ::testing::Test {
  protected:
    void SetUp() override { power_on(false); }
    void TearDown() override {
        display_shutdown();
        free_machine_memory();
        evram_source = nullptr;
        gg_cart = 0;
        run_state = RUN_EMULATE;
    }
    // Resets as for a Master System or Game Gear cartridge.
    void power_on(bool game_gear) {
        settings_defaults("corvale");
        free_machine_memory();
        allocate_machine_memory();
        gg_cart = game_gear ? 1 : 0;
        gg_mode = gg_cart;
        machine_reset();
        set_initial_map();
        evram_source = VRAM;
        display_init(); // the scheduler draws picture lines on the host screen
        run_state = RUN_EMULATE;
    }
    static void control(uint8_t first, uint8_t second) {
        port_out(PORT_VDP_CONTROL, first);
        port_out(PORT_VDP_CONTROL, second);
    }
    static void data(uint8_t value) { port_out(PORT_VDP_DATA, value); }
    static uint8_t read_data() { return port_in(PORT_VDP_DATA); }
};
