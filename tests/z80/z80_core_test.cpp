// The interpreter's engine: prefix chains with their R counts and T-states, the DD CB
// displacement, the R register, the line path and its budget, leaving and re-entering, and
// writes that reach the paging registers.
#include <gtest/gtest.h>

#include <tuple>

#include "support/z80_harness.h"

namespace {

bool same_registers(const z80_registers &x, const z80_registers &y) {
    auto fields = [](const z80_registers &s) {
        return std::tuple(s.af, s.bc, s.de, s.hl, s.af_alt, s.bc_alt, s.de_alt, s.hl_alt, s.ix,
                          s.iy, s.sp, s.pc, s.i, s.r, s.r7, s.iff1, s.iff2, s.im, s.halted,
                          s.nmi_pending);
    };
    return fields(x) == fields(y);
}

struct prefix_case {
    const char *what;
    std::vector<uint8_t> code; // at 0x0000
    int tstates;
    int r_added;
    uint16_t pc_after;
    uint16_t ix_after, iy_after;
};

// Names the case in the test list and in failure reports instead of dumping its bytes.
void PrintTo(const prefix_case &c, std::ostream *os) {
    *os << c.what;
}

class PrefixTest : public Z80Fixture, public ::testing::WithParamInterface<prefix_case> {};

TEST_P(PrefixTest, ChargesTheFinalInstructionOnlyAndCountsEveryFetch) {
    const prefix_case &c = GetParam();
    for (size_t k = 0; k < c.code.size(); ++k)
        mem[k] = c.code[k];
    z80_state.ix = 0x1111;
    z80_state.iy = 0x2222;
    z80_state.r = 0x10;
    EXPECT_EQ(step(), c.tstates);
    EXPECT_EQ(z80_state.r, 0x10 + c.r_added);
    EXPECT_EQ(z80_state.pc, c.pc_after);
    EXPECT_EQ(z80_state.ix, c.ix_after);
    EXPECT_EQ(z80_state.iy, c.iy_after);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, PrefixTest,
    ::testing::Values(
        prefix_case{"DD DD DD 21: the last prefix decides",
                    {0xDD, 0xDD, 0xDD, 0x21, 0x34, 0x12},
                    14,
                    4,
                    6,
                    0x1234,
                    0x2222},
        prefix_case{"FD DD 21 loads IX", {0xFD, 0xDD, 0x21, 0x34, 0x12}, 14, 3, 5, 0x1234, 0x2222},
        prefix_case{"DD FD 21 loads IY", {0xDD, 0xFD, 0x21, 0x34, 0x12}, 14, 3, 5, 0x1111, 0x1234},
        prefix_case{"DD 21 nn nn", {0xDD, 0x21, 0x34, 0x12}, 14, 2, 4, 0x1234, 0x2222},
        prefix_case{"DD 00 is a plain NOP", {0xDD, 0x00}, 4, 2, 2, 0x1111, 0x2222},
        prefix_case{"DD before ED: the ED instruction's count",
                    {0xDD, 0xED, 0x47},
                    9,
                    3,
                    3,
                    0x1111,
                    0x2222},
        prefix_case{"ED 77 is undefined", {0xED, 0x77}, 8, 2, 2, 0x1111, 0x2222},
        prefix_case{"ED 00 is undefined", {0xED, 0x00}, 8, 2, 2, 0x1111, 0x2222},
        prefix_case{"ED FB with an empty hook", {0xED, 0xFB}, 8, 2, 2, 0x1111, 0x2222},
        prefix_case{"ED FF with an empty hook", {0xED, 0xFF}, 8, 2, 2, 0x1111, 0x2222},
        prefix_case{
            "DD CB d op counts two fetches", {0xDD, 0xCB, 0x05, 0x06}, 23, 2, 4, 0x1111, 0x2222},
        prefix_case{"DD CB d 00 is RLC B", {0xDD, 0xCB, 0x05, 0x00}, 8, 2, 4, 0x1111, 0x2222},
        prefix_case{"DD CB d BIT on memory", {0xDD, 0xCB, 0x05, 0x46}, 20, 2, 4, 0x1111, 0x2222},
        prefix_case{"LD (IX+d),n", {0xDD, 0x36, 0x01, 0x55}, 19, 2, 4, 0x1111, 0x2222},
        prefix_case{"INC (IY+d)", {0xFD, 0x34, 0x01}, 23, 2, 3, 0x1111, 0x2222},
        prefix_case{"JP (IY)", {0xFD, 0xE9}, 8, 2, 0x2222, 0x1111, 0x2222}));

TEST_F(Z80Fixture, UnusedEdOpcodesChangeNothingButPcAndR) {
    for (uint8_t op : {0x77, 0x00, 0xFB}) {
        z80_state = z80_registers{};
        z80_state.af = 0x12D7;
        z80_state.bc = 0x3456;
        z80_state.hl = 0x789A;
        load(0, {0xED, op});
        std::vector<uint8_t> before = mem;
        EXPECT_EQ(step(), 8);
        z80_registers want{};
        want.af = 0x12D7, want.bc = 0x3456, want.hl = 0x789A, want.pc = 2, want.r = 2;
        EXPECT_TRUE(same_registers(z80_state, want)) << int(op);
        EXPECT_TRUE(mem == before);
    }
}

TEST_F(Z80Fixture, IndexCbTakesTheDisplacementAsSigned) {
    z80_state.ix = 0x8000;
    mem[0x8005] = 0x81;
    mem[0x7F80] = 0x40;
    load(0, {0xDD, 0xCB, 0x05, 0x06, 0xDD, 0xCB, 0x80, 0x06});
    EXPECT_EQ(step(), 23);
    EXPECT_EQ(mem[0x8005], 0x03); // RLC: bit 7 comes round into bit 0
    EXPECT_EQ(step(), 23);
    EXPECT_EQ(mem[0x7F80], 0x80); // IX-128
    EXPECT_EQ(index_disp, 0x80);
}

TEST_F(Z80Fixture, IndexCbOnARegisterLeavesMemoryAlone) {
    z80_state.ix = 0x4000;
    z80_state.bc = 0x8100;
    mem[0x4005] = 0x81;
    load(0, {0xDD, 0xCB, 0x05, 0x00});
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(z80_state.bc, 0x0300);
    EXPECT_EQ(mem[0x4005], 0x81);
}

TEST_F(Z80Fixture, ExDeIxLeavesHlAlone) {
    z80_state.de = 0x1234;
    z80_state.ix = 0xABCD;
    z80_state.hl = 0x5555;
    load(0, {0xDD, 0xEB});
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(z80_state.de, 0xABCD);
    EXPECT_EQ(z80_state.ix, 0x1234);
    EXPECT_EQ(z80_state.hl, 0x5555);
}

TEST_F(Z80Fixture, LdRKeepsBitSevenAndCountsTheRest) {
    // LD A,0x80; LD R,A; LD A,R; then 200 NOPs and LD A,R again.
    load(0, {0x3E, 0x80, 0xED, 0x4F, 0xED, 0x5F});
    load(206, {0xED, 0x5F});
    step();
    step();
    step();
    EXPECT_EQ(z80_state.af >> 8, 0x82);
    for (int k = 0; k < 200; ++k)
        step();
    step();
    EXPECT_EQ(z80_state.af >> 8, 0x80 + ((2 + 200 + 2) & 0x7F));
    EXPECT_EQ(z80_state.r7, 0x80);
}

TEST_F(Z80Fixture, LineEndsAfterTheInstructionThatOverdraws) {
    // Four NOPs; the handler gives each line 228 T-states.
    int starts[2] = {};
    int line = 0;
    z80_harness::line_action = [&] {
        cycles_left = static_cast<int16_t>(cycles_left + 228);
        if (line < 2) starts[line] = cycles_left;
        ++line;
        if (line == 2) run_state = RUN_HELP;
    };
    cycles_left = 3;
    run_z80();
    EXPECT_EQ(starts[0], 227); // the overdraft of 1 is carried
    EXPECT_EQ(z80_state.pc, 1 + 57);
    run_state = RUN_EMULATE;

    // With 4 left a NOP reaches 0 and the next instruction still runs in the same line.
    z80_state = z80_registers{};
    line = 0;
    z80_harness::line_action = [&] {
        ++line;
        run_state = RUN_HELP;
    };
    cycles_left = 4;
    run_z80();
    EXPECT_EQ(z80_state.pc, 2);
    EXPECT_EQ(cycles_left, -4);
    run_state = RUN_EMULATE;
}

TEST_F(Z80Fixture, LeavesAtTheLineEndAndComesBackToTheSamePlace) {
    // A loop: INC A; JR -3.
    load(0x100, {0x3C, 0x18, 0xFD});
    z80_state.pc = 0x100;
    int line = 0;
    z80_harness::line_action = [&] {
        cycles_left = static_cast<int16_t>(cycles_left + 228);
        if (++line == 3) run_state = RUN_OPTIONS; // a function key during the third line
    };
    cycles_left = 228;
    run_z80();
    EXPECT_EQ(line, 3);
    uint16_t af = z80_state.af, pc = z80_state.pc;
    // 3 lines are 684 T-states; at 16 a loop the JR of the 43rd loop overdraws them (688).
    EXPECT_EQ(af >> 8, 43);
    EXPECT_EQ(pc, 0x100);
    run_state = RUN_EMULATE;
    line = 0;
    run_z80();
    EXPECT_EQ(z80_state.af >> 8, 43 + 43);
}

TEST_F(Z80Fixture, WordStoreAtFFFFReachesThePagingRegisterAndWrapsToZero) {
    use_paged_map();
    z80_state.hl = 0x5502;
    z80_state.pc = 0xC000;
    load(0xC000, {0x22, 0xFF, 0xFF}); // LD (0xFFFF),HL
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(frame2_bank, 2); // L reached the frame-2 register
    EXPECT_EQ(peek(0x8000), 2);
    EXPECT_EQ(peek(0x0000), 0); // H went to ROM at 0x0000: absorbed
    EXPECT_EQ(DUMMY_MEM[0], 0x55);
}

TEST_F(Z80Fixture, PushAcrossFFFFWritesTheLowByteThroughThePagingRegister) {
    use_paged_map();
    z80_state.sp = 0x0001;
    z80_state.bc = 0x6603;
    z80_state.pc = 0xC000;
    load(0xC000, {0xC5}); // PUSH BC
    EXPECT_EQ(step(), 11);
    EXPECT_EQ(z80_state.sp, 0xFFFF);
    EXPECT_EQ(frame2_bank, 3);
    EXPECT_EQ(peek(0x8000), 3);
    EXPECT_EQ(DUMMY_MEM[0], 0x66);
}

TEST_F(Z80Fixture, ControlRegisterWriteStoresTheRawByteFirst) {
    use_paged_map();
    z80_state.af = 0x8800;
    z80_state.pc = 0xC000;
    load(0xC000, {0x32, 0xFC, 0xFF}); // LD (0xFFFC),A
    step();
    EXPECT_EQ(RAM_C000[0x1FFC], 0x88);
    EXPECT_EQ(mapper_control, 0x88);
    // Cartridge RAM is now at 0x8000.
    EXPECT_EQ(read_slice[4], BRAM[0]);
}

TEST_F(Z80Fixture, TrapHookSeesAndChangesEveryRegister) {
    static uint16_t seen_hl;
    z80_trap_edfb = [] {
        seen_hl = z80_state.hl;
        z80_state.de = 0xBEEF;
        z80_state.af = 0x4200;
    };
    z80_state.hl = 0x1357;
    load(0, {0xED, 0xFB});
    step();
    EXPECT_EQ(seen_hl, 0x1357);
    EXPECT_EQ(z80_state.de, 0xBEEF);
    EXPECT_EQ(z80_state.af, 0x4200);
}

} // namespace

