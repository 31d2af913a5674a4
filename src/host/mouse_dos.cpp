// The mouse driver (reset, hide, position and buttons in the host screen's units: x 0-639 in steps
// of two per pixel, y 0-199) and the stand-ins for DOS: the drive list as root paths that exist,
// and the critical-error hook, which has nothing to do because a failing file call just fails.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "host/pc.h"
#include "host/pc_internal.h"

static std::atomic<bool> mouse_present{true};
static std::atomic<int> mouse_x{320}, mouse_y{100};
static std::atomic<uint8_t> mouse_buttons{0};

void mouse_reset_state() {
    mouse_present = true;
    mouse_x = 320;
    mouse_y = 100;
    mouse_buttons = 0;
}

void pc_set_mouse_present(bool present) {
    mouse_present = present;
}

void pc_set_mouse(int x, int y, uint8_t buttons) {
    mouse_x = x < 0 ? 0 : x > 639 ? 639 : x;
    mouse_y = y < 0 ? 0 : y > 199 ? 199 : y;
    mouse_buttons = buttons & 0x07;
}

void mouse_move_to_pixel(int x, int y) {
    pc_set_mouse(2 * x, y, mouse_buttons.load());
}

void mouse_button(uint8_t bit, bool down) {
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    pc_set_mouse(
        mouse_x.load(), mouse_y.load(),
        static_cast<uint8_t>(down ? mouse_buttons.load() | mask : mouse_buttons.load() & ~mask));
}

uint16_t mouse_driver_reset() {
    if (!mouse_present) return 0;
    mouse_x = 320; // the driver centres its pointer on reset
    mouse_y = 100;
    return 3;
}

void mouse_driver_hide() {}

void mouse_driver_position(uint16_t *x, uint16_t *y, uint16_t *buttons) {
    *x = (uint16_t)mouse_x.load();
    *y = (uint16_t)mouse_y.load();
    *buttons = mouse_present ? mouse_buttons.load() : 0;
}

static bool is_directory(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// "/" and the home directory, each with a trailing separator, when they exist and fit.
int dos_drive_roots(char roots[][200], int max_roots) {
    int n = 0;
    if (n < max_roots && is_directory("/")) std::strcpy(roots[n++], "/");
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/' && n < max_roots && is_directory(home)) {
        size_t len = std::strlen(home);
        while (len > 1 && home[len - 1] == '/')
            --len;
        if (len > 1 && len + 2 <= 200) {
            std::memcpy(roots[n], home, len);
            roots[n][len] = '/';
            roots[n][len + 1] = 0;
            ++n;
        }
    }
    return n;
}

void dos_install_critical_error_handler() {}

bool dos_program_path(char *path, int size) {
    if (size <= 1) return false;
#ifdef __EMSCRIPTEN__
    // The browser page's file system has the program where an installation puts it, its font
    // in ../share/corvale/.
    const char page_program[] = "/usr/bin/corvale";
    if (size < (int)sizeof page_program) return false;
    std::memcpy(path, page_program, sizeof page_program);
    return true;
#endif
    ssize_t length = readlink("/proc/self/exe", path, static_cast<size_t>(size - 1));
    if (length <= 0 || length >= size - 1) return false;
    path[length] = 0;
    return true;
}
