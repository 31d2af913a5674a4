// Placeholder entry until the run loop is built: allocates the machine and ends.
#include "core/run_loop.h"

#include "core/machine.h"
#include "core/settings.h"

int program_main(int argc, char** argv) {
    settings_defaults(argc > 0 ? argv[0] : "");
    allocate_machine_memory();
    free_machine_memory();
    return 0;
}
