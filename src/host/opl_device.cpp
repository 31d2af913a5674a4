// The Adlib-compatible FM chip at ports 0x388-0x38B: the index latches of both register banks,
// a copy of every register, the two timers with their status flags and IRQ bit (counted on the
// bus clock), and the hand-over of each register write to the synthesiser. An absent chip
// ignores writes and reads 0xFF, like an empty ISA slot.
#include <vector>

#include "host/pc.h"
#include "host/pc_internal.h"

constexpr uint8_t OPL_REG_TIMER1 = 0x02; // timer 1 preset, 80 us per count
constexpr uint8_t OPL_REG_TIMER2 = 0x03; // timer 2 preset, 320 us per count
constexpr uint8_t OPL_REG_TIMER_CTRL = 0x04;
constexpr uint8_t OPL_TIMER_IRQ_RESET = 0x80;
constexpr uint8_t OPL_TIMER1_MASK = 0x40;
constexpr uint8_t OPL_TIMER2_MASK = 0x20;
constexpr uint8_t OPL_TIMER2_START = 0x02;
constexpr uint8_t OPL_TIMER1_START = 0x01;
constexpr uint8_t OPL_STATUS_IRQ = 0x80;
constexpr uint8_t OPL_STATUS_T1 = 0x40;
constexpr uint8_t OPL_STATUS_T2 = 0x20;
constexpr uint64_t OPL_TIMER1_TICK_NS = 80000;
constexpr uint64_t OPL_TIMER2_TICK_NS = 320000;

struct opl_timer {
    bool running;
    uint64_t next_ns; // the next overflow; the counter then reloads its preset
};

static bool present = true;
static uint16_t index_bank1 = 0, index_bank2 = 0;
static uint8_t registers[512];
static uint8_t status_flags = 0; // T1 and T2 overflow flags
static uint8_t timer_ctrl = 0;
static opl_timer timer1, timer2;
static bool log_enabled = false;
static std::vector<pc_opl_write> write_log;

void opl_device_reset(bool is_present) {
    present = is_present;
    index_bank1 = index_bank2 = 0;
    for (auto &r : registers)
        r = 0;
    status_flags = 0;
    timer_ctrl = 0;
    timer1 = timer2 = {};
    write_log.clear();
    log_enabled = false;
}

static uint64_t timer_period(const opl_timer &t) {
    return &t == &timer1 ? (256 - registers[OPL_REG_TIMER1]) * OPL_TIMER1_TICK_NS
                         : (256 - registers[OPL_REG_TIMER2]) * OPL_TIMER2_TICK_NS;
}

// A running timer counts up from its preset to 256, sets its flag unless masked, reloads the
// preset and counts on.
static void update_timer(opl_timer &t, uint8_t mask, uint8_t flag) {
    uint64_t now = pc_core.bus_ns;
    if (!t.running || now < t.next_ns) return;
    if (!(timer_ctrl & mask)) status_flags |= flag;
    uint64_t period = timer_period(t);
    t.next_ns += ((now - t.next_ns) / period + 1) * period;
}

static void update_timers() {
    update_timer(timer1, OPL_TIMER1_MASK, OPL_STATUS_T1);
    update_timer(timer2, OPL_TIMER2_MASK, OPL_STATUS_T2);
}

static void write_timer_control(uint8_t value) {
    update_timers();
    if (value & OPL_TIMER_IRQ_RESET) {
        status_flags = 0; // the other bits are ignored with the reset
        return;
    }
    timer_ctrl = value;
    // The count restarts from the preset when a timer is started.
    bool start1 = value & OPL_TIMER1_START, start2 = value & OPL_TIMER2_START;
    if (start1 && !timer1.running) timer1.next_ns = pc_core.bus_ns + timer_period(timer1);
    if (start2 && !timer2.running) timer2.next_ns = pc_core.bus_ns + timer_period(timer2);
    timer1.running = start1;
    timer2.running = start2;
}

static void write_register(uint16_t reg, uint8_t value) {
    if (reg == OPL_REG_TIMER_CTRL)
        write_timer_control(value);
    else if (reg == OPL_REG_TIMER1 || reg == OPL_REG_TIMER2)
        update_timers();
    registers[reg] = value;
    if (log_enabled) write_log.push_back({reg, value});
    audio_event({PC_AUDIO_OPL, value, reg, 0, 0});
}

void opl_port_write(uint16_t port, uint8_t value) {
    if (!present) return;
    switch (port) {
    case PC_PORT_OPL_INDEX:
        index_bank1 = value;
        break;
    case PC_PORT_OPL_INDEX2:
        index_bank2 = 0x100 | value;
        break;
    case PC_PORT_OPL_DATA:
        write_register(index_bank1, value);
        break;
    case PC_PORT_OPL_DATA2:
        write_register(index_bank2, value);
        break;
    }
}

uint8_t opl_port_read(uint16_t port) {
    if (!present) return 0xFF;
    if (port != PC_PORT_OPL_INDEX && port != PC_PORT_OPL_INDEX2) return 0xFF;
    update_timers();
    uint8_t status = status_flags;
    if (status) status |= OPL_STATUS_IRQ;
    return status;
}

void pc_opl_log_enable(bool on) {
    log_enabled = on;
    write_log.clear();
}
const std::vector<pc_opl_write> &pc_opl_log() {
    return write_log;
}
uint8_t pc_opl_register(int reg) {
    return registers[reg & 0x1FF];
}
bool pc_opl_present() {
    return present;
}
