// Cartridge boards beside the Sega mapper: every register of the Codemasters, Korean and
// mapperless boards written with every value and read back through each slot, the Codemasters
// on-board RAM and its ".sav", the board each image gets and what the "mapper" setting does.
#include <gtest/gtest.h>

#include <cstring>

#include "core/boards.h"
#include "core/cartridge.h"
#include "core/machine.h"
#include "support/machine_fixture.h"

namespace {

// An image of whole pages whose every byte is its page number plus one.
std::vector<uint8_t> image(int pages) {
    std::vector<uint8_t> bytes;
    for (int p = 0; p < pages; ++p)
        bytes.insert(bytes.end(), ROM_PAGE_SIZE, static_cast<uint8_t>(p + 1));
    return bytes;
}

void put_word(std::vector<uint8_t> &bytes, size_t at, unsigned word) {
    bytes[at] = static_cast<uint8_t>(word);
    bytes[at + 1] = static_cast<uint8_t>(word >> 8);
}

// The Codemasters header's checksum at 0x7FE6 and 0x10000 minus it at 0x7FE8.
std::vector<uint8_t> codemasters_image(int pages, unsigned checksum = 0x1234) {
    std::vector<uint8_t> bytes = image(pages);
    put_word(bytes, 0x7FE6, checksum);
    put_word(bytes, 0x7FE8, (0x10000 - checksum) & 0xFFFF);
    return bytes;
}

std::vector<uint8_t> sega_header_image(int pages) {
    std::vector<uint8_t> bytes = image(pages);
    std::memcpy(&bytes[0x7FF0], "TMR SEGA", 8);
    return bytes;
}

class BoardTest : public machine_fixture {
  protected:
    uint8_t load(const std::string &name, const std::vector<uint8_t> &bytes) {
        dir.write(name, bytes);
        std::snprintf(work_path, sizeof work_path, "%s", dir.path(name).c_str());
        return load_cartridge();
    }
    uint8_t reload(const std::string &name) {
        std::snprintf(work_path, sizeof work_path, "%s", dir.path(name).c_str());
        return load_cartridge();
    }
    static uint8_t read(uint16_t a) { return read_bank[a >> 13][a]; }
    // A byte written as the interpreter writes it, on the path the board calls for.
    static void write(uint16_t a, uint8_t v) {
        write_bank[a >> 13][a] = v;
        if (board_watch ? board_register_address(a) : a > 0xFFFB) mapper_write(a, v);
    }
    // The byte a slot shows at its first and last address, which must agree.
    static uint8_t slot_byte(int slot) {
        uint16_t first = static_cast<uint16_t>(slot * 0x4000);
        EXPECT_EQ(read(first), read(static_cast<uint16_t>(first + 0x3FFF))) << "slot " << slot;
        return read(first);
    }
};

// A value v names page (v AND mask), shown modulo the page count: the byte of that page.
uint8_t page_byte(int v, uint8_t mask, int pages) {
    return static_cast<uint8_t>((v & mask) % pages + 1);
}

TEST_F(BoardTest, CodemastersRegistersPageEachSlotWithEveryValue) {
    struct size_case {
        int pages;
        uint8_t mask;
    };
    for (const size_case c : {size_case{8, 0x07}, size_case{12, 0x0F}, size_case{16, 0x0F}}) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages");
        ASSERT_EQ(load("cm.sms", codemasters_image(c.pages)), 0);
        ASSERT_EQ(board, BOARD_CODEMASTERS);
        // Power-on: pages 0, 1 and 0.
        EXPECT_EQ(slot_byte(0), 1);
        EXPECT_EQ(slot_byte(1), 2);
        EXPECT_EQ(slot_byte(2), 1);
        const uint16_t registers[] = {CODEMASTERS_SLOT0, CODEMASTERS_SLOT1, CODEMASTERS_SLOT2};
        for (int slot = 0; slot < 3; ++slot) {
            for (int v = 0; v < 256; ++v) {
                // Bit 7 at 0x4000 brings the RAM in over 0xA000: kept out of this table.
                const uint8_t value = static_cast<uint8_t>(slot == 1 ? v & 0x7F : v);
                write(registers[slot], value);
                ASSERT_EQ(slot_byte(slot), page_byte(value, c.mask, c.pages))
                    << "slot " << slot << ", value " << v;
            }
            write(registers[slot], static_cast<uint8_t>(slot == 1 ? 1 : 0));
        }
        // The other slots kept their pages while one changed, and nothing mirrors in RAM.
        write(CODEMASTERS_SLOT2, 5);
        write(CODEMASTERS_SLOT0, 3);
        EXPECT_EQ(slot_byte(0), 4);
        EXPECT_EQ(slot_byte(1), 2);
        EXPECT_EQ(slot_byte(2), 6);
        EXPECT_EQ(read(0xDFFF), 0);
        // The Sega registers are plain RAM here.
        write(0xFFFF, 2);
        write(0xFFFE, 2);
        EXPECT_EQ(slot_byte(1), 2);
        EXPECT_EQ(slot_byte(2), 6);
        EXPECT_EQ(read(0xDFFF), 2);
    }
}

