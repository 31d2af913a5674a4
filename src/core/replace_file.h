// Files replaced whole or not at all: the bytes go to a temporary file beside the target, and
// only once every write, the flush and the close have succeeded is it renamed over the target.
// A write that fails part way (a full disk, a folder that vanished) leaves the older file as it
// was.
#pragma once
#include <cstdio>

#include "core/settings.h"

struct replacement_file {
    std::FILE *file;                      // the temporary file, open for writing
    char temporary[PATH_BUFFER_SIZE + 8]; // the target's name with ".tmp" appended
    char target[PATH_BUFFER_SIZE];
};

// Creates the temporary file beside target and returns it open for writing; null when it
// cannot be created or target is longer than a path buffer holds.
std::FILE *replacement_open(replacement_file &r, const char *target);

// Closes the temporary file and, when written (every write reported success) and the flush
// and close succeed too, renames it over the target. Otherwise the temporary file is removed,
// the target is left as it was and the result is false; errno tells the first failure.
bool replacement_commit(replacement_file &r, bool written);
