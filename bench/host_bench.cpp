// Costs of the virtual PC on the program's hot paths: a scan line's safe point with nothing
// pending, one OPL register write through the ports, and synthesising the sound in emulated time.
#include <cstdio>

#include "host/front_end.h"
#include "host/pc.h"

static double seconds_since(uint64_t start) {
    return (host_time_ns() - start) / 1e9;
}

int main() {
    host_options opts;
    opts.headless = true;
    pc_init(opts);

    const uint64_t lines = 200000000;
    uint64_t start = host_time_ns();
    for (uint64_t i = 0; i < lines; ++i)
        host_scanline();
    double t = seconds_since(start);
    std::printf("host_scanline: %.2f ns per call\n", t * 1e9 / lines);

    const int writes = 10000000;
    start = host_time_ns();
    for (int i = 0; i < writes; ++i) {
        outb(PC_PORT_OPL_INDEX, 0xA0);
        outb(PC_PORT_OPL_DATA, (uint8_t)i);
    }
    t = seconds_since(start);
    std::printf("opl write (index + data, no synthesis): %.2f ns\n", t * 1e9 / writes);

    pc_init(opts);
    pc_audio_capture_start(44100);
    outb(PC_PORT_OPL_INDEX, 0x43);
    outb(PC_PORT_OPL_DATA, 0x00);
    outb(PC_PORT_OPL_INDEX, 0xB0);
    outb(PC_PORT_OPL_DATA, 0x31);
    const int seconds = 20;
    start = host_time_ns();
    for (int i = 0; i < seconds * 15700; ++i) {
        host_scanline();
        if (i % 100 == 0) pc_audio_captured(); // render as the program's writes would
    }
    pc_audio_captured();
    t = seconds_since(start);
    std::printf("synthesis: %.1f x real time (%d s of sound in %.2f s)\n", seconds / t, seconds, t);
    pc_shutdown();
    return 0;
}
