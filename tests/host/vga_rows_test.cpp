// The VGA's beam follows the program's drawing: each host row of a published picture keeps the
// DAC and overscan colour it was drawn with, rows the program does not draw take the nearest
// drawn row's, and a picture whose colours did not change while it was drawn has one DAC.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/front_end.h"
#include "host/pc.h"

namespace {

void set_dac(uint8_t entry, uint8_t r, uint8_t g, uint8_t b) {
    outb(PC_PORT_DAC_WRITE_INDEX, entry);
    outb(PC_PORT_DAC_DATA, r);
    outb(PC_PORT_DAC_DATA, g);
    outb(PC_PORT_DAC_DATA, b);
}

void draw_rows(int first, int end) {
    for (int row = first; row < end; ++row)
        host_row_drawn(row);
}

struct colour {
    uint8_t r, g, b;
    bool operator==(const colour &) const = default;
};

colour row_colour(const pc_picture &picture, int row, uint8_t entry) {
    const uint8_t *c = pc_row_dac(picture, row)[entry];
    return {c[0], c[1], c[2]};
}

class VgaRows : public ::testing::Test {
  protected:
    void SetUp() override {
        host_options opts;
        opts.headless = true;
        pc_init(opts);
        bios_set_video_mode(0x13);
        set_dac(7, 10, 20, 30);
        host_publish_screen(); // a picture before: what follows starts a new one
    }
    void TearDown() override { pc_shutdown(); }

