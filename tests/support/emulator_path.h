// The emulator's executable for tests that run it as a process of its own: the build puts it
// beside the test programs.
#pragma once
#include <string>
#include <unistd.h>

inline std::string emulator_path() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "build/corvale";
    self[n] = 0;
    std::string path(self);
    return path.substr(0, path.rfind('/') + 1) + "corvale";
}
