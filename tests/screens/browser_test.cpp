// The file browser on folders made by the tests: what it lists and in which order, how the
// keys move the selection, going into folders and back, the search, long names, the limits of
// the list and of the path, and the recovery from folders that cannot be read. Also the path
// routines and the file-name prompt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/text.h"
#include "host/pc.h"
#include "screens/browser.h"
#include "screens/screen_fixture.h"

namespace {

// The browser's roots are "/" and the home folder: HOME points at a folder of the test's own,
// so the list's end is known.
class Browser : public ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        const char *old = std::getenv("HOME");
        had_home = old != nullptr;
        if (old) old_home = old;
        setenv("HOME", home.path("").c_str(), 1);
        build_drive_list();
        left_dir_name[0] = 0;
    }
    void TearDown() override {
        if (had_home) {
            setenv("HOME", old_home.c_str(), 1);
        } else {
            unsetenv("HOME");
        }
        ScreenFixture::TearDown();
    }

    std::string home_root() const { return home.path(""); } // with its trailing '/'
    std::string folder() const { return games.path(""); }

    static void make_folder(const temp_dir &dir, const std::string &name) {
        std::filesystem::create_directories(dir.path(name));
    }
    static void make_file(const temp_dir &dir, const std::string &name) { dir.write(name, {0x00}); }
    // GAME.SMS, GAME2.GG, NOTES.TXT, fish.sms, a hidden file and SUB holding DEEP/ and
    // inner.sms.
    void make_usual_folder() const {
        for (const char *name : {"GAME.SMS", "GAME2.GG", "NOTES.TXT", "fish.sms", ".hidden.sms",
                                 "SUB/inner.sms", "SUB/DEEP/deep.gg"}) {
            std::filesystem::create_directories(
                std::filesystem::path(games.path(name)).parent_path());
            make_file(games, name);
        }
    }

    // Runs the cartridge browser from the given path (a file path: its folder is browsed).
    static uint8_t browse(const std::string &start, uint32_t position = 0) {
        EXPECT_TRUE(copy_text(work_path, sizeof work_path, start.c_str()));
        browse_pos = position;
        return on_screen([] { return file_browser({".sms", ".gg", ""}); });
    }

    // What a list row shows from column 8 on, without the trailing blanks.
    static std::string shown(int row) {
        std::string text = grid_row(row).substr(8);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    // The rows of the list, top first, up to the first empty one.
    static std::vector<std::string> page() {
        std::vector<std::string> rows;
        for (int row = 1; row <= 22 && !shown(row).empty(); ++row)
            rows.push_back(shown(row));
        return rows;
    }
    static std::string top_mark() { return grid_row(0).substr(13, 6); }
    static std::string bottom_mark() { return grid_row(23).substr(13, 6); }

    temp_dir home;
    temp_dir games;
    bool had_home = false;
    std::string old_home;
};

TEST_F(Browser, ListsFoldersThenMatchingFilesThenTheRoots) {
    make_usual_folder();
    escape();
    EXPECT_EQ(browse(folder() + "GAME.SMS"), 1);
    // Folders first, then the files in alphabetical order whatever their letter case (fish
    // before GAME, which a plain byte order would put after it), then the roots. NOTES.TXT
    // has neither suffix; the dot file is hidden.
    EXPECT_EQ(page(), (std::vector<std::string>{"/..", "/SUB", "fish.sms", "GAME.SMS", "GAME2.GG",
                                                "/", home_root()}));
    // The suffixes stand at the left of the first rows.
    EXPECT_EQ(grid_row(0).substr(0, 6), ".sms  ");
    EXPECT_EQ(grid_row(1).substr(0, 6), ".gg   ");
    EXPECT_EQ(grid_row(2).substr(0, 6), "      ");
    EXPECT_EQ(top_mark(), "<<<>>>");
    EXPECT_EQ(bottom_mark(), "<MORE>");
    // The selection is the top row, inverse; a folder's '/' stays normal.
    EXPECT_FALSE(inverse_at(8, 1));
    EXPECT_TRUE(inverse_at(9, 1));
    EXPECT_TRUE(inverse_at(10, 1));
    EXPECT_FALSE(inverse_at(9, 2));
}

