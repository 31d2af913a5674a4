// The file browser: one folder's subfolders and matching files, sorted, then the root paths,
// with the selected entry always on the top row; Enter goes into folders and chooses files,
// letters search among the files. Also the path routines it shares with the file-name prompt.
#include "screens/browser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/cartridge.h"
#include "core/text.h"
#include "host/pc.h"
#include "input/keyboard.h"
#include "screens/text.h"

uint32_t browse_pos;
char drive_names[MAX_DRIVES][PATH_BUFFER_SIZE];
char left_dir_name[BROWSE_NAME_SIZE];

static_assert(BROWSE_NAME_SIZE == DOS_NAME_SIZE, "a list name holds any name a folder gives");

// The page: the suffixes at the left of the top rows, one a row, the scroll marks above and below the list,
// the list on rows 1-22 from the selection down. Names run to the right edge of the grid.
constexpr uint8_t LIST_FIRST_ROW = 1;
constexpr uint8_t LIST_ROWS = 22;
constexpr uint8_t LIST_CLEAR_COLUMN = 6;
constexpr uint8_t NAME_COLUMN = 8;     // files, roots and the not-listed line
constexpr uint8_t DIR_NAME_COLUMN = 9; // folders, after a '/' in column 8
constexpr uint8_t MARK_COLUMN = 13;    // "<MORE>" or "<<<>>>"
constexpr uint8_t BOTTOM_MARK_ROW = 23;
constexpr uint8_t MESSAGE_COLUMN = 19; // on row 0, right of the mark
constexpr uint32_t PAGE_STEP = 22;

// --- Path routines ----------------------------------------------------------------------------

static bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Where a path naming no folder points: the current folder.
static const char CURRENT_FOLDER[] = "./";

void strip_file_name(char *path) {
    size_t length = std::strlen(path);
    while (length > 0 && !is_separator(path[length - 1]))
        --length;
    if (length == 0) {
        std::memcpy(path, CURRENT_FOLDER, sizeof CURRENT_FOLDER);
        return;
    }
    path[length] = 0;
}

bool path_parent() {
    size_t end = std::strlen(work_path);
    if (end > 0 && is_separator(work_path[end - 1])) --end;
    size_t start = end;
    while (start > 0 && !is_separator(work_path[start - 1]))
        --start;
    size_t name_length = end - start;
    if (name_length == 0) {
        left_dir_name[0] = 0; // "/" is its own parent
        return true;
    }
    const char *name = work_path + start;
    bool dot = name_length == 1 && name[0] == '.';
    bool dot_dot = name_length == 2 && name[0] == '.' && name[1] == '.';
    if (dot || dot_dot) {
        // Above a relative "." or ".." lies one ".." more; its name is not known here.
        const char *up = dot ? "../" : "../../";
        if (start + std::strlen(up) >= PATH_BUFFER_SIZE) return false;
        std::strcpy(work_path + start, up);
        left_dir_name[0] = 0;
        return true;
    }
    std::memcpy(left_dir_name, name, name_length);
    left_dir_name[name_length] = 0;
    work_path[start] = 0;
    if (start == 0) std::memcpy(work_path, CURRENT_FOLDER, sizeof CURRENT_FOLDER);
    return true;
}

bool path_append_dir(const char *name) {
    size_t length = std::strlen(work_path);
    size_t name_length = std::strlen(name);
    if (length + name_length + 1 >= PATH_BUFFER_SIZE) return false;
    std::memcpy(work_path + length, name, name_length);
    work_path[length + name_length] = '/';
    work_path[length + name_length + 1] = 0;
    return true;
}

bool has_suffix(const char *suffix, const char *name) {
    return suffix[0] != 0 && ends_with_nocase(name, suffix);
}

void build_drive_list() {
    std::memset(drive_names, 0, sizeof drive_names);
    dos_drive_roots(drive_names, MAX_DRIVES);
}

// --- The list ---------------------------------------------------------------------------------

