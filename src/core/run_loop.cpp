// Start-up, the run loop and shut-down. The loop alternates between the interpreter, which
// returns at the end of a scan line once run_state is not 0, and the screen or file action
// that run_state asks for.
#include "core/run_loop.h"

#include <cstdio>

#include "core/boards.h"
#include "core/cartridge.h"
#include "core/command_line.h"
#include "core/config_file.h"
#include "core/machine.h"
#include "core/report.h"
#include "core/settings.h"
#include "core/speed.h"
#include "core/text.h"
#include "files/pcx.h"
#include "files/snapshot.h"
#include "host/pc.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "screens/browser.h"
#include "screens/help.h"
#include "screens/options.h"
#include "screens/par.h"
#include "screens/text.h"
#include "sound/psg.h"
#include "sound/speaker.h"
#include "sound/vgm.h"
#include "video/display.h"
#include "video/lightgun.h"
#include "video/render.h"
#include "video/scheduler.h"
#include "z80/z80.h"

uint32_t cart_browse_pos;
uint32_t snap_browse_pos;

constexpr uint8_t VDP_REG4_RESET = 0xFF; // register 4 after a reset: the mode-4 renderer

// work_path and the directory fields are all 200-byte buffers: these copies always fit.
static void copy_path(char *dst, const char *src) {
    copy_text(dst, PATH_BUFFER_SIZE, src);
}

bool start_up(int argc, char **argv) {
    help_requested = 0;
    run_state = RUN_EMULATE;
    return_to_help = 0;
    cart_browse_pos = 0;
    snap_browse_pos = 0;
    help_cursor = 0;
    options_cursor = 0;
    sound_cursor = 0;
    joy_cursor = 0;
    par_cursor = 0;
    // The folders start as the player's current folder, never the program's own (which a player
    // cannot write to once it is installed); a cartridge named on the command line moves the
    // cartridge browser to its folder, unless the configuration names one.
    settings_defaults("");
    dos_start_folder(nullptr, emu_settings.romdir, PATH_BUFFER_SIZE);
    dos_start_folder(nullptr, emu_settings.snapdir, PATH_BUFFER_SIZE);
    dos_start_folder(nullptr, emu_settings.pcxdir, PATH_BUFFER_SIZE);

    allocate_machine_memory();
    if (run_state == RUN_QUIT) {
        // Nothing below can run without the machine's buffers: release what was obtained and
        // end as a normal shut-down would.
        free_machine_memory();
        std::printf("%s\n", corvale_banner);
        return false;
    }
    dos_install_critical_error_handler();
    build_drive_list();
    machine_reset();
    par_clear();
    calibrate_delay();
    emu_settings.screen_kind = 8;
    emu_settings.bytes_pp = 1;
    emu_settings.flip = 1;
    emu_settings.mono = 0;

    read_config_file();
    parse_command_line(argc, argv);
    if (help_requested) return false;
    if (cart_loaded) print_board();

    opl_found = opl_detect();
    font_load();

    if (emu_settings.joysticks == 0xFF) {
        emu_settings.joysticks = 0;
    } else {
        detect_joysticks();
    }
    if (emu_settings.joysticks != 0) std::printf("Joysticks %d\n", emu_settings.joysticks);
    measure_centres();

    mouse_present = mouse_reset();
    if (mouse_present) {
        mouse_hide();
    } else {
        emu_settings.lightgun = 0;
    }

    if (!cart_loaded && run_state != RUN_QUIT) run_state = RUN_LOAD_CART;

    display_init();
    measure_all_frame_costs();
    z80_state.pc = 0;
    z80_state.sp = 0;

    render_mode = gg_mode ? RENDER_GG : RENDER_SMS;
    if (!emu_settings.frameskip_fixed) choose_frameskip(VDP_REG4_RESET);
    choose_slowdown(VDP_REG4_RESET);

    kbd_hook();
    clear_screen();
    return true;
}

// Completes a cartridge change made from the browser, or undoes it.
static void load_from_browser() {
    uint8_t previous_gg_cart = gg_cart;
    gg_cart = ends_with_nocase(work_path, ".gg") ? 1 : 0;
    if (load_cartridge() == 0) {
        gg_mode = gg_cart;
        z80_state.halted = 0;
        if (cart_loaded) print_board();
        par_clear();
        if (emu_settings.keepspeed) {
            render_mode = gg_mode;
            emu_settings.slowdown = 0;
            choose_frameskip(VDP_REG4_RESET);
            choose_slowdown(VDP_REG4_RESET);
        }
        opl_reset();
        clear_screen();
    } else {
        gg_cart = previous_gg_cart;
    }
    build_scr_line();
}

