// The SN76489 tone generator played on the host's OPL chip: OPL access, detection, the PSG
// register file and its translation, Game Gear stereo, silencing around the screens.
#pragma once
#include <cstdint>

// OPL (YM3812 / YMF262) registers used here. Operator registers take the operator offset,
// channel registers the channel number.
constexpr uint8_t OPL_REG_TEST = 0x01;       // bit 5: waveform select enable
constexpr uint8_t OPL_REG_TIMER1 = 0x02;     // timer 1 count
constexpr uint8_t OPL_REG_TIMER_CTRL = 0x04; // timer start, mask and IRQ reset
constexpr uint8_t OPL_REG_OPL3_MODE = 0x05;  // second bank only: bit 0 OPL3 mode
constexpr uint8_t OPL_REG_OP_CHAR = 0x20;    // tremolo, vibrato, sustain, KSR, multiple
constexpr uint8_t OPL_REG_OP_LEVEL = 0x40;   // key-scale level, total level
constexpr uint8_t OPL_REG_OP_ATTACK = 0x60;  // attack rate, decay rate
constexpr uint8_t OPL_REG_OP_SUSTAIN = 0x80; // sustain level, release rate
constexpr uint8_t OPL_REG_FNUM_LOW = 0xA0;   // F-number bits 0-7
constexpr uint8_t OPL_REG_KEY_BLOCK = 0xB0;  // key on, block, F-number bits 8-9
constexpr uint8_t OPL_REG_RHYTHM = 0xBD;     // depths, rhythm mode, drum keys
constexpr uint8_t OPL_REG_FEEDBACK = 0xC0;   // OPL3 outputs, feedback, connection
constexpr uint8_t OPL_REG_WAVEFORM = 0xE0;   // operator waveform

constexpr uint8_t OPL_STATUS_TIMER_BITS = 0xE0; // IRQ, timer 1 and timer 2 flags
constexpr uint8_t OPL_KEY_ON = 0x20;

extern uint16_t psg_regs[8];      // tone 0, vol 0, tone 1, vol 1, tone 2, vol 2, noise, vol 3
extern uint8_t psg_latch;         // tone latch byte waiting for its data byte
extern uint8_t psg_latch_pending; // 1 while psg_latch waits
extern uint8_t gg_stereo;         // Game Gear stereo register as last written
extern uint8_t psg_stereo;        // the stereo byte applied to the OPL3
extern uint8_t fm_active;         // 1 while the OPL plays the YM2413 instead of the PSG
extern uint8_t opl_found;         // an OPL answered the timer test at start-up

// Power-on state of the PSG port's latch (psg_latch and psg_latch_pending to 0).
void psg_reset();

void opl_write(uint8_t reg, uint8_t value);
void opl_write_bank2(uint8_t reg, uint8_t value);
uint8_t opl_detect();
void opl_reset();
void opl_setup_psg();
void opl_shutdown();
void sound_silence();
void sound_resume();
void psg_port_write(uint8_t value);
void psg_write(uint8_t latch, uint8_t data);
void psg_set_freq(uint8_t channel);
void psg_set_volume(uint8_t channel);
// Also records the byte in gg_stereo, so a machine reset and a snapshot load leave the
// register as they apply it.
void psg_stereo_write(uint8_t value);
void psg_apply_stereo();
