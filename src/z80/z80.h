// The Z80 processor: its register file, the T-state budget of the current scan line, and the
// interpreter's entry points and interrupt acceptance.
#pragma once
#include <cstdint>

struct z80_registers {
    uint16_t af, bc, de, hl;  // first-named register in the high byte: A in af, B in bc ...
    uint16_t af_alt, bc_alt, de_alt, hl_alt;
    uint16_t ix, iy, sp, pc;
    uint8_t i;
    uint8_t r;   // counted through all 8 bits; LD A,R reads (r & 0x7F) | r7
    uint8_t r7;  // bit 7 of R as last loaded by LD R,A
    uint8_t iff1, iff2;
    uint8_t im;
    uint8_t halted;  // bit 0 set while waiting in HALT
    uint8_t nmi_pending;
};

constexpr uint8_t Z80_FLAG_C = 0x01;
constexpr uint8_t Z80_FLAG_N = 0x02;
constexpr uint8_t Z80_FLAG_PV = 0x04;
constexpr uint8_t Z80_FLAG_3 = 0x08;
constexpr uint8_t Z80_FLAG_H = 0x10;
constexpr uint8_t Z80_FLAG_5 = 0x20;
constexpr uint8_t Z80_FLAG_Z = 0x40;
constexpr uint8_t Z80_FLAG_S = 0x80;

extern z80_registers z80_state;
extern int16_t cycles_left;  // T-states left in this scan line; the line ends when negative
extern uint8_t index_disp;   // displacement of the DD CB / FD CB instruction being executed

// Runs instructions until a scan line ends with run_state not 0.
void run_z80();
// The run loop's entries: each sets render_mode, then runs the interpreter.
void run_z80_sms();
void run_z80_gg();
void run_z80_nodraw();

// Interrupt acceptance, called by the scan-line handler between instructions.
void take_interrupt();
void take_nmi();

// Hooks of the trap opcodes ED FB and ED FF; registers are in z80_state while they run.
extern void (*z80_trap_edfb)();
extern void (*z80_trap_edff)();

// When set, these stand in for line_handler, port_in and port_out: they let a harness run the
// processor alone (the CP/M stand-in of the exerciser, the instruction tests). The line hook
// is looked at once per scan line, the port hooks once per I/O instruction.
// While line_handler or the line hook runs, z80_state holds pc, SP and R and the interrupt
// state (what take_interrupt and take_nmi use and change); A, F, BC, DE, HL are up to date
// only once run_z80 has returned.
extern void (*z80_line_hook)();
extern uint8_t (*z80_port_in_hook)(uint8_t port);
extern void (*z80_port_out_hook)(uint8_t port, uint8_t value);