TEST_F(Browser, GoingIntoAFolderAndBackByDotDotSelectsIt) {
    make_usual_folder();
    struct enter_case {
        const char *what;
        std::function<void()> keys;
        uint8_t result;
        std::string path; // after a choice
        uint32_t position;
    };
    const enter_case cases[] = {
        {"into SUB, choose inner.sms",
         [] {
             down();
             enter();
             down();
             down();
             enter();
         },
         0, folder() + "SUB/inner.sms", 2},
        // Back in the parent SUB is selected: Enter goes into it again.
        {"into SUB, back, into SUB again",
         [] {
             down();
             enter();
             enter();
             enter();
             down();
             down();
             enter();
         },
         0, folder() + "SUB/inner.sms", 2},
        {"into SUB/DEEP and back twice, then a file",
         [] {
             down();
             enter();
             down();
             enter();
             enter(); // .. from DEEP: DEEP selected in SUB
             up();
             enter(); // .. from SUB: SUB selected
             down();
             down();
             enter();
         },
         0, folder() + "GAME.SMS", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.keys();
        EXPECT_EQ(browse(folder() + "GAME.SMS"), c.result);
        EXPECT_EQ(std::string(work_path), c.path);
        EXPECT_EQ(browse_pos, c.position);
    }

    // Left by "..", the list shows SUB selected on the top row.
    down();
    enter();
    enter();
    escape();
    EXPECT_EQ(browse(folder() + "GAME.SMS"), 1);
    EXPECT_EQ(shown(1), "/SUB");
    EXPECT_TRUE(inverse_at(9, 1));
    EXPECT_STREQ(left_dir_name, "SUB");
}

TEST_F(Browser, TypedLettersSelectTheFirstFileThatBeginsWithThem) {
    make_usual_folder();
    make_folder(games, "GAMES"); // a folder is never found by the search
    // The list: .., GAMES, SUB, fish.sms, GAME.SMS, GAME2.GG, then the roots.
    struct search_case {
        const char *typed;
        const char *chosen;
        uint32_t position;
    };
    const search_case cases[] = {
        {"g", "GAME.SMS", 4},
        {"ga", "GAME.SMS", 4},
        {"game2", "GAME2.GG", 5},
        // x finds nothing: the selection stays on GAME.SMS and the search text is emptied...
        {"gax", "GAME.SMS", 4},
        // ...so f starts a new search from the top.
        {"gaxf", "fish.sms", 3},
        {"fi", "fish.sms", 3},
        // Capitals search too, though 'G' shares its code with Home.
        {"GAME2", "GAME2.GG", 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.typed);
        enter();
        EXPECT_EQ(browse(folder() + "GAME.SMS"), 0);
        EXPECT_EQ(std::string(work_path), folder() + c.chosen);
        EXPECT_EQ(browse_pos, c.position);
    }
    // A key of the table ends the search: after Down, "f" starts a new one.
    type("g");
    down();
    type("f");
    enter();
    EXPECT_EQ(browse(folder() + "GAME.SMS"), 0);
    EXPECT_EQ(std::string(work_path), folder() + "fish.sms");
}

TEST_F(Browser, KeysMoveTheSelectionWithinTheList) {
    for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.sms", i);
        make_file(games, name);
    }
    // 33 entries: .. (0), f00-f29 (1-30), "/" (31), the home folder (32).
    auto entry = [this](uint32_t i) -> std::string {
        if (i == 0) return "/..";
        if (i == 31) return "/";
        if (i == 32) return home_root();
        char name[16];
        std::snprintf(name, sizeof name, "f%02u.sms", i - 1);
        return name;
    };
    struct move_case {
        const char *what;
        uint32_t start;
        std::function<void()> keys;
        uint32_t selected;
    };
    auto times = [](int n, void (*key)()) {
        return [n, key] {
            for (int i = 0; i < n; ++i)
                key();
        };
    };
    const move_case cases[] = {
        {"up on the first", 0, [] { up(); }, 0},
        {"down", 0, [] { down(); }, 1},
        {"down on the last", 32, [] { down(); }, 32},
        {"down past the end", 0, times(40, down), 32},
        {"up", 7, [] { up(); }, 6},
        {"page down", 0, [] { page_down(); }, 22},
        {"page down near the end", 20, [] { page_down(); }, 32},
        {"page down twice", 0, times(2, page_down), 32},
        {"page up", 30, [] { page_up(); }, 8},
        {"page up near the top", 5, [] { page_up(); }, 0},
        {"home", 17, [] { home_key(); }, 0},
        {"end", 3, [] { end_key(); }, 32},
        {"left and right do nothing", 4,
         [] {
             left();
             right();
         },
         4},
        {"a kept position past the list's end", 100, [] {}, 32},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.keys();
        escape();
        EXPECT_EQ(browse(folder() + "x.sms", c.start), 1);
        EXPECT_EQ(browse_pos, c.start); // cancelled: the position as it came
        EXPECT_EQ(shown(1), entry(c.selected));
        EXPECT_TRUE(inverse_at(9, 1));
        // The rows below follow the selection down to the list's end.
        std::vector<std::string> expected;
        for (uint32_t i = c.selected; i < 33 && expected.size() < 22; ++i)
            expected.push_back(entry(i));
        EXPECT_EQ(page(), expected);
        EXPECT_EQ(top_mark(), c.selected > 0 ? "<MORE>" : "<<<>>>");
        EXPECT_EQ(bottom_mark(), c.selected < 32 ? "<MORE>" : "<<<>>>");
    }
}

