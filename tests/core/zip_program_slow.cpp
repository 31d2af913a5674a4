// Zipped cartridges in whole-program runs on the headless PC: each archive gives the picture of
// the image it should load (the same image run from its own file gives the same picture) or its
// message, with the cartridge named before it still running; battery RAM goes beside the zip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/settings.h"
#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/menu_picture.h"
#include "support/program_run.h"
#include "support/ram_writer.h"
#include "support/zip_writer.h"

namespace {

struct program_run {
    int status = -1;
    std::string out;
    std::vector<uint8_t> rgb;      // the last picture, 320 x 200
    std::vector<std::string> text; // the same read through the menu font
};

constexpr long FRAMES = 300; // the start-up's speed measurement takes about 60 of them

program_run run(const std::vector<std::string> &images, const std::string &keys = "") {
    std::vector<std::string> args = {"corvale"};
    args.insert(args.end(), images.begin(), images.end());
    host_options opts;
    opts.frames = FRAMES;
    opts.keys = keys;
    program_run r;
    r.status = run_headless_program(args, opts, &r.out);
    pc_picture picture;
    pc_read_published(&picture);
    r.rgb.resize(320 * 200 * 3);
    pc_picture_rgb(picture, r.rgb.data());
    r.text = menu_picture_text(picture);
    pc_shutdown();
    run_state = RUN_EMULATE;
    return r;
}

std::vector<uint8_t> file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The project's demo cartridge, a Master System game and a Game Gear game from the shared set,
// each with a picture of its own after FRAMES frames.
const char *const DEMO = "roms/demo.sms";
const char *const BLOCKHEAD = "../shared/roms/sms/homebrew/blockhead.sms";
const char *const NIBBLES = "../shared/roms/gg/homebrew/nibbles.gg";

std::vector<uint8_t> cut_in_half(std::vector<uint8_t> zip) {
    zip.resize(zip.size() / 2);
    return zip;
}

TEST(ZipProgram, EachArchiveGivesThePictureOfItsImageOrItsMessage) {
    temp_dir dir;
    const std::vector<uint8_t> demo = file_bytes(DEMO), blockhead = file_bytes(BLOCKHEAD),
                               nibbles = file_bytes(NIBBLES);
    ASSERT_FALSE(blockhead.empty());
    ASSERT_FALSE(nibbles.empty());
    const program_run demo_plain = run({DEMO}), blockhead_plain = run({BLOCKHEAD}),
                      nibbles_plain = run({NIBBLES});
    // The three pictures differ, so a picture tells which image ran and as which machine.
    ASSERT_TRUE(demo_plain.rgb != blockhead_plain.rgb);
    ASSERT_TRUE(demo_plain.rgb != nibbles_plain.rgb);

    struct picture_case {
        const char *what;
        std::string zip_name;
        std::vector<zip_member> members;
        const program_run &expected;
    };
    std::filesystem::create_directory(dir.path("Mes jeux"));
    const picture_case loads[] = {
        {"one image", "one.zip", {{"demo.sms", demo}}, demo_plain},
        {"two images: the first by name",
         "two.zip",
         {{"b blockhead.sms", blockhead}, {"a demo.sms", demo}},
         demo_plain},
        {"a .gg inside: a Game Gear cartridge", "gg.zip", {{"nibbles.gg", nibbles}}, nibbles_plain},
        {"a name with blanks and letters beyond ASCII",
         "Mes jeux/Démo spatiale ★.zip",
         {{"Démo ★ d'été.sms", demo}},
         demo_plain},
    };
    for (const picture_case &c : loads) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_zip(dir.path(c.zip_name), c.members));
        program_run zipped = run({dir.path(c.zip_name)});
        EXPECT_EQ(zipped.status, 0);
        EXPECT_EQ(zipped.out.find("not loaded"), std::string::npos) << zipped.out;
        EXPECT_TRUE(zipped.rgb == c.expected.rgb) << zipped.out;
    }
    // The Game Gear's bytes named ".sms" run as a Master System game: another picture.
    ASSERT_TRUE(write_zip(dir.path("as_sms.zip"), {{"nibbles.sms", nibbles}}));
    EXPECT_TRUE(run({dir.path("as_sms.zip")}).rgb != nibbles_plain.rgb);

    // Refused archives, named after the demo: each message, and the demo runs on untouched.
    struct refused_case {
        const char *what;
        std::string zip_name;
        std::vector<zip_member> members;
        const char *passphrase;
        bool cut;
        std::string message;
    };
    const refused_case refusals[] = {
        {"no image",
         "none.zip",
         {{"readme.txt", {'h', 'i'}}},
         nullptr,
         false,
         "Zip file " + dir.path("none.zip") + " holds no .sms or .gg image, not loaded\n"},
        {"damaged",
         "damaged.zip",
         {{"demo.sms", demo}},
         nullptr,
         true,
         "Zip file " + dir.path("damaged.zip") + " is damaged ("},
        {"encrypted",
         "encrypted.zip",
         {{"demo.sms", demo}},
         "password",
         false,
         "Image demo.sms in " + dir.path("encrypted.zip") + " is encrypted, not loaded\n"},
        {"too large",
         "large.zip",
         {{"large.sms", std::vector<uint8_t>(4 * 1024 * 1024 + 513)}},
         nullptr,
         false,
         "Image large.sms in " + dir.path("large.zip") + " is larger than 4096K, not loaded\n"},
    };
    for (const refused_case &c : refusals) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_zip(dir.path(c.zip_name), c.members, c.passphrase));
        if (c.cut) dir.write(c.zip_name, cut_in_half(dir.read(c.zip_name)));
        program_run after_demo = run({DEMO, dir.path(c.zip_name)});
        EXPECT_EQ(after_demo.status, 0);
        EXPECT_NE(after_demo.out.find(c.message), std::string::npos) << after_demo.out;
        EXPECT_TRUE(after_demo.rgb == demo_plain.rgb);
    }
}

