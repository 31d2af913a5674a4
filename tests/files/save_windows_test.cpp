// The windows and failures both savers share: the overwrite question and its keys, the window
// that reports a file not written and waits for Escape, names too long for their extension, and
// failed writes (no room for the temporary file, a full disk, a rename that fails) that leave
// the older file as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "files/files_fixture.h"
#include "host/pc_internal.h"
#include "files/pcx.h"
#include "files/snapshot.h"

namespace {

struct saver {
    const char *what;
    uint8_t (*save)();
    const char *extension; // of the file a Master System machine writes
    const char *title;
    int title_column;
};

const saver savers[] = {
    {"snapshot", save_snapshot, ".msd", "SAVE SNAP FILE", 9},
    {"screen dump", pcx_save, ".pcx", "SAVE SCREEN", 10},
};

const std::vector<uint8_t> older_file = {'o', 'l', 'd', 0, 1, 2, 3};

class SaveWindowTest : public files_fixture {
  protected:
    std::string file_name(const saver &s) const { return std::string("shot") + s.extension; }
    // An older file of the name the save will write, and work_path naming it without extension.
    void older(const saver &s) {
        dir.write(file_name(s), older_file);
        set_work_path(dir.path("shot"));
    }
    void expect_failure_window(const saver &s, const char *message) {
        EXPECT_EQ(menu_text(s.title_column, 4, static_cast<int>(strlen(s.title))), s.title);
        EXPECT_EQ(menu_text(5, 10, static_cast<int>(strlen(message))), message);
        EXPECT_EQ(menu_text(5, 17, 23), "PRESS ESCAPE TO RETURN.");
    }
    // The older file is replaced in a child process whose writes the restriction makes fail: the
    // save answers Y, shows the failure window, takes Escape and returns 0 there; here the older
    // file is as it was and nothing else is in the folder.
    template <typename Restriction>
    void expect_failed_save_in_child(const saver &s, Restriction restrict_writes) {
        older(s);
        press(KEY_Y);
        press(KEY_ESCAPE);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!restrict_writes()) _exit(2);
            uint8_t result = s.save();
            const char *message = "Could not create file!";
            bool window_shown = menu_text(5, 10, static_cast<int>(strlen(message))) == message;
            bool escape_read = !host_quit_requested() && !key_left_over();
            _exit(result == 0 && window_shown && escape_read ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "result 0 after the failure window's Escape";
        EXPECT_EQ(dir.read(file_name(s)), older_file);
        EXPECT_EQ(files_in_dir(), std::vector<std::string>{file_name(s)});
        // The keys went to the child.
        while (bios_key_available())
            bios_read_key();
        std::filesystem::remove(dir.path(file_name(s)));
    }
    // The keys queued were all read, and none of the waits ran out of keys (that answers Escape
    // and asks the program to end).
    void expect_keys_used_up() {
        EXPECT_FALSE(host_quit_requested());
        EXPECT_FALSE(key_left_over());
    }
};

struct answer_case {
    const char *what;
    std::vector<std::pair<uint8_t, bool>> keys; // scan code, shifted
    uint8_t result;
};

TEST_F(SaveWindowTest, OverwriteQuestionTakesYesNoOrEscape) {
    const answer_case cases[] = {
        {"y", {{KEY_Y, false}}, 1},
        {"Y", {{KEY_Y, true}}, 1},
        {"n", {{KEY_N, false}}, 0},
        {"N", {{KEY_N, true}}, 0},
        {"Escape", {{KEY_ESCAPE, false}}, 0},
        {"other keys are ignored, then y", {{KEY_X, false}, {KEY_A, true}, {KEY_Y, false}}, 1},
        {"other keys are ignored, then n", {{KEY_X, false}, {KEY_N, false}}, 0},
    };
    for (const saver &s : savers) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(s.what) + ": " + c.what);
            older(s);
            for (const auto &k : c.keys)
                press(k.first, k.second);
            EXPECT_EQ(s.save(), c.result);
            std::vector<uint8_t> now = dir.read(file_name(s));
            if (c.result == 1)
                EXPECT_NE(now, older_file);
            else
                EXPECT_EQ(now, older_file);
            // The question: the title, the path on row 6, the question on row 17.
            EXPECT_EQ(menu_text(s.title_column, 4, static_cast<int>(strlen(s.title))), s.title);
            const std::string path = dir.path(file_name(s)).substr(0, 32);
            EXPECT_EQ(menu_text(0, 6, static_cast<int>(path.size())), path);
            EXPECT_EQ(menu_text(8, 17, 16), "Overwrite (Y/N)?");
            expect_keys_used_up();
            EXPECT_EQ(files_in_dir(), std::vector<std::string>{file_name(s)});
        }
        std::filesystem::remove(dir.path(file_name(s)));
    }
}

TEST_F(SaveWindowTest, NewFileIsWrittenWithoutAQuestion) {
    for (const saver &s : savers) {
        SCOPED_TRACE(s.what);
        set_work_path(dir.path("new"));
        EXPECT_EQ(s.save(), 1);
        EXPECT_TRUE(dir.exists(std::string("new") + s.extension));
        EXPECT_EQ(pc_frame_count(), 0u); // no key wait let time pass
        EXPECT_FALSE(host_quit_requested());
    }
}

