// The Pro Action Replay code table: up to eight address/value pokes applied every frame.
#pragma once
#include <cstdint>

constexpr int PAR_ENTRIES = 8;

extern char par_text[PAR_ENTRIES][10];
extern uint16_t par_addr[PAR_ENTRIES];
extern uint8_t par_value[PAR_ENTRIES];
extern uint8_t par_on[PAR_ENTRIES];
extern uint8_t par_count;  // entries on when the code screen last drew; 0 skips the table
extern uint8_t par_cursor; // the code screen's selected entry, kept between visits

void par_clear();
// 1 = the code was valid and stored in the entry (text, address, value; not switched on),
// 0 = invalid, the entry unchanged.
uint8_t par_store(uint8_t entry, const char *text);
// The F3 screen: codes typed, switched on and off.
void par_screen();
// The screen that tells an invalid code was typed; it waits for Escape.
void par_error_screen();
