// The configuration file "corvale.ini": the user's standing choices, read once at start-up
// after the built-in defaults and before the command line. It is never written.
#pragma once
#include <cstdint>

// Applies "corvale.ini" from the current folder or, when there is none, from the settings folder
// (~/.config/corvale/ or where XDG_CONFIG_HOME points).
void read_config_file();
// Whether the configuration read last named the cartridge folder ("romdir"), which then stands
// over the folder of a cartridge named on the command line.
extern bool romdir_from_config;
// Applies the configuration file at path. Returns false when the file cannot be opened.
bool read_config_from(const char *path);
// Applies one line of the file, without or with its line end.
void apply_config_line(const char *line);
// The scan code of a key name, 0 (with the "Key allocation error" message) for an unknown one.
uint8_t key_code_for_name(const char *name);
