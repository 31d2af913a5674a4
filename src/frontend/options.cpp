// The executable's own options: every argument that begins with two dashes belongs to the front
// end and is taken out before the program sees its command line.
#include <cstring>

#include "core/boards.h"
#include "frontend/front_ends.h"

static bool parse_count(const char *s, long min, long max, long *out) {
    if (!s || !*s) return false;
    long v = 0;
    for (const char *p = s; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        if (v > max) return false;
    }
    if (v < min) return false;
    *out = v;
    return true;
}

bool parse_host_options(int *argc, char **argv, host_options *opts, std::string *error) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char *a = argv[i];
        if (std::strncmp(a, "--", 2) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        // Options with a value take it from "--name=value" or from the next argument.
        std::string name = a;
        const char *value = nullptr;
        size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = a + eq + 1;
            name.resize(eq);
        }
        auto need_value = [&]() -> const char * {
            if (value) return value;
            if (i + 1 < *argc) return argv[++i];
            return nullptr;
        };
        long n;
        if (name == "--headless") {
            opts->headless = true;
        } else if (name == "--bench") {
            opts->bench = true;
        } else if (name == "--no-audio") {
            opts->no_audio = true;
        } else if (name == "--realtime") {
            opts->realtime = true;
        } else if (name == "--fullscreen") {
            opts->fullscreen = true;
        } else if (name == "--frames") {
            if (!parse_count(need_value(), 0, 1000000000L, &n)) {
                *error = "--frames needs a number of frames";
                return false;
            }
            opts->frames = n;
        } else if (name == "--scale") {
            if (!parse_count(need_value(), 1, 16, &n)) {
                *error = "--scale needs a number from 1 to 16";
                return false;
            }
            opts->scale = (int)n;
        } else if (name == "--mapper") {
            // The board goes straight to the program, ahead of its "corvale.ini".
            const char *v = need_value();
            uint8_t kind = v ? board_from_name(v) : BOARD_UNKNOWN;
            if (kind == BOARD_UNKNOWN) {
                *error = "--mapper needs auto, sega, codemasters, korean or none";
                return false;
            }
            mapper_override = kind;
        } else if (name == "--keys" || name == "--screen" || name == "--wav" || name == "--vgm") {
            const char *v = need_value();
            if (!v || !*v) {
                *error = name + " needs a value";
                return false;
            }
            (name == "--keys"     ? opts->keys
             : name == "--screen" ? opts->screen_png
             : name == "--wav"    ? opts->wav
                                  : opts->vgm) = v;
        } else {
            *error = "unknown option " + name;
            return false;
        }
    }
    argv[kept] = nullptr;
    *argc = kept;
    return true;
}
