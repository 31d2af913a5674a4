// The executable's entry: takes the front end's options (those that begin with two dashes) out
// of the command line, picks the headless or the window front end, and hands the rest of the
// command line to the program.
#include <cstdio>

#include "frontend/front_ends.h"

int main(int argc, char **argv) {
    host_options opts;
    std::string error;
    if (!parse_host_options(&argc, argv, &opts, &error)) {
        std::fprintf(stderr, "corvale: %s\n", error.c_str());
        return 2;
    }
    pc_install_signal_handlers();
    return opts.headless ? run_headless(opts, argc, argv) : run_window(opts, argc, argv);
}
