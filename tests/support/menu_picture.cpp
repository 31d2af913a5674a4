// Menu screens read back from pictures through the font file the build generates.
#include "support/menu_picture.h"

#include <fstream>
#include <iterator>

namespace {

constexpr int PICTURE_X = 32, PICTURE_Y = 4; // where the 256 x 192 picture sits on the host

std::vector<uint8_t> font_bytes() {
    std::ifstream in(CORVALE_CHARSET_FILE, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A set pixel of a glyph shows colour 1 (normal text) or 3 (inverse text), which the menu's
// colour RAM entries put at host palette indices 1 and 3.
bool glyph_pixel(const pc_picture &picture, int x, int y) {
    return picture.pixels[(PICTURE_Y + y) * 320 + PICTURE_X + x] & 1;
}

} // namespace

std::vector<std::string> menu_picture_text(const pc_picture &picture) {
    std::vector<uint8_t> font = font_bytes();
    std::vector<std::string> rows;
    for (int row = 0; row < 24; ++row) {
        std::string text;
        for (int column = 0; column < 32; ++column) {
            uint8_t cell[8] = {};
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (glyph_pixel(picture, column * 8 + x, row * 8 + y))
                        cell[y] |= static_cast<uint8_t>(0x80 >> x);
            char found = '?';
            for (int g = 0; g < 96 && found == '?'; ++g)
                if (font.size() >= 768 && std::equal(cell, cell + 8, font.begin() + g * 8))
                    found = static_cast<char>(32 + g);
            text += found;
        }
        rows.push_back(text);
    }
    return rows;
}

bool is_menu_picture(const pc_picture &picture) {
    auto blue = [&](int x, int y) {
        const uint8_t *c = picture.dac[picture.pixels[(PICTURE_Y + y) * 320 + PICTURE_X + x]];
        return c[0] == 0 && c[1] == 0 && c[2] == 63;
    };
    return blue(0, 0) && blue(255, 0) && blue(0, 191) && blue(255, 191);
}
