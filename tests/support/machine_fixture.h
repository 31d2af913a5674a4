// A fixture for tests of the program's start-up, cartridge and run-loop code: default settings,
// a freshly allocated and reset machine with no cartridge, and a temporary directory for the
// files a test writes. Afterwards any battery RAM is saved (into that directory, where the
// test pointed the cartridge) and the machine's memory released.
#pragma once
#include <gtest/gtest.h>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/settings.h"
#include "core/temp_dir.h"

class machine_fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_defaults("corvale");
        run_state = RUN_EMULATE;
        cart_loaded = 0;
        gg_cart = 0;
        allocate_machine_memory();
        machine_reset();
    }
    void TearDown() override {
        save_battery_ram(rom_page_count);
        free_machine_memory();
        run_state = RUN_EMULATE;
    }
    temp_dir dir;
};
