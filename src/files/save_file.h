// What a snapshot save and a screen dump share: the file's name from work_path, the question
// before an existing file is replaced, the file written beside its target and renamed over it,
// and the window that reports a file that could not be written.
#pragma once
#include <cstdint>
#include <cstdio>

// Where one kind of save puts its title and clears its windows. An area is given as clear_rect
// takes it: first column, first row, end column, end row.
struct save_window_layout {
    const char *title;
    uint8_t title_column;
    uint8_t question_area[4];
    uint8_t failure_area[4];
};

// The texts of the windows, as the user sees them.
extern const char SAVE_TEXT_OVERWRITE[];   // "Overwrite (Y/N)?"
extern const char SAVE_TEXT_NOT_CREATED[]; // "Could not create file!"
extern const char SAVE_TEXT_TOO_LONG[];    // "File name too long!"
extern const char SAVE_TEXT_ESCAPE[];      // "PRESS ESCAPE TO RETURN."

// Gives work_path the extension, asks before an existing file is replaced, and has write put
// the contents into the new file (write returns false when a write fell short). 1 = written;
// 0 = the user kept the old file, the name leaves no room for the extension (work_path is
// then unchanged), or the file could not be created or written: the last two are reported in
// the failure window, and an older file of the name is left as it was.
uint8_t save_file(const save_window_layout &layout, const char *extension,
                  bool (*write)(std::FILE *file));
// The same for a file written over time (a recording): the name, the question and the creation
// as above, then the temporary file is left open in r for the caller to write and hand to
// replacement_commit. Null when the user kept the old file or the file could not be created (the
// failure window has then been shown).
struct replacement_file;
std::FILE *save_file_open(const save_window_layout &layout, const char *extension,
                          replacement_file &r);
