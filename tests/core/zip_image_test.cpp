// Cartridge images read from zip archives made here: which image of the archive loads and as
// which machine, where its battery RAM goes, and every archive that is refused, each with its
// message and with the cartridge that was running left exactly as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/zip_image.h"
#include "support/machine_fixture.h"
#include "support/zip_writer.h"

namespace {

constexpr uint8_t RUNNING_FILL = 0xAA; // every byte of the cartridge loaded before the zip

// An image of whole pages whose bytes are all fill.
std::vector<uint8_t> filled(int pages, uint8_t fill) {
    return std::vector<uint8_t>(static_cast<size_t>(pages) * ROM_PAGE_SIZE, fill);
}

// The archive's bytes as they reach the disk, left alone or harmed.
using harm = void (*)(std::vector<uint8_t> &);
void cut_in_half(std::vector<uint8_t> &zip) {
    zip.resize(zip.size() / 2);
}
// The first member's compressed data starts after its 30-byte local header, its name and its
// extra field, whose lengths the header gives at offsets 26 and 28.
void flip_data_byte(std::vector<uint8_t> &zip) {
    size_t name_length = zip[26] | zip[27] << 8;
    size_t extra_length = zip[28] | zip[29] << 8;
    zip[30 + name_length + extra_length + 4] ^= 0xFF;
}
void not_a_zip(std::vector<uint8_t> &zip) {
    std::string text = "This is a text file, not an archive.\n";
    zip.assign(text.begin(), text.end());
}

struct zip_case {
    const char *what;
    std::string zip_name;
    std::vector<zip_member> members;
    const char *passphrase;
    harm damage;
    // Loaded: the fill of the image that loads, its page count and machine. Refused: fill -1
    // and the message's words before and after the archive's path (damage is told in
    // libarchive's own words, in brackets after these).
    int fill;
    uint16_t pages;
    uint8_t game_gear;
    std::string before_path, after_path;
};

class ZipImageTest : public machine_fixture {
  protected:
    uint8_t load(const std::string &path, std::string *out) {
        std::snprintf(work_path, sizeof work_path, "%s", path.c_str());
        testing::internal::CaptureStdout();
        uint8_t result = load_cartridge();
        *out = testing::internal::GetCapturedStdout();
        return result;
    }
    static uint8_t read(uint16_t a) { return read_bank[a >> 13][a]; }
};

TEST_F(ZipImageTest, EachArchiveLoadsItsImageOrIsRefusedLeavingTheCartridgeThatRuns) {
    const std::vector<uint8_t> readme = {'h', 'i', '\n'};
    std::vector<uint8_t> with_header(512, 0xEE);
    std::vector<uint8_t> largest = filled(MAX_ROM_PAGES, 0x44);
    with_header.insert(with_header.end(), largest.begin(), largest.end());
    const zip_case cases[] = {
        {"one image",
         "one.zip",
         {{"game.sms", filled(2, 0x11)}},
         nullptr,
         nullptr,
         0x11,
         2,
         0,
         "",
         ""},
        {"a Game Gear image",
         "handheld.zip",
         {{"pocket.GG", filled(1, 0x22)}},
         nullptr,
         nullptr,
         0x22,
         1,
         1,
         "",
         ""},
        {"two images: the first by name, letter case aside",
         "two.zip",
         {{"b.sms", filled(1, 0x33)}, {"A.gg", filled(1, 0x34)}, {"c.sms", filled(1, 0x35)}},
         nullptr,
         nullptr,
         0x34,
         1,
         1,
         "",
         ""},
        {"an image in a folder among other files",
         "folder.zip",
         {{"readme.txt", readme}, {"roms/", {}}, {"roms/game.sms", filled(4, 0x36)}},
         nullptr,
         nullptr,
         0x36,
         4,
         0,
         "",
         ""},
        {"the largest cartridge behind a header",
         "largest.zip",
         {{"big.sms", with_header}},
         nullptr,
         nullptr,
         0x44,
         MAX_ROM_PAGES,
         0,
         "",
         ""},
        {"a name with blanks and letters beyond ASCII",
         "Mon jeu d'été ★.zip",
         {{"Jeu d'été ★.sms", filled(1, 0x37)}},
         nullptr,
         nullptr,
         0x37,
         1,
         0,
         "",
         ""},
        {"no image",
         "none.zip",
         {{"readme.txt", readme}, {"folder.sms/", {}}},
         nullptr,
         nullptr,
         -1,
         0,
         0,
         "Zip file ",
         " holds no .sms or .gg image, not loaded\n"},
        {"an empty archive",
         "nothing.zip",
         {},
         nullptr,
         nullptr,
         -1,
         0,
         0,
         "Zip file ",
         " holds no .sms or .gg image, not loaded\n"},
        {"cut in half",
         "cut.zip",
         {{"game.sms", filled(2, 0x11)}},
         nullptr,
         cut_in_half,
         -1,
         0,
         0,
         "Zip file ",
         " is damaged ("},
        {"a damaged byte in the data",
         "flipped.zip",
         {{"game.sms", filled(2, 0x11)}},
         nullptr,
         flip_data_byte,
         -1,
         0,
         0,
         "Zip file ",
         " is damaged ("},
        {"a text file named .zip",
         "text.zip",
         {},
         nullptr,
         not_a_zip,
         -1,
         0,
         0,
         "Zip file ",
         " is damaged ("},
        {"an encrypted image",
         "secret.zip",
         {{"game.sms", filled(1, 0x11)}},
         "password",
         nullptr,
         -1,
         0,
         0,
         "Image game.sms in ",
         " is encrypted, not loaded\n"},
        {"an image one byte past the largest cartridge and its header",
         "huge.zip",
         {{"huge.sms", std::vector<uint8_t>(ZIP_IMAGE_MAX_SIZE + 1, 0x55)}},
         nullptr,
         nullptr,
         -1,
         0,
         0,
         "Image huge.sms in ",
         " is larger than 4096K, not loaded\n"},
        {"an empty image",
         "empty.zip",
         {{"empty.sms", {}}},
         nullptr,
         nullptr,
         -1,
         0,
         0,
         "Image empty.sms in ",
         " is empty, not loaded\n"},
    };
    for (const zip_case &c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("running.sms", filled(1, RUNNING_FILL));
        std::string out;
        ASSERT_EQ(load(dir.path("running.sms"), &out), 0);
        gg_cart = 0;
        gg_mode = 0;

        std::string zip_path = dir.path(c.zip_name);
        ASSERT_TRUE(write_zip(zip_path, c.members, c.passphrase));
        if (c.damage) {
            std::vector<uint8_t> bytes = dir.read(c.zip_name);
            c.damage(bytes);
            dir.write(c.zip_name, bytes);
        }
        uint8_t result = load(zip_path, &out);
        if (c.fill >= 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(out, "");
            EXPECT_EQ(cart_loaded, 1);
            EXPECT_EQ(rom_page_count, c.pages);
            EXPECT_EQ(read(0x0000), c.fill);
            EXPECT_EQ(read(0x3FFF), c.fill);
            EXPECT_EQ(gg_cart, c.game_gear);
            std::string stem = zip_path.substr(0, zip_path.size() - 4);
            EXPECT_EQ(std::string(battery_path), stem + ".sav");
        } else {
            EXPECT_EQ(result, 1);
            std::string start = c.before_path + zip_path + c.after_path;
            EXPECT_EQ(out.substr(0, start.size()), start);
            EXPECT_NE(out.find(", not loaded\n"), std::string::npos) << out;
            EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
            // The cartridge that was running is untouched.
            EXPECT_EQ(cart_loaded, 1);
            EXPECT_EQ(rom_page_count, 1);
            EXPECT_EQ(read(0x0000), RUNNING_FILL);
            EXPECT_EQ(gg_cart, 0);
            EXPECT_EQ(std::string(battery_path), dir.path("running.sav"));
        }
        save_battery_ram(rom_page_count);
    }
}

// The game's battery RAM goes beside the zip under the zip's name, and comes back from there
// when the zip is loaded again.
TEST_F(ZipImageTest, BatteryRamLivesBesideTheZip) {
    ASSERT_TRUE(write_zip(dir.path("My Game.zip"), {{"inner name.sms", filled(1, 0x11)}}));
    std::string out;
    ASSERT_EQ(load(dir.path("My Game.zip"), &out), 0);
    mapper_write(0xFFFC, 0x08);
    write_bank[0x8000 >> 13][0x8000] = 0x5A;
    save_battery_ram(rom_page_count);
    std::vector<uint8_t> saved = dir.read("My Game.sav");
    ASSERT_EQ(saved.size(), static_cast<size_t>(BRAM_BANK_SIZE));
    EXPECT_EQ(saved[0], 0x5A);
    EXPECT_FALSE(dir.exists("inner name.sav"));

    ASSERT_EQ(load(dir.path("My Game.zip"), &out), 0);
    EXPECT_EQ(BRAM[0][0], 0x5A);
}

} // namespace
