// The YM2413 on the OPL: each YM2413 channel plays on the OPL channel of the same number, its
// instruments come from a table of OPL operator settings, its volumes through a level table,
// and its rhythm mode becomes the OPL's rhythm mode.
#include "sound/ym2413.h"

#include <cstring>
#include <initializer_list>

#include "core/settings.h"
#include "sound/psg.h"
#include "sound/vgm.h"

uint8_t ym_regs[256];

// Record 0 is the user instrument (registers 0x00-0x07); 1-15 the built-in ones. Columns in
// the order of the FMI_ fields: KSL, MUL, AR, SL, EG, DR, RR, LVL, KSR, WF (modulator and
// carrier each), then feedback. LVL is 63 minus the total level.
uint8_t fm_instruments[FM_INSTRUMENTS][FMI_FIELDS] = {
    {1, 0, 1, 1, 15, 8, 9, 8, 0, 0, 1, 4, 13, 14, 50, 63, 0, 1, 0, 0, 4},
    {0, 0, 1, 2, 15, 15, 14, 15, 1, 1, 0, 0, 8, 7, 35, 63, 1, 0, 0, 0, 7},
    {1, 0, 3, 1, 15, 7, 7, 9, 0, 1, 2, 4, 9, 12, 40, 63, 0, 1, 0, 0, 5},
    {1, 0, 1, 1, 15, 13, 9, 8, 0, 0, 1, 3, 13, 11, 50, 63, 0, 1, 0, 0, 4},
    {0, 0, 2, 1, 12, 10, 15, 14, 1, 1, 0, 1, 8, 8, 27, 63, 0, 0, 0, 0, 5},
    {0, 0, 2, 1, 13, 10, 10, 14, 1, 1, 2, 1, 7, 8, 44, 63, 0, 0, 0, 0, 3},
    {2, 0, 1, 2, 15, 15, 15, 14, 1, 1, 1, 1, 4, 14, 58, 63, 1, 0, 0, 0, 1},
    {0, 0, 1, 1, 15, 15, 12, 9, 1, 1, 1, 1, 14, 11, 40, 63, 0, 0, 0, 0, 6},
    {1, 0, 7, 1, 15, 15, 15, 15, 1, 1, 0, 0, 15, 13, 32, 63, 0, 0, 0, 0, 0},
    {0, 0, 0, 1, 8, 15, 7, 9, 1, 1, 5, 1, 9, 13, 43, 63, 0, 0, 0, 0, 6},
    {2, 0, 1, 1, 5, 6, 5, 10, 1, 1, 3, 2, 14, 15, 63, 63, 1, 0, 1, 0, 2},
    {1, 0, 3, 1, 13, 10, 9, 11, 0, 1, 4, 3, 4, 14, 48, 63, 0, 0, 1, 0, 7},
    {2, 0, 11, 1, 15, 9, 11, 10, 1, 1, 6, 3, 13, 12, 36, 63, 0, 0, 0, 0, 7},
    {2, 0, 1, 3, 7, 15, 12, 14, 1, 1, 7, 1, 7, 8, 45, 63, 0, 0, 0, 0, 7},
    {0, 0, 1, 1, 15, 14, 11, 13, 1, 1, 3, 2, 6, 9, 42, 63, 0, 0, 0, 0, 3},
    {0, 0, 1, 3, 15, 14, 11, 13, 1, 1, 3, 2, 6, 9, 55, 63, 0, 0, 0, 0, 3},
};

// The user instrument as the chip starts with it.
static const uint8_t fm_user_instrument_initial[FMI_FIELDS] = {1, 0,  1,  1,  15, 8, 9, 8, 0, 0, 1,
                                                               4, 13, 14, 50, 63, 0, 1, 0, 0, 4};

// OPL total level for each YM2413 volume step.
const uint8_t fm_volume_table[16] = {0, 1, 2, 3, 4, 6, 8, 10, 12, 16, 20, 28, 36, 44, 52, 63};

uint8_t fm_chan_instr[FM_CHANNELS];
uint8_t fm_chan_level[FM_CHANNELS];
uint16_t fm_chan_freq[FM_CHANNELS];

// OPL operator offsets of each channel's modulator and carrier.
static const uint8_t fm_mod_offset[FM_CHANNELS] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
static const uint8_t fm_car_offset[FM_CHANNELS] = {3, 4, 5, 11, 12, 13, 19, 20, 21};

