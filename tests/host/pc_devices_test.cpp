// The rest of the PC: timer channel 0 ticks on vector 8, the VGA DAC and the published picture,
// the game port's one-shots and buttons, the mouse driver, the drive list, the front-end options
// and the picture file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>
#include <zlib.h>

#include "frontend/front_ends.h"
#include "host/pc.h"

namespace {

// --- Timer ---------------------------------------------------------------------------------------
volatile uint32_t ticks = 0;
void tick_handler() {
    ticks = ticks + 1;
    outb(PC_PORT_PIC_COMMAND, 0x20);
}

interrupt_handler old_timer;

void start_timer() {
    cli();
    old_timer = get_vector(PC_VECTOR_TIMER);
    set_vector(PC_VECTOR_TIMER, tick_handler);
    outb(PC_PORT_PIT_CONTROL, 0x36);
    outb(PC_PORT_PIT_CHANNEL0, 0xA6);
    outb(PC_PORT_PIT_CHANNEL0, 0x0B);
    sti();
}

void stop_timer() {
    cli();
    set_vector(PC_VECTOR_TIMER, old_timer);
    outb(PC_PORT_PIT_CONTROL, 0x36);
    outb(PC_PORT_PIT_CHANNEL0, 0);
    outb(PC_PORT_PIT_CHANNEL0, 0);
    sti();
}

constexpr double TICK_HZ = 1193182.0 / 0x0BA6; // 400.1 Hz

TEST(HostTimer, TicksArriveAt400HzOfHostTimeAtSafePoints) {
    host_options opts;
    pc_init(opts); // the window's timing
    ticks = 0;
    // The bounds hold however the test thread is scheduled: every tick due before a safe point
    // arrives there, and none can be due before the divisor is written.
    uint64_t before = host_time_ns();
    start_timer();
    uint64_t started = host_time_ns();
    bool checked_midway = false;
    uint64_t now;
    while ((now = host_time_ns()) - started < 500000000ull) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        uint64_t at = host_time_ns();
        host_idle();
        if (!checked_midway && at - started > 250000000ull) {
            checked_midway = true; // ticks come while the program runs, not only at the end
            EXPECT_GE(ticks, (at - started) / 1e9 * TICK_HZ - 1);
            EXPECT_LE(ticks, (host_time_ns() - before) / 1e9 * TICK_HZ + 1);
        }
    }
    stop_timer();
    uint64_t stopped = host_time_ns();
    uint32_t counted = ticks;
    EXPECT_GE(counted, (now - started) / 1e9 * TICK_HZ - 1);
    EXPECT_LE(counted, (stopped - before) / 1e9 * TICK_HZ + 1);
    EXPECT_GE(counted, 199u); // half a second at 400 Hz
    // After the divisor goes back to the BIOS rate the program's handler hears nothing more.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    host_idle();
    EXPECT_EQ(ticks, counted);
    EXPECT_EQ(get_vector(PC_VECTOR_TIMER), old_timer);
    pc_shutdown();
}

TEST(HostTimer, TicksDuringABusyLoopAreDeliveredAtTheNextSafePoint) {
    host_options opts;
    opts.headless = true;
    pc_init(opts);
    ticks = 0;
    uint64_t before = host_time_ns();
    start_timer();
    uint64_t started = host_time_ns();
    uint32_t at_start = ticks;
    while (host_time_ns() - started < 100000000ull) {
    }
    uint64_t busy_end = host_time_ns();
    EXPECT_EQ(ticks, at_start); // no safe point in the loop
    stop_timer();               // its cli is one
    uint64_t stopped = host_time_ns();
    // Every tick due from the divisor write (between before and started) to the cli (between
    // busy_end and stopped) arrives.
    EXPECT_GE(ticks, (busy_end - started) / 1e9 * TICK_HZ - 1);
    EXPECT_LE(ticks, (stopped - before) / 1e9 * TICK_HZ + 1);
    pc_shutdown();
}

// --- VGA -----------------------------------------------------------------------------------------
void set_dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    outb(PC_PORT_DAC_WRITE_INDEX, index);
    outb(PC_PORT_DAC_DATA, r);
    outb(PC_PORT_DAC_DATA, g);
    outb(PC_PORT_DAC_DATA, b);
}