// An entry keeps the whole name, in the list's name pool, so that choosing a file opens exactly
// that file however long its name.
struct browse_entry {
    uint8_t kind;
    size_t name; // offset in the name pool
};

// Doubles a buffer until it holds the count asked for; false, buffer untouched, without memory.
template <typename T> static bool make_room(T *&buffer, size_t &capacity, size_t needed) {
    if (needed <= capacity) return true;
    size_t wanted = capacity ? capacity : 64;
    while (wanted < needed)
        wanted *= 2;
    void *bigger = std::realloc(buffer, wanted * sizeof(T));
    if (!bigger) return false;
    buffer = static_cast<T *>(bigger);
    capacity = wanted;
    return true;
}

// One folder's list, owned by one browser run.
class browse_list {
  public:
    browse_list() = default;
    browse_list(const browse_list &) = delete;
    browse_list &operator=(const browse_list &) = delete;
    ~browse_list() {
        std::free(entries_);
        std::free(names_);
    }

    uint32_t count() const { return static_cast<uint32_t>(count_); }
    uint8_t kind(uint32_t i) const { return entries_[i].kind; }
    const char *name(uint32_t i) const { return names_ + entries_[i].name; }

    bool reserve(size_t entries, size_t name_bytes) {
        return make_room(entries_, entry_capacity_, entries) &&
               make_room(names_, name_capacity_, name_bytes);
    }
    bool add(uint8_t kind, const char *name) {
        size_t length = std::strlen(name) + 1;
        if (!make_room(entries_, entry_capacity_, count_ + 1) ||
            !make_room(names_, name_capacity_, names_used_ + length))
            return false;
        std::memcpy(names_ + names_used_, name, length);
        entries_[count_++] = {kind, names_used_};
        names_used_ += length;
        return true;
    }
    // Keeps the first count entries (their names stay in the pool, unused).
    void cut(uint32_t count) { count_ = std::min<size_t>(count_, count); }
    void sort();
    void swap(browse_list &other) {
        std::swap(entries_, other.entries_);
        std::swap(count_, other.count_);
        std::swap(entry_capacity_, other.entry_capacity_);
        std::swap(names_, other.names_);
        std::swap(names_used_, other.names_used_);
        std::swap(name_capacity_, other.name_capacity_);
    }

  private:
    browse_entry *entries_ = nullptr;
    size_t count_ = 0, entry_capacity_ = 0;
    char *names_ = nullptr;
    size_t names_used_ = 0, name_capacity_ = 0;
};

static char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folders before files, each group in alphabetical order with letter case ignored; names that
// differ only in case (Linux allows both) keep a fixed order between them.
void browse_list::sort() {
    const char *pool = names_;
    std::sort(entries_, entries_ + count_, [pool](const browse_entry &a, const browse_entry &b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        const char *x = pool + a.name;
        const char *y = pool + b.name;
        size_t i = 0;
        while (x[i] && fold(x[i]) == fold(y[i]))
            ++i;
        if (fold(x[i]) != fold(y[i]))
            return static_cast<unsigned char>(fold(x[i])) < static_cast<unsigned char>(fold(y[i]));
        return std::strcmp(x, y) < 0;
    });
}

// Whether a folder entry belongs in the list: subfolders and ".." (none above "/"), and files
// with one of the suffixes. Names beginning with a dot are hidden, as Linux folders show them.
static bool listed(const char *name, dos_entry_kind kind, browse_suffixes suffixes,
                   bool at_root) {
    if (std::strcmp(name, "..") == 0) return kind == DOS_ENTRY_DIRECTORY && !at_root;
    if (name[0] == '.') return false;
    if (kind == DOS_ENTRY_DIRECTORY) return true;
    if (kind != DOS_ENTRY_FILE) return false;
    for (const char *suffix : suffixes)
        if (has_suffix(suffix, name)) return true;
    return false;
}

static uint32_t drive_count() {
    uint32_t n = 0;
    for (const char *drive : drive_names)
        if (drive[0]) ++n;
    return n;
}

