// Placeholder until this part of the machine is built: every routine does nothing.
#include "sound/ym2413.h"

uint8_t ym_regs[64];
void ym_register_write(uint8_t, uint8_t) {}
void opl_setup_fm(uint8_t) {}
void fm_load_channel(uint8_t, uint8_t, uint8_t) {}
void fm_silence() {}
void fm_resume() {}
