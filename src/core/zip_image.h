// Cartridge images kept in zip archives, as many players keep them: the cartridge loader reads
// the one ".sms" or ".gg" image inside into memory and loads it from there.
#pragma once
#include <cstdint>
#include <cstdio>

// The largest image a zip may hold: the largest cartridge (4 MB) behind a 512-byte header.
constexpr long ZIP_IMAGE_MAX_SIZE = 4L * 1024 * 1024 + 512;

struct zip_image {
    uint8_t *bytes; // from malloc; the caller frees it
    long size;
    uint8_t game_gear; // the image inside ends in ".gg"
};

// Reads the image in the zip archive open as file (named zip_name in the messages): its ".sms" or
// ".gg" entry, the first by name when there are several. False, with a message on standard
// output and nothing kept, when the archive holds no image or is damaged, or the image is
// encrypted, empty or larger than ZIP_IMAGE_MAX_SIZE, or memory runs out.
bool read_zip_image(std::FILE *file, const char *zip_name, zip_image *image);
