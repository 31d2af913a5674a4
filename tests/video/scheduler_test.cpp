// The scan-line scheduler: frame length and T-state budget, the line counter of each
// line-interrupt method, how long a request stays up, the frame-end work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/speed.h"
#include "host/pc.h"
#include "screens/par.h"
#include "sound/speaker.h"
#include "video/display.h"
#include "video/lightgun.h"
#include "video/vdp_fixture.h"

namespace {

struct Raise {
    uint16_t line;
    uint8_t irq; // irq_lines right after the line: what was raised, less the line's own step
    bool operator==(const Raise &) const = default;
};

class SchedulerTest : public VideoMachineTest {
  protected:
    void SetUp() override {
        VideoMachineTest::SetUp();
        z80_state.iff1 = 0; // requests stay visible in irq_lines
        irq_lines = 0;
        frameskip_count = 0;
    }
    uint16_t lines() const { return emu_settings.lines_per_frame; }
    // Runs scan lines until vline is the given line; requests are dropped on the way.
    static void advance_to(uint16_t line) {
        while (vline != line) {
            irq_lines = 0;
            line_handler();
        }
    }
    // Runs to the start of the next frame.
    static void next_frame() {
        irq_lines = 0;
        line_handler();
        advance_to(0);
    }
    // Runs n scan lines and lists the lines on which a request was raised.
    static std::vector<Raise> record(int n) {
        std::vector<Raise> raises;
        for (int i = 0; i < n; ++i) {
            irq_lines = 0;
            line_handler();
            if (irq_lines) raises.push_back({vline, irq_lines});
        }
        return raises;
    }
    // One whole frame, lines 0 to lines_per_frame - 1, from the end of the frame before.
    std::vector<Raise> record_frame() {
        advance_to(static_cast<uint16_t>(lines() - 1));
        return record(lines());
    }
    static std::vector<uint16_t> lines_of(const std::vector<Raise> &raises) {
        std::vector<uint16_t> out;
        for (const Raise &r : raises)
            out.push_back(r.line);
        return out;
    }
    static std::vector<uint16_t> every(int first, int step, int last) {
        std::vector<uint16_t> out;
        for (int l = first; l <= last; l += step)
            out.push_back(static_cast<uint16_t>(l));
        return out;
    }
};

TEST_F(SchedulerTest, FrameLengthAndLineBudget) {
    for (uint16_t frame_lines : {311, 262}) {
        emu_settings.lines_per_frame = frame_lines;
        advance_to(0);
        int calls = 0;
        cycles_left = 0;
        do {
            line_handler();
            cycles_left -= cycles_per_line; // the Z80 spends exactly one line
            ++calls;
        } while (vline != 0);
        EXPECT_EQ(calls, frame_lines);
    }
    // An instruction that overran the line by 10 T-states leaves the next line 218.
    cycles_left = -10;
    line_handler();
    EXPECT_EQ(cycles_left, 218);
}

struct Method0Case {
    uint8_t reg10;
    uint16_t top;
    std::vector<uint16_t> expect;
};

TEST_F(SchedulerTest, Method0LineInterruptTiming) {
    const Method0Case cases[] = {
        {0, 304, every(64, 1, 304)},
        {0, 255, every(64, 1, 255)},
        {9, 304, every(73, 10, 304)},
        {191, 304, {255}},
        {0xFF, 304, {}},
    };
    for (const Method0Case &c : cases) {
        emu_settings.top_line = c.top;
        control(0x10, 0x80); // line interrupts on
        control(c.reg10, 0x8A);
        const std::vector<Raise> frame = record_frame();
        EXPECT_EQ(lines_of(frame), c.expect) << "register 10 = " << int(c.reg10);
        for (const Raise &r : frame)
            EXPECT_EQ(r.irq, 0xFE); // held 255 lines, one gone
        // The next frame repeats it.
        EXPECT_EQ(lines_of(record_frame()), c.expect) << "register 10 = " << int(c.reg10);
    }
}

TEST_F(SchedulerTest, Method0RegisterTenAboveThePictureReloadsTheCounter) {
    control(0x10, 0x80);
    control(0x20, 0x8A);
    advance_to(10);
    control(0x05, 0x8A); // above the picture: counter = 6
    std::vector<Raise> raises = record(lines() - 11);
    ASSERT_FALSE(raises.empty());
    EXPECT_EQ(raises[0].line, 69);
    EXPECT_EQ(raises[1].line, 75);
    // Inside the picture the write waits for the next reload.
    advance_to(100);
    control(0x00, 0x8A);
    raises = record(30);
    ASSERT_FALSE(raises.empty());
    EXPECT_EQ(raises[0].line, 105); // the counter still counts the old spacing
    EXPECT_EQ(raises[1].line, 106);
}

TEST_F(SchedulerTest, LineInterruptsNeedTheEnableBit) {
    for (uint8_t method : {0, 1, 2}) {
        emu_settings.lineintmode = method;
        control(0x00, 0x80);
        control(0x00, 0x8A);
        EXPECT_TRUE(record_frame().empty()) << "method " << int(method);
    }
}

TEST_F(SchedulerTest, FrameInterruptUnderMethodsZeroAndOne) {
    for (uint8_t method : {0, 1}) {
        emu_settings.lineintmode = method;
        control(0x20, 0x81);
        EXPECT_EQ(record_frame(), (std::vector<Raise>{{0, 0x1F}})) << "method " << int(method);
        // "Vblank: Optional": no frame interrupt while register 1 has it off ...
        control(0x00, 0x81);
        EXPECT_TRUE(record_frame().empty());
        // ... "Always.": raised whatever register 1 says.
        emu_settings.vblank_optional = 0;
        EXPECT_EQ(record_frame(), (std::vector<Raise>{{0, 0x1F}}));
        emu_settings.vblank_optional = 1;
    }
}

TEST_F(SchedulerTest, Method0RequestIsHeldThirtyTwoLines) {
    control(0x20, 0x81);
    advance_to(static_cast<uint16_t>(lines() - 1));
    irq_lines = 0;
    for (int i = 0; i < 31; ++i)
        line_handler();
    EXPECT_EQ(irq_lines, 1);
    line_handler();
    EXPECT_EQ(irq_lines, 0); // lost: the Z80 kept interrupts off for 32 lines

    // Taken when interrupts come on within the 32 lines.
    advance_to(static_cast<uint16_t>(lines() - 1));
    irq_lines = 0;
    for (int i = 0; i < 20; ++i)
        line_handler();
    EXPECT_EQ(irq_lines, 12);
    z80_state.iff1 = 1;
    line_handler();
    EXPECT_EQ(irq_lines, 0);
}

TEST_F(SchedulerTest, Method1LineInterruptTiming) {
    emu_settings.lineintmode = 1;
    control(0x10, 0x80);
    advance_to(10);
    control(9, 0x8A);
    EXPECT_EQ(next_line_int, 73);
    std::vector<Raise> raises = record(lines() - 11);
    EXPECT_EQ(lines_of(raises), every(73, 10, 304));
    EXPECT_EQ(lines_of(record_frame()), every(73, 10, 304));

    // With line interrupts off nothing moves: the request comes on the same line of a later
    // frame once they are on.
    control(0x00, 0x80);
    advance_to(200);
    EXPECT_EQ(next_line_int, 73);
    control(0x10, 0x80);
    raises = record(lines());
    ASSERT_FALSE(raises.empty());
    EXPECT_EQ(raises[0].line, 73);
}

TEST_F(SchedulerTest, Method1RegisterTenReactions) {
    struct Case {
        const char *what;
        uint8_t linecount_mode;
        uint16_t written_on;
        uint8_t reg10;
        std::vector<uint16_t> expect; // raises over the rest of this frame and the next
    };
    const Case cases[] = {
        {"0xFF, mode 1: exactly one, on the next line", 1, 100, 0xFF, {101}},
        // Above the picture the next request after line 21 is still inside the frame.
        {"0xFF, mode 1 above the picture", 1, 20, 0xFF, {21, 277}},
        {"0xFF, mode 2: line 310 once", 2, 100, 0xFF, {310}},
        {"0xFF, mode 0: none", 0, 100, 0xFF, {}},
        {"224: none", 1, 10, 224, {}},
        {"223: line 287 in every frame", 1, 10, 223, {287, 287}},
        {"inside the picture: counted from the line", 1, 100, 49, {150, 200, 250, 300, 113, 163}},
    };
    emu_settings.lineintmode = 1;
    control(0x10, 0x80);
    for (const Case &c : cases) {
        emu_settings.linecount_mode = c.linecount_mode;
        advance_to(c.written_on);
        control(c.reg10, 0x8A);
        std::vector<uint16_t> got = lines_of(record(2 * lines() - c.written_on - 1));
        if (c.reg10 == 49) got.resize(6);
        EXPECT_EQ(got, c.expect) << c.what;
    }
}

TEST_F(SchedulerTest, Method2LineInterruptTiming) {
    emu_settings.lineintmode = 2;
    control(0x10, 0x80);
    struct Case {
        uint8_t reg10;
        std::vector<uint16_t> expect;
    };
    const Case cases[] = {
        {0, every(27, 1, 219)},
        {9, every(36, 10, 219)},
        {191, {218}},
        {192, {219}},
        {193, {}},
        {0xFF, {}},
    };
    for (const Case &c : cases) {
        control(c.reg10, 0x8A);
        const std::vector<Raise> frame = record_frame();
        EXPECT_EQ(lines_of(frame), c.expect) << "register 10 = " << int(c.reg10);
        for (const Raise &r : frame)
            EXPECT_EQ(r.irq, 1);
    }
    // Frame interrupt on line 220, with the frame flag.
    control(0x00, 0x80);
    control(0x20, 0x81);
    port_in(PORT_VDP_CONTROL);
    EXPECT_EQ(record_frame(), (std::vector<Raise>{{220, 1}}));
    EXPECT_EQ(port_in(PORT_VDP_CONTROL) & 0x80, 0x80);
    // "Always." does not concern method 2.
    control(0x00, 0x81);
    emu_settings.vblank_optional = 0;
    EXPECT_TRUE(record_frame().empty());
}

TEST_F(SchedulerTest, Method2RequestWaitsUntilTaken) {
    emu_settings.lineintmode = 2;
    control(0x20, 0x81);
    advance_to(219);
    irq_lines = 0;
    for (int i = 0; i < 100; ++i)
        line_handler();
    EXPECT_EQ(irq_lines, 1);
    port_in(PORT_VDP_CONTROL); // a status read does not withdraw it
    line_handler();
    EXPECT_EQ(irq_lines, 1);
    z80_state.iff1 = 1;
    line_handler();
    EXPECT_EQ(irq_lines, 0);
}

TEST_F(SchedulerTest, HorizontalScrollUnderMethodTwoWaitsForTheLineEnd) {
    control(0x08, 0x88);
    EXPECT_EQ(hscroll, 0x08); // methods 0 and 1: at once
    emu_settings.lineintmode = 2;
    line_handler(); // hscroll_pending is taken at every line end
    control(0x30, 0x88);
    EXPECT_NE(hscroll, 0x30);
    line_handler();
    EXPECT_EQ(hscroll, 0x30);
}

TEST_F(SchedulerTest, NmiIsTakenAtTheEndOfTheLine) {
    z80_state.nmi_pending = 1;
    line_handler();
    EXPECT_EQ(z80_state.nmi_pending, 0);
}

TEST_F(SchedulerTest, FrameSkipCount) {
    emu_settings.frameskip = 2;
    const uint8_t phase = crosshair_phase;
    std::vector<int> counts;
    for (int f = 0; f < 4; ++f) {
        next_frame();
        counts.push_back(frameskip_count);
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(crosshair_phase, phase); // flipped twice

    // frameskip 0: one frame in 256 is drawn.
    emu_settings.frameskip = 0;
    int drawn = 0;
    for (int f = 0; f < 512; ++f) {
        next_frame();
        if (frameskip_count == 0) ++drawn;
    }
    EXPECT_EQ(drawn, 2);
}

TEST_F(SchedulerTest, CheatCodesArePokedAtTheFrameEnd) {
    par_count = 1;
    par_on[0] = 1;
    par_addr[0] = 0xC123;
    par_value[0] = 0x42;
    par_on[1] = 0;
    par_addr[1] = 0xC124;
    par_value[1] = 0x43;
    par_on[2] = 1;
    par_addr[2] = 0xFFFC; // a paging register: written through and acted on
    par_value[2] = 0x08;
    advance_to(static_cast<uint16_t>(lines() - 1));
    EXPECT_EQ(RAM_C000[0x0123], 0);
    line_handler();
    EXPECT_EQ(RAM_C000[0x0123], 0x42);
    EXPECT_EQ(RAM_C000[0x0124], 0);
    EXPECT_EQ(RAM_C000[0x1FFC], 0x08);
    EXPECT_EQ(mapper_control, 0x08);
    par_count = 0;
    par_on[0] = par_on[2] = 0;
}

TEST_F(SchedulerTest, SpeedMeasurementStopsAfterTenFrames) {
    measuring = 1;
    measured_frames = 0;
    for (int f = 0; f < 9; ++f)
        next_frame();
    EXPECT_EQ(run_state, RUN_EMULATE);
    next_frame();
    EXPECT_NE(run_state, RUN_EMULATE);
    measuring = 0;
}

TEST_F(SchedulerTest, TraceLogRecordsLineInterruptsAcceptedInterruptsAndFrames) {
    const std::filesystem::path old_cwd = std::filesystem::current_path();
    char tmpl[] = "/tmp/corvale_sched_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::filesystem::current_path(tmpl);

    control(0x10, 0x80);
    control(99, 0x8A);
    advance_to(static_cast<uint16_t>(lines() - 1));
    sound_log_create();
    ASSERT_EQ(sound_log_open, 1);
    record(lines());         // a frame mark, then method 0's line interrupts on lines 163 and 263
    RAM_C000[0x1000] = 0x5A; // Z80 address 0xD000
    z80_state.iff1 = 1;
    advance_to(164);              // the interrupt of line 163 is accepted on that line
    emu_settings.lineintmode = 1; // method 1 writes no line records
    control(0x10, 0x8A);
    z80_state.iff1 = 0;
    advance_to(200);
    sound_log_close();

    std::ifstream in("log.log", std::ios::binary);
    const std::string log(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(log, std::string("\xFF"
                               "vline=99,iff1=0\n"
                               "vline=199,iff1=0\n"
                               "\xFF"
                               "vline=99,iff1=1\n"
                               "peek 53248=90\n"));
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(tmpl);
}

// The Z80 as the scheduler hands it requests: a running program at 0x1234, stack in RAM.
class SchedulerDeliveryTest : public SchedulerTest {
  protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        z80_state.pc = 0x1234;
        z80_state.sp = 0xDFF0;
        z80_state.im = 1;
    }
    static uint16_t stack_word(uint16_t address) {
        return static_cast<uint16_t>(z80_read_byte(address) | z80_read_byte(address + 1) << 8);
    }
};

TEST_F(SchedulerDeliveryTest, FrameInterruptIsTakenAtTheWrap) {
    control(0x20, 0x81);
    advance_to(static_cast<uint16_t>(lines() - 1));
    z80_state.iff1 = z80_state.iff2 = 1;
    z80_state.halted = 1;
    cycles_left = -3;
    line_handler();
    EXPECT_EQ(vline, 0);
    EXPECT_EQ(z80_state.pc, 0x0038);
    EXPECT_EQ(z80_state.iff1, 0);
    EXPECT_EQ(z80_state.halted & 1, 0);
    EXPECT_EQ(z80_state.sp, 0xDFEE);
    EXPECT_EQ(stack_word(0xDFEE), 0x1234);
    EXPECT_EQ(cycles_left, 228 - 3 - 13); // the acceptance costs 13 T-states in mode 1
    EXPECT_EQ(irq_lines, 0);
}

TEST_F(SchedulerDeliveryTest, PauseReachesTheNmiWithInterruptsOffAfterAMaskableOne) {
    // Interrupts off: the NMI alone, at the end of the line.
    z80_state.nmi_pending = 1;
    line_handler();
    EXPECT_EQ(z80_state.pc, 0x0066);
    EXPECT_EQ(stack_word(z80_state.sp), 0x1234);

    // A maskable request and the NMI on the same line: the maskable one first.
    z80_state.pc = 0x1234;
    z80_state.sp = 0xDFF0;
    z80_state.iff1 = 1;
    emu_settings.lineintmode = 2;
    control(0x20, 0x81);
    advance_to(M2_FRAME_LINE - 1);
    z80_state.pc = 0x1234;
    z80_state.sp = 0xDFF0;
    z80_state.nmi_pending = 1;
    line_handler();
    EXPECT_EQ(z80_state.pc, 0x0066);
    EXPECT_EQ(stack_word(0xDFEC), 0x0038);
    EXPECT_EQ(stack_word(0xDFEE), 0x1234);
}

// Which scan line draws which picture line, on which frames, with which renderer: watched
// through the host screen, filled with 0xEE beforehand.
class SchedulerDrawingTest : public SchedulerTest {
  protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        render_mode = RENDER_SMS;
        std::memset(display_memory(), 0xEE, PC_SCREEN_WIDTH * PC_SCREEN_HEIGHT);
    }
    static uint8_t shown(int picture_line) { return scr_line[picture_line][100]; }
};

TEST_F(SchedulerDrawingTest, PictureLinesOnDrawnFramesOnly) {
    // Display off: a drawn line is host colour 0x10.
    emu_settings.frameskip = 2;
    frameskip_count = 1; // this frame is skipped
    advance_to(static_cast<uint16_t>(lines() - 1));
    for (int line : {0, 100, 191})
        EXPECT_EQ(shown(line), 0xEE) << line;
    advance_to(first_line - 1);
    EXPECT_EQ(frameskip_count, 0);
    EXPECT_EQ(shown(0), 0xEE);
    advance_to(first_line); // the call that reaches line 64 draws picture line 0
    EXPECT_EQ(shown(0), DAC_BLANKED);
    EXPECT_EQ(shown(1), 0xEE);
    advance_to(end_line - 1);
    EXPECT_EQ(shown(191), DAC_BLANKED);
}

TEST_F(SchedulerDrawingTest, MethodTwoDrawsFromLineTwentyEight) {
    emu_settings.lineintmode = 2;
    advance_to(27);
    EXPECT_EQ(shown(0), 0xEE);
    advance_to(28);
    EXPECT_EQ(shown(0), DAC_BLANKED);
    advance_to(M2_FRAME_LINE - 1);
    EXPECT_EQ(shown(191), DAC_BLANKED);
}

TEST_F(SchedulerDrawingTest, RendererByModeAndRenderMode) {
    control(0x40, 0x81); // display on
    // Tile 0 is colour 0 in mode 4; in the TMS9918 mode its colour bytes say 14 on 0.
    std::memset(VRAM + 0x2000, 0x0E, 0x1000);
    advance_to(first_line);
    EXPECT_EQ(shown(0), 0);
    control(0x00, 0x80); // mode 4 off ...
    control(0x03, 0x84); // ... and register 4 at 3
    advance_to(first_line + 1);
    EXPECT_EQ(shown(1), 14);
    // No drawing at all in the render mode without a picture, except the TMS9918 lines.
    control(0x04, 0x80);
    render_mode = RENDER_NONE;
    advance_to(first_line + 2);
    EXPECT_EQ(shown(2), 0xEE);
}

} // namespace
