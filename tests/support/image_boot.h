// What the headless image runners share: reading a cartridge image into pages, booting the
// machine on it, running the Z80 until the headless front end's frame count ends the run, and
// putting the machine back to no cartridge.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Reads the image at path into whole ROM pages (the last one padded with 0xFF), skipping a
// copier's 512-byte header. False when the file cannot be read or holds nothing.
bool read_image_pages(const std::string &path, std::vector<std::vector<uint8_t>> &pages);

// Allocates the machine's memory and starts the headless virtual PC, whose frame count ends the
// run after `frames` frames, with the key script (if any). False when the script is refused;
// the memory and the PC are started either way.
bool start_image_pc(long frames, const std::string &keys);

// After start_image_pc: resets the machine as a Game Gear when the name ends in ".gg" (a Master
// System otherwise), pages the image in with its bank mask, sets up the display and hooks the
// keyboard.
void boot_image(const std::string &path, std::vector<std::vector<uint8_t>> &pages);

// Runs the Z80 from a fresh frame-skip count until the run state leaves RUN_EMULATE.
void run_image_frames();

// Unhooks the keyboard and shuts the display down (after boot_image).
void unboot_image();

// Forgets the image's pages and the Game Gear mode, frees the machine's memory and leaves the
// run state ready for the next run.
void release_image();
