// Linux's places for a player's files, standing in for DOS's: the folders the browsers and the
// file-name prompts start in (the player's own, never the program's), and the settings folder
// the XDG base directory rules give.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "host/pc.h"

// The current folder with a '/' after it, or "./" when it is not known or does not fit.
static void current_folder(char *path, int size) {
    if (size <= 0) return;
    if (getcwd(path, static_cast<size_t>(size)) != nullptr) {
        size_t length = std::strlen(path);
        if (length > 0 && path[length - 1] == '/') return; // "/" itself
        if (length + 1 < static_cast<size_t>(size)) {
            path[length] = '/';
            path[length + 1] = 0;
            return;
        }
    }
    std::snprintf(path, static_cast<size_t>(size), "./");
}

void dos_start_folder(const char *named_file, char *path, int size) {
#ifndef __EMSCRIPTEN__
    if (named_file && std::strlen(named_file) < static_cast<size_t>(size)) {
        std::memcpy(path, named_file, std::strlen(named_file) + 1);
        return;
    }
#else
    (void)named_file; // the page keeps every file in its one folder, the current one
#endif
    current_folder(path, size);
}

bool dos_settings_folder(char *path, int size) {
#ifdef __EMSCRIPTEN__
    (void)path;
    (void)size;
    return false; // the page's settings live in its own folder
#else
    // A relative XDG_CONFIG_HOME is not valid under the rules and is passed over.
    const char *config_home = std::getenv("XDG_CONFIG_HOME");
    int written;
    if (config_home && config_home[0] == '/') {
        written = std::snprintf(path, static_cast<size_t>(size), "%s/corvale/", config_home);
    } else {
        const char *home = std::getenv("HOME");
        if (!home || home[0] != '/') return false;
        written = std::snprintf(path, static_cast<size_t>(size), "%s/.config/corvale/", home);
    }
    return written > 0 && written < size;
#endif
}
