// Flag results of this core where they differ from the Zilog manual or where the manual is
// silent: DAA, SLL, BIT, the 16-bit arithmetic, CCF, the block compare and transfer, the
// I/O instructions, and bits 5 and 3.
#include <gtest/gtest.h>

#include "support/z80_harness.h"

namespace {

constexpr uint8_t S = Z80_FLAG_S, Z = Z80_FLAG_Z, H = Z80_FLAG_H, PV = Z80_FLAG_PV, N = Z80_FLAG_N,
                  C = Z80_FLAG_C;

struct flag_case {
    const char *what;
    std::vector<uint8_t> code; // at 0x0000, run for `steps` instructions
    int steps;
    uint16_t af, bc, de, hl;   // before
    uint8_t at_hl;             // byte at HL before
    uint16_t want_af;          // after
    int want_tstates;          // of the last instruction
    uint16_t want_bc = 0xFFFF; // after, if not 0xFFFF
    uint16_t want_hl = 0xFFFF; // after, if not 0xFFFF
};

// Names the case in the test list and in failure reports instead of dumping its bytes.
void PrintTo(const flag_case &c, std::ostream *os) {
    *os << c.what;
}

class FlagTest : public Z80Fixture, public ::testing::WithParamInterface<flag_case> {};

TEST_P(FlagTest, GivesTheDocumentedResult) {
    const flag_case &c = GetParam();
    for (size_t k = 0; k < c.code.size(); ++k)
        mem[k] = c.code[k];
    z80_state.af = c.af;
    z80_state.bc = c.bc;
    z80_state.de = c.de;
    z80_state.hl = c.hl;
    mem[c.hl] = c.at_hl;
    z80_harness::port_value = 0x00;
    int t = 0;
    for (int k = 0; k < c.steps; ++k)
        t = step();
    EXPECT_EQ(z80_state.af >> 8, c.want_af >> 8) << "A";
    EXPECT_EQ(z80_state.af & 0xFF, c.want_af & 0xFF) << "F";
    EXPECT_EQ(t, c.want_tstates);
    if (c.want_bc != 0xFFFF) {
        EXPECT_EQ(z80_state.bc, c.want_bc);
    }
    if (c.want_hl != 0xFFFF) {
        EXPECT_EQ(z80_state.hl, c.want_hl);
    }
}

// clang-format off
// Columns: what; code; instructions run; AF, BC, DE, HL and (HL) before; AF after; T-states of
// the last instruction; BC and HL after where they matter.
INSTANTIATE_TEST_SUITE_P(Cases, FlagTest, ::testing::Values(
    // 0x15 + 0x27 = 0x3C; DAA adds 6 for the low digit: 0x42, even parity.
    flag_case{"DAA after ADD", {0xC6, 0x27, 0x27}, 2, 0x1500, 0, 0, 0x8000, 0, 0x4200 | H | PV, 4},
    // 0x42 - 0x15 = 0x2D with a half borrow; DAA subtracts 6: 0x27, N kept, no carry.
    flag_case{"DAA after SUB", {0xD6, 0x15, 0x27}, 2, 0x4200, 0, 0, 0x8000, 0, 0x2700 | H | PV | N, 4},
    // Not a BCD result: 0x05 - 6 = 0xFF, and the low-digit borrow below 6 also sets C.
    flag_case{"DAA on 0x05 with H and N", {0x27}, 1, 0x0500 | H | N, 0, 0, 0x8000, 0, 0xFF00 | S | H | PV | N | C, 4},
    flag_case{"DAA on 0x9A adds 0x66", {0x27}, 1, 0x9A00, 0, 0, 0x8000, 0, 0x0000 | Z | H | PV | C, 4},
    // SLL: flags of the shift before bit 0 is set.
    flag_case{"SLL B with 0x40", {0xCB, 0x30}, 1, 0x0000, 0x4000, 0, 0x8000, 0, 0x0000 | S, 8, 0x8100},
    flag_case{"SLL B with 0x80: flags of 0x00", {0xCB, 0x30}, 1, 0x0000, 0x8000, 0, 0x8000, 0, 0x0000 | Z | PV | C, 8, 0x0100},
    flag_case{"SLL (HL)", {0xCB, 0x36}, 1, 0x0000, 0, 0, 0x8000, 0x01, 0x0000, 15},
    // BIT: Z only, and S for BIT 7.
    flag_case{"BIT 7,A set", {0xCB, 0x7F}, 1, 0x8000, 0, 0, 0x8000, 0, 0x8000 | S, 8},
    flag_case{"BIT 7,A clear", {0xCB, 0x7F}, 1, 0x0000, 0, 0, 0x8000, 0, 0x0000 | Z, 8},
    flag_case{"BIT 7 keeps H and N", {0xCB, 0x7F}, 1, 0x8000 | H | N, 0, 0, 0x8000, 0, 0x8000 | S | H | N, 8},
    flag_case{"BIT 0 keeps S, bits 5 and 3, P/V, C", {0xCB, 0x47}, 1, 0x0000 | S | 0x28 | PV | C, 0, 0, 0x8000, 0, 0x0000 | S | Z | 0x28 | PV | C, 8},
    flag_case{"BIT 1,(HL)", {0xCB, 0x4E}, 1, 0x0000 | Z, 0, 0, 0x8000, 0x02, 0x0000, 12},
    // 16-bit arithmetic.
    flag_case{"ADD HL,DE clears H, keeps S Z P/V", {0x19}, 1, 0x00FF, 0, 0x0001, 0x0FFF, 0, 0x0000 | S | Z | PV, 11, 0xFFFF, 0x1000},
    flag_case{"ADC HL,BC: H from bit 3", {0xED, 0x4A}, 1, 0x0000, 0x0001, 0, 0x000F, 0, 0x0000 | H, 15, 0xFFFF, 0x0010},
    flag_case{"ADC HL,BC: overflow and sign", {0xED, 0x4A}, 1, 0x0000, 0x0001, 0, 0x7FFF, 0, 0x0000 | S | PV | H, 15, 0xFFFF, 0x8000},
    flag_case{"SBC HL,DE sets N", {0xED, 0x52}, 1, 0x0000, 0, 0x0001, 0x1000, 0, 0x0000 | H | N, 15, 0xFFFF, 0x0FFF},
    flag_case{"SBC HL,DE to zero with carry in", {0xED, 0x52}, 1, 0x0000 | C, 0, 0x0FFF, 0x1000, 0, 0x0000 | Z | H | N, 15, 0xFFFF, 0x0000},
    // Single-flag instructions keep bits 5 and 3; arithmetic clears them.
    flag_case{"CCF inverts C and keeps H", {0x3F}, 1, 0x0000 | H | C | N, 0, 0, 0x8000, 0, 0x0000 | H, 4},
    flag_case{"SCF after POP AF 0xFFFF", {0x01, 0xFF, 0xFF, 0xC5, 0xF1, 0x37}, 4, 0, 0, 0, 0x8000, 0, 0xFFED, 4},
    flag_case{"ADD A,0 clears bits 5 and 3", {0x01, 0xFF, 0xFF, 0xC5, 0xF1, 0x37, 0xC6, 0x00}, 5, 0, 0, 0, 0x8000, 0, 0xFF00 | S, 7},
    flag_case{"CPL keeps bits 5 and 3", {0x2F}, 1, 0x0F28, 0, 0, 0x8000, 0, 0xF028 | H | N, 4},
    flag_case{"RLCA keeps S Z P/V", {0x07}, 1, 0x80C4, 0, 0, 0x8000, 0, 0x01C5, 4},
    // Block instructions.
    flag_case{"CPI below", {0xED, 0xA1}, 1, 0x1000, 0x0002, 0, 0x8000, 0x20, 0x1000 | S | N | PV, 16, 0x0001, 0x8001},
    flag_case{"CPI last byte", {0xED, 0xA1}, 1, 0x1000 | C, 0x0001, 0, 0x8000, 0x01, 0x1000 | H | N | C, 16, 0x0000},
    flag_case{"CPIR stops on a match", {0xED, 0xB1}, 1, 0x2000, 0x0005, 0, 0x8000, 0x20, 0x2000 | Z | N | PV, 16, 0x0004},
    flag_case{"LDI keeps S Z C, clears H N", {0xED, 0xA0}, 1, 0x00FF, 0x0002, 0x9000, 0x8000, 0x55, 0x00FF & ~(H | N), 16, 0x0001},
    flag_case{"INI as DEC B", {0xED, 0xA2}, 1, 0x0000 | C, 0x0110, 0, 0x8000, 0, 0x0000 | Z | N | C, 16, 0x0010},
    flag_case{"INIR with B = 1", {0xED, 0xB2}, 1, 0x0000 | S | C, 0x0110, 0, 0x8000, 0, 0x0000 | S | Z | N | C, 16, 0x0010},
    // I/O and the I register.
    flag_case{"IN (C) sets S Z P/V and keeps C", {0xED, 0x70}, 1, 0x1200 | C | N | H, 0x0000, 0x3456, 0x8000, 0, 0x1200 | Z | PV | C, 12, 0x0000},
    flag_case{"LD A,I takes P/V from IFF2", {0xED, 0x57}, 1, 0x0001, 0, 0, 0x8000, 0, 0x0000 | Z | C, 9}));
// clang-format on

TEST_F(Z80Fixture, LdAIInsideAnInterruptHandlerSeesIff2) {
    z80_state.iff1 = z80_state.iff2 = 1;
    z80_state.i = 0x80;
    z80_state.sp = 0x9000;
    load(0x38, {0xED, 0x57});
    take_interrupt();
    EXPECT_EQ(step(), 9);
    EXPECT_EQ(z80_state.af, 0x8000 | S | PV);
}

} // namespace
