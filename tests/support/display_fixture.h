// A Master System with its buffers obtained, reset, and the host display set up: where the
// tests of the renderers and of the display output start from.
#pragma once
#include <gtest/gtest.h>

#include "core/machine.h"
#include "core/settings.h"
#include "video/display.h"

class DisplayFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        settings_defaults("corvale");
        allocate_machine_memory();
        gg_cart = 0;
        gg_mode = 0;
        machine_reset();
        display_init();
    }
    void TearDown() override {
        display_shutdown();
        gg_mode = 0;
        free_machine_memory();
    }
};
