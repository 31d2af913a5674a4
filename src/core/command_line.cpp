// The command line: each switch sets a field of the settings record, each name ending in
// ".sms", ".gg", ".sg" or ".sc" loads that cartridge (a later one replaces an earlier one).
#include "core/command_line.h"

#include <cstdio>
#include <cstring>

#include "core/boards.h"
#include "core/cartridge.h"
#include "core/machine.h"
#include "core/report.h"
#include "core/settings.h"
#include "core/text.h"
#include "z80/z80.h"

uint8_t help_requested;

void print_help_text() {
    std::printf("%s\n", corvale_banner);
    std::printf("\nOptions:\n");
    std::printf("/?     - This help.\n");
    std::printf("/quiet - Sound is off.\n");
    std::printf("/li <number> - Select Line Int");
    std::printf(" Method (0-2)\n");
    std::printf("/delay <number> - Set delay level");
    std::printf(" (0-65535)\n");
    std::printf("/frame <number> - Set frame skip");
    std::printf(" (0-255)\n");
    std::printf("/nofm - No Japanese FM chip\n");
    std::printf("/jap - Japanese Mark 3\n");
    std::printf("/nojoy - No Joystick Detection\n");
    std::printf("/ggpad - Use Gravis Gamepad (or");
    std::printf(" equivalent 4 button pad)\n");
    std::printf("/4bpad - Use other 4 button pad\n");
    std::printf("/p2joy - Lets you play 2 player SMS games");
    std::printf(" if you have only 1 joystick\n");
    std::printf("/bswap - Swaps button 1 & 2 on PC Joystick\n");
    std::printf("/ggbig - Use larger GG screen\n");
    std::printf("/approx - Use colour approximation\n");
    std::printf("/noborder - No colour border\n");
    std::printf("/262 - Use 262 line option\n");
    std::printf("/speed <number> - Set target ");
    std::printf("speed (0-65535)\n");
    std::printf("/opl2 - Use if you only have an OPL2 chip\n");
    std::printf("/opl3s - For OPL3 chips that require slow accessing\n");
    std::printf("/opl3vs - For OPL3 chips that require very slow accessing\n");
    std::printf("/swapspk - Swaps the speakers\n");
    std::printf("/mono    - mono EGA mode (no screen)\n");
    std::printf("/lightgun - Use mouse as lightgun\n");
    std::printf("<filename> If the file has a .sms");
    std::printf(" or a .gg extension it");
    std::printf(" will be accepted.\n");
    std::printf("\nPress F1 when in the emulator");
    std::printf(" for the help screen.\n");
}

// A switch without a number. Every table entry equal to the name takes effect.
struct plain_switch {
    const char *name;
    void (*apply)();
};

// A switch that reads a number from the next argument.
struct number_switch {
    const char *name;
    void (*apply)(uint32_t value);
};

static const plain_switch plain_switches[] = {
    {"nofm", [] { emu_settings.fmsound = 0; }},
    {"jap", [] { emu_settings.language = 1; }},
    {"nojoy", [] { emu_settings.joysticks = 0xFF; }},
    {"ggpad", [] { emu_settings.fourbuttonpad = 1; }},
    {"4bpad", [] { emu_settings.fourbuttonpad = 2; }},
    {"p2joy", [] { emu_settings.p2joy = 1; }},
    {"bswap", [] { emu_settings.buttonswap = 1; }},
    {"ggbig", [] { emu_settings.ggscreen = 1; }},
    {"approx", [] { emu_settings.colourapprox = 1; }},
    {"noborder", [] { emu_settings.noborder = 1; }},
    {"262", [] { emu_settings.lines_per_frame = 262; }},
    {"opl3s",
     [] {
         emu_settings.adlibspeed = 2;
         emu_settings.opl3 = 1;
     }},
    {"opl3vs",
     [] {
         emu_settings.adlibspeed = 1;
         emu_settings.opl3 = 1;
     }},
    {"swapspk", [] { emu_settings.swapspeakers = 1; }},
    {"opl2",
     [] {
         emu_settings.adlibspeed = 1;
         emu_settings.opl3 = 0;
     }},
    {"quiet",
     [] {
         emu_settings.sound = 0;
         emu_settings.adlib = 0;
     }},
    {"mono",
     [] {
         emu_settings.screen_kind = 1;
         emu_settings.bytes_pp = 0;
         emu_settings.mono = 1;
     }},
    {"flip", [] { emu_settings.flip = emu_settings.flip ? 0 : 1; }},
    {"lightgun", [] { emu_settings.lightgun = 1; }},
};

