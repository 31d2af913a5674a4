// PCX screen dumps: the whole 320 x 200 host screen as the player last saw it while the game
// ran, as a 256-colour run-length encoded PCX file with the picture's colours at 8 bits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "host/pc.h"

constexpr int PCX_HEADER_SIZE = 128;
constexpr uint8_t PCX_PALETTE_MARK = 0x0C; // stands between the image data and the palette
constexpr int PCX_PALETTE_SIZE = 768;      // 256 entries of red, green, blue

// 1 = written, 0 = declined, refused or not written. The name is in work_path; on success it
// holds the name of the file written.
uint8_t pcx_save();

// The game has stopped for a screen: the picture it last completed, which the screens are
// about to cover, is the one a screen dump writes. The run loop calls it each time the
// interpreter returns.
void pcx_keep_shown_picture();

// Writes header, image data, palette mark and palette of the picture. False when a write fell
// short.
bool pcx_write(std::FILE *file, const pc_picture &picture);

// The run-length encoding of one row of count pixels into out (at most 2 * count bytes);
// returns the number of bytes.
size_t pcx_encode_row(const uint8_t *pixels, int count, uint8_t *out);

// Whether host palette entry index carries a colour of the picture (colour RAM, the border, the
// fixed or TMS9918 colours the renderers use) even where no pixel shows it; the file's other
// entries are black unless a pixel uses them.
bool pcx_picture_entry(uint8_t index);

// The picture as a 256-colour image: the pixel values and the palette (red, green, blue at 8
// bits, as the monitor shows the DAC). Pixels keep their host palette index while each index
// shows one colour in every row. Where rows show an index in different colours, each further
// colour takes an entry no pixel uses (from 255 down), or one that already has the colour;
// when none is left (only a Game Gear picture can hold more than 256 colours) it is shown as
// the nearest colour the palette has.
void pcx_image(const pc_picture &picture, uint8_t pixels[PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT],
               uint8_t palette[768]);
