// Zip archives made in the tests, through libarchive's writer: the members deflated, named in
// UTF-8, and encrypted the traditional (PKWARE) way when a passphrase is given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct zip_member {
    std::string name; // a name ending in '/' is a folder
    std::vector<uint8_t> bytes;
};

// False when libarchive refuses a step.
bool write_zip(const std::string &path, const std::vector<zip_member> &members,
               const char *passphrase = nullptr);
