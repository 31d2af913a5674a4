// The YM2413 FM unit of the Mark III, mapped onto OPL channels.
#pragma once
#include <cstdint>

extern uint8_t ym_regs[64];

void ym_register_write(uint8_t reg, uint8_t value);
void opl_setup_fm(uint8_t clear);
void fm_load_channel(uint8_t channel, uint8_t instrument, uint8_t level);
void fm_silence();
void fm_resume();
