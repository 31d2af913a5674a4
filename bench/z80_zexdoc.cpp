// Speed of the Z80 interpreter: the whole ZEXDOC exerciser run through the CP/M stand-in,
// printing the T-states executed and the T-states per host second.
//   build/bench_z80_zexdoc [path to zexdoc.com [T-states]]   (from the top of the repository)
// A T-state count stops each run early, for profiling.
//
// The exerciser runs twice. First the processor hands control back every scan line, as it does
// in the console: that figure includes the hand-off's cost. Then it hands back only every
// LONG_SLICE T-states, which measures the interpreter alone, as a CP/M machine would run it.
// A third run, every scan line again, takes the write path of the boards whose registers sit at
// the first byte of a cartridge slice (Codemasters, Korean, a Sega board on probation); the
// board is one without a mapper, so those writes reach the board and change nothing.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include "../tests/support/cpm_stand_in.h"

namespace {

constexpr int LONG_SLICE = 30000; // close to the most a line's signed 16-bit budget holds

bool measure(const char *path, int slice, const char *title) {
    cpm::slice_tstates = slice;
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpu_start = std::clock();
    cpm::run_result result = cpm::run(path);
    std::clock_t cpu_end = std::clock();
    auto end = std::chrono::steady_clock::now();
    if (!result.loaded) {
        std::fprintf(stderr, "%s: not found\n", path);
        return false;
    }
    double seconds = std::chrono::duration<double>(end - start).count();
    // On a shared machine the processor time of this program is the steadier figure.
    double cpu_seconds = static_cast<double>(cpu_end - cpu_start) / CLOCKS_PER_SEC;
    int mismatches = 0;
    for (size_t at = cpm::output.find("ERROR"); at != std::string::npos;
         at = cpm::output.find("ERROR", at + 1))
        ++mismatches;
    std::printf("%s\n", title);
    std::printf("  groups with a CRC mismatch: %d\n", mismatches);
    std::printf("  tstates=%llu\n", static_cast<unsigned long long>(result.tstates));
    std::printf("  seconds=%.3f cpu_seconds=%.3f\n", seconds, cpu_seconds);
    std::printf("  mtstates_per_second=%.0f (wall clock)\n", result.tstates / seconds / 1e6);
    std::printf("  mtstates_per_cpu_second=%.0f\n", result.tstates / cpu_seconds / 1e6);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "../shared/roms/cpm/zexdoc.com";
    if (argc > 2) cpm::tstate_limit = std::strtoull(argv[2], nullptr, 10);
    allocate_machine_memory();
    char line_title[64], long_title[64];
    std::snprintf(line_title, sizeof line_title,
                  "hand-off every scan line (%d T-states):", cycles_per_line);
    std::snprintf(long_title, sizeof long_title, "hand-off every %d T-states:", LONG_SLICE);
    bool ok = measure(path, 0, line_title) && measure(path, LONG_SLICE, long_title);
    board = BOARD_NONE;
    board_watch = 1;
    ok = ok && measure(path, 0, "hand-off every scan line, writes watched at slice starts:");
    board = BOARD_SEGA;
    board_watch = 0;
    free_machine_memory();
    return ok ? 0 : 1;
}
