// Watching the program's port traffic from outside: a tool or a test sets these to see every
// OUT and IN the program makes. Null (the default) costs one test per access.
#pragma once
#include <cstdint>

// Called for every outb before the device sees the byte.
using pc_port_write_watch_fn = void (*)(uint16_t port, uint8_t value);
// Called for every inb with the byte the device gave; returns the byte the program reads.
using pc_port_read_watch_fn = uint8_t (*)(uint16_t port, uint8_t value);

extern pc_port_write_watch_fn pc_port_write_watch;
extern pc_port_read_watch_fn pc_port_read_watch;