TEST_F(BoardTest, CodemastersRamAtA000WithBit7OfTheSlot1Register) {
    ASSERT_EQ(load("cm.sms", codemasters_image(8)), 0);
    write(CODEMASTERS_SLOT2, 4);
    write(CODEMASTERS_SLOT1, 0x83); // page 3 in slot 1, RAM on
    EXPECT_EQ(slot_byte(1), 4);
    EXPECT_EQ(read(0x8000), 5); // the lower half of slot 2 stays ROM
    EXPECT_EQ(read(0x9FFF), 5);
    write(0xA000, 0x11);
    write(0xBFFF, 0x22);
    EXPECT_EQ(read(0xA000), 0x11); // not a register here: RAM
    EXPECT_EQ(read(0xBFFF), 0x22);
    EXPECT_EQ(BRAM[0][0], 0x11);
    EXPECT_EQ(BRAM[0][0x1FFF], 0x22);
    // A new slot 2 page keeps the RAM over its upper half.
    write(CODEMASTERS_SLOT2, 6);
    EXPECT_EQ(read(0x8000), 7);
    EXPECT_EQ(read(0xA000), 0x11);
    write(CODEMASTERS_SLOT1, 0x03); // RAM off: the page again
    EXPECT_EQ(read(0xA000), 7);
    EXPECT_EQ(read(0xBFFF), 7);
}

TEST_F(BoardTest, CodemastersRamKeptInTheSavAcrossLoads) {
    ASSERT_EQ(load("cm.sms", codemasters_image(8)), 0);
    write(CODEMASTERS_SLOT1, 0x81);
    for (uint16_t a = 0xA000; a < 0xC000; a += 0x0101)
        write(a, static_cast<uint8_t>(a >> 8));
    ASSERT_EQ(load("other.sms", image(2)), 0); // the Codemasters cartridge is saved
    std::vector<uint8_t> sav = dir.read("cm.sav");
    ASSERT_EQ(sav.size(), static_cast<size_t>(BRAM_BANK_SIZE));
    EXPECT_EQ(sav[0], 0xA0);
    EXPECT_EQ(sav[0x1F1F], 0xBF); // 0xBF1F, the last address written

    ASSERT_EQ(reload("cm.sms"), 0);
    EXPECT_EQ(read(0xA000), 1); // RAM off at power-on
    write(CODEMASTERS_SLOT1, 0x81);
    for (uint16_t a = 0xA000; a < 0xC000; a += 0x0101)
        ASSERT_EQ(read(a), static_cast<uint8_t>(a >> 8)) << a;
}

TEST_F(BoardTest, KoreanRegisterPagesSlot2WithEveryValue) {
    emu_settings.mapper = BOARD_KOREAN;
    ASSERT_EQ(load("kr.sms", image(12)), 0);
    ASSERT_EQ(board, BOARD_KOREAN);
    EXPECT_EQ(slot_byte(2), 1);
    for (int v = 0; v < 256; ++v) {
        write(KOREAN_SLOT2, static_cast<uint8_t>(v));
        ASSERT_EQ(slot_byte(2), page_byte(v, 0x0F, 12)) << "value " << v;
        ASSERT_EQ(slot_byte(0), 1);
        ASSERT_EQ(slot_byte(1), 2);
    }
    // Only 0xA000 is a register: the Codemasters and Sega places change nothing.
    write(KOREAN_SLOT2, 3);
    for (uint16_t a : {0x0000, 0x4000, 0x8000, 0xFFFC, 0xFFFE, 0xFFFF})
        write(a, 7);
    EXPECT_EQ(slot_byte(0), 1);
    EXPECT_EQ(slot_byte(1), 2);
    EXPECT_EQ(slot_byte(2), 4);
}