// Between the question and the failure window the game's keyboard handler is back on vector
// 9: of the keys typed ahead only the one the BIOS already holds reaches the second window.
TEST_F(SaveWindowTest, FileThatCannotBeCreatedIsReportedUntilEscape) {
    struct create_case {
        const char *what;
        bool older_file;
        std::vector<uint8_t> keys;
    };
    const create_case cases[] = {
        {"replacing an older file", true, {KEY_Y, KEY_ESCAPE}},
        {"a new file; other keys do not close the window", false, {KEY_A, KEY_N, KEY_ESCAPE}},
    };
    for (const saver &s : savers) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(s.what) + ": " + c.what);
            set_work_path(dir.path("shot"));
            if (c.older_file) older(s);
            // A directory in the way of the temporary file beside the target.
            const std::string in_the_way = file_name(s) + ".tmp";
            std::filesystem::create_directory(dir.path(in_the_way));
            for (uint8_t k : c.keys)
                press(k);
            EXPECT_EQ(s.save(), 0);
            if (c.older_file)
                EXPECT_EQ(dir.read(file_name(s)), older_file);
            else
                EXPECT_FALSE(dir.exists(file_name(s)));
            expect_failure_window(s, "Could not create file!");
            expect_keys_used_up();
            std::filesystem::remove(dir.path(in_the_way));
            std::filesystem::remove(dir.path(file_name(s)));
        }
    }
}

TEST_F(SaveWindowTest, RenameThatFailsLeavesNoTemporaryFile) {
    for (const saver &s : savers) {
        SCOPED_TRACE(s.what);
        // A directory of the target's name: it can be opened, so the question comes, but no
        // file can be renamed over it.
        std::filesystem::create_directory(dir.path(file_name(s)));
        set_work_path(dir.path("shot"));
        press(KEY_Y);
        press(KEY_ESCAPE);
        EXPECT_EQ(s.save(), 0);
        EXPECT_TRUE(std::filesystem::is_directory(dir.path(file_name(s))));
        expect_failure_window(s, "Could not create file!");
        expect_keys_used_up();
        EXPECT_EQ(files_in_dir(), std::vector<std::string>{file_name(s)});
        std::filesystem::remove(dir.path(file_name(s)));
    }
}

// A disk that fills while the file is written: a file size limit far below the file's size
// (root's writes are not stopped by permissions, this limit holds).
TEST_F(SaveWindowTest, WriteThatFailsPartWayKeepsTheOlderFile) {
    for (const saver &s : savers) {
        SCOPED_TRACE(s.what);
        expect_failed_save_in_child(s, [] {
            rlimit limit{1000, 1000};
            std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        });
    }
}

// A folder nobody may write in. Root writes anywhere, so the child becomes the unprivileged user
// "nobody" (65534) first.
TEST_F(SaveWindowTest, ReadOnlyFolderShowsTheWindowAndKeepsTheOlderFile) {
    for (const saver &s : savers) {
        SCOPED_TRACE(s.what);
        const std::string folder = dir.path("");
        expect_failed_save_in_child(s, [&folder] {
            const uid_t nobody = 65534;
            return chmod(folder.c_str(), 0555) == 0 &&
                   (geteuid() != 0 || (setgid(nobody) == 0 && setuid(nobody) == 0));
        });
        ASSERT_EQ(chmod(dir.path("").c_str(), 0700), 0);
    }
}

// A signal that comes while a file is written only asks the program to end: the file is written
// whole, byte for byte as without the signal, and the program ends afterwards.
TEST_F(SaveWindowTest, SignalDuringTheWriteLeavesAWholeFile) {
    pc_install_signal_handlers();
    for (const saver &s : savers) {
        SCOPED_TRACE(s.what);
        set_work_path(dir.path("quiet"));
        ASSERT_EQ(s.save(), 1);
        std::raise(SIGTERM);
        set_work_path(dir.path("signalled"));
        EXPECT_EQ(s.save(), 1);
        EXPECT_TRUE(host_quit_requested());
        EXPECT_EQ(dir.read(std::string("signalled") + s.extension),
                  dir.read(std::string("quiet") + s.extension));
        pc_quit.store(false); // the request is answered
    }
    std::signal(SIGTERM, SIG_DFL);
}

TEST_F(SaveWindowTest, NameWithoutRoomForTheExtensionIsRefused) {
    for (const saver &s : savers) {
        SCOPED_TRACE(s.what);
        // 199 characters with the extension fit the 200-byte work_path; 200 do not.
        const std::string prefix = dir.path("");
        const std::string fits = prefix + std::string(195 - prefix.size(), 'f');
        const std::string too_long = prefix + std::string(196 - prefix.size(), 't');
        set_work_path(fits);
        EXPECT_EQ(s.save(), 1);
        EXPECT_EQ(std::string(work_path), fits + s.extension);

        set_work_path(too_long + ".x");
        press(KEY_ESCAPE);
        EXPECT_EQ(s.save(), 0);
        EXPECT_EQ(std::string(work_path), too_long + ".x"); // neither cut nor changed
        EXPECT_FALSE(dir.exists(too_long.substr(prefix.size()) + s.extension));
        expect_failure_window(s, "File name too long!");
        expect_keys_used_up();
        std::filesystem::remove(fits + s.extension);
    }
}

} // namespace
