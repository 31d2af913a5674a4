// The SN76489 on the OPL: tone channel n plays on OPL channel n as a fixed two-operator voice,
// the noise channel on the rhythm-mode snare drum. Every PSG register write is translated at
// once into OPL register writes; the OPL makes the sound on its own.
#include "sound/psg.h"

#include "core/settings.h"
#include "core/machine.h"
#include "host/pc.h"
#include "sound/psg_sampled.h"
#include "sound/speaker.h"
#include "sound/vgm.h"
#include "sound/ym2413.h"

uint16_t psg_regs[8];
uint8_t psg_latch;
uint8_t psg_latch_pending;
uint8_t gg_stereo = 0xFF;
uint8_t psg_stereo = 0xFF;
uint8_t fm_active;

constexpr uint8_t PSG_NOISE_CONTROL = 6;    // word of psg_regs
constexpr uint8_t PSG_NOISE_RATE_TONE2 = 3; // noise rate that follows tone channel 2
constexpr uint8_t OPL_NOISE_CHANNEL = 7;    // snare drum channel in rhythm mode
constexpr uint8_t OPL_SNARE_LEVEL = 0x54;   // total level of the snare operator (offset 0x14)

// The OPL clock over the SN76489's: the F-number of a tone whose PSG divider is d is
// 2345678 / d before the block scaling.
constexpr uint32_t PSG_TO_FNUM = 2345678;

void opl_setup_psg() {
    if (fm_active != 1) return;
    const bool opl3 = emu_settings.opl3 != 0;
    for (uint8_t c = 0; c < 3; ++c) {
        if (opl3) opl_write_bank2(OPL_REG_OPL3_MODE, 0x01);
        opl_write(OPL_REG_OP_CHAR + c, 0x01);
        opl_write(OPL_REG_OP_CHAR + 3 + c, 0x01);
        opl_write(OPL_REG_OP_LEVEL + c, 0x18);
        opl_write(OPL_REG_OP_LEVEL + 3 + c, 0x3F);
        opl_write(OPL_REG_OP_ATTACK + c, 0xF0);
        opl_write(OPL_REG_OP_ATTACK + 3 + c, 0xF0);
        opl_write(OPL_REG_OP_SUSTAIN + c, 0x14);
        opl_write(OPL_REG_OP_SUSTAIN + 3 + c, 0x13);
        opl_write(OPL_REG_WAVEFORM + c, 0x02);
        opl_write(OPL_REG_WAVEFORM + 3 + c, 0x00);
        opl_write(OPL_REG_FEEDBACK + c, opl3 ? 0x3A : 0x0A);
        opl_write(OPL_REG_KEY_BLOCK + c, 0x00);
    }
    opl_write(0xA8, 0x00);
    opl_write(0xB8, 0x00);
    opl_write(0xC7, 0x3A);
    opl_write(0x34, 0x21);
    opl_write(OPL_SNARE_LEVEL, 0x3F);
    opl_write(0x74, 0x99);
    opl_write(0x94, 0x00);
    opl_write(0xF4, 0x00);
    opl_write(OPL_REG_RHYTHM, 0x28); // rhythm mode, snare keyed on for good
    fm_active = 0;
}

void psg_reset() {
    psg_latch = 0;
    psg_latch_pending = 0;
    psg_sampled_power_on();
}

void psg_port_write(uint8_t value) {
    // The chip's own synthesis and a recording take the byte as the chip decodes it.
    if (vgm_recording) vgm_psg_byte(value);
    if (psg_sampled_on) psg_sampled_port_byte(value);
    if (psg_latch_pending == 1) {
        psg_latch_pending = 0;
        psg_write(psg_latch, value);
        return;
    }
    const uint8_t r = (value >> 4) & 7;
    if (r == 0 || r == 2 || r == 4) {
        psg_latch = value;
        psg_latch_pending = 1;
        return;
    }
    psg_latch_pending = 0;
    psg_write(value, 0);
}

void psg_write(uint8_t latch, uint8_t data) {
    if (emu_settings.sound == 0) return;
    const uint8_t r = (latch >> 4) & 7;
    // The sampled output plays the PSG beside the YM2413 on the OPL; the OPL alone plays one.
    const bool sampled = emu_settings.sbclone == 1;
    if (!sampled && emu_settings.adlib == 1 && fm_active == 1) return;
    if (r == 0 || r == 2 || r == 4)
        psg_regs[r] = static_cast<uint16_t>(((data & 0x3F) << 4) | (latch & 0x0F));
    else if (r == PSG_NOISE_CONTROL)
        psg_regs[r] = latch & 0x07;
    else
        psg_regs[r] = latch & 0x0F;
    if (sampled) return; // heard through psg_sampled_port_byte
    if (emu_settings.adlib == 1) {
        // No interrupt may come between an index write and its data write.
        cli();
        if (r == PSG_NOISE_CONTROL)
            psg_set_freq(3);
        else if (r & 1)
            psg_set_volume(r / 2);
        else
            psg_set_freq(r / 2);
        sti();
    } else {
        psg_speaker_update();
    }
}

