// Hooks on the port accesses, for tools and tests.
#include "host/port_watch.h"

pc_port_write_watch_fn pc_port_write_watch;
pc_port_read_watch_fn pc_port_read_watch;
