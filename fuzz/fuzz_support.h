// What the fuzzers share: a temporary folder of this process for the files they write, and a
// freshly powered machine on the headless PC that runs a cartridge given as pages in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/machine.h"

// A file name inside this process's temporary folder (made at first use, removed at exit).
std::string fuzz_path(const std::string &name);
// Writes the bytes as the whole file. False when it cannot be written.
bool fuzz_write_file(const std::string &path, const uint8_t *data, size_t size);
// Removes everything inside the temporary folder, so each input starts from an empty one.
void fuzz_clear_folder();

// Takes the next byte of the input, or 0 when it is used up.
struct fuzz_bytes {
    const uint8_t *data;
    size_t size;
    uint8_t next() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
};

// Splits the input into a head of fixed size, zero-filled where the input is shorter, and the
// rest (none when the input ends within the head).
template <size_t N>
fuzz_bytes fuzz_split_head(const uint8_t *data, size_t size, uint8_t (&head)[N]) {
    for (size_t i = 0; i < N; ++i)
        head[i] = i < size ? data[i] : 0;
    if (size <= N) return {nullptr, 0};
    return {data + N, size - N};
}

// Powers on the headless PC (its frame count ends a run after `frames` frames, with the key
// script), puts every setting at its default and allocates the machine's memory, with the
// state no reset routine touches put back to its value at program start, so that one input
// runs the same whatever ran before it.
void fuzz_power_on(long frames, const std::string &keys);
// Pages the pages in as a Master System or Game Gear cartridge, as a load does (the board
// chosen as the "mapper" setting says, from the pages and work_path's name for BOARD_AUTO),
// resets the machine and starts the display and the keyboard handler. The pages must outlive
// the run.
void fuzz_insert_cartridge(std::vector<std::vector<uint8_t>> &pages, bool game_gear,
                           uint8_t board_setting = BOARD_SEGA);
// Runs the Z80 until the frame count or a key ends the run.
void fuzz_run_frames();
// Undoes fuzz_insert_cartridge and fuzz_power_on: no page, buffer or hook is left behind.
void fuzz_power_off();