// In rhythm mode the OPL plays the drums on channels 6-8: the operators' total levels are
// the drum volumes.
constexpr uint8_t OPL_BASS_DRUM_MOD_LEVEL = 0x50;
constexpr uint8_t OPL_HIHAT_LEVEL = 0x51;
constexpr uint8_t OPL_TOM_LEVEL = 0x52;
constexpr uint8_t OPL_BASS_DRUM_LEVEL = 0x53;
constexpr uint8_t OPL_SNARE_DRUM_LEVEL = 0x54;
constexpr uint8_t OPL_CYMBAL_LEVEL = 0x55;

static bool fm_rhythm_on() {
    return (ym_regs[YM_REG_RHYTHM] & YM_RHYTHM_ON) != 0;
}

void opl_setup_fm(uint8_t clear) {
    if (emu_settings.opl3 == 1) opl_write_bank2(OPL_REG_OPL3_MODE, 0x00);
    fm_active = 1;
    if (clear) {
        std::memset(ym_regs, 0, 0xFF);
        // The chip's pitch registers were cleared with the rest.
        std::memset(fm_chan_freq, 0, sizeof fm_chan_freq);
        // A new cartridge starts from the chip's own user instrument.
        std::memcpy(fm_instruments[0], fm_user_instrument_initial, FMI_FIELDS);
    }
    for (int c = 0; c < FM_CHANNELS; ++c) {
        fm_chan_instr[c] = FM_NO_INSTRUMENT;
        fm_chan_level[c] = 0;
    }
    opl_write(OPL_REG_RHYTHM, 0x00);
    for (uint8_t i = 0; i < 3; ++i) {
        // Channels i, 3+i and 6+i; channels 6-8 with sustaining operators.
        const uint8_t groups[3][2] = {{i, 0x01}, {uint8_t(8 + i), 0x01}, {uint8_t(16 + i), 0x21}};
        for (int g = 0; g < 3; ++g) {
            const uint8_t m = groups[g][0];
            const uint8_t k = m + 3;
            opl_write(OPL_REG_OP_CHAR + m, groups[g][1]);
            opl_write(OPL_REG_OP_CHAR + k, groups[g][1]);
            opl_write(OPL_REG_OP_LEVEL + m, 0x3F);
            opl_write(OPL_REG_OP_LEVEL + k, 0x3F);
            opl_write(OPL_REG_OP_ATTACK + m, 0xF0);
            opl_write(OPL_REG_OP_ATTACK + k, 0xF0);
            const uint8_t sr = g == 2 ? 0xF0 : 0xFF;
            opl_write(OPL_REG_OP_SUSTAIN + m, sr);
            opl_write(OPL_REG_OP_SUSTAIN + k, sr);
            opl_write(OPL_REG_FEEDBACK + 3 * g + i, 0x00);
        }
    }
}

// The level byte of an operator: key-scale level in bits 6-7, total level below.
static uint8_t op_level(uint8_t total, uint8_t ksl) {
    return static_cast<uint8_t>((total | ksl << 6) & 0xFF);
}

void fm_load_channel(uint8_t c, uint8_t i, uint8_t level) {
    const uint8_t m = fm_mod_offset[c];
    const uint8_t k = fm_car_offset[c];
    if (i != FM_NO_INSTRUMENT && (i == 0 || i != fm_chan_instr[c])) {
        fm_chan_instr[c] = i;
        const uint8_t *p = fm_instruments[i];
        opl_write(OPL_REG_OP_CHAR + m, p[FMI_M_EG] << 5 | p[FMI_M_KSR] << 4 | p[FMI_M_MUL]);
        opl_write(OPL_REG_OP_CHAR + k, p[FMI_C_EG] << 5 | p[FMI_C_KSR] << 4 | p[FMI_C_MUL]);
        opl_write(OPL_REG_OP_ATTACK + m, p[FMI_M_AR] << 4 | p[FMI_M_DR]);
        opl_write(OPL_REG_OP_ATTACK + k, p[FMI_C_AR] << 4 | p[FMI_C_DR]);
        opl_write(OPL_REG_OP_SUSTAIN + m, p[FMI_M_SL] << 4 | p[FMI_M_RR]);
        opl_write(OPL_REG_OP_SUSTAIN + k, p[FMI_C_SL] << 4 | p[FMI_C_RR]);
        opl_write(OPL_REG_WAVEFORM + m, p[FMI_M_WF]);
        opl_write(OPL_REG_WAVEFORM + k, p[FMI_C_WF]);
        opl_write(OPL_REG_FEEDBACK + c, p[FMI_FB] << 1);
    }
    if (i != FM_NO_INSTRUMENT) {
        const uint8_t *p = fm_instruments[i];
        opl_write(OPL_REG_OP_LEVEL + m, op_level(63 - p[FMI_M_LVL], p[FMI_M_KSL]));
    } else {
        // No instrument named (silencing, or a channel that never had one): the modulator is
        // muted too, so that in rhythm mode the hi-hat and tom, which are modulators, fall
        // silent with the rest. The key-scale bits stay those of the loaded instrument.
        const uint8_t loaded = fm_chan_instr[c];
        const uint8_t ksl = loaded == FM_NO_INSTRUMENT ? 0 : fm_instruments[loaded][FMI_M_KSL];
        opl_write(OPL_REG_OP_LEVEL + m, op_level(63, ksl));
    }
    if (level != 255) {
        fm_chan_level[c] = level;
        const uint8_t shown = i != FM_NO_INSTRUMENT ? i : fm_chan_instr[c];
        const uint8_t ksl = shown == FM_NO_INSTRUMENT ? 0 : fm_instruments[shown][FMI_C_KSL];
        opl_write(OPL_REG_OP_LEVEL + k, op_level(level, ksl));
    }
}