TEST_F(Browser, EscapeGivesBackTheStartingFolderAndPosition) {
    make_usual_folder();
    const std::string start = folder() + "GAME2.GG";
    home_key();
    down();
    enter(); // into SUB
    down();
    enter(); // into DEEP
    end_key();
    enter(); // into the home folder
    escape();
    EXPECT_EQ(browse(start, 4), 1);
    EXPECT_EQ(std::string(work_path), start);
    EXPECT_EQ(browse_pos, 4u);
    // The last list shown was the home folder's (empty but for .. and the roots).
    EXPECT_EQ(page(), (std::vector<std::string>{"/..", "/", home_root()}));
}

TEST_F(Browser, LongNamesShowTheirStartAndEndAndAreChosenWhole) {
    const std::string europe = "Sonic the Hedgehog Chaos (Europe).sms";
    const std::string brazil = "Sonic the Hedgehog Chaos (Brazil).sms";
    for (const std::string &name :
         {europe, brazil, std::string("abcdefghijklmnopqrst.sms"),
          std::string("abcdefghijklmnopqrstu.sms"), std::string("caf\xC3\xA9.gg")})
        make_file(games, name);
    make_folder(games, "A folder with a rather long name");
    escape();
    EXPECT_EQ(browse(folder() + "x.sms"), 1);
    // A file has columns 8-31 (24 cells), a folder's name 9-31 (23). A longer name shows as
    // many of its first characters as of its last around a '~' (one more at the start when
    // the count is odd). Bytes outside printable ASCII, here the two of an e with an accent,
    // show as '?'.
    EXPECT_EQ(page(), (std::vector<std::string>{
                          "/..",
                          "/A folder wi~r long name",
                          "abcdefghijklmnopqrst.sms", // 24 characters: all of it
                          "abcdefghijkl~opqrstu.sms",
                          "caf??.gg",
                          "Sonic the He~Brazil).sms",
                          "Sonic the He~Europe).sms",
                          "/",
                          home_root(),
                      }));

    // Choosing the Brazilian one opens it by its whole name; it was shown inverse, whole row.
    for (int i = 0; i < 5; ++i)
        down();
    enter();
    EXPECT_EQ(browse(folder() + "x.sms"), 0);
    EXPECT_EQ(std::string(work_path), folder() + brazil);
    EXPECT_EQ(shown(1), "Sonic the He~Brazil).sms");
    for (int column = 8; column < 32; ++column)
        EXPECT_TRUE(inverse_at(column, 1)) << column;
    EXPECT_EQ(shown(2), "Sonic the He~Europe).sms");
    EXPECT_FALSE(inverse_at(8, 2));
}