TEST(HostVga, DacWritesChangeThePublishedColours) {
    host_options opts;
    opts.headless = true;
    pc_init(opts);
    bios_set_video_mode(0x13);
    uint8_t *screen = display_memory();
    std::memset(screen, 5, 64000);
    screen[321] = 64;
    set_dac(5, 63, 0, 0);
    set_dac(64, 0, 0, 0xFF); // components are 6 bits: 0xFF is 63
    bios_set_overscan(64);
    host_publish_screen();
    static pc_picture picture;
    pc_read_published(&picture);
    static uint8_t rgb[64000 * 3];
    pc_picture_rgb(picture, rgb);
    EXPECT_EQ(picture.generation, 1u);
    EXPECT_EQ(picture.overscan, 64);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 0);
    EXPECT_EQ(rgb[321 * 3 + 2], 255);
    // A DAC change shows only once the program publishes again.
    set_dac(5, 0, 32, 0);
    pc_read_published(&picture);
    pc_picture_rgb(picture, rgb);
    EXPECT_EQ(rgb[0], 255);
    host_publish_screen();
    pc_read_published(&picture);
    pc_picture_rgb(picture, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], pc_dac_8bit(32));
    EXPECT_EQ(pc_dac_8bit(32), 130);
    EXPECT_EQ(pc_dac_8bit(63), 255);
    EXPECT_EQ(pc_dac_8bit(0), 0);
    // Consecutive entries follow one index write; the read side gives them back.
    outb(PC_PORT_DAC_WRITE_INDEX, 10);
    for (uint8_t v = 1; v <= 6; ++v)
        outb(PC_PORT_DAC_DATA, v);
    outb(0x3C7, 11);
    EXPECT_EQ(inb(PC_PORT_DAC_DATA), 4);
    EXPECT_EQ(inb(PC_PORT_DAC_DATA), 5);
    EXPECT_EQ(inb(PC_PORT_DAC_DATA), 6);
    pc_shutdown();
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

uint32_t be32(const uint8_t *p) {
    return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

TEST(HostVga, PictureFileIsA320By200PngOfThePalettedScreen) {
    host_options opts;
    opts.headless = true;
    pc_init(opts);
    bios_set_video_mode(0x13);
    set_dac(1, 0, 63, 0);
    display_memory()[199 * 320 + 319] = 1;
    host_publish_screen();
    static pc_picture picture;
    pc_read_published(&picture);
    auto dir = std::filesystem::temp_directory_path() / "corvale_host_png";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "x.png").string();
    std::string error;
    ASSERT_TRUE(pc_write_png(path, picture, &error)) << error;
    auto bytes = read_file(path);
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(std::memcmp(&bytes[12], "IHDR", 4), 0);
    EXPECT_EQ(be32(&bytes[16]), 320u);
    EXPECT_EQ(be32(&bytes[20]), 200u);
    // Inflate the image data and look at two pixels.
    uint32_t idat_len = be32(&bytes[33]);
    ASSERT_EQ(std::memcmp(&bytes[37], "IDAT", 4), 0);
    std::vector<uint8_t> raw(200 * (1 + 320 * 3));
    uLongf raw_len = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &raw_len, &bytes[41], idat_len), Z_OK);
    ASSERT_EQ(raw_len, raw.size());
    const uint8_t *last = &raw[199 * 961 + 1 + 319 * 3];
    EXPECT_EQ(last[0], 0);
    EXPECT_EQ(last[1], 255);
    EXPECT_EQ(raw[1 + 1], 0); // first pixel: entry 0, black
    std::filesystem::remove_all(dir);
    pc_shutdown();
}

// --- Game port -----------------------------------------------------------------------------------
// Reads of port 0x201 after one trigger until the given bit drops (at most limit reads).
int axis_reads(int bit, int limit = 70000) {
    outb(PC_PORT_GAME, 0);
    int n = 0;
    while ((inb(PC_PORT_GAME) >> bit & 1) && n < limit)
        ++n;
    return n;
}

