// The Pro Action Replay code table: up to eight address/value pokes applied every frame.
#pragma once
#include <cstdint>

constexpr int PAR_ENTRIES = 8;

extern char par_text[PAR_ENTRIES][10];
extern uint16_t par_addr[PAR_ENTRIES];
extern uint8_t par_value[PAR_ENTRIES];
extern uint8_t par_on[PAR_ENTRIES];
extern uint8_t par_count; // entries on when the code screen last drew; 0 skips the table

void par_clear();
uint8_t par_store(uint8_t entry, const char *text);
void par_screen();