TEST_F(Browser, PathsThatWouldNotFitAreRefused) {
    // A folder whose path is 190 characters: "abc.sms" still fits in 199, a 14-character
    // name or a subfolder of 9 (with its '/') does not.
    std::string name(190 - folder().size() - 1, 'd');
    make_folder(games, name);
    const std::string deep = folder() + name + "/";
    ASSERT_EQ(deep.size(), 190u);
    make_folder(games, name + "/subfolder");
    make_file(games, name + "/abc.sms");
    make_file(games, name + "/abcdefghij.sms");
    // The list: .., subfolder, abc.sms, abcdefghij.sms, the roots. A refused Enter says why
    // until the next key.
    down();
    enter();
    escape();
    EXPECT_EQ(browse(deep + "x.sms"), 1);
    EXPECT_EQ(grid_row(0).substr(19), "PATH TOO LONG");
    EXPECT_EQ(shown(1), "/subfolder");

    down();
    enter(); // subfolder: refused, the list stays
    down();
    down();
    enter(); // abcdefghij.sms: refused
    up();
    enter(); // abc.sms
    EXPECT_EQ(browse(deep + "x.sms"), 0);
    EXPECT_EQ(std::string(work_path), deep + "abc.sms");
    EXPECT_EQ(browse_pos, 2u);
    EXPECT_EQ(grid_row(0).substr(19), std::string(13, ' '));
}

TEST_F(Browser, AFolderThatCannotBeReadLeavesTheListAsItWas) {
    make_usual_folder();
    // The home folder was there when the roots were listed, at start-up; it is gone now, as
    // a floppy taken out of its drive.
    std::filesystem::remove_all(home.path(""));
    end_key();
    enter(); // into the home folder: it cannot be read
    home_key();
    down();
    down();
    down();
    enter(); // GAME.SMS of the folder the browser stayed in
    EXPECT_EQ(browse(folder() + "x.sms"), 0);
    EXPECT_EQ(std::string(work_path), folder() + "GAME.SMS");
    EXPECT_EQ(browse_pos, 3u);
}

// The timer interrupt, run at the browser's key waits, takes SUB away once the page showing it
// has been drawn, so the folder vanishes between the listing and the Enter that goes into it.
std::string vanishing_folder;
bool vanished = false;
interrupt_handler saved_timer;

void set_timer_divisor(uint16_t divisor) {
    outb(PC_PORT_PIT_CONTROL, 0x36); // channel 0, low then high byte, square wave
    outb(PC_PORT_PIT_CHANNEL0, divisor & 0xFF);
    outb(PC_PORT_PIT_CHANNEL0, divisor >> 8);
}

TEST_F(Browser, AFolderThatVanishesBeforeItIsEnteredLeavesTheListAsItWas) {
    make_usual_folder();
    vanishing_folder = games.path("SUB");
    vanished = false;
    saved_timer = get_vector(PC_VECTOR_TIMER);
    set_vector(PC_VECTOR_TIMER, [] {
        if (!vanished && grid_row(2).substr(8, 4) == "/SUB") {
            std::filesystem::remove_all(vanishing_folder);
            vanished = true;
        }
        outb(PC_PORT_PIC_COMMAND, 0x20);
    });
    set_timer_divisor(12); // about 100 kHz: ticks fall due at every key wait

    down(); // SUB
    // Keys that change nothing, each a redraw and a wait: time for the timer to come.
    for (int i = 0; i < 10; ++i)
        left();
    enter(); // SUB is gone
    down();
    down();
    enter(); // the old list: GAME.SMS is still entry 3 (it would be 2 in a new one)
    uint8_t result = browse(folder() + "x.sms");

    set_timer_divisor(0); // the BIOS's own rate again
    set_vector(PC_VECTOR_TIMER, saved_timer);
    ASSERT_TRUE(vanished);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(work_path), folder() + "GAME.SMS");
    EXPECT_EQ(browse_pos, 3u);
}

