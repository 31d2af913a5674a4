// The configuration file: "key = value" lines, blanks and ';' comments ignored, keys and word
// values compared without regard to case, directory values kept as they are written.
#include "core/config_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/boards.h"
#include "core/report.h"
#include "core/settings.h"
#include "core/text.h"
#include "host/pc.h"

bool romdir_from_config;

constexpr int CONFIG_LINE_SIZE = 300; // 299 characters; a longer line is read in parts

static bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Key names of more than one character and the scan codes (set 1 make codes) they stand for.
struct key_name {
    const char *name;
    uint8_t code;
};

static const key_name long_key_names[] = {
    {"escape", 1},     {"backspace", 14},  {"tab", 15},  {"return", 28}, {"capslock", 58},
    {"leftshift", 42}, {"rightshift", 54}, {"ctrl", 29}, {"alt", 56},    {"space", 57},
    {"up", 72},        {"down", 80},       {"left", 75}, {"right", 77},  {"insert", 82},
    {"delete", 83},    {"home", 71},       {"end", 79},  {"pageup", 73}, {"pagedown", 81},
};

// Keys named by their one character: the main block of the PC keyboard, row by row.
struct key_char {
    char c;
    uint8_t code;
};

static const key_char key_chars[] = {
    {'1', 2},  {'2', 3},  {'3', 4},  {'4', 5},  {'5', 6},  {'6', 7},  {'7', 8},  {'8', 9},
    {'9', 10}, {'0', 11}, {'-', 12}, {'=', 13}, {'q', 16}, {'w', 17}, {'e', 18}, {'r', 19},
    {'t', 20}, {'y', 21}, {'u', 22}, {'i', 23}, {'o', 24}, {'p', 25}, {'[', 26}, {']', 27},
    {'a', 30}, {'s', 31}, {'d', 32}, {'f', 33}, {'g', 34}, {'h', 35}, {'j', 36}, {'k', 37},
    {'l', 38}, {';', 39}, {'(', 40}, {'`', 41}, {'#', 43}, {'z', 44}, {'x', 45}, {'c', 46},
    {'v', 47}, {'b', 48}, {'n', 49}, {'m', 50}, {',', 51}, {'.', 52}, {'/', 53},
};

uint8_t key_code_for_name(const char *value) {
    char name[CONFIG_LINE_SIZE];
    std::snprintf(name, sizeof name, "%s", value);
    lower_case(name);
    if (std::strlen(name) == 1) {
        for (const auto &k : key_chars)
            if (k.c == name[0]) return k.code;
    } else {
        for (const auto &k : long_key_names)
            if (std::strcmp(k.name, name) == 0) return k.code;
    }
    std::printf("Key allocation error : %s\n", name);
    return 0;
}

// A directory value becomes a file path whose directory part is the directory. False when it
// does not fit.
static bool set_directory(char *field, const char *value) {
    size_t length = std::strlen(value);
    char last = value[length - 1];
    const char *placeholder = "dummy.fil";
    if (last != '/' && last != '\\')
        placeholder =
            std::strchr(value, '/') && !std::strchr(value, '\\') ? "/dummy.fil" : "\\dummy.fil";
    char path[PATH_BUFFER_SIZE];
    if (std::snprintf(path, sizeof path, "%s%s", value, placeholder) >= PATH_BUFFER_SIZE) {
        std::printf("Directory name too long : %s\n", value);
        return false;
    }
    std::memcpy(field, path, sizeof path);
    return true;
}

// Sets field to 1 for "yes" and 0 for "no"; any other value leaves it alone.
static void set_yes_no(uint8_t &field, const char *value) {
    if (equal_nocase(value, "yes")) field = 1;
    if (equal_nocase(value, "no")) field = 0;
}

// One word value and the number it gives.
struct word_value {
    const char *word;
    uint8_t value;
};

template <size_t N>
static void set_word(uint8_t &field, const char *value, const word_value (&words)[N]) {
    for (const auto &w : words)
        if (equal_nocase(value, w.word)) field = w.value;
}

