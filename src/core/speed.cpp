// The speed model: an open loop measured once at start-up. How long a busy-wait body takes,
// how long a frame costs with and without drawing, and from that the frame skip and the wait
// per frame that bring the estimated speed to the target.
#include "core/speed.h"

#include <cstdio>

#include "core/machine.h"
#include "core/settings.h"
#include "host/pc.h"
#include "video/display.h"
#include "video/scheduler.h"
#include "video/vdp.h"
#include "z80/z80.h"

uint32_t time_d;
volatile uint32_t timer_ticks;
uint8_t measuring;
uint8_t measured_frames;
uint32_t base_cost;
uint32_t draw_cost[2][3];

static interrupt_handler saved_timer_vector;

// The timer interrupt: count the tick and acknowledge it; the tick is not passed on.
static void timer_interrupt() {
    timer_ticks = timer_ticks + 1;
    outb(PC_PORT_PIC_COMMAND, 0x20);
}

static void program_channel0(uint16_t divisor) {
    outb(PC_PORT_PIT_CONTROL, PIT_CHANNEL0_SQUARE_WAVE);
    outb(PC_PORT_PIT_CHANNEL0, divisor & 0xFF);
    outb(PC_PORT_PIT_CHANNEL0, divisor >> 8);
}

void start_timer() {
    cli();
    saved_timer_vector = get_vector(PC_VECTOR_TIMER);
    set_vector(PC_VECTOR_TIMER, timer_interrupt);
    program_channel0(PIT_DIVISOR_400HZ);
    sti();
}

void stop_timer() {
    cli();
    set_vector(PC_VECTOR_TIMER, saved_timer_vector);
    program_channel0(0); // 65536: the usual 18.2 Hz
    sti();
}

// Four read-modify-writes of one memory word that leave it unchanged; volatile keeps the
// optimiser from removing them. The timer can only interrupt at a safe point, so one is
// offered every few hundred bodies.
static volatile uint32_t busy_word;

static void busy_wait(uint64_t bodies) {
    while (bodies) {
        uint32_t chunk = bodies > 256 ? 256 : static_cast<uint32_t>(bodies);
        for (uint32_t i = 0; i < chunk; ++i) {
            busy_word = busy_word + 0;
            busy_word = busy_word - 0;
            busy_word = busy_word + 0;
            busy_word = busy_word - 0;
        }
        bodies -= chunk;
        host_idle();
    }
}

// One timed run of the search: ticks taken by 150 x (d - 1) bodies.
static uint32_t timed_run(uint32_t d) {
    timer_ticks = 0;
    start_timer();
    busy_wait(150ull * (d - 1));
    stop_timer();
    return timer_ticks;
}

uint32_t calibrate_delay() {
    const uint32_t limit = 12; // 12 ticks of 2.5 ms: 30 ms
    emu_settings.slowdown = 1;
    uint32_t d = 2, step = 0;
    bool doubling = true;
    uint32_t last_run_d = d;
    for (;;) {
        last_run_d = d;
        uint32_t t = timed_run(d);
        if (t < limit) {
            if (doubling) {
                d *= 2;
                step = d / 2;
            } else {
                d += step;
                step /= 2;
                if (step == 0) break;
            }
        } else {
            if (step == 0) break;
            doubling = false;
            d -= step;
            step /= 2;
        }
        if (d > 0x40000000u) break; // a host too fast to time with this counter: stop here
    }
    emu_settings.slowdown = 0;
    time_d = (last_run_d - 1) / 4;
    // A first run of 150 bodies already taking 30 ms would give 0: keep one body per unit so
    // that a wait is never empty.
    if (time_d == 0) time_d = 1;
    std::printf("time_d=%d\n", static_cast<int>(time_d));
    return time_d;
}

static uint32_t draw_cost_for(uint8_t reg4) {
    uint8_t kind = render_mode == RENDER_SMS ? DRAW_KIND_SMS
                   : emu_settings.ggscreen   ? DRAW_KIND_GG_LARGE
                                             : DRAW_KIND_GG_SMALL;
    return draw_cost[reg4 == 3 ? 1 : 0][kind];
}

uint16_t percent_speed(uint8_t reg4) {
    uint32_t t = base_cost + emu_settings.slowdown;
    if (emu_settings.frameskip != 0) t += draw_cost_for(reg4) / emu_settings.frameskip;
    if (t == 0) t = 1;
    return static_cast<uint16_t>(SPEED_UNITS_PER_FRAME_AT_100 / t);
}

void choose_frameskip(uint8_t reg4) {
    emu_settings_record &s = emu_settings;
    if (s.frameskip > 5) return;
    s.frameskip = 1;
    if (percent_speed(reg4) < s.speed) s.frameskip = 2;
    while (s.frameskip < 5 && percent_speed(reg4) < s.speed)
        s.frameskip += 1;
}

uint16_t choose_slowdown(uint8_t reg4) {
    emu_settings_record &s = emu_settings;
    s.slowdown = 0;
    if (percent_speed(reg4) <= s.speed) return 0;
    s.slowdown = 1;
    while (s.slowdown < 0xFFFF && percent_speed(reg4) > s.speed)
        s.slowdown += 1;
    return s.slowdown;
}

