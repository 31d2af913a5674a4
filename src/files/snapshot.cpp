// Placeholder until snapshot files are built: nothing is saved or loaded.
#include "files/snapshot.h"

uint8_t save_snapshot() {
    return 0;
}
uint8_t load_snapshot() {
    return 1;
}
