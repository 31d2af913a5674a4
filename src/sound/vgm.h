// Recording the console's sound as a VGM file (version 1.51): every byte written to the PSG, the
// Game Gear's stereo register and the YM2413, with the waits between them in 44,100 Hz samples
// of emulated time. The file is written under a temporary name while the recording runs and
// takes its name when the recording is finished.
#pragma once
#include <cstdint>

struct replacement_file;

extern uint8_t vgm_recording; // 1 while a recording is open

// Starts recording into a file opened by replacement_open (the recorder keeps it from here on),
// with the chips' present registers first, so that the file plays from this moment.
void vgm_start(const replacement_file &file);
// Writes the end, the tag and the header and gives the file its name. False when a write
// failed: the file of that name, if any, is left as it was.
bool vgm_stop();

void vgm_psg_byte(uint8_t value);
void vgm_gg_stereo(uint8_t value);
void vgm_ym_write(uint8_t reg, uint8_t value);

// A recording asked for before the program runs (the front end's --vgm FILE): it starts when
// the program's start-up is done and is finished at shut-down.
void vgm_record_from_start(const char *path);
void vgm_start_requested();