TEST_F(BoardTest, WithoutAMapperTheRomFillsThreeSlotsAndTheSegaRegistersAreRam) {
    emu_settings.mapper = BOARD_NONE;
    for (int pages : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << pages << " pages");
        ASSERT_EQ(load("plain.sms", image(pages)), 0);
        ASSERT_EQ(board, BOARD_NONE);
        EXPECT_EQ(slot_byte(0), 1);
        EXPECT_EQ(slot_byte(1), page_byte(1, bank_mask, pages));
        EXPECT_EQ(slot_byte(2), page_byte(2, bank_mask, pages));
        for (int v = 0; v < 256; ++v)
            for (uint16_t a : {0xFFFC, 0xFFFD, 0xFFFE, 0xFFFF})
                write(a, static_cast<uint8_t>(v));
        EXPECT_EQ(slot_byte(1), page_byte(1, bank_mask, pages));
        EXPECT_EQ(slot_byte(2), page_byte(2, bank_mask, pages));
        EXPECT_EQ(read(0xDFFC), 0xFF); // the last byte written, unmasked
        write(0x8000, 0x55);           // ROM: absorbed
        EXPECT_EQ(read(0x8000), page_byte(2, bank_mask, pages));
    }
}

TEST_F(BoardTest, Sg1000CartridgeOf32KOrLessHasRamAt8000AndNoSav) {
    ASSERT_EQ(load("game.sg", image(2)), 0);
    EXPECT_EQ(board, BOARD_NONE);
    EXPECT_EQ(gg_cart, 0);
    write(0x8000, 0x12);
    write(0xBFFF, 0x34);
    EXPECT_EQ(read(0x8000), 0x12);
    EXPECT_EQ(read(0xBFFF), 0x34);
    EXPECT_EQ(slot_byte(1), 2);
    ASSERT_EQ(load("other.sms", image(2)), 0);
    EXPECT_FALSE(dir.exists("game.sav")); // the cartridge's RAM has no battery

    ASSERT_EQ(load("big.sc", image(3)), 0); // 48 KB: ROM in all three slots
    EXPECT_EQ(board, BOARD_NONE);
    EXPECT_EQ(slot_byte(2), 3);
}

// The first bank write settles a Sega board on probation; later writes follow that board.
TEST_F(BoardTest, FirstBankWriteSettlesAnImageThatShowsNoBoard) {
    struct settle_case {
        uint16_t address;
        uint8_t settled;
        uint16_t slot2_register; // what pages slot 2 afterwards
    };
    const settle_case cases[] = {
        {0xFFFF, BOARD_SEGA, 0xFFFF},
        {0xFFFC, BOARD_SEGA, 0xFFFF},
        {0xA000, BOARD_KOREAN, 0xA000},
        {0x0000, BOARD_CODEMASTERS, 0x8000},
        {0x4000, BOARD_CODEMASTERS, 0x8000},
        {0x8000, BOARD_CODEMASTERS, 0x8000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "first write at " << c.address);
        ASSERT_EQ(load("game.sms", image(8)), 0);
        ASSERT_EQ(board, BOARD_SEGA);
        ASSERT_EQ(board_watch, 1);
        // Writes elsewhere, RAM and ROM alike, settle nothing.
        write(0xC000, 1);
        write(0x2000, 1);
        write(0x1234, 1);
        ASSERT_EQ(board_watch, 1);
        write(c.address, 0);
        EXPECT_EQ(board, c.settled);
        EXPECT_EQ(board_watch, c.settled == BOARD_SEGA ? 0 : 1);
        write(c.slot2_register, 5);
        EXPECT_EQ(slot_byte(2), 6);
        // The other boards' places are no registers once the board is known.
        for (uint16_t other : {0x8000, 0xA000, 0xFFFF})
            if (other != c.slot2_register) write(other, 3);
        EXPECT_EQ(slot_byte(2), 6);
    }
}

struct detection_case {
    const char *what;
    const char *name;
    std::vector<uint8_t> bytes;
    uint8_t setting;
    uint8_t board, watch, ram;
};

