// Fuzzes the configuration file reader on any text: lines of any length, no final line end,
// NUL bytes, any key and value. The file is read as start-up reads "corvale.ini".
#include <cstdint>

#include "core/config_file.h"
#include "core/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string file = fuzz_path("corvale.ini");
    if (!fuzz_write_file(file, data, size)) return 0;
    settings_defaults("corvale");
    read_config_from(file.c_str());
    return 0;
}
