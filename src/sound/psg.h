// The SN76489 tone generator played on the host's OPL chip: OPL access, detection, the PSG
// register file and its translation, Game Gear stereo, silencing around the screens.
#pragma once
#include <cstdint>

extern uint16_t psg_regs[8];
extern uint8_t fm_active;
extern uint8_t opl_found;

void opl_write(uint8_t reg, uint8_t value);
void opl_write_bank2(uint8_t reg, uint8_t value);
uint8_t opl_detect();
void opl_reset();
void opl_shutdown();
void sound_silence();
void sound_resume();
void psg_port_write(uint8_t value);
void psg_write(uint8_t latch, uint8_t data);
void psg_set_freq(uint8_t channel);
void psg_set_volume(uint8_t channel);
void psg_stereo_write(uint8_t value);
void psg_apply_stereo();
