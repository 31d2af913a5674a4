// The menu font file "char.set" made by the build from assets/char_set.txt: its size, its
// glyphs telling characters apart, and its bytes matching the drawing.
#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int FIRST_CHAR = 32;
constexpr int GLYPHS = 96;
constexpr size_t FONT_BYTES = GLYPHS * 8;

using glyph = std::array<int, 8>; // rows as numbers, so that failures print them as such

std::vector<uint8_t> read_font_file() {
    std::ifstream in(CORVALE_CHARSET_FILE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The drawing read on its own: every row line of '#' and '.' in order, bit 7 the leftmost pixel.
std::vector<uint8_t> read_drawing() {
    std::ifstream in(CORVALE_SOURCE_DIR "/assets/char_set.txt");
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || (line[0] != '#' && line[0] != '.')) continue;
        uint8_t byte = 0;
        for (size_t x = 0; x < 8 && x < line.size(); ++x)
            if (line[x] == '#') byte |= 0x80 >> x;
        bytes.push_back(byte);
    }
    return bytes;
}

class FontFile : public ::testing::Test {
  protected:
    void SetUp() override {
        bytes = read_font_file();
        ASSERT_EQ(bytes.size(), FONT_BYTES) << CORVALE_CHARSET_FILE;
    }
    glyph of(int code) const {
        glyph g{};
        for (int row = 0; row < 8; ++row)
            g[row] = bytes[(code - FIRST_CHAR) * 8 + row];
        return g;
    }
    static int lit(const glyph &g) {
        int count = 0;
        for (int row : g)
            count += std::bitset<8>(row).count();
        return count;
    }
    static int pixels_apart(const glyph &a, const glyph &b) {
        int count = 0;
        for (int row = 0; row < 8; ++row)
            count += std::bitset<8>(a[row] ^ b[row]).count();
        return count;
    }
    std::vector<uint8_t> bytes;
};

TEST_F(FontFile, SpaceIsBlank) {
    EXPECT_EQ(lit(of(' ')), 0);
}

TEST_F(FontFile, EveryPrintableCharacterShows) {
    for (int code = 33; code <= 126; ++code)
        EXPECT_GT(lit(of(code)), 0) << "character '" << static_cast<char>(code) << "'";
}

TEST_F(FontFile, NoTwoPrintableCharactersLookTheSame) {
    for (int a = 33; a <= 126; ++a)
        for (int b = a + 1; b <= 126; ++b)
            EXPECT_NE(of(a), of(b))
                << "'" << static_cast<char>(a) << "' and '" << static_cast<char>(b) << "'";
}

// Zero against capital O, and one against small l, capital I and the bar: a pixel or two is
// easy to miss on a TV, so each pair is several pixels apart.
TEST_F(FontFile, LookalikesAreSeveralPixelsApart) {
    const std::pair<char, char> pairs[] = {{'0', 'O'}, {'1', 'l'}, {'1', 'I'}, {'1', '|'},
                                           {'l', 'I'}, {'l', '|'}, {'I', '|'}};
    for (auto [a, b] : pairs)
        EXPECT_GE(pixels_apart(of(a), of(b)), 3) << "'" << a << "' and '" << b << "'";
}

TEST_F(FontFile, BytesAreTheDrawing) {
    const std::vector<uint8_t> drawing = read_drawing();
    ASSERT_EQ(drawing.size(), FONT_BYTES);
    for (size_t n = 0; n < FONT_BYTES; ++n)
        EXPECT_EQ(int{bytes[n]}, int{drawing[n]})
            << "character " << FIRST_CHAR + n / 8 << ", row " << n % 8;
}

} // namespace