TEST_F(BoardTest, EachImageGetsItsBoardAndTheSettingOverridesIt) {
    std::vector<uint8_t> zero_checksum = codemasters_image(8, 0);
    put_word(zero_checksum, 0x7FE8, 0);
    std::vector<uint8_t> no_complement = codemasters_image(8);
    put_word(no_complement, 0x7FE8, 0x1111);
    const detection_case cases[] = {
        {"16K", "a.sms", image(1), BOARD_AUTO, BOARD_SEGA, 0, 0},
        {"32K", "a.sms", image(2), BOARD_AUTO, BOARD_SEGA, 0, 0},
        {"48K without a header: the Sega board as ever", "a.sms", image(3), BOARD_AUTO,
         BOARD_SEGA, 0, 0},
        {"Game Gear 32K", "a.gg", image(2), BOARD_AUTO, BOARD_SEGA, 0, 0},
        {"128K with TMR SEGA", "a.sms", sega_header_image(8), BOARD_AUTO, BOARD_SEGA, 0, 0},
        {"128K with no header: on probation", "a.sms", image(8), BOARD_AUTO, BOARD_SEGA, 1, 0},
        {"Codemasters header", "a.sms", codemasters_image(8), BOARD_AUTO, BOARD_CODEMASTERS, 1,
         0},
        {"Codemasters header on a Game Gear image", "a.gg", codemasters_image(8), BOARD_AUTO,
         BOARD_CODEMASTERS, 1, 0},
        {"Codemasters header in 32K", "a.sms", codemasters_image(2), BOARD_AUTO,
         BOARD_CODEMASTERS, 1, 0},
        {"a zero checksum is no header", "a.sms", zero_checksum, BOARD_AUTO, BOARD_SEGA, 1, 0},
        {"a checksum without its complement", "a.sms", no_complement, BOARD_AUTO, BOARD_SEGA, 1,
         0},
        {"SG-1000 8K", "a.sg", std::vector<uint8_t>(0x2000, 1), BOARD_AUTO, BOARD_NONE, 0, 1},
        {"SG-1000 16K", "a.sg", image(1), BOARD_AUTO, BOARD_NONE, 0, 1},
        {"SC-3000 32K, upper case", "A.SC", image(2), BOARD_AUTO, BOARD_NONE, 0, 1},
        {"SG-1000 48K", "a.sg", image(3), BOARD_AUTO, BOARD_NONE, 0, 0},
        {"setting sega over a Codemasters header", "a.sms", codemasters_image(8), BOARD_SEGA,
         BOARD_SEGA, 0, 0},
        {"setting codemasters", "a.sms", sega_header_image(8), BOARD_CODEMASTERS,
         BOARD_CODEMASTERS, 1, 0},
        {"setting korean", "a.sms", image(2), BOARD_KOREAN, BOARD_KOREAN, 1, 0},
        {"setting none", "a.sms", sega_header_image(8), BOARD_NONE, BOARD_NONE, 0, 0},
        {"setting sega on an SG-1000 image", "a.sg", image(2), BOARD_SEGA, BOARD_SEGA, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        emu_settings.mapper = c.setting;
        ASSERT_EQ(load(c.name, c.bytes), 0);
        EXPECT_EQ(board, c.board);
        EXPECT_EQ(board_watch, c.watch);
        EXPECT_EQ(board_ram, c.ram);
    }
}

TEST_F(BoardTest, FrontEndChoiceWinsOverTheSetting) {
    emu_settings.mapper = BOARD_NONE;
    mapper_override = BOARD_KOREAN;
    EXPECT_EQ(load("a.sms", sega_header_image(8)), 0);
    mapper_override = BOARD_AUTO;
    EXPECT_EQ(board, BOARD_KOREAN);
}

TEST(BoardNames, SettingWordsAndStartUpNames) {
    EXPECT_EQ(board_from_name("auto"), BOARD_AUTO);
    EXPECT_EQ(board_from_name("Sega"), BOARD_SEGA);
    EXPECT_EQ(board_from_name("CODEMASTERS"), BOARD_CODEMASTERS);
    EXPECT_EQ(board_from_name("korean"), BOARD_KOREAN);
    EXPECT_EQ(board_from_name("none"), BOARD_NONE);
    EXPECT_EQ(board_from_name("sg1000"), BOARD_UNKNOWN);
    EXPECT_EQ(board_from_name(""), BOARD_UNKNOWN);
    EXPECT_STREQ(board_name(BOARD_CODEMASTERS), "Codemasters");
}

} // namespace
