// The SDL window front end.
#include "core/run_loop.h"
#include "host/front_end.h"

int run_window(const host_options &opts, int argc, char **argv) {
    pc_init(opts);
    int r = program_main(argc, argv);
    pc_shutdown();
    return r;
}