namespace {

TEST_F(Z80Fixture, ProgramCounterWrapsFromFFFFToZeroWithoutDisturbingR) {
    mem[0xFFFF] = 0x3E; // LD A,n with n at 0x0000
    mem[0x0000] = 0x77;
    mem[0x0001] = 0x00; // NOP
    z80_state.pc = 0xFFFF;
    z80_state.r = 0x7F;
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(z80_state.pc, 0x0001);
    EXPECT_EQ(z80_state.af >> 8, 0x77);
    EXPECT_EQ(z80_state.r, 0x80);
    step();
    EXPECT_EQ(z80_state.pc, 0x0002);
    EXPECT_EQ(z80_state.r, 0x81);
}

TEST_F(Z80Fixture, RCountsThroughManyWrapsWithinOneLine) {
    // 8000 NOPs and a JP back to the start within a line of 32767 T-states: R wraps 31 times.
    mem[8000] = 0xC3;
    mem[8001] = 0x00;
    mem[8002] = 0x00;
    cycles_left = 8000 * 4 + 10 - 1;
    z80_harness::line_action = [] { run_state = RUN_HELP; };
    run_z80();
    EXPECT_EQ(z80_state.pc, 0x0000);
    EXPECT_EQ(z80_state.r, (8000 + 1) & 0xFF);
    EXPECT_EQ(cycles_left, -1);
}

} // namespace
