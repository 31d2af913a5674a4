// Reads a menu screen back from a published picture: each 8 x 8 cell of the 256 x 192 picture
// is matched against the glyphs of the generated font, so a test sees the text a player sees.
#pragma once
#include <string>
#include <vector>

#include "host/front_end.h"

// 24 rows of 32 characters; '?' where a cell matches no glyph. Normal and inverse text alike,
// without colour approximation (whose host colours do not follow the colour numbers).
std::vector<std::string> menu_picture_text(const pc_picture &picture);
// Whether the picture is a menu screen: its corners show the menu's blue.
bool is_menu_picture(const pc_picture &picture);