// Fills the list from the folder in work_path: its entries sorted, then the roots. A folder
// with more entries than the list holds keeps the first ones in that order (its folders first)
// and one line counting the others, so the roots always stay reachable. False, with the list
// as it was, when the folder cannot be read or memory runs out.
static bool read_directory(browse_list &list, browse_suffixes suffixes) {
    dos_directory *directory = dos_open_directory(work_path);
    if (!directory) return false;
    bool at_root = std::strcmp(work_path, "/") == 0;
    browse_list fresh;
    bool ok = fresh.reserve(BROWSE_ENTRIES, BROWSE_ENTRIES * 16);
    char name[DOS_NAME_SIZE];
    dos_entry_kind kind;
    while (ok && dos_next_entry(directory, name, &kind)) {
        if (listed(name, kind, suffixes, at_root))
            ok = fresh.add(kind == DOS_ENTRY_DIRECTORY ? BROWSE_DIRECTORY : BROWSE_FILE, name);
    }
    dos_close_directory(directory);
    if (!ok) return false;
    fresh.sort();

    uint32_t room = BROWSE_ENTRIES - drive_count();
    if (fresh.count() > room) {
        uint32_t kept = room - 1;
        char line[BROWSE_NAME_SIZE];
        std::snprintf(line, sizeof line, "<%u MORE NOT SHOWN>", fresh.count() - kept);
        fresh.cut(kept);
        if (!fresh.add(BROWSE_NOT_LISTED, line)) return false;
    }
    for (const char *drive : drive_names)
        if (drive[0] && !fresh.add(BROWSE_DRIVE, drive)) return false;
    if (fresh.count() == 0) return false; // nothing to show or choose
    list.swap(fresh);
    return true;
}

// --- Drawing ----------------------------------------------------------------------------------

// What a row shows of a name: all of it when it fits the width, else its start, a '~' and its
// end, so names that share a long beginning still look different. Bytes that are not printable
// ASCII (such as the bytes of a UTF-8 letter) show as '?'.
static void shown_name(const char *name, size_t width, char *out) {
    auto printable = [](char c) { return c >= ' ' && c <= '~' ? c : '?'; };
    size_t length = std::strlen(name);
    size_t n = 0;
    if (length <= width) {
        for (size_t i = 0; i < length; ++i)
            out[n++] = printable(name[i]);
    } else {
        size_t tail = (width - 1) / 2;
        size_t head = width - 1 - tail;
        for (size_t i = 0; i < head; ++i)
            out[n++] = printable(name[i]);
        out[n++] = '~';
        for (size_t i = length - tail; i < length; ++i)
            out[n++] = printable(name[i]);
    }
    out[n] = 0;
}

static void draw_entry(const browse_list &list, uint32_t i, uint8_t row, uint8_t attribute) {
    char shown[MENU_COLUMNS + 1];
    switch (list.kind(i)) {
    case BROWSE_DIRECTORY:
        put_char(NAME_COLUMN, row, TEXT_NORMAL, '/');
        shown_name(list.name(i), MENU_COLUMNS - DIR_NAME_COLUMN, shown);
        print_at(DIR_NAME_COLUMN, row, attribute, shown);
        break;
    case BROWSE_FILE:
    case BROWSE_DRIVE:
    case BROWSE_NOT_LISTED:
        shown_name(list.name(i), MENU_COLUMNS - NAME_COLUMN, shown);
        print_at(NAME_COLUMN, row, attribute, shown);
        break;
    default:
        print_at(NAME_COLUMN, row, attribute, "<ERROR>");
        break;
    }
}