TEST_F(Browser, AStartingFolderThatCannotBeReadFallsBackOnTheHomeFolder) {
    make_file(home, "home.sms");
    const std::string missing = "/no/such/folder/x.sms";
    escape();
    EXPECT_EQ(browse(missing, 5), 1);
    EXPECT_EQ(page(), (std::vector<std::string>{"/..", "home.sms", "/", home_root()}));
    EXPECT_EQ(std::string(work_path), missing);
    EXPECT_EQ(browse_pos, 5u);

    down();
    enter();
    EXPECT_EQ(browse(missing, 5), 0);
    EXPECT_EQ(std::string(work_path), home_root() + "home.sms");
    EXPECT_EQ(browse_pos, 1u);

    // With no root to fall back on there is nothing to browse: cancelled, no key read.
    std::memset(drive_names, 0, sizeof drive_names);
    type("x");
    EXPECT_EQ(browse(missing, 5), 1);
    EXPECT_EQ(std::string(work_path), missing);
    EXPECT_EQ(wait_key(), 'x');
}

TEST_F(Browser, AFolderPastTheListsSizeKeepsItsFirstEntriesAndTheRoots) {
    // 2,100 images and three folders named to sort after them by name.
    for (int i = 0; i < 2100; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.sms", i);
        make_file(games, name);
    }
    for (const char *name : {"zz1", "zz2", "zz3"})
        make_folder(games, name);
    // 2,104 entries and two roots for 2,048 places: .., the three folders and the first
    // 2,041 files (entries 0-2044), one line for the 59 left out (2045), the roots (2046-7).
    end_key();
    up();
    up();
    up();
    escape();
    EXPECT_EQ(browse(folder() + "x.sms"), 1);
    EXPECT_EQ(page(),
              (std::vector<std::string>{"f2040.sms", "<59 MORE NOT SHOWN>", "/", home_root()}));

    escape();
    EXPECT_EQ(browse(folder() + "x.sms"), 1);
    std::vector<std::string> top = page();
    ASSERT_EQ(top.size(), 22u);
    EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + 5),
              (std::vector<std::string>{"/..", "/zz1", "/zz2", "/zz3", "f0000.sms"}));

    // Enter on the line that counts does nothing.
    end_key();
    up();
    up();
    enter();
    up();
    enter();
    EXPECT_EQ(browse(folder() + "x.sms"), 0);
    EXPECT_EQ(std::string(work_path), folder() + "f2040.sms");
    EXPECT_EQ(browse_pos, 2044u);
}

