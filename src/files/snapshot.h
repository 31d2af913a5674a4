// Whole-machine snapshot files: ".msd" for the Master System, ".ggd" for the Game Gear.
#pragma once
#include <cstdint>

// 1 = written, 0 = declined or not created. The name is in work_path.
uint8_t save_snapshot();
// 0 = loaded, 1 = failed (the machine is unchanged). The name is in work_path.
uint8_t load_snapshot();
