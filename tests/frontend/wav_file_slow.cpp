// The WAV file written in blocks as the run goes holds the same bytes as the file the program
// wrote whole at the end before (the references below are CRC-32s and sizes of files written by
// that earlier program for the same runs), on the OPL chip and on the speaker.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/front_ends.h"

namespace fs = std::filesystem;

namespace {

struct wav_case {
    const char *image;
    const char *language; // a switch after the image, or null
    bool no_audio;
    uintmax_t size;
    uint32_t crc;
};

} // namespace

TEST(WavFile, WrittenAsItGoesHoldsTheSameBytes) {
    const wav_case cases[] = {
        {"../shared/roms/sms/homebrew/vg-fighter.sms", nullptr, false, 2341256, 0x7a857b3c},
        {"../shared/roms/sms/homebrew/vg-fighter.sms", nullptr, true, 2341256, 0x5b88512e},
        // The YM2413's music on the OPL chip, as a Japanese machine with the FM unit.
        {"../shared/roms/sms/homebrew/MBMlib_04-sverx_FM.sms", "/jap", false, 2341256, 0x1b7e806c},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.image) + (c.no_audio ? " on the speaker" : " on the OPL"));
        const fs::path old_cwd = fs::current_path();
        const fs::path source = fs::absolute(c.image);
        char tmpl[] = "/tmp/corvale_wav_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        const fs::path dir = tmpl;
        fs::copy_file(source, dir / source.filename());
        fs::current_path(dir);
        host_options opts;
        opts.headless = true;
        opts.frames = 600;
        opts.no_audio = c.no_audio;
        opts.wav = (dir / "sound.wav").string();
        std::vector<std::string> args = {"corvale", source.filename().string()};
        if (c.language) args.push_back(c.language);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        EXPECT_EQ(run_headless(opts, static_cast<int>(args.size()), argv.data()), 0);
        testing::internal::GetCapturedStdout();
        std::ifstream in(opts.wav, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_FALSE(fs::exists(opts.wav + ".tmp"));
        fs::current_path(old_cwd);
        fs::remove_all(dir);
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())), c.crc);
    }
}
