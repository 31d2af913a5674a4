// Every Master System and Game Gear image of the shared collection, run headless for 600 frames
// with every frame drawn (machine reset, the image paged in, the Z80 run as the run loop does).
// Each case says what the picture shows (looked at once, as a PNG, when the case was written) and
// pins it by what can be stated about it: the text the image puts in its name table, colours at
// chosen places of the 320 x 200 host screen (the 256 x 192 picture starts at column 32, row 4),
// and a hash of the whole picture as a viewer sees it (RGB through the DAC).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/front_ends.h"
#include "support/image_run.h"

namespace {

struct colour_probe {
    int x, y;
    uint32_t rgb; // 0xRRGGBB, 8-bit components
};

struct picture_case {
    const char *name;
    const char *image; // under ../shared/roms/
    const char *shows; // what the picture shows
    std::vector<std::string> switches;
    int text_offset;                // tile number + offset = character
    std::vector<std::string> texts; // must stand in the name table
    std::vector<colour_probe> probes;
    uint64_t hash;
};

std::ostream &operator<<(std::ostream &os, const picture_case &c) {
    return os << c.name;
}

// The bar of colour c (0-63) of smspal: row c / 16 at y 36 + 40 row, column c % 16 at
// x 32 + 16 column, in the colour 00BBGGRR with the levels 00, 7d, be, ff.
std::vector<colour_probe> all_64_colour_bars() {
    const uint32_t level[4] = {0x00, 0x7d, 0xbe, 0xff};
    std::vector<colour_probe> probes;
    for (int c = 0; c < 64; ++c) {
        uint32_t rgb = level[c & 3] << 16 | level[(c >> 2) & 3] << 8 | level[c >> 4];
        probes.push_back({32 + 16 * (c % 16) + 4, 36 + 40 * (c / 16) + 2, rgb});
    }
    return probes;
}

// DAC levels as the picture shows them: Master System levels 0, 1, 2, 3 become 00, 7d, be, ff.
const std::vector<picture_case> cases = {
    {"NibblesTitle",
     "gg/homebrew/nibbles.gg",
     "the author's name \"Konrad\" in yellow script, centred in the Game Gear window, on dark "
     "green; the border around it is Game Gear colour 0, the same dark green",
     {},
     0,
     {},
     {{0, 0, 0x001c00}, {100, 150, 0x001c00}, {197, 84, 0xefff00}},
     0x0adbe8840f546e03ull},
    {"ZoopemupTitle",
     "gg/homebrew/zoopemup.gg",
     "the title page in white capitals on black inside the small Game Gear window: \"ZOOP'EM "
     "UP\", \"BY\", \"MARTIN KONRAD\", \"FOR THE SMS POWER RUSH CODING COMPETITION\"",
     {},
     47,
     {"ZOOP\\EM/UP", "MARTIN/KONRAD", "FOR/THE", "SMS/POWER", "RUSH/CODING", "COMPETITION"},
     {{0, 0, 0x000000}, {112, 60, 0xffffff}},
     0xc6e134feb65c2a4dull},
    {"ZoopemupTitleLarge",
     "gg/homebrew/zoopemup.gg",
     "the same title page in the large Game Gear window: 240 x 180 pixels, every second pixel "
     "column and every fourth line shown twice",
     {"/ggbig"},
     47,
     {"ZOOP\\EM/UP"},
     // Picture pixel (80, 56), white in the small window at (112, 60), here at column 88 of
     // rows 50 and 51.
     {{0, 0, 0x000000}, {160, 100, 0x000000}, {88, 50, 0xffffff}, {88, 51, 0xffffff}},
     0xc575e8bf287a79e8ull},
    {"ScrollingDemoRink",
     "sms/homebrew/Examples_07_ScrollingDemo.sms",
     "an ice-hockey rink seen from above: white ice, blue face-off circles, the red centre "
     "line and circle, a goal on the left, a crowd along the top and bottom edges; the left "
     "column is blanked to the black border",
     {},
     0,
     {},
     {{202, 21, 0xffffff}, {58, 6, 0xbe0000}, {54, 17, 0x0000ff}, {34, 100, 0x000000}},
     0xd88afff7d856e5abull},
    {"KunKunTitle",
     "sms/homebrew/KunKun__KokoKun.sms",
     "the title screen on a sky-blue backdrop: the \"KUN KOKO KUN KUN\" logo, \"(C) 2006 SMS "
     "POWER!\", three red brick platforms labelled HARD, NORMAL and EASY with arrows, clouds, "
     "a tower and bushes",
     {},
     0,
     {},
     {{0, 0, 0x00beff}, {268, 12, 0xffffff}, {216, 77, 0xff0000}},
     0xc14998b8cf7f9aeaull},
    {"LightPhaserTestWaits",
     "sms/homebrew/LightPhaserTest_02.sms",
     "a black picture in a blue border: the program sets only the backdrop (sprite palette "
     "entry 0, blue) and waits for the gun",
     {},
     0,
     {},
     {{0, 0, 0x0000ff}, {319, 199, 0x0000ff}, {160, 100, 0x000000}},
     0x66b656ef8c9ead25ull},
    {"FmPlayerHasNoPicture",
     "sms/homebrew/MBMlib_04-sverx_FM.sms",
     "nothing: the FM music player leaves the display switched off, so the whole screen is "
     "black",
     {},
     0,
     {},
     {{0, 0, 0x000000}, {160, 100, 0x000000}, {287, 195, 0x000000}},
     0x9ebf9a6ec921bb25ull},
    {"HelloWorldFourTimes",
     "sms/homebrew/PeterLemon_HelloWorld.sms",
     "\"Hello, World!\" four times on black: white, white turned upside down (vertical flip), "
     "red (the sprite palette), red upside down",
     {},
     0,
     {"Hello, World!"},
     {{105, 36, 0xffffff}, {105, 68, 0xff0000}, {0, 0, 0x000000}},
     0xd5fdadf45780f165ull},
    {"AudioPlayerStopped",
     "sms/homebrew/PeterLemon_SMSAudio.sms",
     "the SMS audio player's page: its red and white title, \"STOPPED\", and for three tone "
     "generators and the noise generator their channel state DISABLED, attenuation and "
     "frequency",
     {},
     0,
     {"SMS AUDIO PLAYER V1.0 By krom", "STOPPED",
      "Tone Generator #3:", "Noise Generator:", "Clock Source:"},
     {{50, 12, 0xff0000}, {185, 12, 0xffffff}},
     0x89e0136bb8d8717cull},
    {"SpriteOnYellow",
     "sms/homebrew/PeterLemon_Sprite.sms",
     "a yellow background with a small green and blue sprite in the middle and a red square "
     "in the top left corner",
     {},
     0,
     {},
     {{32, 4, 0xffff00}, {32, 5, 0xff0000}, {151, 98, 0x00ff00}, {152, 98, 0x0000ff}},
     0xdf2e79572b0bd1bdull},
    {"SlidesIntro",
     "sms/homebrew/Reject.JS_2013_-_Slides.sms",
     "the first slide: \"IN THE YEAR 20XX AD...\" in white on black",
     {},
     32,
     {"IN THE YEAR 20XX AD..."},
     {{73, 140, 0xffffff}, {160, 60, 0x000000}},
     0x088aa8c148a8b7ffull},
    {"HorizontalHockeyRink",
     "sms/homebrew/Scroll_01-HorizontalHockey.sms",
     "the same hockey rink as the scrolling demo, at its left end",
     {},
     0,
     {},
     {{202, 21, 0xffffff}, {58, 6, 0xbe0000}},
     0xd88afff7d856e5abull},
    {"BlockheadPlayfield",
     "sms/homebrew/blockhead.sms",
     "the playfield in a green border: a starry black sky with two spiral galaxies between "
     "orange rock walls, a row of coloured creatures and a green one on the right wall",
     {},
     0,
     {},
     {{0, 0, 0x00be00}, {32, 4, 0x000000}, {263, 53, 0xffbe7d}},
     0x15d1f94c34e85924ull},
    {"VgFighterPlay",
     "sms/homebrew/vg-fighter.sms",
     "the shooter playing its demo: a blue saucer at the top firing a line of red shots at the "
     "player's white and purple ship near the bottom, stars on black",
     {},
     0,
     {},
     {{210, 23, 0x0000ff}, {160, 163, 0xbe00be}, {192, 49, 0xff0000}},
     0xf4d6624f1199d565ull},
    {"ColorCheckBars",
     "sms/test/ColorCheck.sms",
     "one row of 16 colour bars near the top: colour RAM entries 0-15, black then the three "
     "reds, greens and their mixtures in order",
     {},
     0,
     {},
     {{40, 36, 0x000000},
      {48, 36, 0x7d0000},
      {64, 36, 0xbe0000},
      {80, 36, 0xff0000},
      {96, 36, 0x007d00},
      {112, 36, 0x7d7d00},
      {128, 36, 0xbe7d00},
      {144, 36, 0xff7d00},
      {160, 36, 0x00be00},
      {176, 36, 0x7dbe00},
      {192, 36, 0xbebe00},
      {208, 36, 0xffbe00},
      {224, 36, 0x00ff00},
      {240, 36, 0x7dff00},
      {256, 36, 0xbeff00},
      {272, 36, 0xffff00}},
     0x88dff559194b5b25ull},
    {"FullscreenPaletteColourZero",
     "sms/test/FullscreenPaletteTestProgram.sms",
     "the whole screen in the colour being shown (number 00, black) with its number \"00\" in "
     "white at the top left",
     {},
     0,
     {"..00.."},
     {{49, 20, 0xffffff}, {160, 100, 0x000000}},
     0xb572a716edb69925ull},
    {"PagingDetectComplete",
     "sms/test/PFR_Detect_V2.00_by_Eric_R._Quinn_PD.sms",
     "white text on black: the explanation, the paging regions (0x0000-0x03FF and "
     "0x0400-0x3FFF fixed, 0x4000-0x7FFF and 0x8000-0xBFFF pageable, backup pages 0 and 1 "
     "exist) and \"VER. 2.00\" with \"TEST COMPLETE\" at the bottom",
     {},
     0,
     {"0X0000-0X03FF:          FIXED", "0X4000-0X7FFF:       PAGEABLE",
      "0X8000-0XBFFF:       PAGEABLE", "BACKUP PAGE 0:         EXISTS", "TEST COMPLETE"},
     {{57, 4, 0xffffff}},
     0x5c679d981c104c0bull},
    {"PauseTestPrompt",
     "sms/test/PauseTest.sms",
     "\"Press Pause Button\" in large orange letters scrolling across the top, a hand-drawn "
     "signature and the labels NMI, IFF1, IFF2 below",
     {},
     0,
     {},
     {{110, 29, 0xffbe00}, {160, 150, 0x000000}},
     0x07555607852c22dfull},
    {"SoundTestPage",
     "sms/test/SMSSoundTest1.1.sms",
     "the sound test page in white and yellow: \"SMS Sound test (v1.1)\", the three PSG tones "
     "and the noise channel with frequency $3FF and volume $F, \"brought to you by "
     "Heliophobe\"",
     {},
     0,
     {"SMS Sound test (v1.1)", "PSG Zero", "Freq: $3FF  -  Vol: $F", "Type: White",
      "brought to you by Heliophobe"},
     {{32, 7, 0xffffff}, {120, 52, 0xffff00}},
     0x957fad2cf8e73be2ull},
    {"VdpTestMenu",
     "sms/test/VDPTEST.sms",
     "the test menu in white on dark blue: \"Please select a test!\" with the star on \"SMS "
     "VDP Test.\" and five more entries (it leaves 3 in register 4 and must stay a mode 4 "
     "picture)",
     {},
     32,
     {"Please select a test!", "* SMS VDP Test.", "MegaDrive VDP Test.", "HCount timing & more.",
      "CPU Test."},
     {{32, 4, 0x0000be}, {56, 4, 0xffffff}},
     0x4d03aed10f1719c4ull},
    {"VCounterTestMenu",
     "sms/test/V_Counter_Test_by_Charles_MacDonald_PD.sms",
     "the V counter test's menu on grey in a dark blue border: its title and author, three "
     "modes (256x192 highlighted, 256x224, 256x240), the key help and \"Lines to scan: 312\"",
     {},
     0,
     {"V counter test program", "0. 256x192 Mode 4", "2. 256x240 Mode 4", "Lines to scan: 312"},
     {{0, 0, 0x00007d}, {32, 4, 0x7d7d7d}, {41, 44, 0xffffff}},
     0x45124c141c4e29c9ull},
    {"SmsPaletteWithLiveColours",
     "sms/test/smspal.sms",
     "the title \"SMS Palette - Bock - 2001\", four rows of 16 bars numbered 0-63. The program "
     "changes the colour RAM between the rows, and each host row keeps the colours it was "
     "drawn with: the four rows show all 64 colours, as with colour approximation (pixels "
     "beside the labels 0, 10, 20 ... use colour 18, which the program never writes: it "
     "keeps the fixed colour start-up put there, magenta)",
     {},
     0,
     {},
     all_64_colour_bars(),
     0xdda593ce88f73297ull},
    {"SmsPaletteApproximated",
     "sms/test/smspal.sms",
     "with colour approximation each line is drawn in the colours of its moment: the four "
     "rows show all 64 colours, blue rising row by row to white at 63",
     {"/approx"},
     0,
     {},
     all_64_colour_bars(),
     0x66d7526361efe777ull},
    {"ZexdocProgress",
     "sms/test/zexdoc.sms",
     "the exerciser's scrolling log in white on black: the load and block groups OK, and the "
     "two groups whose documented flag departures show as CRC mismatches (<scf|ccf> and "
     "shf/rot (<ix|iy>+1)); the group in progress ends with \"-\"",
     {},
     0,
     {"ld sp, (nnnn) OK", "ld <b|c|d|e|h|l|(hl)|a>, nn OK", "ldi<r> (2) OK", "cpl OK", "<scf|ccf>",
      " CRC bac10c28 expected 70b745fb", "shf/rot (<ix|iy>+1)"},
     {{43, 4, 0xffffff}, {0, 0, 0x000000}},
     0xa751a0c7c967bc92ull},
};

class PictureTest : public ::testing::TestWithParam<picture_case> {};

TEST_P(PictureTest, ShowsWhatTheImageDraws) {
    const picture_case &c = GetParam();
    SCOPED_TRACE(c.shows);
    image_run_options options;
    options.frames = 600;
    options.switches = c.switches;
    options.text_offset = c.text_offset;
    image_run_result result = run_image(std::string("../shared/roms/") + c.image, options);
    ASSERT_TRUE(result.started) << c.image;
    // To look at the pictures: CORVALE_PICTURE_DIR=/some/dir writes each one there as a PNG.
    if (const char *dir = std::getenv("CORVALE_PICTURE_DIR")) {
        std::string error;
        pc_write_png(std::string(dir) + "/" + c.name + ".png", result.picture, &error);
    }
    EXPECT_EQ(result.frames, 600u);
    EXPECT_GT(result.picture.generation, 0u);
    for (const auto &text : c.texts)
        EXPECT_TRUE(text_contains(result, text)) << text;
    for (const auto &p : c.probes) {
        rgb8 got = picture_colour(result.picture, p.x, p.y);
        uint32_t rgb = uint32_t(got.r) << 16 | got.g << 8 | got.b;
        EXPECT_EQ(rgb, p.rgb) << "at " << p.x << "," << p.y;
    }
    EXPECT_EQ(result.hash, c.hash) << std::hex << "0x" << result.hash;
}

// The benchmark images through the program's own start-up and run loop, as "corvale
// --headless" runs them: after 600 frames the picture is the one pinned above.
TEST(ProgramPictureTest, StartUpAndRunLoopShowTheSamePictures) {
    for (const char *name : {"ZoopemupTitle", "VgFighterPlay", "ZexdocProgress"}) {
        const picture_case *c = nullptr;
        for (const auto &each : cases)
            if (std::string(each.name) == name) c = &each;
        ASSERT_NE(c, nullptr) << name;
        SCOPED_TRACE(c->shows);
        image_run_options options;
        options.frames = 600;
        options.text_offset = c->text_offset;
        image_run_result result =
            run_program_image(std::string("../shared/roms/") + c->image, options);
        ASSERT_TRUE(result.started) << c->image;
        EXPECT_EQ(result.frames, 600u);
        for (const auto &text : c->texts)
            EXPECT_TRUE(text_contains(result, text)) << text;
        EXPECT_EQ(result.hash, c->hash) << std::hex << "0x" << result.hash;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, PictureTest, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
