// Turns the menu font drawn as text (assets/char_set.txt) into the binary "char.set": 96 glyphs
// for the characters 32 to 127 in order, 8 bytes each, one byte per pixel row from the top,
// bit 7 the leftmost pixel.
//
// The text: each glyph is a line "char <code> <anything>" followed by 8 rows of exactly 8 '#'
// (lit) or '.' (dark). Blank lines and lines starting with ';' are left out. Any mistake stops
// the build with the line and the character it concerns, and leaves no output behind.
//
// Usage: make_charset <font.txt> <char.set>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int FIRST_CHAR = 32;
constexpr int GLYPHS = 96;
constexpr int ROWS = 8;

std::string input_name;

std::string char_name(int code) {
    if (code == 32)
        return "32 (space)";
    if (code == 127)
        return "127 (delete)";
    if (code > 32 && code < 127)
        return std::to_string(code) + " '" + static_cast<char>(code) + "'";
    return std::to_string(code);
}

[[noreturn]] void fail(int line, const std::string &message) {
    std::cerr << input_name;
    if (line > 0)
        std::cerr << ':' << line;
    std::cerr << ": error: " << message << '\n';
    std::exit(1);
}

bool is_blank(const std::string &text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: make_charset <font.txt> <char.set>\n";
        return 2;
    }
    input_name = argv[1];
    const std::string output_name = argv[2];

    std::ifstream in(input_name);
    if (!in)
        fail(0, "cannot be read");

    std::vector<unsigned char> bytes;
    int code = FIRST_CHAR - 1; // the character being read
    int rows = ROWS;           // its rows read so far; ROWS before the first header
    int header_line = 0;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        if (is_blank(text) || text[0] == ';')
            continue;

        if (text.compare(0, 4, "char") == 0) {
            if (rows < ROWS)
                fail(header_line, "character " + char_name(code) + " has " + std::to_string(rows) +
                                      " rows, 8 wanted");
            std::istringstream fields(text.substr(4));
            int given = -1;
            if (!(fields >> given))
                fail(line, "a glyph header is \"char <code> ...\"");
            if (code + 1 - FIRST_CHAR >= GLYPHS)
                fail(line, "character " + std::to_string(given) + " is past the last one, " +
                               char_name(FIRST_CHAR + GLYPHS - 1));
            if (given != code + 1)
                fail(line, "character " + std::to_string(given) + " found where character " +
                               char_name(code + 1) + " was expected (missing or out of order)");
            code = given;
            rows = 0;
            header_line = line;
            continue;
        }

        if (code < FIRST_CHAR)
            fail(line, "pixel row before the first \"char\" line");
        if (rows == ROWS)
            fail(line, "character " + char_name(code) + " has more than 8 rows");
        if (text.size() != 8 || text.find_first_not_of("#.") != std::string::npos)
            fail(line, "character " + char_name(code) + ": row \"" + text +
                           "\" is not exactly 8 of '#' and '.'");
        unsigned char byte = 0;
        for (int x = 0; x < 8; ++x)
            if (text[x] == '#')
                byte |= 0x80 >> x;
        bytes.push_back(byte);
        ++rows;
    }

    if (rows < ROWS)
        fail(header_line, "character " + char_name(code) + " has " + std::to_string(rows) +
                              " rows, 8 wanted");
    const int glyphs = code + 1 - FIRST_CHAR;
    if (glyphs != GLYPHS)
        fail(0, std::to_string(glyphs) + " glyphs, 96 wanted: the first one missing is character " +
                    char_name(code + 1));

    // Written beside the output and renamed over it, so a failed run never leaves half a font.
    const std::string temp_name = output_name + ".tmp";
    {
        std::ofstream out(temp_name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::cerr << temp_name << ": error: cannot be written\n";
            std::remove(temp_name.c_str());
            return 1;
        }
    }
    if (std::rename(temp_name.c_str(), output_name.c_str()) != 0) {
        std::cerr << output_name << ": error: cannot be written\n";
        std::remove(temp_name.c_str());
        return 1;
    }
    return 0;
}