static void draw_page(const browse_list &list, uint32_t selection, bool too_long) {
    clear_rect(MESSAGE_COLUMN, 0, MENU_COLUMNS, 1, TEXT_NORMAL);
    if (too_long) print_at(MESSAGE_COLUMN, 0, TEXT_NORMAL, "PATH TOO LONG");
    clear_rect(LIST_CLEAR_COLUMN, LIST_FIRST_ROW, MENU_COLUMNS, LIST_FIRST_ROW + LIST_ROWS,
               TEXT_NORMAL);
    print_at(MARK_COLUMN, 0, TEXT_NORMAL, selection > 0 ? "<MORE>" : "<<<>>>");
    print_at(MARK_COLUMN, BOTTOM_MARK_ROW, TEXT_NORMAL,
             selection + 1 < list.count() ? "<MORE>" : "<<<>>>");
    uint32_t i = selection;
    for (uint8_t row = 0; row < LIST_ROWS && i < list.count(); ++row, ++i)
        draw_entry(list, i, static_cast<uint8_t>(LIST_FIRST_ROW + row), TEXT_NORMAL);
    draw_entry(list, selection, LIST_FIRST_ROW, TEXT_INVERSE);
}

// --- The browser ------------------------------------------------------------------------------

// A browser run: the list, the selection and the typed search text.
struct browser_run {
    browse_suffixes suffixes;
    browse_list list;
    uint32_t selection = 0;
    char search[BROWSE_NAME_SIZE] = {};
    size_t search_length = 0;
    // What the last Enter changed, put back when the folder it leads to cannot be read.
    char saved_path[PATH_BUFFER_SIZE] = {};
    char saved_left[BROWSE_NAME_SIZE] = {};
    // The last Enter was refused: the path it leads to would not fit in 199 characters.
    bool too_long = false;
};

enum class after_key { stay, entered, went_up, chosen, cancelled };

// The first folder cannot be read (gone, or a path from the configuration that is wrong): the
// roots are tried instead, the last first, which puts the home folder before "/".
static bool read_a_root(browser_run &run) {
    for (int d = MAX_DRIVES - 1; d >= 0; --d) {
        if (!drive_names[d][0]) continue;
        copy_text(work_path, PATH_BUFFER_SIZE, drive_names[d]);
        if (read_directory(run.list, run.suffixes)) return true;
    }
    return false;
}

// The key code, folded to lower case, extends the search text; the first file from the
// selection on (from the top for a first letter) whose name begins with it is selected.
static void search_step(browser_run &run, uint8_t key) {
    if (run.search_length + 1 < sizeof run.search) {
        run.search[run.search_length] = fold(static_cast<char>(key));
        size_t length = run.search_length + 1;
        uint32_t from = length == 1 ? 0 : run.selection;
        for (uint32_t i = from; i < run.list.count(); ++i) {
            if (run.list.kind(i) != BROWSE_FILE) continue;
            const char *name = run.list.name(i);
            size_t k = 0;
            while (k < length && name[k] && fold(name[k]) == run.search[k])
                ++k;
            if (k == length) {
                run.selection = i;
                run.search_length = length;
                return;
            }
        }
    }
    run.search_length = 0;
}

static after_key enter_selected(browser_run &run) {
    copy_text(run.saved_path, sizeof run.saved_path, work_path);
    copy_text(run.saved_left, sizeof run.saved_left, left_dir_name);
    const char *name = run.list.name(run.selection);
    switch (run.list.kind(run.selection)) {
    case BROWSE_DIRECTORY:
        if (std::strcmp(name, "..") == 0) {
            if (path_parent()) return after_key::went_up;
        } else if (path_append_dir(name)) {
            return after_key::entered;
        }
        run.too_long = true;
        return after_key::stay;
    case BROWSE_FILE: {
        // A path that would not fit is not chosen: a cut name could open another file.
        size_t length = std::strlen(work_path);
        if (copy_text(work_path + length, PATH_BUFFER_SIZE - length, name))
            return after_key::chosen;
        run.too_long = true;
        return after_key::stay;
    }
    case BROWSE_DRIVE:
        copy_text(work_path, PATH_BUFFER_SIZE, name);
        return after_key::entered;
    default:
        return after_key::stay;
    }
}

