// The help screen (F1), with its list of screens and speed settings, and the quit prompt (F10).
#pragma once
#include <cstdint>

// Leaves run_state at the screen to open next (0 resumes the game, 10 quits).
void help_screen();
// 1 = quit, 0 = stay.
uint8_t quit_prompt();
