// Runs a cartridge image on the headless virtual PC for a number of frames, every frame drawn,
// and keeps what the picture tests look at: the last published picture, its hash, and the name
// table read as text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/front_end.h"

struct image_run_result {
    bool started = false;          // start-up succeeded and a cartridge was loaded
    uint64_t frames = 0;           // emulated frames when the run ended
    pc_picture picture{};          // the last published picture
    uint64_t hash = 0;             // FNV-1a over the picture's RGB bytes (what a viewer sees)
    std::vector<std::string> text; // 28 name-table rows: tile numbers plus text_offset as
                                   // characters, '.' for anything outside 0x20-0x7E
};

struct image_run_options {
    long frames = 600;
    std::string keys;                  // headless key script
    std::vector<std::string> switches; // "/approx" (colour approximation), "/ggbig"
    int text_offset = 0;               // what to add to a tile number to get its character
};

// Nothing is written to disk: battery RAM stays in memory.
image_run_result run_image(const std::string &path, const image_run_options &options);

// The same run through the program's own start-up, run loop and shut-down, as the headless
// front end runs it, with "/frame 1 /speed 65535" before the switches; the frame count starts
// after start-up (whose speed measurement idles host-dependent time away). The image is copied
// into a temporary folder first, so a battery file would land there.
image_run_result run_program_image(const std::string &path, const image_run_options &options);

// FNV-1a 64 of the RGB rendering of a picture.
uint64_t picture_hash(const pc_picture &picture);

// The picture's RGB colour (8-bit components) at host screen position x, y.
struct rgb8 {
    uint8_t r, g, b;
    bool operator==(const rgb8 &) const = default;
};
rgb8 picture_colour(const pc_picture &picture, int x, int y);
// Whether any text row contains the string.
bool text_contains(const image_run_result &result, const std::string &s);