TEST(HostGamePort, AxesGrowWithDeflectionAndButtonsReadZeroWhileHeld) {
    host_options opts;
    opts.headless = true;
    pc_init(opts);
    // Nothing connected: every axis bit stays 1, buttons read 1.
    EXPECT_EQ(axis_reads(0, 65535), 65535);
    EXPECT_EQ(inb(PC_PORT_GAME) & 0xF0, 0xF0);
    pc_set_stick(0, true, 0, 0, 0);
    int centre = axis_reads(0);
    EXPECT_GT(centre, 20);
    EXPECT_EQ(axis_reads(1), centre);
    EXPECT_EQ(axis_reads(2, 1000), 1000); // stick B still absent
    pc_set_stick(0, true, 32767, -32768, PC_STICK_BUTTON2);
    int right = axis_reads(0), up = axis_reads(1);
    EXPECT_GT(right, centre + centre / 5 * 2);
    EXPECT_LT(up, centre - centre / 5 * 2);
    EXPECT_EQ(inb(PC_PORT_GAME) & 0xF0, 0xD0); // A button 2 held
    pc_set_stick(1, true, -16000, 0, PC_STICK_BUTTON1 | PC_STICK_BUTTON2);
    int b_left = axis_reads(2);
    EXPECT_LT(b_left, centre - centre / 5);
    EXPECT_GT(b_left, up);
    EXPECT_EQ(inb(PC_PORT_GAME) & 0xF0, 0x10);
    pc_shutdown();
}

// --- Mouse and DOS -------------------------------------------------------------------------------
TEST(HostMouseAndDos, MouseReportsHostScreenUnitsAndDrivesAreRootPaths) {
    host_options opts;
    opts.headless = true;
    pc_init(opts);
    EXPECT_EQ(mouse_driver_reset(), 3);
    pc_set_mouse(700, -5, 0xFF);
    uint16_t x, y, b;
    mouse_driver_position(&x, &y, &b);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(b, 7);
    pc_set_mouse_present(false);
    EXPECT_EQ(mouse_driver_reset(), 0);
    char roots[4][200];
    int n = dos_drive_roots(roots, 4);
    ASSERT_GE(n, 1);
    EXPECT_STREQ(roots[0], "/");
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(roots[i][std::strlen(roots[i]) - 1], '/');
        EXPECT_TRUE(std::filesystem::is_directory(roots[i]));
    }
    EXPECT_EQ(dos_drive_roots(roots, 0), 0);
    pc_shutdown();
}

// --- Options -------------------------------------------------------------------------------------
TEST(HostOptions, FrontEndOptionsAreTakenOutOfTheCommandLine) {
    std::vector<std::string> args = {"corvale", "--headless", "/speed",         "80",  "--frames",
                                     "10",      "game.sms",   "--screen=x.png", "-FM", "--no-audio",
                                     "--keys",  "5:a",        "--scale",        "2",   "--bench"};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = (int)args.size();
    host_options opts;
    std::string error;
    ASSERT_TRUE(parse_host_options(&argc, argv.data(), &opts, &error)) << error;
    ASSERT_EQ(argc, 5);
    EXPECT_STREQ(argv[1], "/speed");
    EXPECT_STREQ(argv[2], "80");
    EXPECT_STREQ(argv[3], "game.sms");
    EXPECT_STREQ(argv[4], "-FM");
    EXPECT_EQ(argv[5], nullptr);
    EXPECT_TRUE(opts.headless);
    EXPECT_TRUE(opts.no_audio);
    EXPECT_TRUE(opts.bench);
    EXPECT_EQ(opts.frames, 10);
    EXPECT_EQ(opts.screen_png, "x.png");
    EXPECT_EQ(opts.keys, "5:a");
    EXPECT_EQ(opts.scale, 2);

    const std::vector<std::vector<std::string>> bad = {
        {"corvale", "--frames"}, {"corvale", "--frames", "x"}, {"corvale", "--scale", "0"},
        {"corvale", "--bogus"},  {"corvale", "--wav"},
    };
    for (auto b : bad) {
        std::vector<char *> v;
        for (auto &a : b)
            v.push_back(a.data());
        v.push_back(nullptr);
        int c = (int)b.size();
        host_options o;
        std::string e;
        EXPECT_FALSE(parse_host_options(&c, v.data(), &o, &e)) << b[1];
        EXPECT_FALSE(e.empty());
    }
}

} // namespace
