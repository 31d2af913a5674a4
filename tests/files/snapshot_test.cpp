// Snapshot files: the layout field by field, the control pair and the R byte, the machine
// restored through the ports and the mapper, the file names, and the files a load refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/boards.h"
#include "files/files_fixture.h"
#include "files/snapshot.h"
#include "sound/psg.h"
#include "sound/ym2413.h"
#include "video/ports.h"
#include "video/scheduler.h"
#include "z80/z80.h"

namespace {

constexpr size_t SMS_SIZE = 57534; // the format's two lengths
constexpr size_t GG_SIZE = 57566;

// Everything a snapshot holds, and what the load derives from it, as plain copies.
struct machine_copy {
    std::vector<uint8_t> ram, vram, vpal, bram0, bram1, ym;
    std::vector<uint8_t> bytes; // the single-byte fields, in a fixed order
    std::vector<uint16_t> words;
    std::vector<uint8_t> dac;
    bool operator==(const machine_copy &) const = default;
};

machine_copy copy_machine() {
    machine_copy c;
    c.ram.assign(RAM_C000, RAM_C000 + SLICE_SIZE);
    c.vram.assign(VRAM, VRAM + VRAM_SIZE);
    c.vpal.assign(VPAL, VPAL + VPAL_SIZE);
    c.bram0.assign(BRAM[0], BRAM[0] + BRAM_BANK_SIZE);
    c.bram1.assign(BRAM[1], BRAM[1] + BRAM_BANK_SIZE);
    c.ym.assign(ym_regs, ym_regs + 256);
    const z80_registers &z = z80_state;
    c.bytes = {gg_cart,
               gg_mode,
               emu_settings.language,
               emu_settings.fmsound,
               gg_port0,
               gg_port1,
               gg_port2,
               gg_port3,
               gg_port4,
               gg_port5,
               gg_stereo,
               io_control,
               psg_latch_pending,
               psg_latch,
               hscroll,
               vscroll,
               ctrl_pending,
               ctrl_first,
               cram_target,
               display_on,
               line_counter,
               port_de,
               ym_addr,
               fm_detect,
               mapper_control,
               frame1_bank,
               frame2_bank,
               z.i,
               z.r,
               z.r7,
               z.iff1,
               z.iff2,
               z.im};
    c.bytes.insert(c.bytes.end(), vdp_reg, vdp_reg + VDP_REGISTERS);
    c.words = {z.af,
               z.bc,
               z.de,
               z.hl,
               z.af_alt,
               z.bc_alt,
               z.de_alt,
               z.hl_alt,
               z.ix,
               z.iy,
               z.sp,
               z.pc,
               vline,
               vdp_addr,
               vdp_read_addr,
               vdp_write_addr,
               vdp_addr_mask,
               psg_regs[0],
               psg_regs[7],
               static_cast<uint16_t>(name_table - VRAM),
               static_cast<uint16_t>(sat_y - VRAM)};
    pc_picture now;
    pc_read_current(&now);
    c.dac.assign(&now.dac[0][0], &now.dac[0][0] + 67 * 3);
    return c;
}

class SnapshotTest : public files_fixture {
  protected:
    // A machine in which every saved field holds a value of its own, set the way a game sets
    // it where there is a port for it.
    void set_distinct_state() {
        emu_settings.language = 1;
        emu_settings.fmsound = 0;
        gg_port0 = 0x81;
        gg_port1 = 0x11;
        gg_port2 = 0x12;
        gg_port3 = 0x13;
        gg_port4 = 0x14;
        gg_port5 = 0x2D;
        psg_stereo_write(0x5A);
        io_control = 0xF5;
        for (int n = 0; n < 8; ++n)
            psg_regs[n] = static_cast<uint16_t>(0x100 * n + 0x20 + n);
        psg_latch_pending = 1;
        psg_latch = 0x9C;
        const uint8_t regs[11] = {0x36, 0xE0, 0xFD, 0xFF, 0xFF, 0xFB, 0xFF, 0x05, 0x21, 0x42, 0x63};
        for (uint8_t n = 0; n < 11; ++n) {
            port_out(PORT_VDP_CONTROL, regs[n]);
            port_out(PORT_VDP_CONTROL, static_cast<uint8_t>(0x80 + n));
        }
        port_out(PORT_VDP_CONTROL, 0x34); // VRAM write set-up at 0x1234
        port_out(PORT_VDP_CONTROL, 0x52);
        port_out(PORT_VDP_CONTROL, 0x77); // the first byte of the next pair
        vline = 0x0123;
        line_counter = 0x45;
        port_de = 0x6D;
        ym_addr = 0x2E;
        fm_detect = 0x03;
        for (int i = 0; i < 256; ++i)
            ym_regs[i] = static_cast<uint8_t>(3 * i);
        for (int i = 0; i < SLICE_SIZE; ++i)
            RAM_C000[i] = static_cast<uint8_t>(7 * i);
        for (int i = 0; i < VRAM_SIZE; ++i)
            VRAM[i] = static_cast<uint8_t>(13 * i + 1);
        for (int i = 0; i < VPAL_SIZE; ++i)
            VPAL[i] = static_cast<uint8_t>((5 * i + 1) & 0x3F);
        for (int i = 0; i < BRAM_BANK_SIZE; ++i) {
            BRAM[0][i] = static_cast<uint8_t>(i ^ 0x5A);
            BRAM[1][i] = static_cast<uint8_t>(i + 3);
        }
        mapper_write(MAPPER_CONTROL, 0x08); // cartridge RAM bank 0 at 0x8000
        mapper_write(MAPPER_FRAME1, 3);
        mapper_write(MAPPER_FRAME2, 2);
        z80_registers &z = z80_state;
        z.af = 0xA1F2;
        z.bc = 0xB3C4;
        z.de = 0xD5E6;
        z.hl = 0x4758;
        z.pc = 0x1A2B;
        z.sp = 0xDFF0;
        z.i = 0x3D;
        z.r = 0x45;
        z.r7 = 0x80;
        z.bc_alt = 0x0102;
        z.de_alt = 0x0304;
        z.hl_alt = 0x0506;
        z.af_alt = 0x0708;
        z.iy = 0x090A;
        z.ix = 0x0B0C;
        z.iff1 = 1;
        z.iff2 = 0;
        z.im = 2;
    }