static void fm_user_instrument_write(uint8_t r, uint8_t v) {
    uint8_t *p = fm_instruments[0];
    const int op = r & 1; // 0 modulator, 1 carrier
    switch (r) {
    case 0x00:
    case 0x01:
        p[FMI_M_MUL + op] = v & 0x0F;
        p[FMI_M_EG + op] = (v >> 5) & 1;
        p[FMI_M_KSR + op] = (v >> 4) & 1;
        break;
    case 0x02:
        p[FMI_M_LVL] = 63 - (v & 0x3F);
        p[FMI_M_KSL] = v >> 6;
        break;
    case 0x03:
        p[FMI_FB] = v & 7;
        p[FMI_C_WF] = (v >> 4) & 1;
        p[FMI_M_WF] = (v >> 3) & 1;
        p[FMI_C_KSL] = v >> 6;
        break;
    case 0x04:
    case 0x05:
        p[FMI_M_AR + op] = v >> 4;
        p[FMI_M_DR + op] = v & 0x0F;
        break;
    default: // 0x06, 0x07
        p[FMI_M_SL + op] = v >> 4;
        p[FMI_M_RR + op] = v & 0x0F;
        break;
    }
    const int channels = fm_rhythm_on() ? 6 : FM_CHANNELS;
    for (int c = 0; c < channels; ++c)
        if (fm_chan_instr[c] == 0) fm_load_channel(static_cast<uint8_t>(c), 0, 255);
}

static void fm_write_drum_levels() {
    opl_write(OPL_BASS_DRUM_LEVEL, fm_volume_table[ym_regs[0x36] & 0x0F]);
    opl_write(OPL_HIHAT_LEVEL, fm_volume_table[ym_regs[0x37] >> 4]);
    opl_write(OPL_SNARE_DRUM_LEVEL, fm_volume_table[ym_regs[0x37] & 0x0F]);
    opl_write(OPL_TOM_LEVEL, fm_volume_table[ym_regs[0x38] >> 4]);
    opl_write(OPL_CYMBAL_LEVEL, fm_volume_table[ym_regs[0x38] & 0x0F]);
}

// Channels 6-8's pitches without their key bits: in rhythm mode the drums are keyed through
// register 0xBD only.
static void fm_write_drum_pitches() {
    for (uint8_t c = 6; c < FM_CHANNELS; ++c) {
        opl_write(OPL_REG_FNUM_LOW + c, fm_chan_freq[c] & 0xFF);
        opl_write(OPL_REG_KEY_BLOCK + c, (fm_chan_freq[c] >> 8) & 0x1F);
    }
}

static void fm_prepare_drums() {
    for (uint8_t i = 0; i < 3; ++i) {
        opl_write(OPL_REG_WAVEFORM + 0x10 + i, 0x00);
        opl_write(OPL_REG_WAVEFORM + 0x13 + i, 0x00);
        opl_write(OPL_REG_FEEDBACK + 6 + i, 0x00);
    }
    for (uint8_t r : {0x70, 0x73, 0x71, 0x74, 0x72, 0x75})
        opl_write(r, 0xF0);
    opl_write(0x30, 0x00);
    opl_write(0x33, 0x01);
    opl_write(0x31, 0x01);
    opl_write(0x34, 0x01);
    opl_write(0x32, 0x01);
    opl_write(0x35, 0x01);
    // Release rates follow the sustain bits of channels 6-8.
    const uint8_t rr6 = (ym_regs[0x26] & 0x20) ? 4 : 7;
    const uint8_t rr7 = (ym_regs[0x27] & 0x20) ? 4 : 7;
    const uint8_t rr8 = (ym_regs[0x28] & 0x20) ? 4 : 6;
    opl_write(0x90, rr6);
    opl_write(0x93, rr6);
    opl_write(0x91, rr7);
    opl_write(0x94, rr7);
    opl_write(0x92, rr8);
    opl_write(0x95, rr8);
    opl_write(OPL_BASS_DRUM_MOD_LEVEL, 0x0F);
    fm_write_drum_levels();
    fm_write_drum_pitches();
}

