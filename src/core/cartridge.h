// Cartridge images and battery RAM: loading an image into 16 KB pages with its ".sav" file,
// and writing the battery RAM back when the cartridge is replaced or the program ends.
#pragma once
#include <cstdint>

#include "core/settings.h"

extern char work_path[PATH_BUFFER_SIZE];    // the file about to be loaded or saved
extern char battery_path[PATH_BUFFER_SIZE]; // the current cartridge's battery file

// Loads the image named by work_path: 0 when the image was read, 1 when it cannot be opened
// or is empty or not a regular file (the loaded cartridge, if any, stays as it was). An image
// shorter than a page repeats through page 0 as a small ROM chip would.
uint8_t load_cartridge();
// Derives battery_path from work_path: the extension replaced by ".sav".
void make_battery_name();
// Releases the current image's pages and writes its battery RAM, if it holds any data.
void save_battery_ram(uint16_t page_count);
// Writes the running cartridge's battery RAM now, if it holds any data; the game goes on. For a
// front end that may be closed without the program's shut-down (a web page).
void keep_battery_ram();
