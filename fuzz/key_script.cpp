// Fuzzes the headless front end's key script: the input is the script, given on the command
// line or, when its first byte is odd, read from a file as "--keys @FILE" does.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/front_end.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    static const std::string file = fuzz_path("keys.txt");
    std::string script;
    if (data[0] & 1) {
        if (!fuzz_write_file(file, data + 1, size - 1)) return 0;
        script = "@" + file;
    } else {
        // A leading '@' names a file: any name the input spells would read the host's files.
        script.assign(reinterpret_cast<const char *>(data + 1), size - 1);
        if (!script.empty() && script[0] == '@') script[0] = ' ';
    }
    host_options host;
    host.headless = true;
    pc_init(host);
    std::string error;
    pc_load_key_script(script, &error);
    pc_shutdown();
    return 0;
}
