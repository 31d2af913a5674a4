// Replacing a file through a temporary file beside it (see replace_file.h).
#include "core/replace_file.h"

#include <cerrno>
#include <cstring>

#include "core/text.h"
#include "host/pc.h"

std::FILE *replacement_open(replacement_file &r, const char *target) {
    r.file = nullptr;
    if (!copy_text(r.target, sizeof r.target, target)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::snprintf(r.temporary, sizeof r.temporary, "%s.tmp", r.target);
    r.file = std::fopen(r.temporary, "wb");
    return r.file;
}

bool replacement_commit(replacement_file &r, bool written) {
    if (!r.file) return false;
    int error = written ? 0 : (errno ? errno : EIO);
    // Buffered bytes reach the file only at the flush: a full disk may show up here first.
    if (std::fflush(r.file) != 0 && error == 0) error = errno;
    if (std::fclose(r.file) != 0 && error == 0) error = errno;
    r.file = nullptr;
    if (error == 0 && std::rename(r.temporary, r.target) == 0) {
        host_file_written();
        return true;
    }
    if (error == 0) error = errno;
    std::remove(r.temporary);
    errno = error;
    return false;
}