static void apply_setting(const char *key, const char *value) {
    emu_settings_record &s = emu_settings;
    struct key_field {
        const char *key;
        uint8_t *field;
    };
    const key_field key_fields[] = {
        {"pause", &s.key_pause},
        {"reset", &s.key_reset},
        {"player1up", &s.key_player1up},
        {"player1down", &s.key_player1down},
        {"player1left", &s.key_player1left},
        {"player1right", &s.key_player1right},
        {"player1button1", &s.key_player1button1},
        {"player1button2", &s.key_player1button2},
        {"player2up", &s.key_player2up},
        {"player2down", &s.key_player2down},
        {"player2left", &s.key_player2left},
        {"player2right", &s.key_player2right},
        {"player2button1", &s.key_player2button1},
        {"player2button2", &s.key_player2button2},
    };
    const key_field yes_no_fields[] = {
        {"opl3", &s.opl3},
        {"swapspeakers", &s.swapspeakers},
        {"lightgun", &s.lightgun},
        {"p2joy", &s.p2joy},
        {"buttonswap", &s.buttonswap},
        {"colourapprox", &s.colourapprox},
        {"fmsound", &s.fmsound},
    };

    auto is = [key](const char *name) { return equal_nocase(key, name); };
    if (is("romdir") && set_directory(s.romdir, value)) romdir_from_config = true;
    if (is("snapdir")) set_directory(s.snapdir, value);
    if (is("pcxdir")) set_directory(s.pcxdir, value);
    for (const auto &k : yes_no_fields)
        if (is(k.key)) set_yes_no(*k.field, value);
    if (is("adlibspeed")) set_word(s.adlibspeed, value, {{"fast", 0}, {"medium", 2}, {"slow", 1}});
    if (is("frameskip")) {
        s.frameskip = static_cast<uint8_t>(read_decimal(value));
        s.frameskip_fixed = 1;
    }
    if (is("lineintmode")) {
        uint8_t mode = static_cast<uint8_t>(read_decimal(value));
        s.lineintmode = mode > 2 ? 0 : mode;
    }
    if (is("fourbuttonpad"))
        set_word(s.fourbuttonpad, value, {{"gravis", 1}, {"normal", 2}, {"none", 0}});
    if (is("ggscreen")) set_word(s.ggscreen, value, {{"large", 1}, {"small", 0}});
    if (is("border")) set_word(s.noborder, value, {{"yes", 0}, {"no", 1}});
    if (is("262linemode") && equal_nocase(value, "yes")) s.lines_per_frame = 262;
    if (is("spritecollision")) set_word(s.spritecollision, value, {{"on", 0x20}, {"off", 0}});
    if (is("slowdown")) s.slowdown = static_cast<uint16_t>(read_decimal(value));
    if (is("language")) set_word(s.language, value, {{"japanese", 1}, {"english", 0}});
    if (is("detectjoystick") && equal_nocase(value, "no")) s.joysticks = 0xFF;
    if (is("sound") && equal_nocase(value, "off")) {
        s.sound = 0;
        s.adlib = 0;
    }
    if (is("mapper")) {
        uint8_t kind = board_from_name(value);
        if (kind != BOARD_UNKNOWN) s.mapper = kind;
    }
    if (is("speed")) s.speed = static_cast<uint16_t>(read_decimal(value));
    if (is("sbclone")) set_yes_no(s.sbclone, value);
    if (is("samplerate")) {
        uint32_t rate = read_decimal(value);
        if (rate >= SAMPLERATE_MIN && rate <= SAMPLERATE_MAX) s.samplerate = rate;
    }
    for (const auto &k : key_fields)
        if (is(k.key)) *k.field = key_code_for_name(value);
}

void apply_config_line(const char *text) {
    char line[CONFIG_LINE_SIZE];
    std::snprintf(line, sizeof line, "%s", text);
    // The line end (with the carriage return of a DOS text file) and trailing blanks go.
    size_t end = std::strlen(line);
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r' || is_blank(line[end - 1])))
        --end;
    line[end] = 0;

    char *key = line;
    while (is_blank(*key))
        ++key;
    if (*key == 0 || *key == ';') return;
    char *equals = std::strchr(key, '=');
    if (!equals) return;
    char *value = equals + 1;
    while (is_blank(*value))
        ++value;
    if (*value == 0 || *value == ';') return;
    char *key_end = equals;
    while (key_end > key && is_blank(key_end[-1]))
        --key_end;
    *key_end = 0;
    apply_setting(key, value);
}

bool read_config_from(const char *path) {
    std::FILE *f = std::fopen(path, "r");
    if (!f) return false;
    char line[CONFIG_LINE_SIZE];
    while (std::fgets(line, sizeof line, f))
        apply_config_line(line);
    std::fclose(f);
    return true;
}

// The current folder's file, as DOS had it; when there is none, the one in the folder where
// Linux keeps a program's settings.
void read_config_file() {
    romdir_from_config = false;
    if (read_config_from("corvale.ini")) return;
    if (errno == ENOENT) {
        char path[PATH_BUFFER_SIZE];
        if (dos_settings_folder(path, sizeof path) &&
            std::strlen(path) + sizeof "corvale.ini" <= sizeof path) {
            std::strcat(path, "corvale.ini");
            if (read_config_from(path)) return;
        }
    }
    error_report("Error:");
    std::printf("\nFile corvale.ini not present\n");
}
