// Cartridge boards under the whole program: Z80 programs of our own page the Codemasters board
// and fill its on-board RAM, which the ".sav" keeps from one run to the next, and a program on
// an image without any header shows its board by its first bank write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/temp_dir.h"
#include "frontend/front_ends.h"
#include "support/program_run.h"

namespace {

int run_program(const std::string &image, std::string *out) {
    host_options opts;
    opts.frames = 150;
    int status = run_headless_program({"corvale", image}, opts, out);
    pc_shutdown();
    return status;
}

// Eight pages, every byte of page p holding p + 1, with the code at 0x0000.
std::vector<uint8_t> image(const std::vector<uint8_t> &code) {
    std::vector<uint8_t> bytes;
    for (int p = 0; p < 8; ++p)
        bytes.insert(bytes.end(), 0x4000, static_cast<uint8_t>(p + 1));
    std::copy(code.begin(), code.end(), bytes.begin());
    return bytes;
}

// Counts its runs in the on-board RAM with 16-bit accesses at 0xA000, and stores there what
// slot 2 shows after paging page 3 in.
const std::vector<uint8_t> CODEMASTERS_PROGRAM = {
    0xF3,             // DI
    0x31, 0xF0, 0xDF, // LD SP,DFF0h
    0x3E, 0x81,       // LD A,81h
    0x32, 0x00, 0x40, // LD (4000h),A   slot 1: page 1, on-board RAM at 0xA000
    0x2A, 0x00, 0xA0, // LD HL,(A000h)
    0x23,             // INC HL
    0x22, 0x00, 0xA0, // LD (A000h),HL  RAM, not a register, on this board
    0x3E, 0x03,       // LD A,03h
    0x32, 0x00, 0x80, // LD (8000h),A   slot 2: page 3
    0x3A, 0x00, 0x80, // LD A,(8000h)
    0x32, 0x02, 0xA0, // LD (A002h),A
    0x18, 0xFE,       // JR $
};

TEST(BoardsProgram, CodemastersCartridgePagesAndKeepsItsRamAcrossRuns) {
    temp_dir dir;
    std::vector<uint8_t> bytes = image(CODEMASTERS_PROGRAM);
    const unsigned checksum = 0x4321; // the header: a checksum and its complement
    bytes[0x7FE6] = checksum & 0xFF;
    bytes[0x7FE7] = checksum >> 8;
    bytes[0x7FE8] = (0x10000 - checksum) & 0xFF;
    bytes[0x7FE9] = (0x10000 - checksum) >> 8;
    dir.write("micro.sms", bytes);

    std::string out;
    ASSERT_EQ(run_program(dir.path("micro.sms"), &out), 0);
    EXPECT_NE(out.find("Cartridge board : Codemasters (Codemasters header)\n"), std::string::npos);
    std::vector<uint8_t> sav = dir.read("micro.sav");
    ASSERT_EQ(sav.size(), 16384u);
    EXPECT_EQ(sav[0], 1); // the first run
    EXPECT_EQ(sav[1], 0);
    EXPECT_EQ(sav[2], 4); // page 3

    ASSERT_EQ(run_program(dir.path("micro.sms"), &out), 0);
    sav = dir.read("micro.sav");
    EXPECT_EQ(sav[0], 2); // the count read back from the ".sav"
    EXPECT_EQ(sav[2], 4);
}

TEST(BoardsProgram, FirstBankWriteOfAHeaderlessImageChoosesItsBoard) {
    struct settle_case {
        uint16_t address;
        const char *line;
    };
    const settle_case cases[] = {
        {0xA000, "Cartridge board : Korean (first bank write at 0xA000)\n"},
        {0x8000, "Cartridge board : Codemasters (first bank write at 0x8000)\n"},
        {0xFFFF, "Cartridge board : Sega (first bank write at 0xFFFF)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        temp_dir dir;
        const std::vector<uint8_t> code = {
            0xF3,       // DI
            0x3E, 0x02, // LD A,02h
            0x32, static_cast<uint8_t>(c.address), static_cast<uint8_t>(c.address >> 8),
            0x18, 0xFE, // JR $
        };
        dir.write("game.sms", image(code));
        std::string out;
        ASSERT_EQ(run_program(dir.path("game.sms"), &out), 0);
        EXPECT_NE(out.find("Cartridge board : Sega (until the program's first bank write)\n"),
                  std::string::npos);
        EXPECT_NE(out.find(c.line), std::string::npos);
    }
}

} // namespace