TEST(BrowserPaths, SuffixTest) {
    struct suffix_case {
        const char *suffix;
        const char *name;
        bool matches;
    };
    const suffix_case cases[] = {
        {".sms", "GAME.SMS", true},      {".gg", "game.Gg", true},   {".sms", "x.sms", true},
        {".msd", "SNAP.MSD", true},      {"", "GAME.SMS", false},    {".sms", ".sms", false},
        {".sms", "sms", false},          {".gg", "GAME.GGD", false}, {".ggd", "a.gg", false},
        {".sms", "GAME.SMS.bak", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(has_suffix(c.suffix, c.name), c.matches) << c.suffix << " " << c.name;
}

TEST(BrowserPaths, StripFileNameKeepsTheFolder) {
    struct strip_case {
        const char *path;
        const char *folder;
    };
    const strip_case cases[] = {
        {"/home/user/games/sonic.sms", "/home/user/games/"},
        {"/games/", "/games/"},
        {"/corvale", "/"},
        {"build/corvale", "build/"},
        {"corvale", "./"}, // a bare name is in the current folder
        {"", "./"},
        {"C:\\GAMES\\SONIC.SMS", "C:\\GAMES\\"},
        {"a\\b/c.gg", "a\\b/"},
    };
    for (const auto &c : cases) {
        char path[PATH_BUFFER_SIZE];
        std::snprintf(path, sizeof path, "%s", c.path);
        strip_file_name(path);
        EXPECT_STREQ(path, c.folder) << c.path;
    }
}

TEST(BrowserPaths, ParentFolderAndTheNameLeft) {
    struct parent_case {
        std::string path;
        bool done;
        std::string parent;
        const char *left;
    };
    std::string many_ups;
    for (int i = 0; i < 66; ++i)
        many_ups += "../";
    const parent_case cases[] = {
        {"/home/user/", true, "/home/", "user"},
        {"/home/", true, "/", "home"},
        {"/", true, "/", ""},
        {"sub/", true, "./", "sub"},
        {"./sub/", true, "./", "sub"},
        {"./", true, "../", ""},
        {"../", true, "../../", ""},
        {"a/../", true, "a/../../", ""},
        {"C:\\GAMES\\", true, "C:\\", "GAMES"},
        {many_ups, false, many_ups, "kept"}, // 198 characters: one "../" more would not fit
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(copy_text(work_path, sizeof work_path, c.path.c_str()));
        std::snprintf(left_dir_name, sizeof left_dir_name, "%s", "kept");
        EXPECT_EQ(path_parent(), c.done);
        EXPECT_EQ(std::string(work_path), c.parent);
        EXPECT_STREQ(left_dir_name, c.left);
    }
}

TEST(BrowserPaths, AppendingAFolderAddsASlashIfItFits) {
    struct append_case {
        std::string path;
        const char *name;
        bool done;
        std::string result;
    };
    const std::string p195(195, 'p'), p196(196, 'p');
    const append_case cases[] = {
        {"/games/", "SUB", true, "/games/SUB/"},
        {"./", "a b", true, "./a b/"},
        {p195, "abc", true, p195 + "abc/"}, // 199 characters
        {p196, "abc", false, p196},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(copy_text(work_path, sizeof work_path, c.path.c_str()));
        EXPECT_EQ(path_append_dir(c.name), c.done);
        EXPECT_EQ(std::string(work_path), c.result);
    }
}

using FileNamePrompt = ScreenFixture;

TEST_F(FileNamePrompt, StartsFromTheFolderAndLeavesOutTheCursorKeys) {
    struct prompt_case {
        const char *what;
        std::function<void()> keys;
        uint8_t result;
        const char *path;
    };
    const prompt_case cases[] = {
        {"a name typed after the folder",
         [] {
             type("shot.pcx");
             enter();
         },
         0, "/games/shot.pcx"},
        {"cursor keys do nothing",
         [] {
             type("a");
             up();
             down();
             left();
             right();
             home_key();
             end_key();
             type("b");
             enter();
         },
         0, "/games/ab"},
        // No other key without a character either, though Page Up shares its code with 'I'.
        {"page up types nothing, a capital I is typed",
         [] {
             page_up();
             type("I");
             enter();
         },
         0, "/games/I"},
        {"backspace reaches into the folder",
         [] {
             for (int i = 0; i < 3; ++i)
                 press(SCAN_BACKSPACE);
             type("x");
             enter();
         },
         0, "/gamx"},
        {"escape cancels",
         [] {
             type("no");
             escape();
         },
         1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::snprintf(work_path, sizeof work_path, "%s", "/games/old.pcx");
        c.keys();
        EXPECT_EQ(on_screen([] { return file_name_prompt(4, "Save Screen"); }), c.result);
        if (c.path) {
            EXPECT_STREQ(work_path, c.path);
        }
    }
    // The window: the title on row 5, the path on row 7 with the cursor after it.
    std::snprintf(work_path, sizeof work_path, "%s", "/games/old.pcx");
    escape();
    on_screen([] { return file_name_prompt(4, "Save Snap File"); });
    EXPECT_EQ(grid_row(5).substr(0, 16), " Save Snap File ");
    EXPECT_EQ(grid_row(7).substr(0, 8), "/games/ ");
    EXPECT_TRUE(inverse_at(7, 7));
    EXPECT_FALSE(inverse_at(6, 7));
}

} // namespace
