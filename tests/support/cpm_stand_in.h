// A small CP/M stand-in around the Z80 alone, for running CP/M programs such as the
// instruction exerciser: a flat 64 KB memory seen through all eight slices, the program at
// 0x0100, the BDOS console calls 2 (character in E) and 9 (string at DE up to '$') reached
// through address 5, and a return to 0x0000 ending the run. Header-only, so that the
// benchmarks use the same stand-in as the tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/settings.h"
#include "video/scheduler.h"
#include "z80/z80.h"

namespace cpm {

constexpr uint16_t PROGRAM_START = 0x0100;
constexpr uint16_t BDOS_ENTRY = 0x0005;
constexpr uint16_t BDOS_TRAP = 0xF000; // also the top of the stack the program takes from 6

inline std::vector<uint8_t> memory;
inline std::string output;
inline bool finished;
inline bool echo;              // copy the console output to stdout as it comes
inline uint64_t added_tstates; // T-states given by the line hook
inline uint64_t tstate_limit;  // when not 0, the run stops after about this many T-states
// T-states the line hook hands the processor each time; 0 gives the console's scan line. CP/M
// has no scan lines, so a harness may hand out longer runs between hook calls.
inline int slice_tstates;

// Points every slice at one 64 KB buffer: the biased form of slice s is the buffer itself.
inline void map_flat(uint8_t *mem) {
    for (int s = 0; s < SLICE_COUNT; ++s) {
        read_slice[s] = write_slice[s] = mem + s * SLICE_SIZE;
        read_bank[s] = write_bank[s] = mem;
    }
}

inline bool map_is_flat(const uint8_t *mem) {
    for (int s = 0; s < SLICE_COUNT; ++s)
        if (read_bank[s] != mem || write_bank[s] != mem) return false;
    return true;
}

inline void put(char c) {
    output += c;
    if (echo) {
        std::fputc(c, stdout);
        if (c == '\n') std::fflush(stdout);
    }
}

// ED FB at the BDOS entry: the console functions.
inline void bdos() {
    uint8_t function = z80_state.bc & 0xFF;
    if (function == 2) {
        put(static_cast<char>(z80_state.de & 0xFF));
    } else if (function == 9) {
        for (uint16_t a = z80_state.de; memory[a] != '$'; a = static_cast<uint16_t>(a + 1))
            put(static_cast<char>(memory[a]));
    }
}

// ED FF at 0x0000: the warm boot ends the run at the end of the scan line.
inline void warm_boot() {
    finished = true;
    run_state = RUN_NOTHING;
}

inline void next_line() {
    int slice = slice_tstates ? slice_tstates : cycles_per_line;
    cycles_left = static_cast<int16_t>(cycles_left + slice);
    added_tstates += slice;
    if (tstate_limit && added_tstates >= tstate_limit) {
        finished = true;
        run_state = RUN_NOTHING;
    }
}

struct run_result {
    bool loaded = false;
    bool finished = false;
    bool map_intact = false;
    uint64_t tstates = 0;
};

// Loads the .com file and runs it to its end. The machine's own reset comes first; the slice
// tables are left pointing at the stand-in's memory until the next reset of the map.
inline run_result run(const char *path) {
    run_result result;
    memory.assign(0x10000, 0);
    output.clear();
    finished = false;
    added_tstates = 0;
    FILE *file = std::fopen(path, "rb");
    if (!file) return result;
    size_t size =
        std::fread(memory.data() + PROGRAM_START, 1, 0x10000 - PROGRAM_START - 0x1000, file);
    std::fclose(file);
    result.loaded = size > 0;

    const uint8_t boot[] = {0xED, 0xFF, 0x76}; // trap, then HALT until the line ends
    const uint8_t entry[] = {0xC3, BDOS_TRAP & 0xFF, BDOS_TRAP >> 8}; // JP BDOS_TRAP
    const uint8_t trap[] = {0xED, 0xFB, 0xC9};                        // trap, RET
    std::copy(std::begin(boot), std::end(boot), memory.begin());
    std::copy(std::begin(entry), std::end(entry), memory.begin() + BDOS_ENTRY);
    std::copy(std::begin(trap), std::end(trap), memory.begin() + BDOS_TRAP);

    machine_reset();
    map_flat(memory.data());
    z80_state.pc = PROGRAM_START;
    // A return from the program goes to the warm boot at 0.
    memory[BDOS_TRAP - 2] = 0;
    memory[BDOS_TRAP - 1] = 0;
    z80_state.sp = BDOS_TRAP - 2;

    z80_trap_edfb = bdos;
    z80_trap_edff = warm_boot;
    z80_line_hook = next_line;
    uint8_t saved_run_state = run_state;
    run_state = RUN_EMULATE;
    int16_t start = cycles_left;
    while (!finished)
        run_z80();
    result.tstates = start + added_tstates - cycles_left;
    run_state = saved_run_state;
    z80_trap_edfb = nullptr;
    z80_trap_edff = nullptr;
    z80_line_hook = nullptr;
    result.finished = true;
    result.map_intact = map_is_flat(memory.data());
    return result;
}

} // namespace cpm
