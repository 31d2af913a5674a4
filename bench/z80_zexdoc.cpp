// Speed of the Z80 interpreter: the whole ZEXDOC exerciser run through the CP/M stand-in,
// printing the T-states executed and the T-states per host second.
//   build/bench_z80_zexdoc [path to zexdoc.com [T-states]]   (from the top of the repository)
// A T-state count stops the run early, for profiling.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include "../tests/support/cpm_stand_in.h"

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "../shared/roms/cpm/zexdoc.com";
    if (argc > 2) cpm::tstate_limit = std::strtoull(argv[2], nullptr, 10);
    allocate_machine_memory();
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpu_start = std::clock();
    cpm::run_result result = cpm::run(path);
    std::clock_t cpu_end = std::clock();
    auto end = std::chrono::steady_clock::now();
    if (!result.loaded) {
        std::fprintf(stderr, "%s: not found\n", path);
        return 1;
    }
    double seconds = std::chrono::duration<double>(end - start).count();
    // On a shared machine the processor time of this program is the steadier figure.
    double cpu_seconds = static_cast<double>(cpu_end - cpu_start) / CLOCKS_PER_SEC;
    int mismatches = 0;
    for (size_t at = cpm::output.find("ERROR"); at != std::string::npos;
         at = cpm::output.find("ERROR", at + 1))
        ++mismatches;
    std::printf("groups with a CRC mismatch: %d\n", mismatches);
    std::printf("tstates=%llu\n", static_cast<unsigned long long>(result.tstates));
    std::printf("seconds=%.3f cpu_seconds=%.3f\n", seconds, cpu_seconds);
    std::printf("mtstates_per_second=%.0f (wall clock)\n", result.tstates / seconds / 1e6);
    std::printf("mtstates_per_cpu_second=%.0f\n", result.tstates / cpu_seconds / 1e6);
    free_machine_memory();
    return 0;
}
