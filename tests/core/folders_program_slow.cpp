// Where a player's files are looked for and written, in whole-program runs on the headless PC with
// the program installed elsewhere: the cartridge browser (F5) starts in the folder of the
// cartridge named on the command line or in the current folder, screen dumps (F2) and snapshots
// (F6) go to the current folder, and corvale.ini comes from the current folder or, when there is
// none, from the settings folder ($XDG_CONFIG_HOME/corvale/, ~/.config/corvale/).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/menu_picture.h"
#include "support/program_run.h"
#include "support/key_script_text.h"

namespace {

// Where the program would be installed: a folder that is not there, so nothing can be found or
// written beside it.
const char *const INSTALLED_PROGRAM = "/opt/corvale-not-here/bin/corvale";

struct program_run {
    int status = -1;
    std::string out;
    std::vector<std::string> text; // the last picture read through the menu font
};

// Runs the installed program from the folder with these arguments, to the end of the key script.
program_run run_in(const std::string &folder, std::vector<std::string> args,
                   const std::string &keys) {
    args.insert(args.begin(), INSTALLED_PROGRAM);
    host_options opts;
    opts.frames = 100000;
    opts.keys = keys;
    program_run run;
    in_folder current(folder);
    run.status = run_headless_program(args, opts, &run.out);
    pc_picture picture;
    pc_read_published(&picture);
    run.text = menu_picture_text(picture);
    pc_shutdown();
    run_state = RUN_EMULATE;
    return run;
}

// The browser's list: folders as '/' in column 8 and the name after it, files from column 8;
// the selected entry (the first, "..") on row 1.
std::string listed_at(const program_run &run, int row) {
    std::string line = run.text.at(static_cast<size_t>(row)).substr(8);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// A folder holding only a copy of the demo cartridge, named as a player would name it.
struct play_folder {
    temp_dir dir;
    play_folder() { std::filesystem::copy_file("roms/demo.sms", dir.path("game.sms")); }
    std::string path() const { return dir.path(""); }
};

// Start-up spends about 60 frames on the speed measurement: every script starts at 100.
TEST(Folders, BrowserListsTheFolderOfTheNamedCartridgeAndSavesGoToTheCurrentOne) {
    play_folder play;
    std::string keys = "100:f2" + typed("shot", 110) + key_at(130, "return") + key_at(200, "f6") +
                       typed("snap", 210) + key_at(230, "return") + key_at(300, "f5");
    program_run run = run_in(play.path(), {"game.sms"}, keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(play.dir.exists("shot.pcx")) << run.out;
    EXPECT_TRUE(play.dir.exists("snap.msd")) << run.out;
    EXPECT_EQ(run.text[0].substr(0, 4), ".sms");
    EXPECT_EQ(listed_at(run, 1), "/..");
    EXPECT_EQ(listed_at(run, 2), "game.sms");
}

TEST(Folders, WithoutACartridgeTheBrowserOpensOnTheCurrentFolder) {
    play_folder play;
    program_run run = run_in(play.path(), {}, "");
    EXPECT_EQ(listed_at(run, 1), "/..");
    EXPECT_EQ(listed_at(run, 2), "game.sms");
}

// A cartridge named in another folder takes the browser there; the saves stay in the current one.
TEST(Folders, CartridgeInAnotherFolderTakesOnlyTheBrowserThere) {
    play_folder play;
    std::filesystem::create_directory(play.dir.path("roms"));
    std::filesystem::copy_file("roms/demo.sms", play.dir.path("roms/other.sms"));
    std::string keys =
        key_at(100, "f6") + typed("snap", 110) + key_at(130, "return") + key_at(200, "f5");
    program_run run = run_in(play.path(), {"roms/other.sms"}, keys);
    EXPECT_TRUE(play.dir.exists("snap.msd")) << run.out;
    EXPECT_FALSE(play.dir.exists("roms/snap.msd"));
    EXPECT_EQ(listed_at(run, 2), "other.sms");
}

// corvale.ini's folders stand over the ones the program starts with.
TEST(Folders, ConfigurationFoldersStandOverTheStartingOnes) {
    play_folder play;
    temp_dir roms, saves;
    roms.write("from_ini.sms", std::vector<uint8_t>(0x4000, 0));
    play.dir.write_text("corvale.ini",
                        "romdir = " + roms.path("") + "\nsnapdir = " + saves.path("") + "\n");
    std::string keys =
        key_at(100, "f6") + typed("snap", 110) + key_at(130, "return") + key_at(200, "f5");
    program_run run = run_in(play.path(), {"game.sms"}, keys);
    EXPECT_TRUE(saves.exists("snap.msd")) << run.out;
    EXPECT_FALSE(play.dir.exists("snap.msd"));
    EXPECT_EQ(listed_at(run, 2), "from_ini.sms");
}

// The browser shows which corvale.ini was read: each names a folder holding one cartridge.
struct settings_case {
    const char *what;
    bool in_current_folder, in_settings_folder;
    const char *listed; // the file the browser lists
    bool message;       // "File corvale.ini not present"
};

TEST(Folders, SettingsComeFromTheCurrentFolderFirstThenTheSettingsFolder) {
    const settings_case cases[] = {
        {"only the settings folder's", false, true, "settings.sms", false},
        {"both: the current folder's", true, true, "current.sms", false},
        {"only the current folder's", true, false, "current.sms", false},
        {"neither", false, false, "game.sms", true},
    };
    for (const settings_case &c : cases) {
        SCOPED_TRACE(c.what);
        play_folder play;
        temp_dir config_home, current_roms, settings_roms;
        current_roms.write("current.sms", std::vector<uint8_t>(0x4000, 0));
        settings_roms.write("settings.sms", std::vector<uint8_t>(0x4000, 0));
        if (c.in_current_folder)
            play.dir.write_text("corvale.ini", "romdir = " + current_roms.path("") + "\n");
        if (c.in_settings_folder) {
            std::filesystem::create_directory(config_home.path("corvale"));
            config_home.write_text("corvale/corvale.ini", "; the player's settings\nromdir = " +
                                                              settings_roms.path("") + "\n");
        }
        scoped_env xdg("XDG_CONFIG_HOME", config_home.path("").c_str());
        program_run run = run_in(play.path(), {}, "");
        EXPECT_EQ(listed_at(run, 2), c.listed);
        EXPECT_EQ(run.out.find("File corvale.ini not present") != std::string::npos, c.message)
            << run.out;
    }
}

// Without XDG_CONFIG_HOME (or with a relative one, which the rules pass over) the settings folder
// is ~/.config/corvale/.
TEST(Folders, SettingsFolderIsUnderHomeWithoutAnAbsoluteXdgConfigHome) {
    for (const char *config_home : {static_cast<const char *>(nullptr), "relative/config"}) {
        SCOPED_TRACE(config_home ? config_home : "unset");
        play_folder play;
        temp_dir home, roms;
        roms.write("home.sms", std::vector<uint8_t>(0x4000, 0));
        std::filesystem::create_directories(home.path(".config/corvale"));
        home.write_text(".config/corvale/corvale.ini", "romdir = " + roms.path("") + "\n");
        scoped_env home_env("HOME", home.path("").c_str());
        scoped_env xdg("XDG_CONFIG_HOME", config_home);
        program_run run = run_in(play.path(), {}, "");
        EXPECT_EQ(listed_at(run, 2), "home.sms");
    }
}

} // namespace
