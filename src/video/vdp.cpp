// The VDP as the Z80 sees it: the two-byte control protocol, the eleven registers decoded as
// they are written, VRAM and colour RAM through the data port, and the status byte.
#include "video/vdp.h"

#include <cstring>

#include "core/machine.h"
#include "core/settings.h"
#include "core/speed.h"
#include "video/display.h"
#include "video/scheduler.h"

uint8_t vdp_reg[VDP_REGISTERS];
uint8_t hscroll;
uint8_t hscroll_pending;
uint8_t vscroll;

uint8_t ctrl_pending;
uint8_t ctrl_first;
uint16_t vdp_addr;
uint16_t vdp_read_addr;
uint16_t vdp_write_addr;
uint16_t vdp_addr_mask = VDP_VRAM_MASK;
uint8_t cram_target;

uint8_t status_latch;

uint8_t line_int_enable;
uint8_t left_blank;
uint8_t early_clock;
uint8_t hscroll_lock;
uint8_t vscroll_lock;
uint8_t display_on;

uint8_t *name_table;
uint8_t *sat_y;
uint8_t *sat_xn;
uint8_t *sprite_evram;
uint8_t *sprite_vram;
uint16_t sprite_tile_base;

uint8_t gg_approx[32];
uint8_t *colour_map;

uint8_t row_dirty[VDP_ROWS];
uint16_t dirty_rows[VDP_ROWS + 1] = {VDP_ROWS_END};
uint16_t dirty_count;

// The byte array the data port reaches now.
static uint8_t *data_target() {
    return cram_target ? VPAL : VRAM;
}

static void write_register(uint8_t reg, uint8_t v) {
    switch (reg) {
    case 0: {
        const bool was_tms = vdp_tms_mode();
        vdp_reg[0] = v;
        line_int_enable = (v & VDP_R0_LINE_INT) ? 1 : 0;
        left_blank = (v & VDP_R0_LEFT_BLANK) ? 1 : 0;
        early_clock = v & VDP_R0_EARLY_CLOCK;
        hscroll_lock = (v & VDP_R0_HSCROLL_LOCK) ? 1 : 0;
        vscroll_lock = (v & VDP_R0_VSCROLL_LOCK) ? 1 : 0;
        // Leaving mode 4 with 3 already in register 4 enters the TMS9918 mode: its palette
        // comes as it does when register 4 is written.
        if (!was_tms && vdp_tms_mode()) load_fixed_palette();
        break;
    }
    case 1:
        vdp_reg[1] = v;
        display_on = (v & VDP_R1_DISPLAY) ? 1 : 0;
        break;
    case 2:
        vdp_reg[2] = v;
        // Outside mode 4 the name-table bits of register 2 mean something else, so the table
        // only moves while register 0 selects the mode 4 layout.
        if (vdp_reg[0] & VDP_R0_MODE4_TABLE) name_table = VRAM + (v & 0x0E) * 1024;
        break;
    case 3:
        vdp_reg[3] = v;
        break;
    case 4:
        // The TMS9918 renderer costs a different time per line, so a new mode may need a new
        // frame skip and slow-down.
        if (v != vdp_reg[4]) {
            vdp_reg[4] = v;
            if (emu_settings.keepspeed == 1) retune_speed(v);
        }
        vdp_reg[4] = v;
        // Only a real switch to the TMS9918 mode loads its palette: with mode 4 on (register 0),
        // register 4 is unused and the colour RAM keeps the picture.
        if (vdp_tms_mode()) load_fixed_palette();
        break;
    case 5:
        vdp_reg[5] = v;
        sat_y = VRAM + (((v >> 1) << 8) & VDP_VRAM_MASK);
        sat_xn = sat_y + 0x80;
        break;
    case 6:
        vdp_reg[6] = v;
        if (v & 0x04) {
            sprite_evram = EVRAM + 0x4000;
            sprite_vram = VRAM + 0x2000;
            sprite_tile_base = 256;
        } else {
            sprite_evram = EVRAM;
            sprite_vram = VRAM;
            sprite_tile_base = 0;
        }
        break;
    case 7:
        vdp_reg[7] = v;
        if (emu_settings.colourapprox == 0) update_border();
        break;
    case 8:
        // Under the hardware's own timing the scroll is latched once per line, at its end.
        if (emu_settings.lineintmode == 2)
            hscroll_pending = v;
        else
            hscroll = v;
        break;
    case 9:
        vscroll = v;
        break;
    case 10:
        vdp_reg[10] = v;
        line_counter_reload();
        break;
    default:
        break;
    }
}

