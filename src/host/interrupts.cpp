// The interrupt side of the PC: vectors 8 and 9 with the BIOS's own handlers behind them, the
// interrupt flag, the interrupt controller's in-service bits and end-of-interrupt, and timer
// channel 0's ticks. Everything is delivered on the program's thread at safe points; a small
// thread only marks a tick as due while channel 0 runs faster than the BIOS rate. In a browser
// page there is one thread only: there every safe point looks at the clock while channel 0 runs,
// and a wait hands the thread to the page in short sleeps.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/pc.h"
#include "host/pc_internal.h"

constexpr uint8_t PIC_IRQ_TIMER = 0x01;
constexpr uint8_t PIC_IRQ_KEYBOARD = 0x02;

static interrupt_handler vectors[256];
static bool interrupts_enabled = true; // the processor's interrupt flag
static bool in_handler = false;
static uint8_t in_service = 0; // lines whose handler has not yet sent end-of-interrupt

// Channel 0 ticks: counted from the moment the divisor was written, by host time.
static std::mutex timer_mutex;
static std::condition_variable timer_cv;
static std::thread timer_thread;
static bool timer_stop = false;
static bool timer_running = false; // program thread's view
static uint64_t timer_start_ns = 0;
static uint64_t timer_period_ns = 0;
static uint64_t timer_ticks_delivered = 0;

// Waking a program thread that waits for input.
static std::mutex wait_mutex;
static std::condition_variable wait_cv;

static void bios_timer_handler() {
    outb(PC_PORT_PIC_COMMAND, 0x20);
}

static void stop_timer_thread() {
    if (timer_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(timer_mutex);
            timer_stop = true;
        }
        timer_cv.notify_all();
        timer_thread.join();
    }
    timer_stop = false;
    timer_running = false;
}

#ifndef __EMSCRIPTEN__
static void timer_thread_main(uint64_t start, uint64_t period) {
    std::unique_lock<std::mutex> lock(timer_mutex);
    uint64_t tick = 1;
    while (!timer_stop) {
        uint64_t due = start + tick * period;
        uint64_t now = host_time_ns();
        if (now >= due) {
            pc_irq_pending.store(true);
            pc_wake();
            tick = (now - start) / period + 1;
            continue;
        }
        timer_cv.wait_for(lock, std::chrono::nanoseconds(due - now));
    }
}
#endif

void pic_reset() {
    stop_timer_thread();
    for (auto &v : vectors)
        v = nullptr;
    vectors[PC_VECTOR_TIMER] = bios_timer_handler;
    vectors[PC_VECTOR_KEYBOARD] = bios_keyboard_handler;
    interrupts_enabled = true;
    in_handler = false;
    in_service = 0;
    timer_ticks_delivered = 0;
}

// Non-specific end-of-interrupt: the highest-priority line in service is done.
void pic_eoi() {
    if (in_service & PIC_IRQ_TIMER)
        in_service &= ~PIC_IRQ_TIMER;
    else
        in_service &= ~PIC_IRQ_KEYBOARD;
    pc_irq_pending.store(true, std::memory_order_relaxed);
}

void pit_channel0_changed(uint32_t divisor) {
    stop_timer_thread();
    if (divisor >= 65536) return; // the BIOS's own 18.2 Hz: nothing of the program's to drive
    timer_period_ns = (uint64_t)divisor * 1000000000ull / PC_PIT_CLOCK_HZ;
    if (timer_period_ns == 0) timer_period_ns = 1;
    timer_start_ns = host_time_ns();
    timer_ticks_delivered = 0;
    timer_running = true;
#ifdef __EMSCRIPTEN__
    // No thread marks the ticks: the flag stays up while the channel runs (see
    // pc_deliver_interrupts), so every scan line's safe point compares the clock with the next
    // tick.
    pc_irq_pending.store(true);
#else
    timer_thread = std::thread(timer_thread_main, timer_start_ns, timer_period_ns);
#endif
}

static void call_handler(int vector, uint8_t line) {
    interrupt_handler handler = vectors[vector];
    if (!handler) handler = vector == PC_VECTOR_TIMER ? bios_timer_handler : bios_keyboard_handler;
    in_service |= line;
    bool was_enabled = interrupts_enabled;
    interrupts_enabled = false;
    in_handler = true;
    handler();
    in_handler = false;
    interrupts_enabled = was_enabled;
}

void pc_deliver_interrupts() {
    if (!interrupts_enabled || in_handler) return;
    bool flagged = pc_irq_pending.exchange(false);
#ifdef __EMSCRIPTEN__
    if (timer_running) pc_irq_pending.store(true, std::memory_order_relaxed);
#endif
    if (!flagged && !timer_running) return;
    for (;;) {
        if (in_service) return; // the controller waits for an end-of-interrupt
        if (timer_running) {
            uint64_t due = (host_time_ns() - timer_start_ns) / timer_period_ns;
            if (due > timer_ticks_delivered) {
                ++timer_ticks_delivered;
                call_handler(PC_VECTOR_TIMER, PIC_IRQ_TIMER);
                continue;
            }
        }
        // The BIOS handler keeps one key in its buffer at a time ahead of the program's reads,
        // so the data latch still shows the key that was just read.
        bool bios = vectors[PC_VECTOR_KEYBOARD] == bios_keyboard_handler ||
                    vectors[PC_VECTOR_KEYBOARD] == nullptr;
        if (bios && !bios_buffer_empty()) return;
        uint8_t byte;
        if (!keyboard_take_byte(&byte)) return;
        keyboard_set_latch(byte);
        call_handler(PC_VECTOR_KEYBOARD, PIC_IRQ_KEYBOARD);
    }
}

interrupt_handler get_vector(int vector) {
    return vectors[vector & 0xFF];
}

void set_vector(int vector, interrupt_handler handler) {
    vectors[vector & 0xFF] = handler;
}

void cli() {
    pc_deliver_interrupts();
    interrupts_enabled = false;
}

void sti() {
    interrupts_enabled = true;
    pc_deliver_interrupts();
}

void pc_wake() {
    { std::lock_guard<std::mutex> lock(wait_mutex); }
    wait_cv.notify_all();
}

void pc_wait_for_event(uint64_t max_ns) {
#ifdef __EMSCRIPTEN__
    // Keys and the quit request reach the program only while the page has the thread: sleep in
    // steps of a millisecond (the page's timers make them a few) until one came or the time is up.
    uint64_t end = host_time_ns() + max_ns;
    do
        browser_sleep_ns(1000000);
    while (!pc_irq_pending.load() && !pc_quit.load() && host_time_ns() < end);
    return;
#endif
    std::unique_lock<std::mutex> lock(wait_mutex);
    wait_cv.wait_for(lock, std::chrono::nanoseconds(max_ns),
                     [] { return pc_irq_pending.load() || pc_quit.load(); });
}
