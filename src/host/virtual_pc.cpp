// The virtual PC's bus and clock: port decoding to the device models, the safe points at which
// hardware interrupts reach the program, host time, the quit request, and power-on reset.
#include "host/pc.h"

#include <chrono>
#include <csignal>
#include <thread>

#include "host/pc_internal.h"
#include "host/port_watch.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

pc_core_state pc_core;
std::atomic<bool> pc_irq_pending{false};
std::atomic<bool> pc_quit{false};

// --- I/O ports -------------------------------------------------------------------------------
// Every device sees pc_core.bus_ns as the moment its access starts; the access then takes one
// bus time.
void outb(uint16_t port, uint8_t value) {
    if (pc_port_write_watch) pc_port_write_watch(port, value);
    switch (port) {
    case PC_PORT_PIC_COMMAND:
        if (value == 0x20) pic_eoi();
        break;
    case PC_PORT_PIT_CHANNEL0:
    case PC_PORT_PIT_CHANNEL2:
    case PC_PORT_PIT_CONTROL:
    case PC_PORT_SPEAKER_GATE:
        pit_port_write(port, value);
        break;
    case PC_PORT_KBD_DATA:
        break; // commands to the keyboard itself are not modelled
    case PC_PORT_GAME:
        game_port_write();
        break;
    case PC_PORT_OPL_INDEX:
    case PC_PORT_OPL_DATA:
    case PC_PORT_OPL_INDEX2:
    case PC_PORT_OPL_DATA2:
        opl_port_write(port, value);
        break;
    default:
        if (port >= PC_PORT_DAC_CONTROL && port <= PC_PORT_DAC_COUNT + 1)
            sound_card_port_write(port, value);
        else if (port >= 0x3C0 && port <= 0x3CF) vga_port_write(port, value);
        break;
    }
    pc_core.bus_ns += PC_BUS_ACCESS_NS;
}

uint8_t inb(uint16_t port) {
    uint8_t value = 0xFF;
    switch (port) {
    case PC_PORT_PIT_CHANNEL0:
    case PC_PORT_PIT_CHANNEL2:
    case PC_PORT_SPEAKER_GATE:
        value = pit_port_read(port);
        break;
    case PC_PORT_KBD_DATA:
        value = keyboard_latch();
        break;
    case PC_PORT_GAME:
        value = game_port_read();
        break;
    case PC_PORT_OPL_INDEX:
    case PC_PORT_OPL_DATA:
    case PC_PORT_OPL_INDEX2:
    case PC_PORT_OPL_DATA2:
        value = opl_port_read(port);
        break;
    default:
        if (port >= PC_PORT_DAC_CONTROL && port <= PC_PORT_DAC_COUNT + 1)
            value = sound_card_port_read(port);
        else if (port >= 0x3C0 && port <= 0x3CF) value = vga_port_read(port);
        break;
    }
    pc_core.bus_ns += PC_BUS_ACCESS_NS;
    return pc_port_read_watch ? pc_port_read_watch(port, value) : value;
}

// --- Safe points ---------------------------------------------------------------------------------
void host_scanline() {
    ++pc_core.scanlines;
    if (pc_irq_pending.load(std::memory_order_relaxed)) pc_deliver_interrupts();
}

// Cheap: the speed model offers it every few hundred bodies of its busy-wait.
void host_idle() {
    pc_deliver_interrupts();
}

void host_frame_end() {
    ++pc_core.frames;
    if (pc_core.frames_emulated++ == 0) pc_core.first_frame_ns = host_time_ns();
    script_frame_end(); // scripted keys and the frame limit, in either front end
    audio_program_time(pc_core.scanlines);
    pc_deliver_interrupts();
#ifdef __EMSCRIPTEN__
    browser_yield_if_due(); // a program that never waits (full speed) still lets the page draw
#endif
}

void host_file_written() {
    if (pc_core.on_file_written) pc_core.on_file_written();
}

bool host_quit_requested() {
    return pc_quit.load(std::memory_order_relaxed);
}

void pc_request_quit() {
    pc_quit.store(true);
    pc_wake();
}

// --- Host time -----------------------------------------------------------------------------------
uint64_t host_time_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void host_sleep_until_ns(uint64_t deadline) {
    if (pc_core.headless && !pc_core.realtime) return;
    uint64_t now = host_time_ns();
#ifdef __EMSCRIPTEN__
    if (deadline > now) browser_sleep_ns(deadline - now);
#else
    if (deadline > now) std::this_thread::sleep_for(std::chrono::nanoseconds(deadline - now));
#endif
}

#ifdef __EMSCRIPTEN__
// The page's timers round a sleep to whole milliseconds and wake it late rather than early: the
// sleep is rounded up, and the speed model takes what it overslept off the next wait.
// A turn without a sleep goes through a message to the page itself, which runs as soon as the
// page's pending work has run (a zero timer would be held back to 4 ms).
EM_ASYNC_JS(void, browser_turn, (), {
    await new Promise(resolve => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
    });
});

static uint64_t last_turn_ns;
static uint32_t frames_since_turn;
constexpr uint64_t BROWSER_TURN_NS = 10000000; // the page draws at 60 Hz or so: 10 ms is enough
// A frame at full speed can take a few microseconds: the clock, a call out to the page, is read
// at every eighth frame end only.
constexpr uint32_t BROWSER_CLOCK_FRAMES = 8;

void browser_sleep_ns(uint64_t ns) {
    uint64_t ms = (ns + 999999) / 1000000;
    if (ms == 0)
        browser_turn();
    else
        emscripten_sleep((unsigned)ms);
    last_turn_ns = host_time_ns();
}

void browser_yield_if_due() {
    if (++frames_since_turn < BROWSER_CLOCK_FRAMES) return;
    frames_since_turn = 0;
    uint64_t now = host_time_ns();
    if (now - last_turn_ns < BROWSER_TURN_NS) return;
    browser_turn();
    last_turn_ns = host_time_ns();
}
#endif

// --- Signals -------------------------------------------------------------------------------------
static void on_signal(int) {
    pc_quit.store(true);
}

void pc_install_signal_handlers() {
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// --- Power-on ------------------------------------------------------------------------------------
void pc_init(const host_options &opts) {
    pic_reset(); // stops the timer thread first
    audio_reset();
    pc_core = {};
    pc_core.headless = opts.headless;
    pc_core.realtime = opts.realtime;
    pc_core.opl_present = !opts.no_audio;
    pc_core.audio_mode = PC_AUDIO_NONE;
    pc_core.frame_limit = opts.frames;
    pc_quit.store(false);
    pc_irq_pending.store(false);
    keyboard_reset();
    opl_device_reset(pc_core.opl_present);
    sound_card_reset();
    pit_reset();
    game_port_reset();
    vga_reset();
    mouse_reset_state();
    headless_reset();
}

void pc_shutdown() {
    pic_reset();
    audio_stop_realtime();
}

uint64_t pc_frame_count() {
    return pc_core.frames;
}
uint64_t pc_scanline_count() {
    return pc_core.scanlines;
}
uint64_t pc_bus_time_ns() {
    return pc_core.bus_ns;
}
