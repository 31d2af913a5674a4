// The whole program on the headless front end, in the test's own process.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/front_ends.h"

// Runs the program with these words as its command line (argv[0] first) and returns its exit
// status; what it printed on standard output goes to *out. The virtual PC is left as the
// program left it (its published picture can be read) until the caller's pc_shutdown.
inline int run_headless_program(std::vector<std::string> words, const host_options &opts,
                                std::string *out) {
    std::vector<char *> argv;
    for (auto &word : words)
        argv.push_back(word.data());
    host_options headless = opts;
    headless.headless = true;
    testing::internal::CaptureStdout();
    int status = run_headless(headless, static_cast<int>(argv.size()), argv.data());
    *out = testing::internal::GetCapturedStdout();
    return status;
}
