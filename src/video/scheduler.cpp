// The scan-line scheduler. Every call of line_handler is one scan line of 228 T-states: it
// runs the VDP line counter under the selected line-interrupt method, hands pending interrupts
// to the Z80, draws the finished picture line, and at the frame end does the once-a-frame work
// (pads, mouse, frame skip, slow-down, cheat pokes, the trace log's frame mark).
#include "video/scheduler.h"

#include "core/machine.h"
#include "core/settings.h"
#include "core/speed.h"
#include "host/pc.h"
#include "input/joystick.h"
#include "screens/par.h"
#include "sound/psg_sampled.h"
#include "sound/speaker.h"
#include "video/lightgun.h"
#include "video/render.h"
#include "video/vdp.h"
#include "z80/z80.h"

uint16_t vline;
uint8_t line_counter = 0xFF;
uint16_t next_line_int = 311;
uint8_t irq_lines;
uint8_t frameskip_count;
uint64_t lines_run;

constexpr uint16_t NO_LINE_INT = 0xFFFF;
constexpr uint8_t MEASURED_FRAME_COUNT = 10;

// The once-a-frame work, in its order. Returns with vline back at 0.
static void frame_end() {
    const emu_settings_record &s = emu_settings;
    line_counter = static_cast<uint8_t>(vdp_reg[10] + 1);
    vline = 0;

    // Methods 0 and 1 raise the frame interrupt at the wrap and hold it for 32 lines; with
    // "Vblank: Always." it is raised even while the game has it disabled in register 1.
    if (s.lineintmode != 2 && (s.vblank_optional == 0 || (vdp_reg[1] & VDP_R1_FRAME_INT)))
        irq_lines = IRQ_FRAME_LINES;

    poll_joysticks();
    if (s.lightgun == 1) gun_frame_end();

    const bool frame_was_drawn = frameskip_count == 0;
    if (++frameskip_count == s.frameskip) {
        frameskip_count = 0;
        crosshair_phase ^= 1; // the gun's mark blinks once per drawn frame
    }
    // The start-up speed measurement's frames are not the game's: they are neither shown nor
    // counted by the front end.
    if (frame_was_drawn && !measuring) host_publish_screen();

    if (s.slowdown != 0) slowdown_wait();

    // The speed measurement stops the interpreter after its tenth frame; any non-zero run_state
    // does, and the measurement puts back the one it found.
    if (measuring && ++measured_frames == MEASURED_FRAME_COUNT) run_state = 1;

    // Cheat codes are poked through the write slices, so ROM areas keep their contents.
    if (par_count != 0) {
        for (int i = 0; i < PAR_ENTRIES; ++i) {
            if (!par_on[i]) continue;
            *z80_write_pointer(par_addr[i]) = par_value[i];
            if (board_register_address(par_addr[i])) mapper_write(par_addr[i], par_value[i]);
        }
    }

    if (sound_log_open) sound_log_frame_mark();
    if (psg_sampled_on) psg_sampled_frame_end();

    if (!measuring) host_frame_end();
    if (host_quit_requested()) run_state = RUN_QUIT;
}

// Methods 0 and 2 note each line interrupt in the trace log.
static void raise_logged_line_interrupt(uint8_t lines) {
    irq_lines = lines;
    if (sound_log_open) sound_log_line_interrupt(vline, z80_state.iff1);
}

// Method 0: a down-counter on the picture lines, reloaded with register 10 + 1.
static void count_method0() {
    if (vline < first_line || vline > emu_settings.top_line) return;
    if (--line_counter != 0) return;
    line_counter = static_cast<uint8_t>(vdp_reg[10] + 1);
    if (line_int_enable) raise_logged_line_interrupt(IRQ_LINE_LINES);
}

// Method 1: the scan line of the next line interrupt is computed in advance.
static void count_method1() {
    if (vline != next_line_int || !line_int_enable) return;
    irq_lines = IRQ_LINE_LINES;
    next_line_int = static_cast<uint16_t>(vline + vdp_reg[10] + 1);
    if (next_line_int > emu_settings.top_line) next_line_int = first_line + vdp_reg[10];
}