static void fm_write_pitch(uint8_t n) {
    const uint8_t kb = ym_regs[YM_REG_KEY_BLOCK + n];
    const uint16_t f = static_cast<uint16_t>((kb & 1) << 8 | ym_regs[YM_REG_FNUM + n]);
    const uint16_t block = (kb >> 1) & 7;
    const uint16_t fnum = f * 2; // the OPL's F-number for the same pitch
    fm_chan_freq[n] = static_cast<uint16_t>(block << 10 | fnum);
    opl_write(OPL_REG_FNUM_LOW + n, fnum & 0xFF);
    opl_write(OPL_REG_KEY_BLOCK + n, (block << 2 | fnum >> 8) | ((kb & 0x10) ? OPL_KEY_ON : 0));
}

void ym_register_write(uint8_t r, uint8_t v) {
    if (vgm_recording) vgm_ym_write(r, v);
    if (emu_settings.adlib == 0) return;
    if (fm_active == 0) opl_setup_fm(0);
    if (r <= 0x07) {
        fm_user_instrument_write(r, v);
    } else if (r == YM_REG_RHYTHM) {
        if (v & YM_RHYTHM_ON) fm_prepare_drums();
        opl_write(OPL_REG_RHYTHM, v); // the two chips share the layout of this register
    } else if (r >= 0x10 && r <= 0x28) {
        // 0x19-0x1F would be channels 9-15, which the chip does not have: nothing is written.
        const uint8_t n = r & 0x0F;
        if (n < FM_CHANNELS) fm_write_pitch(n);
    } else if (r >= 0x30 && r <= 0x35) {
        fm_load_channel(r & 0x0F, v >> 4, fm_volume_table[v & 0x0F]);
    } else if (r >= 0x36 && r <= 0x38) {
        if (!fm_rhythm_on()) {
            fm_load_channel(r & 0x0F, v >> 4, fm_volume_table[v & 0x0F]);
        } else if (r == 0x36) {
            opl_write(OPL_BASS_DRUM_LEVEL, fm_volume_table[v & 0x0F]);
        } else if (r == 0x37) {
            opl_write(OPL_HIHAT_LEVEL, fm_volume_table[v >> 4]);
            opl_write(OPL_SNARE_DRUM_LEVEL, fm_volume_table[v & 0x0F]);
        } else {
            opl_write(OPL_TOM_LEVEL, fm_volume_table[v >> 4]);
            opl_write(OPL_CYMBAL_LEVEL, fm_volume_table[v & 0x0F]);
        }
    }
}

void fm_silence() {
    for (uint8_t c = 0; c < FM_CHANNELS; ++c) {
        const uint8_t saved = fm_chan_level[c];
        fm_load_channel(c, FM_NO_INSTRUMENT, 63);
        fm_chan_level[c] = saved;
    }
}

void fm_resume() {
    const bool rhythm = fm_rhythm_on();
    const uint8_t channels = rhythm ? 6 : FM_CHANNELS;
    for (uint8_t c = 0; c < channels; ++c) {
        const uint8_t instrument = fm_chan_instr[c];
        fm_chan_instr[c] = FM_NO_INSTRUMENT;
        fm_load_channel(c, instrument, fm_chan_level[c]);
        const uint8_t key = (ym_regs[YM_REG_KEY_BLOCK + c] & 0x10) ? OPL_KEY_ON : 0;
        opl_write(OPL_REG_FNUM_LOW + c, fm_chan_freq[c] & 0xFF);
        opl_write(OPL_REG_KEY_BLOCK + c, ((fm_chan_freq[c] >> 8) & 0x1F) | key);
    }
    if (rhythm) {
        fm_write_drum_pitches();
        // Silencing muted the bass drum's modulator with the other operators.
        opl_write(OPL_BASS_DRUM_MOD_LEVEL, 0x0F);
        fm_write_drum_levels();
    }
}
