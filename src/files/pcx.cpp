// Placeholder until PCX dumps are built: nothing is written.
#include "files/pcx.h"

uint8_t pcx_save() {
    return 0;
}
