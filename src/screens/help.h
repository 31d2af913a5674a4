// The help screen (F1), with its list of screens and speed settings, and the quit prompt (F10).
#pragma once
#include <cstdint>

constexpr int HELP_ROWS = 17; // cursor indices 0-16, on grid rows 3-19

extern uint8_t help_cursor; // kept between visits

// Leaves run_state at the screen to open next (0 resumes the game, 10 quits).
void help_screen();
// 1 = quit, 0 = stay.
uint8_t quit_prompt();

// Decimal digits without leading zeros ("0" for 0): at least 4 bytes.
void format_byte(uint8_t value, char *out);
// Exactly five decimal digits: at least 6 bytes.
void format_word(uint16_t value, char *out);
// A typed number: "#" or "$" then hexadecimal, else a signed decimal; 0 without digits.
uint32_t read_entered_number(const char *text);
