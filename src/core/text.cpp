// Small text routines: bounded copies, case folding, suffix tests, the decimal reader.
#include "core/text.h"

#include <cstring>

bool copy_text(char *dst, size_t size, const char *src) {
    size_t length = std::strlen(src);
    if (length >= size) return false;
    std::memcpy(dst, src, length + 1);
    return true;
}

bool with_extension(char *dst, size_t size, const char *path, const char *extension) {
    size_t stem = std::strlen(path);
    for (size_t i = stem; i-- > 0;) {
        if (path[i] == '\\' || path[i] == '/') break;
        if (path[i] == '.') {
            stem = i;
            break;
        }
    }
    size_t extension_length = std::strlen(extension);
    if (stem + extension_length >= size) return false;
    std::memmove(dst, path, stem); // dst may be path itself
    std::memcpy(dst + stem, extension, extension_length + 1);
    return true;
}

static char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void lower_case(char *text) {
    for (; *text; ++text)
        *text = fold(*text);
}

bool ends_with_nocase(const char *text, const char *suffix) {
    size_t length = std::strlen(text);
    size_t suffix_length = std::strlen(suffix);
    if (length <= suffix_length) return false;
    return equal_nocase(text + length - suffix_length, suffix);
}

bool equal_nocase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (fold(*a) != fold(*b)) return false;
    return *a == *b;
}

bool name_before(const char *a, const char *b) {
    size_t i = 0;
    while (a[i] && fold(a[i]) == fold(b[i]))
        ++i;
    if (fold(a[i]) != fold(b[i]))
        return static_cast<unsigned char>(fold(a[i])) < static_cast<unsigned char>(fold(b[i]));
    return std::strcmp(a, b) < 0;
}

uint32_t read_decimal(const char *text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text; // blanks as C counts them
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    return negative ? 0u - value : value;
}
