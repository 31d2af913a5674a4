// Keyboard data port, end-of-interrupt and game port stand-ins on the virtual PC's port hooks.
#include "support/input_ports.h"

#include "host/pc.h"
#include "host/port_watch.h"

input_ports_state input_ports;

static void on_write(uint16_t port, uint8_t value) {
    if (port == PC_PORT_PIC_COMMAND && value == 0x20) ++input_ports.eoi_count;
    if (port == PC_PORT_GAME) {
        ++input_ports.game_port_writes;
        for (int i = 0; i < 4; ++i)
            input_ports.axis_left[i] = input_ports.axis_reads[i];
    }
}

static uint8_t on_read(uint16_t port, uint8_t value) {
    if (port == PC_PORT_KBD_DATA) return input_ports.key_byte;
    if (port != PC_PORT_GAME) return value;
    uint8_t bits = input_ports.buttons & 0xF0;
    for (int i = 0; i < 4; ++i) {
        int &left = input_ports.axis_left[i];
        if (input_ports.axis_reads[i] < 0) {
            bits |= 1 << i;
        } else if (left > 0) {
            bits |= 1 << i;
            --left;
        }
    }
    return bits;
}

void input_ports_install() {
    input_ports = input_ports_state{};
    pc_port_write_watch = on_write;
    pc_port_read_watch = on_read;
}

void input_ports_remove() {
    pc_port_write_watch = nullptr;
    pc_port_read_watch = nullptr;
}
