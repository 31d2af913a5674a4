// Interrupt acceptance, EI and HALT, the returns, block instructions interrupted between
// passes, and what the I/O instructions hand to the port routines.
#include <gtest/gtest.h>

#include "support/z80_harness.h"

namespace {

uint16_t word_at(const std::vector<uint8_t> &mem, uint16_t a) {
    return static_cast<uint16_t>(mem[a] | mem[static_cast<uint16_t>(a + 1)] << 8);
}

TEST_F(Z80Fixture, MaskableInterruptInModesZeroAndOneGoesTo38) {
    for (uint8_t mode : {0, 1}) {
        z80_state = z80_registers{};
        z80_state.im = mode;
        z80_state.iff1 = z80_state.iff2 = 1;
        z80_state.sp = 0xDFF0;
        z80_state.pc = 0x1234;
        cycles_left = 100;
        take_interrupt();
        EXPECT_EQ(mem[0xDFEE], 0x34);
        EXPECT_EQ(mem[0xDFEF], 0x12);
        EXPECT_EQ(z80_state.sp, 0xDFEE);
        EXPECT_EQ(z80_state.pc, 0x0038);
        EXPECT_EQ(z80_state.iff1, 0);
        EXPECT_EQ(z80_state.iff2, 1);
        EXPECT_EQ(z80_state.r, 1);
        EXPECT_EQ(cycles_left, 100 - 13);
    }
}

TEST_F(Z80Fixture, ModeTwoVectorRunsAcrossASliceBoundary) {
    use_paged_map(); // every byte of ROM page n holds n
    z80_state.im = 2;
    z80_state.i = 0x3F;
    z80_state.iff1 = z80_state.iff2 = 1;
    z80_state.sp = 0xDFF0;
    z80_state.pc = 0x2345;
    cycles_left = 50;
    take_interrupt();
    // Low byte at 0x3FFF (page 0), high byte at 0x4000 (page 1).
    EXPECT_EQ(z80_state.pc, 0x0100);
    EXPECT_EQ(cycles_left, 50 - 19);
    EXPECT_EQ(RAM_C000[0x1FEE], 0x45);
    EXPECT_EQ(RAM_C000[0x1FEF], 0x23);
}

// A line handler that gives each line 228 T-states and accepts a pending maskable interrupt
// when the flip-flop allows it, then stops the interpreter.
void accept_and_stop() {
    cycles_left = static_cast<int16_t>(cycles_left + 228);
    if (z80_state.iff1) take_interrupt();
    run_state = RUN_HELP;
}

TEST_F(Z80Fixture, EiHaltWaitsAndTheInterruptReturnsPastTheHalt) {
    load(0x100, {0xFB, 0x76, 0x00}); // EI; HALT; NOP
    z80_state.pc = 0x100;
    z80_state.sp = 0x9000;
    z80_harness::line_action = accept_and_stop;
    cycles_left = 99; // 100 T-states in this line
    run_z80();
    EXPECT_EQ(z80_state.pc, 0x0038);
    EXPECT_EQ(word_at(mem, z80_state.sp), 0x0102);
    EXPECT_EQ(z80_state.halted & 1, 0);
    // EI+HALT take 8 of the 99; then 4-T-state steps until the count goes below 0: 23 steps
    // (92 T). R: 1 for EI, 1 per step, 1 for the interrupt.
    EXPECT_EQ(z80_state.r, 1 + 23 + 1);
    EXPECT_EQ(cycles_left, 99 - 8 - 92 + 228 - 13);
}

TEST_F(Z80Fixture, EiAtTheEndOfALineLetsTheInterruptInBeforeTheNextInstruction) {
    load(0x100, {0xFB, 0x00}); // EI; NOP
    z80_state.pc = 0x100;
    z80_state.sp = 0x9000;
    z80_harness::line_action = accept_and_stop;
    cycles_left = 3;
    run_z80();
    EXPECT_EQ(z80_state.pc, 0x0038);
    EXPECT_EQ(word_at(mem, z80_state.sp), 0x0101); // the NOP has not run
}

// The interpreter goes on without leaving after a line that took an interrupt: the next
// instruction is the handler's, with the registers the handler found (A kept, pc pushed).
TEST_F(Z80Fixture, InterruptTakenAtALineEndIsRunWithoutLeavingTheInterpreter) {
    load(0x100, {0x3E, 0x42, 0x18, 0xFE}); // LD A,42h; JR -2 (to itself)
    load(0x38, {0x3C, 0x18, 0xFE});        // INC A; JR -2 (to itself)
    z80_state.pc = 0x100;
    z80_state.sp = 0x9000;
    z80_state.iff1 = z80_state.iff2 = 1;
    int line = 0;
    z80_harness::line_action = [&] {
        cycles_left = static_cast<int16_t>(cycles_left + 228);
        if (++line == 1) take_interrupt(); // the interpreter is not asked to stop here
        if (line == 2) run_state = RUN_HELP;
    };
    cycles_left = 100;
    run_z80();
    EXPECT_EQ(line, 2);
    EXPECT_EQ(z80_state.af >> 8, 0x43); // one INC A on the 42h loaded before the interrupt
    EXPECT_EQ(z80_state.pc, 0x39);      // in the handler's loop
    EXPECT_EQ(z80_state.sp, 0x8FFE);
    EXPECT_EQ(word_at(mem, z80_state.sp), 0x0102);
    EXPECT_EQ(z80_state.iff1, 0);
}

TEST_F(Z80Fixture, NmiAfterAMaskableInterruptRunsFirstAndReturnsIntoIt) {
    load(0x66, {0xED, 0x45}); // RETN
    z80_state.pc = 0x1234;
    z80_state.sp = 0x9000;
    z80_state.iff1 = z80_state.iff2 = 1;
    z80_state.nmi_pending = 1;
    cycles_left = 100;
    take_interrupt();
    take_nmi();
    EXPECT_EQ(z80_state.pc, 0x0066);
    EXPECT_EQ(z80_state.nmi_pending, 0);
    EXPECT_EQ(word_at(mem, z80_state.sp), 0x0038);
    EXPECT_EQ(word_at(mem, z80_state.sp + 2), 0x1234);
    EXPECT_EQ(cycles_left, 100 - 13 - 11);
    EXPECT_EQ(z80_state.r, 2);
    EXPECT_EQ(step(), 14);
    EXPECT_EQ(z80_state.pc, 0x0038);
    EXPECT_EQ(z80_state.iff1, 0); // as at the start of the maskable handler
}

TEST_F(Z80Fixture, RetnRestoresIff1AndRetiDoesNot) {
    load(0x66, {0xED, 0x45}); // RETN
    load(0x38, {0xED, 0x4D}); // RETI
    z80_state.pc = 0x1000;
    z80_state.sp = 0x9000;
    z80_state.iff1 = z80_state.iff2 = 1;
    take_nmi();
    EXPECT_EQ(z80_state.iff1, 0);
    step();
    EXPECT_EQ(z80_state.pc, 0x1000);
    EXPECT_EQ(z80_state.iff1, 1);
    take_interrupt();
    EXPECT_EQ(step(), 14);
    EXPECT_EQ(z80_state.pc, 0x1000);
    EXPECT_EQ(z80_state.iff1, 0);
    EXPECT_EQ(z80_state.iff2, 1);
}

TEST_F(Z80Fixture, BlockTransferIsInterruptedBetweenPassesAndResumes) {
    load(0x100, {0xED, 0xB0});      // LDIR
    load(0x38, {0xFB, 0xED, 0x4D}); // EI; RETI
    load(0x8000, {0x11, 0x22, 0x33});
    z80_state.pc = 0x100;
    z80_state.sp = 0x9000;
    z80_state.hl = 0x8000;
    z80_state.de = 0xA000;
    z80_state.bc = 3;
    z80_state.iff1 = z80_state.iff2 = 1;
    z80_harness::line_action = accept_and_stop;
    cycles_left = 20; // one pass (21 T-states) overdraws the line
    run_z80();
    EXPECT_EQ(z80_state.bc, 2);
    EXPECT_EQ(z80_state.pc, 0x0038);
    EXPECT_EQ(word_at(mem, z80_state.sp), 0x0100); // the LDIR itself
    EXPECT_EQ(z80_state.r, 2 + 1);
    z80_harness::line_action = nullptr;
    EXPECT_EQ(step(), 4);  // EI
    EXPECT_EQ(step(), 14); // RETI
    EXPECT_EQ(z80_state.pc, 0x0100);
    EXPECT_EQ(step(), 21);
    EXPECT_EQ(z80_state.pc, 0x0100);
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(z80_state.pc, 0x0102);
    EXPECT_EQ(z80_state.bc, 0);
    EXPECT_EQ(mem[0xA000], 0x11);
    EXPECT_EQ(mem[0xA001], 0x22);
    EXPECT_EQ(mem[0xA002], 0x33);
    EXPECT_EQ(z80_state.r, 3 + 1 + 2 + 2 + 2);  // EI, RETI and two passes
}

TEST_F(Z80Fixture, OtirSendsThreeBytesInThreePasses) {
    load(0x100, {0xED, 0xB3});
    load(0x8000, {0xA1, 0xB2, 0xC3});
    z80_state.pc = 0x100;
    z80_state.hl = 0x8000;
    z80_state.bc = 0x03BE;
    EXPECT_EQ(step(), 21);
    EXPECT_EQ(step(), 21);
    EXPECT_EQ(step(), 16);
    std::vector<std::pair<uint8_t, uint8_t>> want = {{0xBE, 0xA1}, {0xBE, 0xB2}, {0xBE, 0xC3}};
    EXPECT_EQ(z80_harness::port_writes, want);
    EXPECT_EQ(z80_state.bc, 0x00BE);
    EXPECT_EQ(z80_state.hl, 0x8003);
    EXPECT_EQ(z80_state.pc, 0x0102);
    EXPECT_TRUE(z80_state.af & Z80_FLAG_Z);
}

TEST_F(Z80Fixture, PortRoutinesSeeTheCountBeforeTheInstruction) {
    load(0x100, {0xDB, 0x7E, 0xD3, 0xBF, 0xED, 0x41}); // IN A,(0x7E); OUT (0xBF),A; OUT (C),B
    z80_state.pc = 0x100;
    z80_state.bc = 0x1299;
    z80_harness::port_value = 0x5A;
    cycles_left = 5;
    z80_harness::line_action = [] { run_state = RUN_HELP; };
    run_z80();
    ASSERT_EQ(z80_harness::cycles_seen_by_ports.size(), 1u);
    EXPECT_EQ(z80_harness::cycles_seen_by_ports[0], 5);
    EXPECT_EQ(z80_harness::port_reads, std::vector<uint8_t>{0x7E});
    EXPECT_EQ(z80_state.af >> 8, 0x5A);
    EXPECT_EQ(cycles_left, 5 - 11);
    EXPECT_EQ(step(), 11);
    EXPECT_EQ(step(), 12);
    std::vector<std::pair<uint8_t, uint8_t>> want = {{0xBF, 0x5A}, {0x99, 0x12}};
    EXPECT_EQ(z80_harness::port_writes, want);
}

TEST_F(Z80Fixture, DiHaltWaitsForTheNmiAndStopsAtEachLineOnRequest) {
    load(0x100, {0xF3, 0x76, 0x00}); // DI; HALT; NOP
    z80_state.pc = 0x100;
    z80_state.sp = 0x9000;
    int line = 0;
    z80_harness::line_action = [&] {
        cycles_left = static_cast<int16_t>(cycles_left + 228);
        ++line;
        if (line == 5) z80_state.nmi_pending = 1;
        if (z80_state.nmi_pending) take_nmi();
        run_state = RUN_HELP; // a function key held: stop at every line end
    };
    cycles_left = 228;
    for (int k = 0; k < 4; ++k) {
        run_z80();
        run_state = RUN_EMULATE;
        EXPECT_EQ(z80_state.halted & 1, 1);
        EXPECT_EQ(z80_state.pc, 0x102);
    }
    run_z80();
    EXPECT_EQ(z80_state.halted & 1, 0);
    EXPECT_EQ(z80_state.pc, 0x0066);
    EXPECT_EQ(word_at(mem, z80_state.sp), 0x0102);
}

} // namespace