// After Enter on a folder or a root: the new folder's list, or, when it cannot be read, the
// folder and the list of before.
static void reload(browser_run &run, after_key how) {
    if (!read_directory(run.list, run.suffixes)) {
        copy_text(work_path, PATH_BUFFER_SIZE, run.saved_path);
        copy_text(left_dir_name, sizeof left_dir_name, run.saved_left);
        return;
    }
    run.selection = 0;
    if (how != after_key::went_up) return;
    for (uint32_t i = 0; i < run.list.count(); ++i) {
        if (run.list.kind(i) == BROWSE_DIRECTORY &&
            std::strcmp(run.list.name(i), left_dir_name) == 0) {
            run.selection = i;
            break;
        }
    }
}

static after_key browse_key(browser_run &run, uint8_t key) {
    static const uint8_t list_keys[] = {
        SCAN_ESCAPE,      SCAN_UP,   SCAN_DOWN, SCAN_PAGE_UP, SCAN_KEYPAD_MINUS, SCAN_PAGE_DOWN,
        SCAN_KEYPAD_PLUS, SCAN_HOME, SCAN_END,  SCAN_LEFT,    SCAN_RIGHT,        SCAN_ENTER,
    };
    // Capital letters share their codes with the list's keys ('G' is Home): a typed
    // character always searches.
    if (!key_was_scan_code() ||
        std::find(std::begin(list_keys), std::end(list_keys), key) == std::end(list_keys)) {
        search_step(run, key);
        return after_key::stay;
    }
    run.search_length = 0; // any other key ends a search
    const uint32_t last = run.list.count() - 1;
    uint32_t &selection = run.selection;
    switch (key) {
    case SCAN_ESCAPE:
        return after_key::cancelled;
    case SCAN_UP:
        if (selection > 0) --selection;
        break;
    case SCAN_DOWN:
        if (selection < last) ++selection;
        break;
    case SCAN_PAGE_UP:
    case SCAN_KEYPAD_MINUS:
        selection = selection > PAGE_STEP ? selection - PAGE_STEP : 0;
        break;
    case SCAN_PAGE_DOWN:
    case SCAN_KEYPAD_PLUS:
        selection = std::min(selection + PAGE_STEP, last);
        break;
    case SCAN_HOME:
        selection = 0;
        break;
    case SCAN_END:
        selection = last;
        break;
    case SCAN_ENTER:
        return enter_selected(run);
    default: // Left and Right
        break;
    }
    return after_key::stay;
}

uint8_t file_browser(browse_suffixes suffixes) {
    browser_run run;
    run.suffixes = suffixes;
    char entry_path[PATH_BUFFER_SIZE];
    copy_text(entry_path, sizeof entry_path, work_path);
    const uint32_t entry_pos = browse_pos;

    kbd_unhook();
    strip_file_name(work_path);
    menu_open();
    uint8_t row = 0;
    for (const char *suffix : suffixes)
        print_at(0, row++, TEXT_NORMAL, suffix);

    after_key result = after_key::stay;
    if (read_directory(run.list, run.suffixes)) {
        // The list may have shrunk since the position was kept: nothing past its end is shown.
        run.selection = std::min(browse_pos, run.list.count() - 1);
    } else if (!read_a_root(run)) {
        result = after_key::cancelled; // not even a root can be read: nothing to browse
    }
    while (result != after_key::chosen && result != after_key::cancelled) {
        draw_page(run.list, run.selection, run.too_long);
        run.too_long = false;
        menu_refresh();
        result = browse_key(run, wait_key());
        if (result == after_key::entered || result == after_key::went_up) reload(run, result);
    }

    menu_close();
    kbd_hook();
    if (result == after_key::cancelled) {
        copy_text(work_path, PATH_BUFFER_SIZE, entry_path);
        browse_pos = entry_pos;
        return 1;
    }
    browse_pos = run.selection;
    return 0;
}

// --- The file-name prompt ---------------------------------------------------------------------

uint8_t file_name_prompt(uint8_t first_row, const char *title) {
    strip_file_name(work_path);
    return work_path_window(first_row, title);
}
