// Every menu screen opened and closed over a running game, a Master System and a Game Gear
// image, with and without colour approximation: the game's display state comes back whole, so
// the picture drawn from it is the picture the game showed before the screen opened.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/machine.h"
#include "core/settings.h"
#include "host/front_end.h"
#include "input/keyboard.h"
#include "screens/help.h"
#include "screens/options.h"
#include "screens/text.h"
#include "support/image_boot.h"
#include "video/display.h"
#include "video/render.h"
#include "video/vdp.h"

namespace {

// Everything the renderers and the host palette read.
struct display_state {
    std::vector<uint8_t> regs, vpal, colours, vram;
    uint8_t hscroll, vscroll, display_on, left_blank, gg_mode;
    uint8_t *name_table, *evram_source;
    pc_picture picture;
};

display_state capture() {
    display_state s;
    s.regs.assign(vdp_reg, vdp_reg + VDP_REGISTERS);
    s.vpal.assign(VPAL, VPAL + VPAL_SIZE);
    s.colours.assign(colour_map, colour_map + 32);
    s.vram.assign(VRAM, VRAM + VRAM_SIZE); // the first sprite's Y lives here
    s.hscroll = hscroll;
    s.vscroll = vscroll;
    s.display_on = display_on;
    s.left_blank = left_blank;
    s.gg_mode = gg_mode;
    s.name_table = name_table;
    s.evram_source = evram_source;
    redraw_screen();
    pc_read_current(&s.picture);
    return s;
}

struct image_case {
    const char *path;
    uint8_t colourapprox;
};

TEST(MenuOverAGame, EveryScreenGivesTheDisplayStateBack) {
    const image_case cases[] = {
        {"../shared/roms/sms/homebrew/vg-fighter.sms", 0},
        {"../shared/roms/sms/homebrew/vg-fighter.sms", 1},
        {"../shared/roms/gg/homebrew/zoopemup.gg", 0},
        {"../shared/roms/gg/homebrew/zoopemup.gg", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " approx " << int(c.colourapprox));
        std::vector<std::vector<uint8_t>> pages;
        ASSERT_TRUE(read_image_pages(c.path, pages));
        settings_defaults("corvale");
        emu_settings.colourapprox = c.colourapprox;
        ASSERT_TRUE(start_image_pc(150, ""));
        testing::internal::CaptureStdout();
        font_load(); // the generated font beside the test program
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(run_state, RUN_EMULATE);
        boot_image(c.path, pages);
        decode_all_rows();
        run_image_frames(); // the frame count ends the run; every key wait now answers Escape
        ASSERT_NE(sat_y[0], 0xD0) << "a sprite should be showing for this check to mean much";

        clear_screen(); // as closing a screen leaves the host screen
        display_state before = capture();
        uint8_t first_sprite_y = sat_y[0];

        kbd_unhook();
        help_screen();
        kbd_unhook();
        quit_prompt();
        kbd_unhook();
        options_screen();
        kbd_unhook();
        sound_screen();
        kbd_unhook();
        joystick_screen();

        EXPECT_EQ(sat_y[0], first_sprite_y);
        display_state after = capture();
        EXPECT_EQ(after.regs, before.regs);
        EXPECT_EQ(after.vpal, before.vpal);
        EXPECT_EQ(after.colours, before.colours);
        EXPECT_EQ(after.vram, before.vram);
        EXPECT_EQ(after.hscroll, before.hscroll);
        EXPECT_EQ(after.vscroll, before.vscroll);
        EXPECT_EQ(after.display_on, before.display_on);
        EXPECT_EQ(after.left_blank, before.left_blank);
        EXPECT_EQ(after.gg_mode, before.gg_mode);
        EXPECT_EQ(after.name_table, before.name_table);
        EXPECT_EQ(after.evram_source, before.evram_source);
        EXPECT_EQ(std::memcmp(after.picture.dac, before.picture.dac, sizeof before.picture.dac), 0);
        EXPECT_EQ(after.picture.overscan, before.picture.overscan);
        EXPECT_EQ(std::memcmp(after.picture.pixels, before.picture.pixels, 64000), 0);

        unboot_image();
        pc_shutdown();
        release_image();
        emu_settings.colourapprox = 0;
    }
}

} // namespace
