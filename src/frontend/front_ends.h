// The top of the program: the executable's options, the two front ends that run the program on
// the virtual PC (headless, or in an SDL window), and the picture and sound files they write.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/front_end.h"

// Takes every argument that begins with two dashes out of argv (argc shrinks, the rest keep their
// order). False, with a message in error, for an unknown option or a bad value.
bool parse_host_options(int *argc, char **argv, host_options *opts, std::string *error);

// The two front ends: run program_main with the program's own arguments and return its result.
int run_headless(const host_options &opts, int argc, char **argv);
int run_window(const host_options &opts, int argc, char **argv);

// A published picture as a 320 x 200 RGB PNG.
bool pc_write_png(const std::string &path, const pc_picture &picture, std::string *error);

// A 16-bit stereo WAV file written as the sound comes, under a temporary name: wav_finish fills
// in the header's sizes and renames it over path. Memory stays the same over any length.
struct wav_file {
    std::FILE *file = nullptr;
    std::string path;
    int rate = 0;
    uint64_t data_bytes = 0;
    bool ok = true; // every write so far succeeded
};
bool wav_begin(wav_file &w, const std::string &path, int rate, std::string *error);
void wav_append(wav_file &w, const int16_t *samples, size_t count); // count: samples
bool wav_finish(wav_file &w, std::string *error);
