// The directory search that stands in for DOS's: every entry of a folder with its whole name,
// and which of them can be entered or loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

#include "core/temp_dir.h"
#include "host/pc.h"

namespace {

std::map<std::string, dos_entry_kind> entries_of(const std::string &path) {
    std::map<std::string, dos_entry_kind> found;
    dos_directory *directory = dos_open_directory(path.c_str());
    EXPECT_NE(directory, nullptr) << path;
    if (!directory) return found;
    char name[DOS_NAME_SIZE];
    dos_entry_kind kind;
    while (dos_next_entry(directory, name, &kind))
        found[name] = kind;
    dos_close_directory(directory);
    return found;
}

TEST(DirectorySearch, EveryEntryWithWhatItIs) {
    temp_dir dir;
    namespace fs = std::filesystem;
    const std::string long_name = std::string(240, 'n') + ".sms"; // longer than any DOS name
    dir.write("game.sms", {0});
    dir.write(long_name, {0});
    fs::create_directory(dir.path("sub"));
    fs::create_directory_symlink(dir.path("sub"), dir.path("link to sub"));
    fs::create_symlink(dir.path("game.sms"), dir.path("link to game.sms"));
    fs::create_symlink(dir.path("gone.sms"), dir.path("dangling.sms"));
    ASSERT_EQ(mkfifo(dir.path("pipe.sms").c_str(), 0600), 0);

    const std::map<std::string, dos_entry_kind> expected = {
        {".", DOS_ENTRY_DIRECTORY},
        {"..", DOS_ENTRY_DIRECTORY},
        {"game.sms", DOS_ENTRY_FILE},
        {long_name, DOS_ENTRY_FILE},
        {"sub", DOS_ENTRY_DIRECTORY},
        {"link to sub", DOS_ENTRY_DIRECTORY}, // a link is what it points to
        {"link to game.sms", DOS_ENTRY_FILE},
        {"dangling.sms", DOS_ENTRY_OTHER}, // points nowhere: nothing to load
        {"pipe.sms", DOS_ENTRY_OTHER},     // opening it would wait for a writer
    };
    EXPECT_EQ(entries_of(dir.path("")), expected);
    // With or without the trailing separator, the same folder.
    EXPECT_EQ(entries_of(dir.path("sub")), entries_of(dir.path("sub") + "/"));
}

TEST(DirectorySearch, WhatIsNotAReadableFolderIsNotOpened) {
    temp_dir dir;
    dir.write("game.sms", {0});
    EXPECT_EQ(dos_open_directory(dir.path("missing").c_str()), nullptr);
    EXPECT_EQ(dos_open_directory(dir.path("game.sms").c_str()), nullptr);
    EXPECT_EQ(dos_open_directory(""), nullptr);
}

} // namespace
