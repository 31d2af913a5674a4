// Cartridge images kept in zip archives, read through libarchive: the archive is walked once to
// choose the image (the first ".sms" or ".gg" entry by name) and once more to read it, with its
// size bounded while it is read, whatever the archive's headers claim.
#include "core/zip_image.h"

#include <cstdlib>
#include <cstring>

#include "core/text.h"

#ifdef __EMSCRIPTEN__

bool read_zip_image(std::FILE *, const char *zip_name, zip_image *image) {
    *image = {};
    std::printf("Zip file %s cannot be read in this build, not loaded\n", zip_name);
    return false;
}

#else

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

constexpr size_t ARCHIVE_BLOCK_SIZE = 65536;

// Entry names as the archive stores them (UTF-8 in a modern zip), whatever the locale.
static const char *entry_name(archive_entry *entry) {
    const char *name = archive_entry_pathname_utf8(entry);
    if (!name) name = archive_entry_pathname(entry);
    return name ? name : "";
}

static bool is_image_entry(archive_entry *entry) {
    const char *name = entry_name(entry);
    return archive_entry_filetype(entry) == AE_IFREG &&
           (ends_with_nocase(name, ".sms") || ends_with_nocase(name, ".gg"));
}

// libarchive's own words for the fault, on one line (some of its texts end in a line break).
static void damaged(archive *a, const char *zip_name) {
    const char *why = archive_error_string(a);
    if (!why) why = "unreadable";
    int length = static_cast<int>(std::strcspn(why, "\r\n"));
    std::printf("Zip file %s is damaged (%.*s), not loaded\n", zip_name, length, why);
}

// The archive read from the start of the open file; null, with a message, when it cannot be.
static archive *open_archive(int fd, const char *zip_name) {
    archive *a = archive_read_new();
    if (!a) {
        std::printf("Not enough memory to read %s, not loaded\n", zip_name);
        return nullptr;
    }
    archive_read_support_format_zip(a);
    if (lseek(fd, 0, SEEK_SET) == 0 &&
        archive_read_open_fd(a, fd, ARCHIVE_BLOCK_SIZE) == ARCHIVE_OK)
        return a;
    damaged(a, zip_name);
    archive_read_free(a);
    return nullptr;
}

// The next entry's header; false at the end, and with a message when the archive is damaged (a
// warning, such as a name the locale cannot show, is no fault).
static bool next_entry(archive *a, archive_entry **entry, const char *zip_name, bool *failed) {
    int result = archive_read_next_header(a, entry);
    if (result == ARCHIVE_OK || result == ARCHIVE_WARN) return true;
    *failed = result != ARCHIVE_EOF;
    if (*failed) damaged(a, zip_name);
    return false;
}

// The index of the image entry to load: the first image by name. -1 when there is none or the
// archive cannot be read (with a message).
static long choose_image(int fd, const char *zip_name) {
    archive *a = open_archive(fd, zip_name);
    if (!a) return -1;
    long chosen = -1;
    char *chosen_name = nullptr;
    archive_entry *entry;
    bool failed = false;
    for (long index = 0; next_entry(a, &entry, zip_name, &failed); ++index) {
        if (!is_image_entry(entry)) continue;
        const char *name = entry_name(entry);
        if (chosen_name && !name_before(name, chosen_name)) continue;
        char *copy = strdup(name);
        if (!copy) continue;
        std::free(chosen_name);
        chosen_name = copy;
        chosen = index;
    }
    archive_read_free(a);
    std::free(chosen_name);
    if (failed) return -1;
    if (chosen < 0) std::printf("Zip file %s holds no .sms or .gg image, not loaded\n", zip_name);
    return chosen;
}

// Reads the entry the archive stands at into image; a message and false when it cannot be kept.
static bool read_entry(archive *a, archive_entry *entry, const char *zip_name, zip_image *image) {
    const char *name = entry_name(entry);
    if (archive_entry_is_encrypted(entry)) {
        std::printf("Image %s in %s is encrypted, not loaded\n", name, zip_name);
        return false;
    }
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > ZIP_IMAGE_MAX_SIZE) {
        std::printf("Image %s in %s is larger than 4096K, not loaded\n", name, zip_name);
        return false;
    }
    // One byte more than an image may hold tells a larger one, whatever its header said.
    uint8_t *bytes = static_cast<uint8_t *>(std::malloc(ZIP_IMAGE_MAX_SIZE + 1));
    if (!bytes) {
        std::printf("Not enough memory for the image in %s, not loaded\n", zip_name);
        return false;
    }
    long size = 0;
    for (;;) {
        la_ssize_t got = archive_read_data(a, bytes + size, ZIP_IMAGE_MAX_SIZE + 1 - size);
        if (got < 0) {
            damaged(a, zip_name);
            std::free(bytes);
            return false;
        }
        if (got == 0) break;
        size += got;
        if (size > ZIP_IMAGE_MAX_SIZE) {
            std::printf("Image %s in %s is larger than 4096K, not loaded\n", name, zip_name);
            std::free(bytes);
            return false;
        }
    }
    if (size == 0) {
        std::printf("Image %s in %s is empty, not loaded\n", name, zip_name);
        std::free(bytes);
        return false;
    }
    image->bytes = bytes;
    image->size = size;
    image->game_gear = ends_with_nocase(name, ".gg") ? 1 : 0;
    return true;
}

bool read_zip_image(std::FILE *file, const char *zip_name, zip_image *image) {
    *image = {};
    int fd = fileno(file);
    long chosen = choose_image(fd, zip_name);
    if (chosen < 0) return false;
    archive *a = open_archive(fd, zip_name);
    if (!a) return false;
    bool failed = false;
    archive_entry *entry;
    long index = 0;
    while (index < chosen && next_entry(a, &entry, zip_name, &failed))
        ++index;
    bool read = false;
    if (!failed && next_entry(a, &entry, zip_name, &failed)) {
        read = read_entry(a, entry, zip_name, image);
    } else if (!failed) {
        std::printf("Zip file %s changed while it was read, not loaded\n", zip_name); // shorter now
    }
    archive_read_free(a);
    return read;
}

#endif