TEST(ZipProgram, BatteryRamOfAZippedGameIsKeptBesideTheZip) {
    temp_dir dir;
    ASSERT_TRUE(write_zip(dir.path("Sauvegarde ★.zip"), {{"inside.sms", ram_writer()}}));
    program_run r = run({dir.path("Sauvegarde ★.zip")});
    EXPECT_EQ(r.status, 0);
    std::vector<uint8_t> saved = dir.read("Sauvegarde ★.sav");
    ASSERT_EQ(saved.size(), 0x4000u) << r.out;
    EXPECT_EQ(saved[0], 0x5A);
    EXPECT_FALSE(dir.exists("inside.sav"));
}

// F5 lists the zip beside the images, and choosing it ("h" finds it, Enter loads it) turns the
// machine into a Game Gear for the ".gg" inside.
TEST(ZipProgram, TheBrowserListsZipsAndLoadsTheOneChosen) {
    temp_dir dir;
    std::filesystem::copy_file(DEMO, dir.path("demo.sms"));
    ASSERT_TRUE(write_zip(dir.path("handheld.zip"), {{"nibbles.gg", file_bytes(NIBBLES)}}));
    program_run listed = run({dir.path("demo.sms")}, "100:f5");
    EXPECT_EQ(listed.text[2].substr(8, 8), "demo.sms");
    EXPECT_EQ(listed.text[3].substr(8, 12), "handheld.zip");

    program_run chosen = run({dir.path("demo.sms")}, "100:f5 110:h 120:return");
    EXPECT_EQ(chosen.status, 0);
    EXPECT_EQ(chosen.out.find("not loaded"), std::string::npos) << chosen.out;
    EXPECT_EQ(gg_mode, 1);
    EXPECT_EQ(gg_cart, 1);
}

} // namespace
