// A stand-in for the devices behind the virtual PC's ports, for tests: it records every port
// access, decodes OPL index/data pairs into the register stream the chip receives, answers the
// OPL timer test like a chip (or like an empty slot), and keeps the speaker gate of port 0x61.
#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

struct bus_opl_write {
    uint16_t reg; // second bank as 0x100 + register
    uint8_t value;
    bool operator==(const bus_opl_write &) const = default;
};
// "reg=value" in hexadecimal, for test failure messages.
void PrintTo(const bus_opl_write &w, std::ostream *os);

struct bus_access {
    bool write;
    uint16_t port;
    uint8_t value;
};

// Starts watching with empty logs; the speaker gate starts at 0.
void bus_watch_start(bool opl_present = true);
void bus_watch_stop();
void bus_clear_logs();
const std::vector<bus_opl_write> &bus_opl_writes();
const std::vector<bus_access> &bus_accesses();
// The bytes written to one port, in order.
std::vector<uint8_t> bus_port_writes(uint16_t port);
uint8_t bus_speaker_gate();
