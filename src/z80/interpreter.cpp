// Placeholder until this part of the machine is built: every routine does nothing.
#include "z80/z80.h"
#include "core/settings.h"

z80_registers z80_state;
int16_t cycles_left;
uint8_t index_disp;
void (*z80_trap_edfb)();
void (*z80_trap_edff)();
void run_z80() {}
void run_z80_sms() { render_mode = RENDER_SMS; run_z80(); }
void run_z80_gg() { render_mode = RENDER_GG; run_z80(); }
void run_z80_nodraw() { render_mode = RENDER_NONE; run_z80(); }
void take_interrupt() {}
void take_nmi() {}
