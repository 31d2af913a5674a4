// The file browser (cartridges and snapshots) and the file-name prompt for files to be saved.
// Both work on work_path.
#pragma once
#include <cstdint>

// The selected list index, handed in by the run loop and handed back (it keeps one for the
// cartridge browser and one for the snapshot browser).
extern uint32_t browse_pos;

// Builds the list of drives (root paths) the browser offers; once, at start-up.
void build_drive_list();
// 0 = a file was chosen (its path is in work_path), 1 = cancelled (work_path unchanged). An
// empty suffix matches nothing.
uint8_t file_browser(const char *suffix1, const char *suffix2, const char *suffix3);
// 0 = accepted, 1 = cancelled; edits work_path.
uint8_t file_name_prompt(uint8_t first_row, const char *title);
