// The VGA as the program sees it: mode 0x13's 64,000 bytes of display memory, the 256-entry DAC
// with 6-bit components (write index 0x3C8, read index 0x3C7, data 0x3C9), the overscan colour,
// the BIOS mode set, and the picture the program publishes for the front end to show.
#include <cstring>
#include <mutex>

#include "host/pc.h"
#include "host/pc_internal.h"

constexpr uint16_t VGA_PORT_DAC_READ_INDEX = 0x3C7;
constexpr int VGA_SCREEN_BYTES = PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT;

static uint8_t screen[VGA_SCREEN_BYTES];
static uint8_t dac[256][3];
static uint8_t write_index = 0, write_component = 0;
static uint8_t read_index = 0, read_component = 0;
static uint8_t overscan = 0;
static uint8_t mode = 0x03;
static bool graphics_mode_set = false;

static std::mutex published_mutex;
static pc_picture published;

void vga_reset() {
    std::memset(screen, 0, sizeof screen);
    std::memset(dac, 0, sizeof dac);
    write_index = write_component = read_index = read_component = 0;
    overscan = 0;
    mode = 0x03;
    graphics_mode_set = false;
    std::lock_guard<std::mutex> lock(published_mutex);
    std::memset(&published, 0, sizeof published);
    published.mode = 0x03;
}

void vga_port_write(uint16_t port, uint8_t value) {
    switch (port) {
    case PC_PORT_DAC_WRITE_INDEX:
        write_index = value;
        write_component = 0;
        break;
    case VGA_PORT_DAC_READ_INDEX:
        read_index = value;
        read_component = 0;
        break;
    case PC_PORT_DAC_DATA:
        dac[write_index][write_component] = value & 0x3F;
        if (++write_component == 3) {
            write_component = 0;
            ++write_index; // wraps at 256 like the DAC
        }
        break;
    }
}

uint8_t vga_port_read(uint16_t port) {
    if (port != PC_PORT_DAC_DATA) return 0xFF;
    uint8_t v = dac[read_index][read_component];
    if (++read_component == 3) {
        read_component = 0;
        ++read_index;
    }
    return v;
}

void bios_set_video_mode(uint8_t new_mode) {
    mode = new_mode;
    if (new_mode == 0x13 || new_mode == 0x0D) {
        graphics_mode_set = true;
        std::memset(screen, 0, sizeof screen); // the BIOS clears display memory
    }
    if (new_mode == 0x03) host_publish_screen(); // text mode ends the picture
}

void bios_set_overscan(uint8_t dac_index) {
    overscan = dac_index;
}
uint8_t *display_memory() {
    return screen;
}
bool vga_graphics_mode_was_set() {
    return graphics_mode_set;
}

static void capture(pc_picture *out) {
    std::memcpy(out->pixels, screen, sizeof screen);
    std::memcpy(out->dac, dac, sizeof dac);
    out->overscan = overscan;
    out->mode = mode;
}

void host_publish_screen() {
    {
        std::lock_guard<std::mutex> lock(published_mutex);
        // Text mode keeps the last picture for a final screen dump; the window shows black.
        if (mode == 0x13 || mode == 0x0D)
            capture(&published);
        else
            published.mode = mode;
        ++published.generation;
    }
    if (pc_core.on_publish) pc_core.on_publish();
}

uint64_t pc_published_generation() {
    std::lock_guard<std::mutex> lock(published_mutex);
    return published.generation;
}

void pc_read_published(pc_picture *out) {
    std::lock_guard<std::mutex> lock(published_mutex);
    std::memcpy(out, &published, sizeof published);
}

void pc_read_current(pc_picture *out) {
    capture(out);
    std::lock_guard<std::mutex> lock(published_mutex);
    out->generation = published.generation;
}

uint8_t pc_dac_8bit(uint8_t six_bit) {
    six_bit &= 0x3F;
    return (uint8_t)(six_bit << 2 | six_bit >> 4);
}

void pc_picture_rgb(const pc_picture &picture, uint8_t *rgb) {
    for (int i = 0; i < VGA_SCREEN_BYTES; ++i) {
        const uint8_t *c = picture.dac[picture.pixels[i]];
        rgb[3 * i] = pc_dac_8bit(c[0]);
        rgb[3 * i + 1] = pc_dac_8bit(c[1]);
        rgb[3 * i + 2] = pc_dac_8bit(c[2]);
    }
}
