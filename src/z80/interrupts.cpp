// Interrupt acceptance: the maskable interrupt (modes 0, 1 and 2) and the NMI, called by the
// scan-line handler while the interpreter waits on its line path, with pc, SP and R current in
// z80_state.
#include "core/machine.h"
#include "z80/z80.h"

// A byte written through the processor's own write path, paging registers included.
static void write_byte(uint16_t address, uint8_t value) {
    write_bank[address >> 13][address] = value;
    if (board_register_address(address)) mapper_write(address, value);
}

static void push_pc() {
    z80_state.sp = static_cast<uint16_t>(z80_state.sp - 2);
    write_byte(z80_state.sp, static_cast<uint8_t>(z80_state.pc));
    write_byte(static_cast<uint16_t>(z80_state.sp + 1), static_cast<uint8_t>(z80_state.pc >> 8));
}

void take_interrupt() {
    z80_state.iff2 = z80_state.iff1;
    z80_state.iff1 = 0;
    z80_state.halted &= static_cast<uint8_t>(~1);
    push_pc();
    if (z80_state.im == 2) {
        // The device supplies 0xFF: the vector is the word at (I << 8) | 0xFF, which runs
        // into the next page for its high byte.
        uint16_t vector = static_cast<uint16_t>(z80_state.i << 8 | 0xFF);
        uint16_t next = static_cast<uint16_t>(vector + 1);
        z80_state.pc = static_cast<uint16_t>(read_bank[vector >> 13][vector] |
                                             read_bank[next >> 13][next] << 8);
        ++z80_state.r;
        cycles_left = static_cast<int16_t>(cycles_left - 19);
    } else {
        // Mode 0 takes the RST 38h the data bus holds; mode 1 goes there anyway.
        ++z80_state.r;
        z80_state.pc = 0x0038;
        cycles_left = static_cast<int16_t>(cycles_left - 13);
    }
}

void take_nmi() {
    z80_state.nmi_pending = 0;
    z80_state.iff2 = z80_state.iff1;
    z80_state.iff1 = 0;
    z80_state.halted &= static_cast<uint8_t>(~1);
    ++z80_state.r;
    push_pc();
    z80_state.pc = 0x0066;
    cycles_left = static_cast<int16_t>(cycles_left - 11);
}
