// The file browser (cartridges and snapshots) and the file-name prompt for files to be saved.
// Both work on work_path.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "core/settings.h"

constexpr int BROWSE_ENTRIES = 2048;  // the most entries one list shows, the roots included
constexpr int MAX_DRIVES = 26;        // root paths offered where DOS offers drives A-Z
constexpr int BROWSE_NAME_SIZE = 256; // a whole Linux name and its zero

// Kinds of list entries.
enum browse_kind : uint8_t {
    BROWSE_DIRECTORY = 1,
    BROWSE_FILE = 2,
    BROWSE_DRIVE = 3,      // a root path from drive_names
    BROWSE_NOT_LISTED = 4, // the line that counts the entries past the list's end
};

// The selected list index, handed in by the run loop and handed back (it keeps one for the
// cartridge browser and one for the snapshot browser).
extern uint32_t browse_pos;
// The root paths ("/" and the home folder, each with a trailing '/') in place of drive letters;
// an empty entry offers nothing.
extern char drive_names[MAX_DRIVES][PATH_BUFFER_SIZE];
// The folder last left through "..", selected in its parent's list.
extern char left_dir_name[BROWSE_NAME_SIZE];

// Builds the list of drives (root paths) the browser offers; once, at start-up.
void build_drive_list();
// The file suffixes a browser lists (".sms", ".gg" ...), shown one a row at the top left.
using browse_suffixes = std::initializer_list<const char *>;
// 0 = a file was chosen (its path is in work_path), 1 = cancelled (work_path unchanged). An
// empty suffix matches nothing.
uint8_t file_browser(browse_suffixes suffixes);
// 0 = accepted, 1 = cancelled; edits work_path, which starts as the folder of the path in it.
uint8_t file_name_prompt(uint8_t first_row, const char *title);

// Path routines. Separators are '/' and '\'. Nothing is ever cut to fit: a routine that would
// overflow a 200-byte path refuses and leaves it as it was.
// Keeps the folder of a path in a path-sized buffer, its last separator included; a path without a
// separator names a file in the current folder and becomes "./".
void strip_file_name(char *path);
// work_path goes up one folder; the name of the folder left goes to left_dir_name (empty when
// going up from "." or ".."). "/" stays itself. False when the result would not fit.
bool path_parent();
// Appends the name and '/' to work_path; false when they would not fit.
bool path_append_dir(const char *name);
// Whether name ends in suffix, letter case ignored; an empty suffix, or one at least as long
// as the name, matches nothing.
bool has_suffix(const char *suffix, const char *name);
