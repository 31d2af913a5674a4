// Fuzzes the command line: the input split at NUL bytes is the argument vector after the
// program's name. The front end takes its own options out first, as the entry does; what is
// left goes to the program's parser with a machine ready, as at start-up. The parser ending
// the program ("/?") is what it is meant to do: the run simply ends there.
//
// Names of images are kept inside this process's temporary folder, which holds a small
// Master System and a Game Gear image ("a.sms", "b.gg") and a battery file for the first, so
// that a name the fuzzer finds loads a real file and no file outside the folder is touched.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/command_line.h"
#include "core/machine.h"
#include "core/settings.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "frontend/front_ends.h"

static void make_images() {
    static bool made = false;
    if (made) return;
    made = true;
    std::vector<uint8_t> page(ROM_PAGE_SIZE, 0);
    fuzz_write_file(fuzz_path("a.sms"), page.data(), page.size());
    fuzz_write_file(fuzz_path("b.gg"), page.data(), page.size());
    std::vector<uint8_t> bram(BRAM_BANK_SIZE, 0x5A);
    fuzz_write_file(fuzz_path("a.sav"), bram.data(), bram.size());
}

// An argument the parser would open as an image is moved into the temporary folder: a path
// stays a path (it starts with the folder), parent links lose their meaning.
static std::string kept_inside(const std::string &argument) {
    if (argument.empty() || argument[0] == '-') return argument;
    if (!ends_with_nocase(argument.c_str(), ".sms") && !ends_with_nocase(argument.c_str(), ".gg"))
        return argument;
    // "/name.sms" with no further '/' is a switch unless a file of that name is at the root.
    if (argument[0] == '/' && argument.find('/', 1) == std::string::npos) return argument;
    std::string inside = argument;
    for (size_t at = inside.find(".."); at != std::string::npos; at = inside.find("..", at))
        inside.replace(at, 2, "__");
    return fuzz_path("") + (inside[0] == '/' ? inside.substr(1) : inside);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    make_images();
    std::vector<std::string> arguments = {"corvale"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty()) arguments.push_back(current);

    std::vector<char *> argv;
    for (auto &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    host_options host;
    std::string error;
    if (!parse_host_options(&argc, argv.data(), &host, &error)) return 0;

    // What is left, with the image names kept inside the folder.
    std::vector<std::string> program_arguments;
    for (int i = 0; i < argc; ++i)
        program_arguments.push_back(i == 0 ? std::string(argv[0]) : kept_inside(argv[i]));
    std::vector<char *> program_argv;
    for (auto &a : program_arguments)
        program_argv.push_back(a.data());
    program_argv.push_back(nullptr);

    settings_defaults("corvale");
    run_state = RUN_EMULATE;
    help_requested = 0;
    cart_loaded = 0;
    gg_cart = gg_mode = 0;
    allocate_machine_memory();
    machine_reset();
    parse_command_line(argc, program_argv.data());
    if (help_requested) {
        // Start-up ends here and the process with it; the pages it would leave to the exit
        // are released instead. The machine's buffers are already gone.
        for (int i = 0; i < rom_page_count && i < MAX_ROM_PAGES; ++i) {
            std::free(rom_pages[i]);
            rom_pages[i] = nullptr;
        }
        cart_loaded = 0;
    } else {
        save_battery_ram(rom_page_count);
        free_machine_memory();
    }
    rom_page_count = 0;
    run_state = RUN_EMULATE;
    return 0;
}
