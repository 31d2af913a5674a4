// The save shared by snapshots and screen dumps: name, overwrite question, the file written
// under a temporary name and renamed, and the failure window.
#include "files/save_file.h"

#include "core/cartridge.h"
#include "core/replace_file.h"
#include "core/settings.h"
#include "core/text.h"
#include "input/keyboard.h"
#include "screens/text.h"

const char SAVE_TEXT_OVERWRITE[] = "Overwrite (Y/N)?";
const char SAVE_TEXT_NOT_CREATED[] = "Could not create file!";
const char SAVE_TEXT_TOO_LONG[] = "File name too long!";
const char SAVE_TEXT_ESCAPE[] = "PRESS ESCAPE TO RETURN.";

// Both windows: the title on row 4, the path (question) on row 6, the message on row 10 and
// the answer or the way out on row 17.
constexpr uint8_t TITLE_ROW = 4;
constexpr uint8_t PATH_ROW = 6;
constexpr uint8_t MESSAGE_COLUMN = 5, MESSAGE_ROW = 10;
constexpr uint8_t QUESTION_COLUMN = 8, BOTTOM_ROW = 17;

static void open_window(const save_window_layout &layout, const uint8_t area[4]) {
    kbd_unhook();
    menu_open();
    clear_rect(area[0], area[1], area[2], area[3], TEXT_NORMAL);
    print_at(layout.title_column, TITLE_ROW, TEXT_NORMAL, layout.title);
}

static void close_window() {
    menu_close();
    kbd_hook();
}

// True to go on and replace the file named in work_path.
static bool confirm_overwrite(const save_window_layout &layout) {
    open_window(layout, layout.question_area);
    print_at(0, PATH_ROW, TEXT_NORMAL, work_path);
    print_at(QUESTION_COLUMN, BOTTOM_ROW, TEXT_NORMAL, SAVE_TEXT_OVERWRITE);
    menu_refresh();
    for (;;) {
        uint8_t key = wait_key();
        if (typed_key(key, 'Y') || typed_key(key, 'y')) break;
        if (typed_key(key, 'N') || typed_key(key, 'n') || scan_key(key, SCAN_ESCAPE)) {
            close_window();
            return false;
        }
    }
    close_window();
    return true;
}

static void report_failure(const save_window_layout &layout, const char *message) {
    open_window(layout, layout.failure_area);
    print_at(MESSAGE_COLUMN, MESSAGE_ROW, TEXT_NORMAL, message);
    print_at(MESSAGE_COLUMN, BOTTOM_ROW, TEXT_NORMAL, SAVE_TEXT_ESCAPE);
    menu_refresh();
    while (wait_scancode() != SCAN_ESCAPE) {
    }
    close_window();
}

static bool file_exists(const char *path) {
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Names the file, asks before replacing one and creates the temporary file; false when the
// user kept the old file or a failure was reported.
static bool open_named(const save_window_layout &layout, const char *extension,
                       replacement_file &replacement) {
    // The name is refused rather than cut into another name.
    if (!with_extension(work_path, PATH_BUFFER_SIZE, work_path, extension)) {
        report_failure(layout, SAVE_TEXT_TOO_LONG);
        return false;
    }
    if (file_exists(work_path) && !confirm_overwrite(layout)) return false;
    if (replacement_open(replacement, work_path)) return true;
    report_failure(layout, SAVE_TEXT_NOT_CREATED);
    return false;
}

uint8_t save_file(const save_window_layout &layout, const char *extension,
                  bool (*write)(std::FILE *file)) {
    replacement_file replacement;
    if (!open_named(layout, extension, replacement)) return 0;
    if (!replacement_commit(replacement, write(replacement.file))) {
        report_failure(layout, SAVE_TEXT_NOT_CREATED);
        return 0;
    }
    return 1;
}

std::FILE *save_file_open(const save_window_layout &layout, const char *extension,
                          replacement_file &r) {
    return open_named(layout, extension, r) ? r.file : nullptr;
}
