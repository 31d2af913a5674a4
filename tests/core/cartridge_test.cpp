// Cartridge images and battery RAM: page counts, header and remainder rules, masks, battery
// file names, and battery RAM kept across a change of cartridge.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/settings.h"
#include "core/temp_dir.h"
#include "support/machine_fixture.h"

namespace {

constexpr uint8_t HEADER_BYTE = 0xEE;

// An image of whole pages whose every byte is its page number plus one, behind an optional
// header, with extra bytes of 0x77 after the pages.
std::vector<uint8_t> image(int pages, int header = 0, int extra = 0) {
    std::vector<uint8_t> bytes(header, HEADER_BYTE);
    for (int p = 0; p < pages; ++p)
        bytes.insert(bytes.end(), ROM_PAGE_SIZE, static_cast<uint8_t>(p + 1));
    bytes.insert(bytes.end(), extra, 0x77);
    return bytes;
}

// Tear-down releases the pages; any battery file goes into the temporary directory.
class CartridgeTest : public machine_fixture {
  protected:
    uint8_t load(const std::string &name) {
        std::snprintf(work_path, sizeof work_path, "%s", dir.path(name).c_str());
        return load_cartridge();
    }
    static uint8_t read(uint16_t a) { return read_bank[a >> 13][a]; }
    static void write(uint16_t a, uint8_t v) {
        write_bank[a >> 13][a] = v;
        if (a > 0xFFFB) mapper_write(a, v);
    }
};

// Writes a byte pattern into cartridge RAM through the mapper, as a game would.
void write_cart_ram(uint8_t bank, uint8_t seed) {
    mapper_write(0xFFFC, bank ? 0x0C : 0x08);
    for (uint16_t a = 0x8000; a < 0xC000; a += 0x1001)
        write_bank[a >> 13][a] = static_cast<uint8_t>(seed + (a >> 8));
    mapper_write(0xFFFC, 0x00);
}

struct image_case {
    const char *what;
    int pages, header, extra;
    uint16_t page_count;
    uint8_t mask;
    uint8_t first_byte;  // what 0x0000 reads after the load
    uint8_t frame1_byte; // what 0x4000 reads: page (1 AND mask)
};

TEST_F(CartridgeTest, PageCountMaskAndHeaderRules) {
    const image_case cases[] = {
        {"one page", 1, 0, 0, 1, 0x00, 1, 1},
        {"three pages: mask 3", 3, 0, 0, 3, 0x03, 1, 2},
        {"16 pages behind a 512-byte header", 16, 512, 0, 16, 0x0F, 1, 2},
        {"16 pages and 256 stray bytes: read from 0", 16, 0, 256, 16, 0x0F, 1, 2},
        {"a remainder other than 512 is not a header", 2, 0, 513, 2, 0x01, 1, 2},
        {"24 pages are paged as 32", 24, 0, 0, 24, 0x1F, 1, 2},
        {"32 pages", 32, 0, 0, 32, 0x1F, 1, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("game.sms", image(c.pages, c.header, c.extra));
        ASSERT_EQ(load("game.sms"), 0);
        EXPECT_EQ(cart_loaded, 1);
        EXPECT_EQ(rom_page_count, c.page_count);
        EXPECT_EQ(bank_mask, c.mask);
        EXPECT_EQ(read(0x0000), c.first_byte);
        EXPECT_EQ(read(0x3FFF), c.first_byte); // the header did not shift the pages
        EXPECT_EQ(read(0x4000), c.frame1_byte);
        EXPECT_EQ(read(0x8000), 1);
        write(0xFFFF, static_cast<uint8_t>(c.pages - 1));
        EXPECT_EQ(read(0xBFFF), c.pages); // the last page is whole
    }
}

// Every page number a game can write, through both frame registers: the mask is that of the
// smallest power of two holding the pages, and a masked number past the last page shows that
// number modulo the page count, as a ROM mirrored across its chip.
TEST_F(CartridgeTest, EveryPageNumberReachesThePageTheMaskAndMirrorName) {
    struct size_case {
        int pages;
        uint8_t mask;
    };
    const size_case sizes[] = {{1, 0x00},  {2, 0x01},  {3, 0x03},  {4, 0x03},  {5, 0x07}, {6, 0x07},
                               {12, 0x0F}, {16, 0x0F}, {24, 0x1F}, {32, 0x1F}, {64, 0x3F}};
    for (int header : {0, 512}) {
        for (const auto &c : sizes) {
            SCOPED_TRACE(testing::Message() << c.pages << " pages, header " << header);
            dir.write("game.sms", image(c.pages, header));
            ASSERT_EQ(load("game.sms"), 0);
            ASSERT_EQ(bank_mask, c.mask);
            for (int v = 0; v < 256; ++v) {
                uint8_t masked = static_cast<uint8_t>(v & c.mask);
                uint8_t page_byte = static_cast<uint8_t>(masked % c.pages + 1);
                write(0xFFFE, static_cast<uint8_t>(v));
                write(0xFFFF, static_cast<uint8_t>(v));
                ASSERT_EQ(read(0x4000), page_byte) << "frame 1, value " << v;
                ASSERT_EQ(read(0x7FFF), page_byte) << "frame 1, value " << v;
                ASSERT_EQ(read(0x8000), page_byte) << "frame 2, value " << v;
                ASSERT_EQ(read(0xBFFF), page_byte) << "frame 2, value " << v;
                ASSERT_EQ(read(0xDFFE), masked);
                ASSERT_EQ(read(0xDFFF), masked);
            }
        }
    }
}

// A program shorter than a page sits on a small ROM chip: the chip is the next power of two in
// size, its cells past the program read 0xFF (erased), and it repeats through the page because
// the page's upper address lines are not decoded. Every frame shows that one page.
TEST_F(CartridgeTest, ImageUnderOnePageRepeatsThroughItsPage) {
    struct short_case {
        int length;
        int chip; // the power of two the program repeats at
    };
    const short_case cases[] = {
        {1, 1}, {50, 64}, {512, 512}, {513, 1024}, {0x2000, 0x2000}, {ROM_PAGE_SIZE - 1, ROM_PAGE_SIZE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> program(c.length);
        for (int i = 0; i < c.length; ++i)
            program[i] = static_cast<uint8_t>(i * 7 + 3);
        dir.write("tiny.sms", program);
        ASSERT_EQ(load("tiny.sms"), 0);
        EXPECT_EQ(cart_loaded, 1);
        EXPECT_EQ(rom_page_count, 1);
        EXPECT_FALSE(dir.exists("tiny.sav"));
        for (int a = 0; a < ROM_PAGE_SIZE; ++a) {
            int in_chip = a % c.chip;
            uint8_t expected = in_chip < c.length ? program[in_chip] : 0xFF;
            ASSERT_EQ(read(static_cast<uint16_t>(a)), expected) << "address " << a;
            ASSERT_EQ(read(static_cast<uint16_t>(0x4000 + a)), expected) << "frame 1, address " << a;
            ASSERT_EQ(read(static_cast<uint16_t>(0x8000 + a)), expected) << "frame 2, address " << a;
        }
        write(0xFFFF, 5); // every page number masks to the one page
        EXPECT_EQ(read(0x8000), program[0]);
    }
    // An 8 KB program, the common small size, reads its first byte again at 0x2000.
    std::vector<uint8_t> eight(0x2000, 0x00);
    eight[0] = 0xA1;
    eight[0x1FFF] = 0xB2;
    dir.write("eight.sms", eight);
    ASSERT_EQ(load("eight.sms"), 0);
    EXPECT_EQ(read(0x2000), 0xA1);
    EXPECT_EQ(read(0x1FFF), 0xB2);
    EXPECT_EQ(read(0x3FFF), 0xB2);
}

// An empty file, a folder, a FIFO and a device are no cartridge: each is refused with a message
// naming it before anything changes, and the cartridge that was running keeps running, its
// battery RAM unsaved until it is really replaced. A FIFO must not block the program.
TEST_F(CartridgeTest, EmptyFileAndWhatIsNoFileAreRefusedAndTheOldCartridgeRuns) {
    dir.write("old.sms", image(2));
    ASSERT_EQ(load("old.sms"), 0);
    write(0xFFFE, 1);
    write(0xC123, 0x77);
    write_cart_ram(0, 0x30);
    dir.write("empty.sms", {});
    std::filesystem::create_directory(dir.path("x.sms"));
    ASSERT_EQ(mkfifo(dir.path("y.sms").c_str(), 0600), 0);
    struct refused_case {
        std::string path, message;
    };
    const refused_case cases[] = {
        {dir.path("empty.sms"), "File " + dir.path("empty.sms") + " is empty, not loaded\n"},
        {dir.path("x.sms"), "File " + dir.path("x.sms") + " is not a regular file, not loaded\n"},
        {dir.path("y.sms"), "File " + dir.path("y.sms") + " is not a regular file, not loaded\n"},
        {"/dev/null", "File /dev/null is not a regular file, not loaded\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        std::snprintf(work_path, sizeof work_path, "%s", c.path.c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(load_cartridge(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(cart_loaded, 1);
        EXPECT_EQ(rom_page_count, 2);
        EXPECT_EQ(read(0x4000), 2);
        EXPECT_EQ(read(0xC123), 0x77);
        EXPECT_FALSE(dir.exists("old.sav"));
        EXPECT_FALSE(dir.exists("empty.sav"));
        EXPECT_FALSE(dir.exists("x.sav"));
    }

    save_battery_ram(rom_page_count);
    EXPECT_TRUE(dir.exists("old.sav"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(load("empty.sms"), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rom_page_count, 0); // nothing loaded: no page count either
}

TEST_F(CartridgeTest, MissingImageKeepsTheLoadedCartridge) {
    dir.write("game.sms", image(4));
    ASSERT_EQ(load("game.sms"), 0);
    write(0xFFFE, 3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(load("absent.sms"), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "File " + dir.path("absent.sms") + " not present\n");
    EXPECT_EQ(cart_loaded, 1);
    EXPECT_EQ(rom_page_count, 4);
    EXPECT_EQ(read(0x4000), 4);

    save_battery_ram(rom_page_count);
    EXPECT_EQ(load("absent.sms"), 1);
    EXPECT_EQ(rom_page_count, 0); // nothing loaded: no page count either
}

TEST_F(CartridgeTest, ImageAbove256PagesLoadsTheFirst256) {
    dir.write("huge.sms", image(257));
    testing::internal::CaptureStdout();
    ASSERT_EQ(load("huge.sms"), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("256"), std::string::npos) << out;
    EXPECT_EQ(rom_page_count, 256);
    EXPECT_EQ(bank_mask, 0xFF);
    write(0xFFFF, 255);
    EXPECT_EQ(read(0x8000), 0); // page 255 holds 256, which is 0 in a byte
    write(0xFFFF, 254);
    EXPECT_EQ(read(0x8000), 255);
}

TEST_F(CartridgeTest, ResetAndClearedMemoryOnLoad) {
    dir.write("game.sms", image(2));
    ASSERT_EQ(load("game.sms"), 0);
    write(0xC000, 0x12);
    VRAM[5] = 0x34;
    VPAL[1] = 0x35;
    write(0xFFFE, 0);
    ASSERT_EQ(load("game.sms"), 0);
    EXPECT_EQ(read(0xC000), 0);
    EXPECT_EQ(VRAM[5], 0);
    EXPECT_EQ(VPAL[1], 0);
    EXPECT_EQ(read(0x4000), 2); // frame 1 back at page 1
    EXPECT_EQ(read(0xFFFE), 1);
}

struct name_case {
    const char *image;
    const char *battery;
};

TEST(BatteryName, ExtensionReplacedInTheFileNameOnly) {
    const name_case cases[] = {
        {"C:\\GAMES\\WONDER.SMS", "C:\\GAMES\\WONDER.sav"},
        {"ROMS\\GAME", "ROMS\\GAME.sav"},
        {"ROMS.V2\\GAME", "ROMS.V2\\GAME.sav"},
        {"/home/me/roms.v2/game", "/home/me/roms.v2/game.sav"},
        {"/home/me/game.gg", "/home/me/game.sav"},
        {"a.b.sms", "a.b.sav"},
        {"GAME", "GAME.sav"},
    };
    for (const auto &c : cases) {
        std::snprintf(work_path, sizeof work_path, "%s", c.image);
        make_battery_name();
        EXPECT_STREQ(battery_path, c.battery) << c.image;
    }
}

TEST(BatteryName, NameWithoutRoomForTheExtensionGetsNoBatteryFile) {
    std::string fits(195, 'x'); // 195 + ".sav" = 199 characters
    std::snprintf(work_path, sizeof work_path, "%s.sms", fits.c_str());
    make_battery_name();
    EXPECT_EQ(std::string(battery_path), fits + ".sav");

    std::string too_long(196, 'x');
    std::snprintf(work_path, sizeof work_path, "%s", too_long.c_str());
    testing::internal::CaptureStdout();
    make_battery_name();
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(battery_path, "");
}

TEST_F(CartridgeTest, BatteryRamSurvivesAChangeOfCartridge) {
    dir.write("a.sms", image(2));
    dir.write("b.gg", image(1));
    ASSERT_EQ(load("a.sms"), 0);
    write_cart_ram(0, 0x40);
    std::vector<uint8_t> bank0(BRAM[0], BRAM[0] + BRAM_BANK_SIZE);

    ASSERT_EQ(load("b.gg"), 0); // saves a.sav
    ASSERT_TRUE(dir.exists("a.sav"));
    EXPECT_EQ(dir.read("a.sav"), bank0); // only bank 0 was used
    EXPECT_EQ(BRAM[0][0], 0);            // b starts with cleared battery RAM
    EXPECT_FALSE(dir.exists("a.sav.tmp"));

    ASSERT_EQ(load("a.sms"), 0); // b never wrote its RAM: no b.sav
    EXPECT_FALSE(dir.exists("b.sav"));
    EXPECT_EQ(std::vector<uint8_t>(BRAM[0], BRAM[0] + BRAM_BANK_SIZE), bank0);
    mapper_write(0xFFFC, 0x08);
    EXPECT_EQ(read(0x8000), bank0[0]);
}

TEST_F(CartridgeTest, BothBanksWrittenWhenBankOneHoldsData) {
    dir.write("a.sms", image(2));
    ASSERT_EQ(load("a.sms"), 0);
    write_cart_ram(1, 0x21);
    std::vector<uint8_t> both(BRAM[0], BRAM[0] + BRAM_BANK_SIZE);
    both.insert(both.end(), BRAM[1], BRAM[1] + BRAM_BANK_SIZE);
    save_battery_ram(rom_page_count);
    EXPECT_EQ(dir.read("a.sav"), both);
    EXPECT_EQ(cart_loaded, 0);
}

// Kept while the game runs (a web page that may close without a shut-down): the file holds the
// RAM, and the cartridge goes on with its pages and RAM as they were.
TEST_F(CartridgeTest, BatteryRamKeptWhileTheGameGoesOn) {
    dir.write("a.sms", image(2));
    ASSERT_EQ(load("a.sms"), 0);
    keep_battery_ram();
    EXPECT_FALSE(dir.exists("a.sav")); // no RAM written yet: nothing to keep
    write_cart_ram(0, 0x30);
    std::vector<uint8_t> bank0(BRAM[0], BRAM[0] + BRAM_BANK_SIZE);
    keep_battery_ram();
    EXPECT_EQ(dir.read("a.sav"), bank0);
    EXPECT_EQ(cart_loaded, 1);
    EXPECT_EQ(read(0x0000), 1); // page 0 still mapped
    mapper_write(0xFFFC, 0x08);
    EXPECT_EQ(read(0x8000), bank0[0]);
}

TEST_F(CartridgeTest, OneBankFileStaysOneBank) {
    dir.write("a.sms", image(2));
    std::vector<uint8_t> saved(BRAM_BANK_SIZE, 0x5A);
    dir.write("a.sav", saved);
    ASSERT_EQ(load("a.sms"), 0);
    EXPECT_EQ(BRAM[0][0x3FFF], 0x5A);
    EXPECT_EQ(BRAM[1][0], 0);
    save_battery_ram(rom_page_count);
    EXPECT_EQ(dir.read("a.sav"), saved);
}

TEST_F(CartridgeTest, UnusedRamLeavesAnOlderFileAlone) {
    dir.write("a.sms", image(2));
    dir.write("a.sav", std::vector<uint8_t>(2 * BRAM_BANK_SIZE, 0));
    // An old time stamp shows whether the file is written again.
    auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(dir.path("a.sav"), old_time);
    ASSERT_EQ(load("a.sms"), 0);
    save_battery_ram(rom_page_count);
    EXPECT_EQ(dir.read("a.sav").size(), 2u * BRAM_BANK_SIZE);
    EXPECT_EQ(std::filesystem::last_write_time(dir.path("a.sav")), old_time);
}

TEST_F(CartridgeTest, BatteryFileOfPartBanksEndsTheProgramAndStaysOnDisk) {
    dir.write("a.sms", image(2));
    std::vector<uint8_t> odd(BRAM_BANK_SIZE + 10, 0x66);
    dir.write("a.sav", odd);
    testing::internal::CaptureStdout();
    ASSERT_EQ(load("a.sms"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SAV file not a multiple of 16K\n");
    EXPECT_EQ(run_state, RUN_QUIT);
    EXPECT_EQ(BRAM[0][0], 0);
    save_battery_ram(rom_page_count);
    EXPECT_EQ(dir.read("a.sav"), odd);
}

TEST_F(CartridgeTest, BatteryFileAbove32KFillsTwoBanks) {
    dir.write("a.sms", image(2));
    std::vector<uint8_t> three;
    for (int b = 0; b < 3; ++b)
        three.insert(three.end(), BRAM_BANK_SIZE, static_cast<uint8_t>(0xB0 + b));
    dir.write("a.sav", three);
    testing::internal::CaptureStdout();
    ASSERT_EQ(load("a.sms"), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(run_state, RUN_EMULATE);
    EXPECT_EQ(BRAM[0][0x3FFF], 0xB0);
    EXPECT_EQ(BRAM[1][0], 0xB1);
    EXPECT_EQ(BRAM[1][0x3FFF], 0xB1);
}

TEST_F(CartridgeTest, FailedSaveKeepsTheOlderFile) {
    dir.write("a.sms", image(2));
    std::vector<uint8_t> older(BRAM_BANK_SIZE, 0x13);
    dir.write("a.sav", older);
    ASSERT_EQ(load("a.sms"), 0);
    write_cart_ram(0, 0x99);
    // A directory in the way of the temporary file makes the write fail.
    std::filesystem::create_directory(dir.path("a.sav.tmp"));
    testing::internal::CaptureStdout();
    save_battery_ram(rom_page_count);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Can't create Save File : " + dir.path("a.sav") + "\n");
    EXPECT_EQ(dir.read("a.sav"), older);
}

} // namespace