void retune_speed(uint8_t reg4) {
    choose_frameskip(reg4);
    choose_slowdown(reg4);
}

void base_cost_for_lines(uint16_t old_lines, uint16_t new_lines) {
    if (base_cost == 0 || old_lines == new_lines) return;
    uint32_t frames = SPEED_UNITS_PER_FRAME_AT_100 / base_cost;
    uint32_t scaled = new_lines == 262 ? (frames / 5) * 6 : (frames / 6) * 5;
    if (scaled == 0) scaled = 1;
    base_cost = SPEED_UNITS_PER_FRAME_AT_100 / scaled;
}

// time_d bodies are one unit of 50 microseconds by the calibration's own definition. The wait
// sleeps for that nominal time rather than running the bodies: it costs no processor time,
// and a calibration disturbed by other programs on the host does not skew the speed. A busy
// host wakes the program late; what a wait oversleeps is taken off the next one, so the frame
// rate holds on average. The carry is bounded so that a long stop (a screen, a stalled host)
// is not made up by running fast afterwards.
static int64_t overslept_ns;
constexpr int64_t MAX_OVERSLEEP_CARRIED_NS = 100000000; // 100 ms: five console frames

void slowdown_wait() {
    uint16_t units = emu_settings.slowdown;
    if (units == 0) {
        overslept_ns = 0;
        return;
    }
    host_idle();
    uint64_t start = host_time_ns();
    int64_t wanted =
        static_cast<int64_t>(units) * static_cast<int64_t>(SPEED_UNIT_NS) - overslept_ns;
    if (wanted > 0) host_sleep_until_ns(start + static_cast<uint64_t>(wanted));
    int64_t slept = static_cast<int64_t>(host_time_ns() - start);
    overslept_ns = slept - wanted;
    if (overslept_ns < 0) overslept_ns = 0;
    if (overslept_ns > MAX_OVERSLEEP_CARRIED_NS) overslept_ns = MAX_OVERSLEEP_CARRIED_NS;
    host_idle();
}

// Ten frames of a halted Z80 with the display on, timed in 400 Hz ticks; the machine is put
// back as it was, but for register 1 and the display flag, which keep the measurement's values.
uint32_t measure_frame_cost(uint8_t reg4, uint8_t machine, uint8_t gg_size, uint8_t skip) {
    uint8_t *saved_slices[SLICE_COUNT];
    for (int s = 0; s < SLICE_COUNT; ++s)
        saved_slices[s] = read_slice[s];
    uint8_t saved_frameskip = emu_settings.frameskip;
    uint8_t saved_ggscreen = emu_settings.ggscreen;
    uint8_t saved_gg_mode = gg_mode;
    uint8_t saved_run_state = run_state;
    uint8_t saved_reg4 = vdp_reg[4];

    vdp_reg[4] = reg4;
    vdp_reg[1] = 0x60;
    display_on = 1;
    hscroll = 0x80;
    render_mode = machine;
    gg_mode = machine == 1 ? 1 : 0;
    emu_settings.ggscreen = gg_size;
    build_scr_line();
    emu_settings.frameskip = skip;
    frameskip_count = skip == 0 ? 1 : 0;
    vline = 0;
    line_int_enable = 0;
    cycles_left = cycles_per_line;
    z80_state.halted = 1;

    // Every read slice shows 0x00, 0x80 pairs: whatever the halted Z80 might fetch is harmless.
    for (int i = 0; i < SLICE_SIZE; i += 2) {
        DUMMY_MEM[i] = 0x00;
        DUMMY_MEM[i + 1] = 0x80;
    }
    for (int s = 0; s < SLICE_COUNT; ++s)
        set_read_slice(s, DUMMY_MEM);

    measured_frames = 0;
    measuring = 1;
    timer_ticks = 0;
    run_state = RUN_EMULATE;
    start_timer();
    run_z80();
    stop_timer();

    run_state = saved_run_state;
    uint32_t result = timer_ticks * 5;
    z80_state.halted = 0;
    measuring = 0;
    hscroll = 0;
    emu_settings.frameskip = saved_frameskip;
    emu_settings.ggscreen = saved_ggscreen;
    gg_mode = saved_gg_mode;
    vdp_reg[4] = saved_reg4;
    build_scr_line();
    for (int s = 0; s < SLICE_COUNT; ++s)
        set_read_slice(s, saved_slices[s]);
    if (result == 0) {
        std::printf("Infinitely fast machine!!!  Greater than %d%%!!\n", 40000);
        return 1;
    }
    return result;
}

void measure_all_frame_costs() {
    uint32_t b = measure_frame_cost(255, 1, 0, 0);
    auto extra = [b](uint8_t reg4, uint8_t machine, uint8_t size) {
        uint32_t m = measure_frame_cost(reg4, machine, size, 1);
        return m > b ? m - b : 0;
    };
    for (int cls = 0; cls < 2; ++cls) {
        uint8_t reg4 = cls == 0 ? 255 : 3;
        draw_cost[cls][DRAW_KIND_GG_SMALL] = extra(reg4, 1, 0);
        draw_cost[cls][DRAW_KIND_GG_LARGE] = extra(reg4, 1, 1);
        draw_cost[cls][DRAW_KIND_SMS] = extra(reg4, 0, 0);
    }
    base_cost = (b * 6) / 5;
}
