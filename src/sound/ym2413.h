// The YM2413 FM unit of the Mark III, mapped onto OPL channels: the instrument and volume
// tables, the register translation, rhythm mode, silencing around the screens.
#pragma once
#include <cstdint>

constexpr int FM_CHANNELS = 9;
constexpr int FM_INSTRUMENTS = 16;
constexpr uint8_t FM_NO_INSTRUMENT = 255;

constexpr uint8_t YM_REG_RHYTHM = 0x0E;    // bit 5 rhythm mode, bits 0-4 drum keys
constexpr uint8_t YM_REG_FNUM = 0x10;      // 0x10-0x18: F-number bits 0-7
constexpr uint8_t YM_REG_KEY_BLOCK = 0x20; // 0x20-0x28: sustain, key, block, F-number bit 8
constexpr uint8_t YM_REG_INST_VOL = 0x30;  // 0x30-0x38: instrument, volume
constexpr uint8_t YM_RHYTHM_ON = 0x20;

// One instrument, in the order of the YM2413's patch fields (m = modulator, c = carrier).
enum : uint8_t {
    FMI_M_KSL,
    FMI_C_KSL,
    FMI_M_MUL,
    FMI_C_MUL,
    FMI_M_AR,
    FMI_C_AR,
    FMI_M_SL,
    FMI_C_SL,
    FMI_M_EG,
    FMI_C_EG,
    FMI_M_DR,
    FMI_C_DR,
    FMI_M_RR,
    FMI_C_RR,
    FMI_M_LVL,
    FMI_C_LVL,
    FMI_M_KSR,
    FMI_C_KSR,
    FMI_M_WF,
    FMI_C_WF,
    FMI_FB,
    FMI_FIELDS
};

extern uint8_t ym_regs[256]; // the YM2413 register file, kept by the port code
extern uint8_t fm_instruments[FM_INSTRUMENTS][FMI_FIELDS];
extern const uint8_t fm_volume_table[16];
extern uint8_t fm_chan_instr[FM_CHANNELS];
extern uint8_t fm_chan_level[FM_CHANNELS];
extern uint16_t fm_chan_freq[FM_CHANNELS];

void ym_register_write(uint8_t reg, uint8_t value);
void opl_setup_fm(uint8_t clear);
void fm_load_channel(uint8_t channel, uint8_t instrument, uint8_t level);
void fm_silence();
void fm_resume();