    const pc_picture &publish() {
        host_publish_screen();
        pc_read_published(&picture);
        return picture;
    }
    pc_picture picture;
};

const colour OLD = {10, 20, 30}, NEW = {63, 0, 5};

TEST_F(VgaRows, AWriteBetweenRowsShowsFromTheNextRowDrawn) {
    draw_rows(4, 100);
    set_dac(7, 63, 0, 5);
    draw_rows(100, 196);
    const pc_picture &p = publish();
    ASSERT_EQ(p.row_colours_count, 2);
    for (int row : {4, 50, 99})
        EXPECT_EQ(row_colour(p, row, 7), OLD) << row;
    for (int row : {100, 150, 195})
        EXPECT_EQ(row_colour(p, row, 7), NEW) << row;
    // The border rows the program never draws: above the picture its first row's colours,
    // below it its last row's.
    EXPECT_EQ(row_colour(p, 0, 7), OLD);
    EXPECT_EQ(row_colour(p, 199, 7), NEW);
    // The picture's own DAC is that of its last row; the next picture starts from it.
    EXPECT_EQ(colour({p.dac[7][0], p.dac[7][1], p.dac[7][2]}), NEW);
    draw_rows(4, 196);
    EXPECT_EQ(publish().row_colours_count, 0);
    EXPECT_EQ(colour({picture.dac[7][0], picture.dac[7][1], picture.dac[7][2]}), NEW);
}

TEST_F(VgaRows, APictureWithoutChangesHasOneDac) {
    struct unchanged_case {
        const char *what;
        void (*during)();
    };
    const unchanged_case cases[] = {
        {"no write at all", [] { draw_rows(4, 196); }},
        {"a write before the first row: every row shows it",
         [] {
             set_dac(7, 63, 0, 5);
             draw_rows(4, 196);
         }},
        {"a write of the value the entry holds",
         [] {
             draw_rows(4, 100);
             set_dac(7, 10, 20, 30);
             draw_rows(100, 196);
         }},
        {"nothing drawn: the DAC as it is", [] { set_dac(7, 63, 0, 5); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        set_dac(7, 10, 20, 30);
        host_publish_screen();
        c.during();
        const pc_picture &p = publish();
        EXPECT_EQ(p.row_colours_count, 0);
        for (int row = 0; row < 200; ++row)
            ASSERT_EQ(row_colour(p, row, 7), row_colour(p, 0, 7)) << row;
    }
}

// Games change colours in the frame interrupt, after the last line is drawn: the picture just
// finished keeps its colours and the next one shows the change from its top.
TEST_F(VgaRows, AWriteAfterTheLastRowBelongsToTheNextPicture) {
    draw_rows(4, 196);
    set_dac(7, 63, 0, 5);
    const pc_picture &p = publish();
    EXPECT_EQ(p.row_colours_count, 0);
    EXPECT_EQ(row_colour(p, 100, 7), OLD);
    draw_rows(4, 196);
    EXPECT_EQ(row_colour(publish(), 0, 7), NEW);
}

TEST_F(VgaRows, RowsBetweenDrawnRowsTakeTheRowAbove) {
    // A Game Gear picture draws rows 28-171 only; here every other row is drawn.
    for (int row = 28; row < 100; row += 2)
        host_row_drawn(row);
    set_dac(7, 63, 0, 5);
    for (int row = 100; row < 172; row += 2)
        host_row_drawn(row);
    const pc_picture &p = publish();
    EXPECT_EQ(row_colour(p, 10, 7), OLD);
    EXPECT_EQ(row_colour(p, 99, 7), OLD) << "not drawn: row 98's colours";
    EXPECT_EQ(row_colour(p, 101, 7), NEW) << "not drawn: row 100's colours";
    EXPECT_EQ(row_colour(p, 190, 7), NEW);
}

// A colour changed and put back before the next row is drawn changes nothing that shows.
TEST_F(VgaRows, AColourPutBackBetweenTwoRowsChangesNoRow) {
    draw_rows(4, 50);
    set_dac(7, 63, 0, 5);
    set_dac(7, 10, 20, 30);
    draw_rows(50, 196);
    const pc_picture &p = publish();
    EXPECT_EQ(p.row_colours_count, 0);
    EXPECT_EQ(row_colour(p, 100, 7), OLD);
}

// Each DAC component written is a change of its own, as on a real VGA: a row drawn between the
// red and the green write shows the new red with the old green and blue.
TEST_F(VgaRows, AHalfWrittenEntryShowsAsItStood) {
    draw_rows(4, 20);
    outb(PC_PORT_DAC_WRITE_INDEX, 7);
    outb(PC_PORT_DAC_DATA, 63);
    draw_rows(20, 21);
    outb(PC_PORT_DAC_DATA, 0);
    outb(PC_PORT_DAC_DATA, 5);
    draw_rows(21, 196);
    const pc_picture &p = publish();
    EXPECT_EQ(row_colour(p, 19, 7), OLD);
    EXPECT_EQ(row_colour(p, 20, 7), (colour{63, 20, 30}));
    EXPECT_EQ(row_colour(p, 21, 7), NEW);
}

TEST_F(VgaRows, TheOverscanColourIsKeptPerRow) {
    set_dac(64, 0, 0, 63);
    set_dac(65, 63, 63, 0);
    bios_set_overscan(64);
    host_publish_screen();
    draw_rows(4, 80);
    bios_set_overscan(65);
    draw_rows(80, 196);
    const pc_picture &p = publish();
    EXPECT_EQ(pc_row_overscan(p, 0), 64);
    EXPECT_EQ(pc_row_overscan(p, 79), 64);
    EXPECT_EQ(pc_row_overscan(p, 80), 65);
    EXPECT_EQ(p.overscan, 65);
    // The entry the overscan register names changing shows per row too.
    draw_rows(4, 30);
    set_dac(65, 0, 63, 0);
    draw_rows(30, 196);
    publish();
    EXPECT_EQ(row_colour(picture, 29, pc_row_overscan(picture, 29)), (colour{63, 63, 0}));
    EXPECT_EQ(row_colour(picture, 30, pc_row_overscan(picture, 30)), (colour{0, 63, 0}));
}

TEST_F(VgaRows, RgbOfThePictureFollowsEachRow) {
    std::memset(display_memory(), 7, 64000);
    draw_rows(4, 120);
    set_dac(7, 63, 0, 5);
    draw_rows(120, 196);
    const pc_picture &p = publish();
    std::vector<uint8_t> rgb(64000 * 3);
    pc_picture_rgb(p, rgb.data());
    auto at = [&](int x, int y) {
        const uint8_t *c = &rgb[3 * (y * 320 + x)];
        return colour{c[0], c[1], c[2]};
    };
    const colour old8 = {pc_dac_8bit(10), pc_dac_8bit(20), pc_dac_8bit(30)};
    const colour new8 = {255, 0, pc_dac_8bit(5)};
    EXPECT_EQ(at(0, 0), old8);
    EXPECT_EQ(at(319, 119), old8);
    EXPECT_EQ(at(0, 120), new8);
    EXPECT_EQ(at(160, 199), new8);
}

// Every line of a frame changing a colour, and far more changes than a frame can hold: the
// rows still get colours, the latest ones where the record ran over.
TEST_F(VgaRows, ManyChangesInOnePicture) {
    for (int row = 0; row < 200; ++row) {
        set_dac(7, static_cast<uint8_t>(row & 63), 0, 0);
        host_row_drawn(row);
    }
    const pc_picture &p = publish();
    EXPECT_EQ(p.row_colours_count, 200);
    for (int row = 0; row < 200; ++row)
        ASSERT_EQ(row_colour(p, row, 7), (colour{static_cast<uint8_t>(row & 63), 0, 0})) << row;

    draw_rows(0, 10);
    for (int n = 0; n < 100000; ++n)
        set_dac(5, (n & 1) ? 63 : 0, 1, 2);
    draw_rows(10, 200);
    publish();
    EXPECT_EQ(row_colour(picture, 199, 5), (colour{63, 1, 2}));
    EXPECT_EQ(row_colour(picture, 0, 5).g, 1) << "a colour the program wrote";
}

} // namespace
