// PCX screen dumps: the whole 320 x 200 host screen, freshly redrawn from the VDP, as a
// 256-colour run-length encoded PCX file with the host palette at 8 bits per component.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int PCX_HEADER_SIZE = 128;
constexpr uint8_t PCX_PALETTE_MARK = 0x0C; // stands between the image data and the palette
constexpr int PCX_PALETTE_SIZE = 768;      // 256 entries of red, green, blue

// 1 = written, 0 = declined, refused or not written. The name is in work_path; on success it
// holds the name of the file written.
uint8_t pcx_save();

// Writes header, image data, palette mark and palette of the host screen as it is now. False
// when a write fell short.
bool pcx_write(std::FILE *file);

// The run-length encoding of one row of count pixels into out (at most 2 * count bytes);
// returns the number of bytes.
size_t pcx_encode_row(const uint8_t *pixels, int count, uint8_t *out);

// Palette entry index as the file stores it: red, green, blue at 8 bits.
void pcx_palette_entry(uint8_t index, uint8_t rgb[3]);