void vdp_control_write(uint8_t value) {
    if (ctrl_pending == 0) {
        ctrl_first = value;
        ctrl_pending = 1;
        return;
    }
    if (value >= VDP_CODE_REGISTER && value <= VDP_CODE_REGISTER + 10)
        write_register(value - VDP_CODE_REGISTER, ctrl_first);

    uint16_t a = static_cast<uint16_t>(((value & 0x3F) << 8) | ctrl_first);
    switch (value & 0xC0) {
    case VDP_CODE_READ:
        // The VDP fetches the byte at a at once; the next read returns it and the next write
        // lands behind it. Keeping the read address one ahead of the write address stands in
        // for that read-ahead buffer.
        vdp_read_addr = a;
        vdp_addr = a;
        vdp_write_addr = (a + 1) & VDP_VRAM_MASK;
        vdp_addr_mask = VDP_VRAM_MASK;
        cram_target = 0;
        break;
    case VDP_CODE_WRITE:
    case VDP_CODE_REGISTER:
        vdp_write_addr = a;
        vdp_addr = a;
        vdp_read_addr = (a - 1) & VDP_VRAM_MASK;
        vdp_addr_mask = VDP_VRAM_MASK;
        cram_target = 0;
        break;
    default: // colour RAM: only the low address bits count, the read address stays
        cram_target = 1;
        vdp_addr_mask = gg_cart ? VDP_CRAM_MASK_GG : VDP_CRAM_MASK_SMS;
        vdp_addr = ctrl_first & vdp_addr_mask;
        vdp_write_addr = vdp_addr;
        break;
    }
    ctrl_pending = 0;
}

static void advance_addresses() {
    vdp_write_addr = (vdp_write_addr + 1) & vdp_addr_mask;
    vdp_read_addr = (vdp_read_addr + 1) & vdp_addr_mask;
    ctrl_pending = 0;
}

static void mark_row(uint16_t row) {
    if (row_dirty[row]) return;
    row_dirty[row] = 1;
    dirty_rows[dirty_count++] = row;
    dirty_rows[dirty_count] = VDP_ROWS_END;
}

// The top two bits of each 4-bit component, in the Master System layout 00BBGGRR.
static uint8_t gg_approx_colour(uint8_t lo, uint8_t hi) {
    return static_cast<uint8_t>(((lo & 0xC0) >> 4) | ((lo & 0x0C) >> 2) | ((hi & 0x0C) << 2));
}

// A Game Gear colour is two bytes; it changes only when the second (odd) byte arrives.
static void gg_colour_written(uint16_t i) {
    if ((i & 1) == 0) return;
    uint8_t n = static_cast<uint8_t>(i >> 1);
    uint8_t lo = VPAL[i & 0x3E];       // GGGGRRRR
    uint8_t hi = VPAL[(i & 0x3E) + 1]; // xxxxBBBB
    gg_approx[n] = gg_approx_colour(lo, hi);
    if (emu_settings.colourapprox == 0) {
        set_gg_colour(n, lo, hi);
        if (n == 0) update_border(); // the Game Gear border follows colour 0
    }
}

void vdp_data_write(uint8_t value) {
    uint16_t addr = vdp_write_addr & vdp_addr_mask;
    if (cram_target) {
        if (gg_cart) {
            VPAL[addr] = value;
            gg_colour_written(addr & VDP_CRAM_MASK_GG);
        } else {
            uint8_t colour = value & 0x3F; // 00BBGGRR: the top two bits do not exist
            VPAL[addr] = colour;
            if (emu_settings.colourapprox == 0) {
                uint8_t n = addr & VDP_CRAM_MASK_SMS;
                if (n == ((vdp_reg[7] & 0x0F) | 0x10)) update_border();
                set_sms_colour(n, colour);
            }
        }
    } else {
        VRAM[addr] = value;
        mark_row(addr >> 2); // the same value written again still marks the row
    }
    advance_addresses();
}

uint8_t vdp_data_read() {
    // After a colour RAM set-up the read address is still where the last VRAM set-up left
    // it; it is brought within the colour RAM here so the read stays inside VPAL.
    uint8_t value = data_target()[vdp_read_addr & vdp_addr_mask];
    advance_addresses();
    return value;
}

uint8_t vdp_status_read() {
    ctrl_pending = 0;
    if (emu_settings.lineintmode == 2) {
        uint8_t value = status_latch;
        status_latch = emu_settings.spritecollision;
        return value;
    }
    // Methods 0 and 1 show the frame flag on every line outside the counted picture lines.
    if (vline >= first_line && vline <= emu_settings.top_line)
        return emu_settings.spritecollision | 0x1F;
    return emu_settings.spritecollision | 0x9F;
}

void vdp_power_on() {
    std::memset(vdp_reg, 0, sizeof vdp_reg);
    vdp_reg[4] = 0xFF;
    vdp_reg[10] = 0xFF;
    hscroll = 0;
    vscroll = 0;
    left_blank = 0;
    early_clock = 0;
    display_on = 0;
    hscroll_lock = 0;
    vscroll_lock = 0;
    line_int_enable = 0;
    ctrl_pending = 0;
    ctrl_first = 0;
    cram_target = 0;
    vdp_addr = 0;
    vdp_read_addr = 0;
    vdp_write_addr = 0;
    vdp_addr_mask = VDP_VRAM_MASK;
    name_table = VRAM + 0x3800;
    sat_y = VRAM + 0x3F00;
    sat_xn = VRAM + 0x3F80;
    sprite_vram = VRAM;
    sprite_evram = EVRAM;
    sprite_tile_base = 0;
    next_line_int = 311;
    vline = 0;
    if (gg_cart) {
        std::memset(gg_approx, 0, sizeof gg_approx);
        colour_map = gg_approx;
    } else {
        colour_map = VPAL;
    }
}

void vdp_colour_map_rebuild() {
    if (gg_cart) {
        for (uint8_t n = 0; n < 32; ++n)
            gg_approx[n] = gg_approx_colour(VPAL[2 * n], VPAL[2 * n + 1]);
        colour_map = gg_approx;
    } else {
        colour_map = VPAL;
    }
}