// Method 2: the hardware's own counter, reloaded with register 10 when it underflows and on
// every line outside the active area; the frame flag and interrupt come on line 220.
static void count_method2() {
    if (vline == M2_FRAME_LINE) {
        status_latch |= VDP_STATUS_FRAME;
        if (vdp_reg[1] & VDP_R1_FRAME_INT) irq_lines = 1;
    }
    if (vline >= M2_FIRST_COUNTED && vline < M2_FRAME_LINE) {
        if (--line_counter == 0xFF) {
            line_counter = vdp_reg[10];
            if (line_int_enable) raise_logged_line_interrupt(1);
        }
    } else {
        line_counter = vdp_reg[10];
    }
}

// Draws one picture line on the host screen; false when nothing is drawn.
static bool draw_line(int line) {
    // With mode 4 on the VDP draws mode 4 whatever register 4 holds.
    if (vdp_tms_mode())
        render_line_tms(static_cast<uint8_t>(line));
    else if (render_mode != RENDER_NONE)
        render_line(static_cast<uint8_t>(line));
    else
        return false;
    return true;
}

int beam_picture_line() {
    return vline - (emu_settings.lineintmode == 2 ? M2_FIRST_COUNTED : first_line);
}

// The light gun's part of a scan line: its sensor looks at the line the beam now draws, which it
// needs drawn already; under method 2 (a line is drawn at the end of its scan line) and on
// skipped frames it is drawn here first. Then the mark goes over the line just drawn.
static void light_gun_line(int drawn) {
    const int beam = beam_picture_line();
    if (gun_field_has_line(beam)) {
        if (beam == drawn || draw_line(beam)) gun_sense_line(beam);
    }
    if (drawn >= 0) draw_crosshair(static_cast<uint16_t>(drawn));
}

void line_handler() {
    const emu_settings_record &s = emu_settings;
    cycles_left = static_cast<int16_t>(cycles_left + cycles_per_line);
    ++lines_run;
    ++vline;
    // A snapshot or a change of the frame length may leave vline beyond the frame: it wraps.
    if (vline >= s.lines_per_frame) frame_end();

    switch (s.lineintmode) {
    case 1:
        count_method1();
        break;
    case 2:
        count_method2();
        break;
    default:
        count_method0();
        break;
    }

    if (irq_lines != 0) {
        // Methods 0 and 1 hold a request for a number of lines; method 2 until it is taken.
        if (s.lineintmode != 2) --irq_lines;
        if (z80_state.iff1) {
            take_interrupt();
            irq_lines = 0;
            if (sound_log_open) sound_log_interrupt(z80_read_byte(0xD000));
        }
    }
    if (z80_state.nmi_pending) {
        z80_state.nmi_pending = 0;
        take_nmi();
    }

    int drawn = -1;
    if (frameskip_count == 0) {
        if (s.lineintmode == 2) {
            if (vline > M2_FIRST_COUNTED && vline < M2_FRAME_LINE)
                drawn = vline - (M2_FIRST_COUNTED + 1);
        } else if (vline >= first_line && vline < end_line) {
            drawn = vline - first_line;
        }
        if (drawn >= 0 && !draw_line(drawn)) drawn = -1;
    }
    if (s.lightgun == 1) light_gun_line(drawn);

    // Under method 2 a register 8 write is seen from the next line on.
    if (s.lineintmode == 2) hscroll = hscroll_pending;

    host_scanline();
}

int64_t emulated_tstates() {
    return static_cast<int64_t>(lines_run) * cycles_per_line + (cycles_per_line - cycles_left);
}

void line_counter_reload() {
    const emu_settings_record &s = emu_settings;
    const uint8_t r = vdp_reg[10];
    switch (s.lineintmode) {
    case 2:
        break; // the counter takes the new value at its next reload
    case 1:
        if (r == 0xFF && s.linecount_mode == 1) {
            // Taken as "interrupt on the next line".
            next_line_int = static_cast<uint16_t>(vline + 1);
            if (next_line_int > s.top_line) next_line_int = first_line;
        } else if (r == 0xFF && s.linecount_mode == 2) {
            next_line_int = 310;
        } else if (r > 223) {
            next_line_int = NO_LINE_INT;
        } else {
            next_line_int = vline >= first_line ? static_cast<uint16_t>(vline + r + 1)
                                                : static_cast<uint16_t>(first_line + r);
            if (next_line_int > s.top_line) next_line_int = first_line + r;
        }
        break;
    default:
        if (vline < first_line) line_counter = static_cast<uint8_t>(r + 1);
        break;
    }
}
