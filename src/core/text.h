// Small text routines shared by the command line, the configuration file, the loaders and the
// browser: bounded path copies, case folding, suffix tests, name order and the decimal reader.
#pragma once
#include <cstddef>
#include <cstdint>

// Copies src into dst of the given size. Returns false, leaving dst untouched, when src does
// not fit with its terminating zero: a name is refused rather than cut into another name.
bool copy_text(char *dst, size_t size, const char *src);

// Copies path into dst with its extension replaced: the extension starts at the last '.' after
// the last '/' or backslash (a '.' in a directory name does not count), and a name without one
// gets the new extension appended. Returns false, leaving dst untouched, when the result does not
// fit in size with its terminating zero.
bool with_extension(char *dst, size_t size, const char *path, const char *extension);

// Lower-cases a text in place (A-Z only).
void lower_case(char *text);

// True when text ends with suffix, letter case ignored, and is longer than the suffix.
bool ends_with_nocase(const char *text, const char *suffix);

// Case-insensitive equality of two texts (A-Z folded to a-z).
bool equal_nocase(const char *a, const char *b);

// The order of names in the file browser: alphabetical with letter case ignored; names that
// differ only in case (Linux allows both) keep a fixed order between them.
bool name_before(const char *a, const char *b);

// The decimal reader: skips leading blanks, takes one '+' or '-', reads digits and stops at
// the first other character; 0 when there are no digits. Wraps modulo 2^32 like the 32-bit
// integer it stands for; callers keep the low 8 or 16 bits.
uint32_t read_decimal(const char *text);
