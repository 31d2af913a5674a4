// Placeholder until this part of the machine is built: every routine does nothing.
#include "sound/psg.h"

uint16_t psg_regs[8];
uint8_t fm_active;
uint8_t opl_found;
void opl_write(uint8_t, uint8_t) {}
void opl_write_bank2(uint8_t, uint8_t) {}
uint8_t opl_detect() { return 0; }
void opl_reset() {}
void opl_shutdown() {}
void sound_silence() {}
void sound_resume() {}
void psg_port_write(uint8_t) {}
void psg_write(uint8_t, uint8_t) {}
void psg_set_freq(uint8_t) {}
void psg_set_volume(uint8_t) {}
void psg_stereo_write(uint8_t) {}
void psg_apply_stereo() {}