    // Saves the machine as a new file dir/name with the extension of its kind; returns the
    // file's bytes.
    std::vector<uint8_t> save(const std::string &name) {
        const std::string file = name + (gg_cart ? ".ggd" : ".msd");
        std::filesystem::remove(dir.path(file));
        set_work_path(dir.path(name));
        EXPECT_EQ(save_snapshot(), 1);
        return dir.read(file);
    }
    uint8_t load(const std::string &name) {
        set_work_path(dir.path(name));
        return load_snapshot();
    }
};

struct offset_case {
    const char *what;
    size_t offset;
    uint8_t value;
};

// The offsets of the format's table; a Game Gear file moves everything after the colour RAM.
TEST_F(SnapshotTest, EveryFieldLiesAtItsOffset) {
    set_distinct_state();
    std::vector<uint8_t> file = save("layout");
    ASSERT_EQ(file.size(), SMS_SIZE);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(file.data()), 9),
              std::string("V8E SNAP\0", 9));
    const offset_case cases[] = {
        {"version", 9, 0},
        {"gg_cart", 10, 0},
        {"language", 11, 1},
        {"fmsound", 12, 0},
        {"gg_port0", 13, 0x81},
        {"gg_port1", 14, 0x11},
        {"gg_port5", 18, 0x2D},
        {"gg_stereo", 19, 0x5A},
        {"reserved", 20, 0},
        {"io_control", 21, 0xF5},
        {"psg_regs[0] low", 22, 0x20},
        {"psg_regs[0] high", 23, 0x00},
        {"psg_regs[7] low", 36, 0x27},
        {"psg_regs[7] high", 37, 0x07},
        {"psg_latch_pending", 38, 1},
        {"psg_latch", 39, 0x9C},
        {"register 0", 40, 0x36},
        {"register 7", 47, 0x05},
        {"hscroll", 48, 0x21},
        {"vscroll", 49, 0x42},
        {"register 10", 50, 0x63},
        {"control pair low", 51, 0x34},
        {"control pair high + 0x40", 52, 0x52},
        {"ctrl_pending", 53, 1},
        {"ctrl_first", 54, 0x77},
        {"vline low", 55, 0x23},
        {"vline high", 56, 0x01},
        {"line_counter", 57, 0x45},
        {"port_de", 58, 0x6D},
        {"ym_addr", 59, 0x2E},
        {"fm_detect", 60, 0x03},
        {"ym_regs[0]", 61, 0},
        {"ym_regs[0x3F]", 124, 3 * 0x3F},
        {"mapper_control", 125, 0x08},
        {"reserved", 126, 0},
        {"frame1_bank", 127, 3},
        {"frame2_bank", 128, 2},
        {"RAM_C000[1]", 130, 7},
        {"RAM_C000[0x1FF0]", 129 + 0x1FF0, static_cast<uint8_t>(7 * 0x1FF0)},
        {"RAM_C000[0x1FFF]: the copy of frame 2's register", 8320, 2},
        {"VRAM[0]", 8321, 1},
        {"VRAM[0x3FFF]", 24704, static_cast<uint8_t>(13 * 0x3FFF + 1)},
        {"VPAL[0]", 24705, 1},
        {"VPAL[31]", 24736, (5 * 31 + 1) & 0x3F},
        {"BRAM bank 0 [0]", 24737, 0x5A},
        {"BRAM bank 1 [0]", 41121, 3},
        {"BRAM bank 1 [0x3FFF]", 57504, static_cast<uint8_t>(0x3FFF + 3)},
        {"F", 57505, 0xF2},
        {"A", 57506, 0xA1},
        {"C", 57507, 0xC4},
        {"B", 57508, 0xB3},
        {"L", 57509, 0x58},
        {"H", 57510, 0x47},
        {"pc low", 57511, 0x2B},
        {"pc high", 57512, 0x1A},
        {"sp low", 57513, 0xF0},
        {"i", 57515, 0x3D},
        {"R", 57516, 0xC5},
        {"E", 57517, 0xE6},
        {"C'", 57519, 0x02},
        {"E'", 57521, 0x04},
        {"L'", 57523, 0x06},
        {"F'", 57525, 0x08},
        {"A'", 57526, 0x07},
        {"iy low", 57527, 0x0A},
        {"ix low", 57529, 0x0C},
        {"iff1", 57531, 1},
        {"iff2", 57532, 0},
        {"im", 57533, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(file[c.offset], c.value) << c.what << " at " << c.offset;

    gg_cart = 1;
    std::vector<uint8_t> gg = save("layout");
    ASSERT_EQ(gg.size(), GG_SIZE);
    const offset_case gg_cases[] = {
        {"gg_cart", 10, 1},
        {"VPAL[32]", 24737, (5 * 32 + 1) & 0x3F},
        {"VPAL[63]", 24768, (5 * 63 + 1) & 0x3F},
        {"BRAM bank 0 [0]", 24769, 0x5A},
        {"BRAM bank 1 [0]", 41153, 3},
        {"F", 57537, 0xF2},
        {"im", 57565, 2},
    };
    for (const auto &c : gg_cases)
        EXPECT_EQ(gg[c.offset], c.value) << "Game Gear: " << c.what << " at " << c.offset;
}

TEST_F(SnapshotTest, ControlPairCarriesTheAddressAndTheTarget) {
    struct pair_case {
        uint16_t vdp_addr;
        uint8_t cram_target;
        uint8_t low, high;
    };
    const pair_case cases[] = {
        {0x3C00, 0, 0x00, 0x7C},
        {0x3C00, 1, 0x00, 0xFC},
        {0x1234, 0, 0x34, 0x52},
        {0x001F, 1, 0x1F, 0xC0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vdp_addr);
        vdp_addr = c.vdp_addr;
        cram_target = c.cram_target;
        std::vector<uint8_t> file = save("pair");
        EXPECT_EQ(file[51], c.low);
        EXPECT_EQ(file[52], c.high);

        // Replayed to the control port, the pair sets the address up again.
        vdp_addr = 0x2222;
        cram_target = 1 - c.cram_target;
        ASSERT_EQ(load("pair.msd"), 0);
        EXPECT_EQ(cram_target, c.cram_target);
        if (c.cram_target) {
            EXPECT_EQ(vdp_addr, c.low & 0x1F); // the colour RAM takes the low address bits
            EXPECT_EQ(vdp_write_addr, c.low & 0x1F);
        } else {
            EXPECT_EQ(vdp_addr, c.vdp_addr);
            EXPECT_EQ(vdp_write_addr, c.vdp_addr);
            EXPECT_EQ(vdp_read_addr, c.vdp_addr - 1);
        }
    }
}

TEST_F(SnapshotTest, RByteIsROrR7) {
    struct r_case {
        const char *what;
        uint8_t r, r7;
        uint8_t byte;
        uint8_t loaded_r, loaded_r7;
    };
    const r_case cases[] = {
        {"bit 7 from LD R,A", 0x45, 0x80, 0xC5, 0x45, 0x80},
        {"bit 7 clear", 0x45, 0x00, 0x45, 0x45, 0x00},
        // The count runs through bit 7, and the format has one byte for both: what was counted
        // into bit 7 comes back as bit 7.
        {"counted into bit 7", 0x85, 0x00, 0x85, 0x05, 0x80},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        z80_state.r = c.r;
        z80_state.r7 = c.r7;
        EXPECT_EQ(save("r")[57516], c.byte);
        z80_state.r = z80_state.r7 = 0;
        ASSERT_EQ(load("r.msd"), 0);
        EXPECT_EQ(z80_state.r, c.loaded_r);
        EXPECT_EQ(z80_state.r7, c.loaded_r7);
    }
}

TEST_F(SnapshotTest, LoadRestoresTheMachineThroughItsPorts) {
    set_distinct_state();
    RAM_C000[0x1FFE] = 0x99; // the game's RAM over the copy of frame 1's register
    const machine_copy saved = copy_machine();
    save("whole");

    machine_reset();
    use_cartridge(4); // the reset forgot the cartridge's mask
    gg_cart = 0;
    std::memset(RAM_C000, 0, SLICE_SIZE);
    std::memset(VRAM, 0, VRAM_SIZE);
    std::memset(VPAL, 0, VPAL_SIZE);
    std::memset(BRAM[0], 0, BRAM_BANK_SIZE);
    std::memset(BRAM[1], 0, BRAM_BANK_SIZE);
    std::memset(ym_regs, 0, sizeof ym_regs);
    emu_settings.language = 0;
    emu_settings.fmsound = 1;
    port_out(PORT_VDP_CONTROL, 0x99); // the running game left a control pair half written
    ASSERT_NE(copy_machine(), saved);

    ASSERT_EQ(load("whole.msd"), 0);
    // ym_regs from 0x40 on are not in the file.
    for (int i = 0x40; i < 256; ++i)
        ym_regs[i] = static_cast<uint8_t>(3 * i);
    const machine_copy loaded = copy_machine();
    EXPECT_EQ(loaded.ram, saved.ram);
    EXPECT_EQ(loaded.vram, saved.vram);
    EXPECT_EQ(std::vector<uint8_t>(loaded.vpal.begin(), loaded.vpal.begin() + 32),
              std::vector<uint8_t>(saved.vpal.begin(), saved.vpal.begin() + 32));
    EXPECT_EQ(loaded.bram0, saved.bram0);
    EXPECT_EQ(loaded.bram1, saved.bram1);
    EXPECT_EQ(loaded.ym, saved.ym);
    EXPECT_EQ(loaded.bytes, saved.bytes);
    EXPECT_EQ(loaded.words, saved.words);
    // Colour RAM entries 0-31 are host colours 0-31 (each 2-bit component v on the 6-bit
    // scale 16v + 15), and the border is the backdrop register 7 (5) picks: entry 0x15.
    auto level = [](int v) { return v ? 16 * v + 15 : 0; };
    for (int n = 0; n < 32; ++n)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(loaded.dac[3 * n + c], level((VPAL[n] >> (2 * c)) & 3)) << "colour " << n;
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(loaded.dac[3 * DAC_BORDER + c], level((VPAL[0x15] >> (2 * c)) & 3));
    // The decoded state followed the replayed registers; the paging follows the registers.
    EXPECT_EQ(name_table, VRAM + 0x3000);
    EXPECT_EQ(sat_y, VRAM + 0x3D00);
    EXPECT_EQ(sprite_tile_base, 256);
    EXPECT_EQ(display_on, 1);
    EXPECT_EQ(read(0x4000), 4);          // ROM page 3
    EXPECT_EQ(read(0x8001), BRAM[0][1]); // cartridge RAM bank 0
    EXPECT_EQ(frame1_bank, 3);
    EXPECT_EQ(RAM_C000[0x1FFE], 0x99); // the RAM image is read after the registers
}

TEST_F(SnapshotTest, GameGearSnapshotSwitchesAMasterSystemToGameGear) {
    gg_cart = 1;
    gg_mode = 1;
    for (int i = 0; i < VPAL_SIZE; ++i)
        VPAL[i] = static_cast<uint8_t>(0x80 + i);
    VPAL[2] = 0x0F; // colour 1: red 15, green 0
    VPAL[3] = 0x00; //           blue 0
    save("gg");

    gg_cart = 0;
    gg_mode = 0;
    machine_reset();
    std::memset(VPAL, 0, VPAL_SIZE);
    ASSERT_EQ(load("gg.ggd"), 0);
    EXPECT_EQ(gg_cart, 1);
    EXPECT_EQ(gg_mode, 1);
    for (int i = 4; i < VPAL_SIZE; ++i)
        EXPECT_EQ(VPAL[i], 0x80 + i) << "colour RAM byte " << i; // all 64 bytes read
    pc_picture now;
    pc_read_current(&now);
    EXPECT_EQ(now.dac[1][0], 63);
    EXPECT_EQ(now.dac[1][1], 0);
    EXPECT_EQ(now.dac[1][2], 0);
    // Colour 31 from bytes 0xBE, 0xBF: red 14, green 11, blue 15 on the 6-bit scale 4v + 3.
    EXPECT_EQ(now.dac[31][0], 59);
    EXPECT_EQ(now.dac[31][1], 47);
    EXPECT_EQ(now.dac[31][2], 63);
    // The colour map for colour approximation is the Game Gear's, rebuilt: colour 1 is red 3.
    EXPECT_EQ(colour_map, gg_approx);
    EXPECT_EQ(gg_approx[1], 0x03);

    // Back to a Master System snapshot: 32 colour bytes are read, the rest stay.
    gg_cart = 0;
    gg_mode = 0;
    std::memset(VPAL, 0x11, 32);
    save("sms");
    gg_cart = gg_mode = 1;
    std::memset(VPAL, 0x22, VPAL_SIZE);
    ASSERT_EQ(load("sms.msd"), 0);
    EXPECT_EQ(gg_cart, 0);
    EXPECT_EQ(VPAL[31], 0x11);
    EXPECT_EQ(VPAL[32], 0x22);
    EXPECT_EQ(colour_map, VPAL);
}

TEST_F(SnapshotTest, FrameRegistersAreMaskedByTheRunningCartridge) {
    struct mask_case {
        const char *what;
        uint8_t frame1, frame2;
        int running_pages;
        uint8_t bank1, bank2;         // the registers after the load
        uint8_t byte_4000, byte_8000; // page + 1 of what is seen there
    };
    const mask_case cases[] = {
        {"same cartridge", 5, 6, 8, 5, 6, 6, 7},
        {"8 pages into 4: pages 5 and 6 are 1 and 2", 5, 6, 4, 1, 2, 2, 3},
        {"into 3 pages: page 3 mirrors page 0", 7, 6, 3, 3, 2, 1, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        use_cartridge(8);
        mapper_write(MAPPER_FRAME1, c.frame1);
        mapper_write(MAPPER_FRAME2, c.frame2);
        save("pages");
        use_cartridge(c.running_pages);
        ASSERT_EQ(load("pages.msd"), 0);
        EXPECT_EQ(frame1_bank, c.bank1);
        EXPECT_EQ(frame2_bank, c.bank2);
        EXPECT_EQ(read(0x4000), c.byte_4000);
        EXPECT_EQ(read(0xBFFF), c.byte_8000);
    }
}

TEST_F(SnapshotTest, RefusedFilesLeaveTheMachineUnchanged) {
    set_distinct_state();
    const std::vector<uint8_t> good = save("good");
    std::vector<uint8_t> gg_length = good;
    gg_length.resize(GG_SIZE, 0);
    std::vector<uint8_t> gg_kind = good;
    gg_kind[10] = 1;
    std::vector<uint8_t> wrong_id = good;
    wrong_id[0] = 'W';
    std::vector<uint8_t> short_file = good;
    short_file.pop_back();
    std::vector<uint8_t> long_file = good;
    long_file.push_back(0);
    struct refused_case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    const refused_case cases[] = {
        {"one byte short", short_file},
        {"one byte over", long_file},
        {"a Game Gear length for a Master System snapshot", gg_length},
        {"a Master System length for a Game Gear snapshot", gg_kind},
        {"wrong identification", wrong_id},
        {"only the identification", std::vector<uint8_t>(good.begin(), good.begin() + 9)},
        {"empty", {}},
    };
    // A machine that differs from the snapshot in every field.
    machine_reset();
    std::memset(RAM_C000, 0xA5, SLICE_SIZE);
    std::memset(VRAM, 0x5A, VRAM_SIZE);
    z80_state.pc = 0x4321;
    const machine_copy before = copy_machine();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("bad.msd", c.bytes);
        testing::internal::CaptureStdout();
        EXPECT_EQ(load("bad.msd"), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // refused without a message
        EXPECT_EQ(copy_machine(), before);
    }

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(load("missing.msd"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "File " + dir.path("missing.msd") + " not present\n");
    const std::string report = testing::internal::GetCapturedStderr();
    // The standard report: the word "Error:", then ": ", then the system's text.
    EXPECT_EQ(report.rfind("Error:: ", 0), 0u) << report;
    EXPECT_EQ(copy_machine(), before);
}

TEST_F(SnapshotTest, NewerVersionWarnsAndLoads) {
    z80_state.pc = 0x1357;
    std::vector<uint8_t> file = save("newer");
    file[9] = 1;
    dir.write("newer.msd", file);
    z80_state.pc = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(load("newer.msd"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning!  Version number higher than 0!\n");
    EXPECT_EQ(z80_state.pc, 0x1357);
}

TEST_F(SnapshotTest, ExtensionFollowsTheMachineKind) {
    struct name_case {
        const char *typed;
        uint8_t gg;
        const char *written;
    };
    const name_case cases[] = {
        {"one.msd", 1, "one.ggd"},
        {"two.ggd", 0, "two.msd"},
        {"three.sms", 0, "three.msd"},
        {"four", 1, "four.ggd"},
        {"shots.v2/five", 0, "shots.v2/five.msd"},
        {"six.b.c", 0, "six.b.msd"},
    };
    std::filesystem::create_directory(dir.path("shots.v2"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        gg_cart = c.gg;
        set_work_path(dir.path(c.typed));
        EXPECT_EQ(save_snapshot(), 1);
        EXPECT_EQ(std::string(work_path), dir.path(c.written));
        EXPECT_EQ(dir.read(c.written).size(), c.gg ? GG_SIZE : SMS_SIZE);
    }
}

// A snapshot the program wrote before it knew other boards (taken from a 128 KB slide show at
// its seventh slide, page 6 in frame 1): it loads as it always did, on the Sega board, and the
// program writes it back byte for byte.
TEST_F(SnapshotTest, SnapshotFromBeforeTheBoardsLoadsOnTheSegaBoard) {
    const std::string fixture = "tests/fixtures/snapshots/sega-board-before-boards.msd";
    std::filesystem::copy_file(fixture, dir.path("old.msd"));
    const std::vector<uint8_t> old_file = dir.read("old.msd");
    ASSERT_EQ(old_file.size(), SMS_SIZE);
    ASSERT_EQ(old_file[126], 0); // the spare byte every earlier snapshot holds
    use_cartridge(8);
    board = BOARD_KOREAN; // whatever ran before: the snapshot's board replaces it
    board_watch = 1;
    ASSERT_EQ(load("old.msd"), 0);
    EXPECT_EQ(board, BOARD_SEGA);
    EXPECT_EQ(board_watch, 0);
    EXPECT_EQ(mapper_control, old_file[125]);
    EXPECT_EQ(frame1_bank, 6);
    EXPECT_EQ(read(0x4000), 7);
    EXPECT_EQ(read(0x8000), old_file[128] + 1);
    EXPECT_EQ(read(0x0000), 1);
    EXPECT_TRUE(std::equal(RAM_C000, RAM_C000 + SLICE_SIZE, old_file.begin() + 129));
    EXPECT_EQ(z80_state.pc, old_file[57505 + 6] | old_file[57505 + 7] << 8);
    EXPECT_EQ(save("again"), old_file);
}

// The other boards keep their number in the spare byte and their registers where the Sega
// board keeps its control byte and two frames.
TEST_F(SnapshotTest, EveryBoardComesBackWithItsRegisters) {
    struct board_case {
        uint8_t kind;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
        uint8_t byte125, byte127, byte128;
        uint8_t slot0, slot1, slot2, at_a000; // page + 1 seen at 0x0000, 0x4000, 0x8000, 0xA000
    };
    const board_case cases[] = {
        {BOARD_CODEMASTERS, {{0x0000, 3}, {0x4000, 0x85}, {0x8000, 6}}, 3, 0x85, 6, 4, 6, 7, 0x5A},
        {BOARD_KOREAN, {{0xA000, 5}}, 0, 0, 5, 1, 2, 6, 6},
        {BOARD_NONE, {{0xFFFF, 5}}, 0, 0, 0, 1, 2, 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(board_name(c.kind));
        use_cartridge(8);
        board = c.kind;
        board_watch = c.kind != BOARD_NONE;
        set_initial_map();
        for (const auto &w : c.writes) {
            *z80_write_pointer(w.first) = w.second;
            mapper_write(w.first, w.second);
        }
        if (c.kind == BOARD_CODEMASTERS) *z80_write_pointer(0xA000) = 0x5A; // on-board RAM
        const std::vector<uint8_t> file = save("board");
        EXPECT_EQ(file[126], c.kind);
        EXPECT_EQ(file[125], c.byte125);
        EXPECT_EQ(file[127], c.byte127);
        EXPECT_EQ(file[128], c.byte128);

        machine_reset(); // the Sega board at power-on
        use_cartridge(8);
        ASSERT_EQ(load("board.msd"), 0);
        EXPECT_EQ(board, c.kind);
        EXPECT_EQ(board_watch, c.kind != BOARD_NONE);
        EXPECT_EQ(read(0x0000), c.slot0);
        EXPECT_EQ(read(0x4000), c.slot1);
        EXPECT_EQ(read(0x8000), c.slot2);
        EXPECT_EQ(read(0xA000), c.at_a000);
    }
}

TEST_F(SnapshotTest, UnknownBoardNumberLoadsOnTheSegaBoard) {
    use_cartridge(8);
    mapper_write(MAPPER_FRAME2, 3);
    std::vector<uint8_t> file = save("odd");
    file[126] = 9;
    dir.write("odd.msd", file);
    board = BOARD_NONE;
    ASSERT_EQ(load("odd.msd"), 0);
    EXPECT_EQ(board, BOARD_SEGA);
    EXPECT_EQ(read(0x8000), 4);
}

} // namespace
