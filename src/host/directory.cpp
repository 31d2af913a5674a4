// The DOS directory search stood in for by the Linux one: a folder's entries with their whole
// names, each marked as a folder, a file or something else that cannot be loaded.
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

#include "host/pc.h"

struct dos_directory {
    DIR *dir;
};

dos_directory *dos_open_directory(const char *path) {
    DIR *dir = opendir(path);
    if (!dir) return nullptr;
    dos_directory *directory = new (std::nothrow) dos_directory{dir};
    if (!directory) closedir(dir);
    return directory;
}

// A link or an entry whose type the file system does not keep is looked at through stat,
// which follows links: a link to a folder can be entered, a link to an image loaded.
static dos_entry_kind kind_of(DIR *dir, const dirent *entry) {
    if (entry->d_type == DT_DIR) return DOS_ENTRY_DIRECTORY;
    if (entry->d_type == DT_REG) return DOS_ENTRY_FILE;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return DOS_ENTRY_OTHER;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0) return DOS_ENTRY_OTHER;
    if (S_ISDIR(st.st_mode)) return DOS_ENTRY_DIRECTORY;
    if (S_ISREG(st.st_mode)) return DOS_ENTRY_FILE;
    return DOS_ENTRY_OTHER;
}

bool dos_next_entry(dos_directory *directory, char name[DOS_NAME_SIZE], dos_entry_kind *kind) {
    for (;;) {
        const dirent *entry = readdir(directory->dir);
        if (!entry) return false;
        size_t length = std::strlen(entry->d_name);
        if (length >= DOS_NAME_SIZE) continue; // longer than Linux allows: not a real name
        std::memcpy(name, entry->d_name, length + 1);
        *kind = kind_of(directory->dir, entry);
        return true;
    }
}

void dos_close_directory(dos_directory *directory) {
    closedir(directory->dir);
    delete directory;
}
