// Placeholder virtual PC until the device models and front ends are built.
#include "host/pc.h"
#include "host/port_watch.h"

#include <chrono>
#include <thread>

static uint8_t screen[PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT];
static interrupt_handler vectors[256];

void outb(uint16_t port, uint8_t value) {
    if (pc_port_write_watch) pc_port_write_watch(port, value);
}
uint8_t inb(uint16_t port) {
    return pc_port_read_watch ? pc_port_read_watch(port, 0xFF) : 0xFF;
}
void bios_set_video_mode(uint8_t) {}
void bios_set_overscan(uint8_t) {}
uint8_t* display_memory() { return screen; }
bool bios_key_available() { return false; }
uint16_t bios_read_key() { return 0x011B; }
interrupt_handler get_vector(int vector) { return vectors[vector & 0xFF]; }
void set_vector(int vector, interrupt_handler handler) { vectors[vector & 0xFF] = handler; }
void cli() {}
void sti() {}
uint16_t mouse_driver_reset() { return 0; }
void mouse_driver_hide() {}
void mouse_driver_position(uint16_t* x, uint16_t* y, uint16_t* buttons) { *x = *y = *buttons = 0; }
int dos_drive_roots(char roots[][200], int max_roots) {
    if (max_roots < 1) return 0;
    roots[0][0] = '/';
    roots[0][1] = 0;
    return 1;
}
void dos_install_critical_error_handler() {}
void host_scanline() {}
void host_idle() {}
void host_frame_end() {}
void host_publish_screen() {}
bool host_quit_requested() { return false; }
uint64_t host_time_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}
void host_sleep_until_ns(uint64_t deadline) {
    uint64_t now = host_time_ns();
    if (deadline > now) std::this_thread::sleep_for(std::chrono::nanoseconds(deadline - now));
}