static const number_switch number_switches[] = {
    {"delay", [](uint32_t v) { emu_settings.slowdown = static_cast<uint16_t>(v); }},
    {"frame",
     [](uint32_t v) {
         emu_settings.frameskip = static_cast<uint8_t>(v);
         emu_settings.frameskip_fixed = 1;
     }},
    {"li",
     [](uint32_t v) {
         uint8_t mode = static_cast<uint8_t>(v);
         emu_settings.lineintmode = mode > 2 ? 0 : mode;
     }},
    {"speed", [](uint32_t v) { emu_settings.speed = static_cast<uint16_t>(v); }},
    {"top", [](uint32_t v) { emu_settings.top_line = static_cast<uint16_t>(v); }},
};

// Applies one switch name (already lower-cased). Returns how many following arguments it used.
static int apply_switch(const char *name, const char *next) {
    for (const auto &s : plain_switches)
        if (std::strcmp(name, s.name) == 0) s.apply();
    for (const auto &s : number_switches) {
        if (std::strcmp(name, s.name) != 0) continue;
        // Given last with no number after it, the switch changes nothing.
        if (!next) return 0;
        s.apply(read_decimal(next));
        return 1;
    }
    return 0;
}

// Loads one cartridge named on the command line. Returns whether the name was accepted.
static bool load_named_cartridge(const char *name, uint8_t game_gear) {
    if (!copy_text(work_path, sizeof work_path, name)) {
        std::printf("File name longer than %d characters, not loaded : %s\n", PATH_BUFFER_SIZE - 1,
                    name);
        if (!cart_loaded) map_dummy_memory();
        return false;
    }
    uint8_t previous_gg_cart = gg_cart;
    gg_cart = game_gear;
    if (load_cartridge() == 0) {
        z80_state.halted = 0;
        gg_mode = game_gear;
    } else {
        // The cartridge loaded before, if any, keeps running as it was.
        gg_cart = previous_gg_cart;
        if (!cart_loaded) map_dummy_memory();
    }
    if (run_state != RUN_QUIT) run_state = RUN_EMULATE;
    return true;
}

// '-' always starts a switch. '/' also starts one, except where it starts a file path: a
// name with a further '/' in it, or a file that exists (switch names hold no '/').
static bool is_switch(const char *argument) {
    if (argument[0] == '-') return true;
    if (argument[0] != '/') return false;
    if (std::strchr(argument + 1, '/')) return false;
    if (std::FILE *f = std::fopen(argument, "rb")) {
        std::fclose(f);
        return false;
    }
    return true;
}

void parse_command_line(int argc, char **argv) {
    if (run_state == RUN_QUIT) return;
    bool accepted = false;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (is_switch(argument)) {
            char name[PATH_BUFFER_SIZE];
            std::snprintf(name, sizeof name, "%s", argument + 1);
            lower_case(name);
            if (std::strcmp(name, "?") == 0) {
                print_help_text();
                free_machine_memory();
                help_requested = 1;
                run_state = RUN_QUIT;
                return;
            }
            i += apply_switch(name, i + 1 < argc ? argv[i + 1] : nullptr);
            continue;
        }
        if (ends_with_nocase(argument, ".sms") || sg_image_name(argument)) {
            if (load_named_cartridge(argument, 0)) accepted = true;
        } else if (ends_with_nocase(argument, ".gg")) {
            if (load_named_cartridge(argument, 1)) accepted = true;
        } else if (!accepted) {
            std::printf("File did not have .sms or .gg");
            std::printf(" extension, so I did not know\n");
            std::printf("how to deal with it.\n");
        }
    }
}