static void load_cart_action() {
    copy_path(work_path, emu_settings.romdir);
    browse_pos = cart_browse_pos;
    uint8_t cancelled = file_browser({".sms", ".gg", ".sg", ".sc", ".zip"});
    cart_browse_pos = browse_pos;
    if (!cancelled) load_from_browser();
    copy_path(emu_settings.romdir, work_path);
    if (!cart_loaded) run_state = RUN_QUIT;
}

static void load_snap_action() {
    copy_path(work_path, emu_settings.snapdir);
    browse_pos = snap_browse_pos;
    uint8_t cancelled = file_browser({".msd", ".ggd"});
    snap_browse_pos = browse_pos;
    if (!cancelled) {
        uint8_t previous_gg_cart = gg_cart;
        if (load_snapshot() == 0) {
            z80_state.halted = 0;
            par_clear();
            gg_mode = gg_cart;
        } else {
            gg_cart = previous_gg_cart;
        }
        build_scr_line();
    }
    copy_path(emu_settings.snapdir, work_path);
    decode_all_rows();
}

// A save through the file-name prompt; the directory is remembered only after a good save.
// The savers are called by name rather than through a pointer: in the browser build a wait (the
// question before a file is replaced) hands the page its thread back through direct calls only.
enum class save_kind : uint8_t { screen_dump, snapshot };

static void save_action(char *directory, const char *title, save_kind kind) {
    copy_path(work_path, directory);
    if (file_name_prompt(4, title) != 0) return;
    uint8_t saved = kind == save_kind::screen_dump ? pcx_save() : save_snapshot();
    if (saved == 1) copy_path(directory, work_path);
}

void act_on_run_state() {
    uint8_t request = run_state;
    switch (request) {
    case RUN_HELP:
        // The help screen itself leaves the next request in run_state.
        help_screen();
        return;
    case RUN_SAVE_SCREEN:
        save_action(emu_settings.pcxdir, "Save Screen", save_kind::screen_dump);
        break;
    case RUN_CHEATS:
        par_screen();
        break;
    case RUN_JOYSTICK_OPTIONS:
        joystick_screen();
        break;
    case RUN_LOAD_CART:
        load_cart_action();
        break;
    case RUN_SAVE_SNAP:
        save_action(emu_settings.snapdir, "Save Snap File", save_kind::snapshot);
        break;
    case RUN_LOAD_SNAP:
        load_snap_action();
        break;
    case RUN_OPTIONS:
        options_screen();
        break;
    case RUN_QUIT:
        return;
    case RUN_SOUND_OPTIONS:
        sound_screen();
        if (emu_settings.sound) {
            sound_resume();
        } else {
            sound_silence();
        }
        break;
    case RUN_NOTHING:
        break;
    case RUN_QUIT_PROMPT:
        if (quit_prompt()) {
            run_state = RUN_QUIT;
            return;
        }
        break;
    default:
        break;
    }
    // A request to end the program made during the action (a failed load) stands.
    if (run_state == RUN_QUIT) return;
    if (return_to_help) {
        return_to_help = 0;
        run_state = RUN_HELP;
    } else {
        run_state = RUN_EMULATE;
    }
}

void run_loop() {
    while (run_state != RUN_QUIT) {
        if (host_quit_requested()) {
            run_state = RUN_QUIT;
            break;
        }
        frameskip_count = 0xFF; // the next frame is drawn
        sound_silence();
        act_on_run_state();
        // A request to end the program that a screen answered (its key wait gives Escape)
        // ends it here, before the game runs another frame.
        if (run_state != RUN_EMULATE || host_quit_requested()) continue;
        if (emu_settings.sound) sound_resume();
        if (emu_settings.screen_kind == 1) {
            run_z80_nodraw();
        } else if (gg_mode) {
            run_z80_gg();
        } else {
            run_z80_sms();
        }
        pcx_keep_shown_picture(); // before a screen covers it
    }
}

void shut_down() {
    if (cart_loaded) save_battery_ram(rom_page_count);
    if (sound_log_open) sound_log_close();
    if (vgm_recording) vgm_stop();
    free_machine_memory();
    kbd_unhook();
    display_shutdown();
    opl_shutdown();
    std::printf("%s\n", corvale_banner);
}

int program_main(int argc, char **argv) {
    if (!start_up(argc, argv)) return 1;
    vgm_start_requested();
    run_loop();
    shut_down();
    return 0;
}
