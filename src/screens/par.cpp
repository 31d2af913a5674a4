// Placeholder until this part of the machine is built: every routine does nothing.
#include "screens/par.h"

char par_text[PAR_ENTRIES][10];
uint16_t par_addr[PAR_ENTRIES];
uint8_t par_value[PAR_ENTRIES];
uint8_t par_on[PAR_ENTRIES];
uint8_t par_count;
void par_clear() {}
uint8_t par_store(uint8_t, const char*) { return 0; }
void par_screen() {}
