// A fixture for running the processor alone: a flat 64 KB memory seen through all eight
// slices (or the machine's own paged map), a scripted line handler and recorded port traffic.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/machine.h"
#include "core/settings.h"
#include "support/cpm_stand_in.h"
#include "z80/z80.h"

namespace z80_harness {

inline std::function<void()> line_action; // what the line handler does; default: nothing
inline std::vector<std::pair<uint8_t, uint8_t>> port_writes;
inline std::vector<uint8_t> port_reads; // ports read, in order
inline uint8_t port_value = 0xFF;       // what every read returns
inline std::vector<int> cycles_seen_by_ports;
inline int lines = 0;

inline void on_line() {
    ++lines;
    if (line_action) line_action();
}
inline uint8_t on_in(uint8_t port) {
    port_reads.push_back(port);
    cycles_seen_by_ports.push_back(cycles_left);
    return port_value;
}
inline void on_out(uint8_t port, uint8_t value) {
    port_writes.emplace_back(port, value);
    cycles_seen_by_ports.push_back(cycles_left);
}

} // namespace z80_harness

class Z80Fixture : public ::testing::Test {
  protected:
    std::vector<uint8_t> mem = std::vector<uint8_t>(0x10000);
    std::vector<std::vector<uint8_t>> pages;

    void SetUp() override {
        settings_defaults("corvale");
        allocate_machine_memory();
        machine_reset();
        cpm::map_flat(mem.data());
        z80_harness::line_action = nullptr;
        z80_harness::port_writes.clear();
        z80_harness::port_reads.clear();
        z80_harness::cycles_seen_by_ports.clear();
        z80_harness::port_value = 0xFF;
        z80_harness::lines = 0;
        z80_line_hook = z80_harness::on_line;
        z80_port_in_hook = z80_harness::on_in;
        z80_port_out_hook = z80_harness::on_out;
    }
    void TearDown() override {
        z80_line_hook = nullptr;
        z80_port_in_hook = nullptr;
        z80_port_out_hook = nullptr;
        z80_trap_edfb = nullptr;
        z80_trap_edff = nullptr;
        z80_harness::line_action = nullptr;
        run_state = RUN_EMULATE;
        for (auto &p : rom_pages)
            p = nullptr;
        rom_page_count = 0;
        free_machine_memory();
    }

    // The machine's own map instead of the flat one: four 16 KB ROM pages whose every byte
    // holds its page number, system RAM at 0xC000-0xFFFF.
    void use_paged_map() {
        for (int p = 0; p < 4; ++p) {
            pages.emplace_back(ROM_PAGE_SIZE, static_cast<uint8_t>(p));
            rom_pages[p] = pages.back().data();
        }
        rom_page_count = 4;
        bank_mask = 0x03;
        set_initial_map();
    }

    void load(uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) {
            write_bank[at >> 13][at] = b;
            at = static_cast<uint16_t>(at + 1);
        }
    }
    static uint8_t peek(uint16_t at) { return read_bank[at >> 13][at]; }

    // Runs with the given T-state budget until the first line end, and returns the T-states
    // spent (the budget minus what is left, before the line handler adds anything).
    int run_line(int budget) {
        cycles_left = static_cast<int16_t>(budget - 1);
        int16_t start = cycles_left;
        int16_t at_line_end = 0;
        auto action = z80_harness::line_action;
        z80_harness::line_action = [&] {
            at_line_end = cycles_left;
            if (action) action();
        };
        run_state = RUN_NOTHING;
        run_z80();
        run_state = RUN_EMULATE;
        z80_harness::line_action = action;
        return start - at_line_end;
    }
    // Runs exactly one instruction (a budget of 1 T-state is overdrawn by any instruction).
    int step() { return run_line(1); }
};