void psg_set_freq(uint8_t channel) {
    // While the OPL plays the YM2413 its channels 0-2 and 7 are FM voices: a PSG pitch (a
    // snapshot being loaded) would key them on.
    if (fm_active == 1) return;
    uint16_t d;
    if (channel < 3) {
        d = psg_regs[2 * channel];
    } else {
        switch (psg_regs[PSG_NOISE_CONTROL] & 3) {
        case 0:
            d = 2;
            break;
        case 1:
            d = 4;
            break;
        case 2:
            d = 8;
            break;
        default:
            d = psg_regs[4];
            break;
        }
    }
    uint32_t f = d ? PSG_TO_FNUM / d : 1;
    uint32_t block = 0;
    while (f > 1024) {
        f >>= 1;
        ++block;
    }
    // The block count may pass 7 for the highest pitches; it then runs into the key-on bit
    // and above, and only the low byte reaches the chip.
    const uint8_t a = static_cast<uint8_t>(f & 0xFF);
    const uint8_t b = static_cast<uint8_t>((block << 2) | ((f >> 8) & 3) | OPL_KEY_ON);
    if (channel == 3) {
        opl_write(OPL_REG_FNUM_LOW + OPL_NOISE_CHANNEL, a);
        opl_write(OPL_REG_KEY_BLOCK + OPL_NOISE_CHANNEL, b);
        return;
    }
    opl_write(OPL_REG_FNUM_LOW + channel, a);
    opl_write(OPL_REG_KEY_BLOCK + channel, b);
    if (channel == 2 && (psg_regs[PSG_NOISE_CONTROL] & 3) == PSG_NOISE_RATE_TONE2) {
        opl_write(OPL_REG_FNUM_LOW + OPL_NOISE_CHANNEL, a);
        opl_write(OPL_REG_KEY_BLOCK + OPL_NOISE_CHANNEL, b);
    }
}

void psg_set_volume(uint8_t channel) {
    // Four OPL total-level steps of 0.75 dB per PSG attenuation step, from a floor of 3
    // (level 63, silent, for attenuation 15).
    const uint8_t v = static_cast<uint8_t>(psg_regs[2 * channel + 1] & 0xFF);
    const uint8_t level = static_cast<uint8_t>((v << 2) | 3);
    if (channel < 3)
        opl_write(OPL_REG_OP_LEVEL + 3 + channel, level);
    else if (emu_settings.whitenoise == 1)
        opl_write(OPL_SNARE_LEVEL, level);
}

void psg_stereo_write(uint8_t value) {
    if (vgm_recording && gg_cart) vgm_gg_stereo(value);
    if (psg_sampled_on) psg_sampled_stereo(value);
    gg_stereo = value;
    psg_stereo = fm_active == 1 ? 0xFF : value;
    psg_apply_stereo();
}

void psg_apply_stereo() {
    if (emu_settings.opl3 != 1) return;
    const bool swap = emu_settings.swapspeakers != 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t v = 0x0A; // feedback 5, FM connection
        if (psg_stereo & (1 << i)) v += swap ? 0x10 : 0x20;
        if (psg_stereo & (0x10 << i)) v += swap ? 0x20 : 0x10;
        opl_write(i < 3 ? OPL_REG_FEEDBACK + i : OPL_REG_FEEDBACK + OPL_NOISE_CHANNEL, v);
    }
}

void sound_silence() {
    if (psg_sampled_on) psg_sampled_stop();
    if (emu_settings.adlib == 0) {
        speaker_off();
    } else if (fm_active == 1) {
        fm_silence();
    } else {
        for (uint8_t c = 0; c < 4; ++c) {
            const uint16_t saved = psg_regs[2 * c + 1];
            psg_regs[2 * c + 1] = 15;
            psg_set_volume(c);
            psg_regs[2 * c + 1] = saved;
        }
    }
}

void sound_resume() {
    if (emu_settings.sound == 0) return;
    if (emu_settings.sbclone == 1) {
        // The PSG on the sound card; the OPL, when used, only for the YM2413.
        psg_sampled_start();
        if (emu_settings.adlib == 1 && fm_active == 1) fm_resume();
        return;
    }
    if (emu_settings.adlib == 0) return;
    if (fm_active == 1) {
        fm_resume();
        return;
    }
    for (uint8_t c = 0; c < 3; ++c)
        psg_set_volume(c);
    if (emu_settings.whitenoise == 1) psg_set_volume(3);
}
