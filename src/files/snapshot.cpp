// Whole-machine snapshots: processor, memory and paging, VDP, PSG and YM2413 registers, Game
// Gear ports and battery RAM in one file of fixed layout. The layout table below is the one
// place that says where each field lies; the writer and the reader both go through it.
#include "files/snapshot.h"

#include <cstdio>
#include <cstring>

#include "core/boards.h"
#include "core/cartridge.h"
#include "core/machine.h"
#include "core/report.h"
#include "core/settings.h"
#include "files/save_file.h"
#include "sound/psg.h"
#include "sound/psg_sampled.h"
#include "sound/ym2413.h"
#include "video/display.h"
#include "video/ports.h"
#include "video/scheduler.h"
#include "video/vdp.h"
#include "z80/z80.h"

// --- The file layout -----------------------------------------------------------------------

// The fields, named in file order.
enum snap_field : uint8_t {
    SNAP_IDENT,
    SNAP_VERSION,
    SNAP_GG_CART,
    SNAP_LANGUAGE,
    SNAP_FMSOUND,
    SNAP_GG_PORT0,
    SNAP_GG_PORTS,
    SNAP_GG_STEREO,
    SNAP_RESERVED1,
    SNAP_IO_CONTROL,
    SNAP_PSG_REGS,
    SNAP_PSG_PENDING,
    SNAP_PSG_LATCH,
    SNAP_VDP_REGS,
    SNAP_HSCROLL,
    SNAP_VSCROLL,
    SNAP_VDP_REG10,
    SNAP_VDP_CONTROL,
    SNAP_CTRL_PENDING,
    SNAP_CTRL_FIRST,
    SNAP_VLINE,
    SNAP_LINE_COUNTER,
    SNAP_PORT_DE,
    SNAP_YM_ADDR,
    SNAP_FM_DETECT,
    SNAP_YM_REGS,
    SNAP_MAPPER_CTRL,
    SNAP_BOARD,
    SNAP_FRAME1,
    SNAP_FRAME2,
    SNAP_RAM,
    SNAP_VRAM,
    SNAP_VPAL,
    SNAP_BRAM0,
    SNAP_BRAM1,
    SNAP_AF,
    SNAP_BC,
    SNAP_HL,
    SNAP_PC,
    SNAP_SP,
    SNAP_I,
    SNAP_R,
    SNAP_DE,
    SNAP_BC_ALT,
    SNAP_DE_ALT,
    SNAP_HL_ALT,
    SNAP_AF_ALT,
    SNAP_IY,
    SNAP_IX,
    SNAP_IFF1,
    SNAP_IFF2,
    SNAP_IM,
    SNAP_FIELD_COUNT
};

struct snap_layout_entry {
    snap_field field;
    uint16_t size; // bytes in a Master System snapshot
};

// The file, field by field. All multi-byte values are little-endian.
constexpr snap_layout_entry snap_layout[SNAP_FIELD_COUNT] = {
    {SNAP_IDENT, 9},        // "V8E SNAP" and a zero byte
    {SNAP_VERSION, 1},      // 0
    {SNAP_GG_CART, 1},      // 1: a Game Gear snapshot, whose colour RAM is 64 bytes
    {SNAP_LANGUAGE, 1},     // emu_settings.language
    {SNAP_FMSOUND, 1},      // emu_settings.fmsound
    {SNAP_GG_PORT0, 1},     // Game Gear port 0
    {SNAP_GG_PORTS, 5},     // Game Gear ports 1-5
    {SNAP_GG_STEREO, 1},    // Game Gear stereo register
    {SNAP_RESERVED1, 1},    // written 0, ignored when read
    {SNAP_IO_CONTROL, 1},   // port 0x3F
    {SNAP_PSG_REGS, 16},    // psg_regs 0-7, two bytes each
    {SNAP_PSG_PENDING, 1},  // psg_latch_pending
    {SNAP_PSG_LATCH, 1},    // psg_latch
    {SNAP_VDP_REGS, 8},     // VDP registers 0-7
    {SNAP_HSCROLL, 1},      // register 8
    {SNAP_VSCROLL, 1},      // register 9
    {SNAP_VDP_REG10, 1},    // register 10
    {SNAP_VDP_CONTROL, 2},  // the control pair that sets vdp_addr and the target up again
    {SNAP_CTRL_PENDING, 1}, // ctrl_pending
    {SNAP_CTRL_FIRST, 1},   // ctrl_first
    {SNAP_VLINE, 2},        // the scan line
    {SNAP_LINE_COUNTER, 1}, // the VDP's line counter
    {SNAP_PORT_DE, 1},      // port 0xDE
    {SNAP_YM_ADDR, 1},      // YM2413 address latch
    {SNAP_FM_DETECT, 1},    // YM2413 detection latch
    {SNAP_YM_REGS, 64},     // YM2413 registers 0x00-0x3F
    // The board's registers. The board byte was a spare byte that every earlier snapshot holds
    // as 0, the Sega board's number; the other boards keep their registers in the Sega board's
    // three places (boards.h).
    {SNAP_MAPPER_CTRL, 1},  // paging register 0xFFFC
    {SNAP_BOARD, 1},        // the cartridge board
    {SNAP_FRAME1, 1},       // paging register 0xFFFE
    {SNAP_FRAME2, 1},       // paging register 0xFFFF
    {SNAP_RAM, 8192},       // RAM_C000
    {SNAP_VRAM, 16384},     // VRAM
    {SNAP_VPAL, 32},        // colour RAM (64 bytes in a Game Gear snapshot)
    {SNAP_BRAM0, 16384},    // battery RAM bank 0
    {SNAP_BRAM1, 16384},    // battery RAM bank 1
    {SNAP_AF, 2},           // Z80 registers: F first, then A
    {SNAP_BC, 2},           // C, then B
    {SNAP_HL, 2},           // L, then H
    {SNAP_PC, 2},           {SNAP_SP, 2},     {SNAP_I, 1},      {SNAP_R, 1}, // r OR r7
    {SNAP_DE, 2},           {SNAP_BC_ALT, 2}, {SNAP_DE_ALT, 2}, {SNAP_HL_ALT, 2},
    {SNAP_AF_ALT, 2}, // F' first
    {SNAP_IY, 2},           {SNAP_IX, 2},     {SNAP_IFF1, 1},   {SNAP_IFF2, 1},
    {SNAP_IM, 1},
};

constexpr bool layout_in_field_order() {
    for (int f = 0; f < SNAP_FIELD_COUNT; ++f)
        if (snap_layout[f].field != f) return false;
    return true;
}
static_assert(layout_in_field_order());

constexpr uint16_t GG_EXTRA_VPAL = 32; // a Game Gear colour is two bytes

constexpr uint16_t field_size(snap_field field, bool gg) {
    return static_cast<uint16_t>(snap_layout[field].size +
                                 (field == SNAP_VPAL && gg ? GG_EXTRA_VPAL : 0));
}

constexpr long field_offset(snap_field field, bool gg) {
    long offset = 0;
    for (int f = 0; f < field; ++f)
        offset += field_size(static_cast<snap_field>(f), gg);
    return offset;
}

constexpr long snapshot_size(bool gg) {
    return field_offset(SNAP_FIELD_COUNT, gg);
}

constexpr long SNAP_SIZE_SMS = 57534;
constexpr long SNAP_SIZE_GG = 57566;
static_assert(snapshot_size(false) == SNAP_SIZE_SMS && snapshot_size(true) == SNAP_SIZE_GG);
static_assert(field_offset(SNAP_VPAL, false) == 24705 && field_offset(SNAP_AF, false) == 57505);

constexpr char SNAP_IDENTIFICATION[] = "V8E SNAP";
constexpr int SNAP_IDENT_COMPARED = 8; // the zero after the text is not compared
constexpr uint8_t SNAP_VERSION_NUMBER = 0;

// The second control byte: the high address bits plus the code of a VRAM write set-up, or of
// a colour RAM set-up.
constexpr uint8_t CONTROL_VRAM_WRITE = 0x40;
constexpr uint8_t CONTROL_CRAM = 0xC0;

// The whole file passes through this image: built before it is written, read and checked
// before anything in the machine changes. One byte more than the largest snapshot tells an
// overlong file.
static uint8_t snap_image[SNAP_SIZE_GG + 1];
static bool snap_gg; // the image is a Game Gear snapshot

static uint8_t *field(snap_field f, int index = 0) {
    return snap_image + field_offset(f, snap_gg) + index;
}

static void put8(snap_field f, uint8_t value, int index = 0) {
    *field(f, index) = value;
}
static void put16(snap_field f, uint16_t value, int index = 0) {
    uint8_t *p = field(f, 2 * index);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
static void put_block(snap_field f, const uint8_t *bytes) {
    std::memcpy(field(f), bytes, field_size(f, snap_gg));
}

static uint8_t get8(snap_field f, int index = 0) {
    return *field(f, index);
}
static uint16_t get16(snap_field f, int index = 0) {
    const uint8_t *p = field(f, 2 * index);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
static void get_block(snap_field f, uint8_t *bytes) {
    std::memcpy(bytes, field(f), field_size(f, snap_gg));
}

// --- Saving ---------------------------------------------------------------------------------

static void build_image() {
    snap_gg = gg_cart != 0;
    std::memset(snap_image, 0, sizeof snap_image); // the reserved bytes are 0
    std::memcpy(field(SNAP_IDENT), SNAP_IDENTIFICATION, sizeof SNAP_IDENTIFICATION);
    put8(SNAP_VERSION, SNAP_VERSION_NUMBER);
    put8(SNAP_GG_CART, gg_cart);
    put8(SNAP_LANGUAGE, emu_settings.language);
    put8(SNAP_FMSOUND, emu_settings.fmsound);
    put8(SNAP_GG_PORT0, gg_port0);
    const uint8_t gg_ports[5] = {gg_port1, gg_port2, gg_port3, gg_port4, gg_port5};
    put_block(SNAP_GG_PORTS, gg_ports);
    put8(SNAP_GG_STEREO, gg_stereo);
    put8(SNAP_IO_CONTROL, io_control);

    for (int n = 0; n < 8; ++n)
        put16(SNAP_PSG_REGS, psg_regs[n], n);
    put8(SNAP_PSG_PENDING, psg_latch_pending);
    put8(SNAP_PSG_LATCH, psg_latch);

    put_block(SNAP_VDP_REGS, vdp_reg);
    put8(SNAP_HSCROLL, hscroll);
    put8(SNAP_VSCROLL, vscroll);
    put8(SNAP_VDP_REG10, vdp_reg[10]);
    // The loader replays these two bytes to the control port: the address comes back with the
    // data port's target, VRAM or colour RAM.
    put8(SNAP_VDP_CONTROL, static_cast<uint8_t>(vdp_addr), 0);
    put8(SNAP_VDP_CONTROL,
         static_cast<uint8_t>((vdp_addr >> 8) + (cram_target ? CONTROL_CRAM : CONTROL_VRAM_WRITE)),
         1);
    put8(SNAP_CTRL_PENDING, ctrl_pending);
    put8(SNAP_CTRL_FIRST, ctrl_first);

    put16(SNAP_VLINE, vline);
    put8(SNAP_LINE_COUNTER, line_counter);
    put8(SNAP_PORT_DE, port_de);
    put8(SNAP_YM_ADDR, ym_addr);
    put8(SNAP_FM_DETECT, fm_detect);
    put_block(SNAP_YM_REGS, ym_regs);

    const board_registers board_state = save_board_registers();
    put8(SNAP_BOARD, board_state.kind);
    put8(SNAP_MAPPER_CTRL, board_state.reg0);
    put8(SNAP_FRAME1, board_state.reg1);
    put8(SNAP_FRAME2, board_state.reg2);
    put_block(SNAP_RAM, RAM_C000);
    put_block(SNAP_VRAM, VRAM);
    put_block(SNAP_VPAL, VPAL);
    put_block(SNAP_BRAM0, BRAM[0]);
    put_block(SNAP_BRAM1, BRAM[1]);

    const z80_registers &z = z80_state;
    put16(SNAP_AF, z.af);
    put16(SNAP_BC, z.bc);
    put16(SNAP_HL, z.hl);
    put16(SNAP_PC, z.pc);
    put16(SNAP_SP, z.sp);
    put8(SNAP_I, z.i);
    put8(SNAP_R, static_cast<uint8_t>(z.r | z.r7));
    put16(SNAP_DE, z.de);
    put16(SNAP_BC_ALT, z.bc_alt);
    put16(SNAP_DE_ALT, z.de_alt);
    put16(SNAP_HL_ALT, z.hl_alt);
    put16(SNAP_AF_ALT, z.af_alt);
    put16(SNAP_IY, z.iy);
    put16(SNAP_IX, z.ix);
    put8(SNAP_IFF1, z.iff1);
    put8(SNAP_IFF2, z.iff2);
    put8(SNAP_IM, z.im);
}

static bool write_image(std::FILE *file) {
    size_t size = static_cast<size_t>(snapshot_size(snap_gg));
    return std::fwrite(snap_image, 1, size, file) == size;
}

static const save_window_layout snap_windows = {
    "SAVE SNAP FILE", 9, {0, 3, 32, 19}, {2, 3, 29, 19}};

uint8_t save_snapshot() {
    build_image();
    return save_file(snap_windows, gg_cart ? ".ggd" : ".msd", write_image);
}

// --- Loading --------------------------------------------------------------------------------

// Reads the whole file into snap_image. False, with nothing in the machine touched, when it is
// not a snapshot or its length is not that of its kind.
static bool read_image(std::FILE *file) {
    size_t length = std::fread(snap_image, 1, sizeof snap_image, file);
    if (length < static_cast<size_t>(SNAP_IDENT_COMPARED) ||
        std::memcmp(snap_image, SNAP_IDENTIFICATION, SNAP_IDENT_COMPARED) != 0)
        return false;
    snap_gg = false; // the kind byte lies in the part both kinds share
    if (length <= static_cast<size_t>(field_offset(SNAP_GG_CART, false))) return false;
    snap_gg = get8(SNAP_GG_CART) != 0;
    return length == static_cast<size_t>(snapshot_size(snap_gg));
}

// The VDP registers go through the control port as a game would write them, so every decoded
// flag and table address follows.
static void replay_vdp_register(uint8_t n, uint8_t value) {
    port_out(PORT_VDP_CONTROL, value);
    port_out(PORT_VDP_CONTROL, static_cast<uint8_t>(VDP_CODE_REGISTER + n));
}

static void load_colour_ram() {
    get_block(SNAP_VPAL, VPAL);
    const bool approx = emu_settings.colourapprox != 0;
    for (uint8_t n = 0; n < 32 && !approx; ++n) {
        if (gg_cart)
            set_gg_colour(n, VPAL[2 * n], VPAL[2 * n + 1]);
        else
            set_sms_colour(n, VPAL[n]);
    }
    // The colour RAM arrived in one piece: the colour map and the border follow it, and the
    // machine kind, which the run loop would only set afterwards, is already the file's.
    vdp_colour_map_rebuild();
    gg_mode = gg_cart;
    if (!approx) update_border();
    if (vdp_tms_mode()) load_fixed_palette();
}

static void apply_image() {
    if (get8(SNAP_VERSION) != SNAP_VERSION_NUMBER)
        std::printf("Warning!  Version number higher than 0!\n");

    gg_cart = snap_gg ? 1 : 0;
    emu_settings.language = get8(SNAP_LANGUAGE);
    emu_settings.fmsound = get8(SNAP_FMSOUND);
    gg_port0 = get8(SNAP_GG_PORT0);
    gg_port1 = get8(SNAP_GG_PORTS, 0);
    gg_port2 = get8(SNAP_GG_PORTS, 1);
    gg_port3 = get8(SNAP_GG_PORTS, 2);
    gg_port4 = get8(SNAP_GG_PORTS, 3);
    gg_port5 = get8(SNAP_GG_PORTS, 4);
    psg_stereo_write(get8(SNAP_GG_STEREO));
    io_control = get8(SNAP_IO_CONTROL);

    for (int n = 0; n < 8; ++n)
        psg_regs[n] = get16(SNAP_PSG_REGS, n);
    for (uint8_t channel = 0; channel < 4; ++channel)
        psg_set_freq(channel);
    psg_latch_pending = get8(SNAP_PSG_PENDING);
    psg_latch = get8(SNAP_PSG_LATCH);
    psg_sampled_load_registers(); // the sampled output plays the loaded registers

    // A control pair the game left half written would swallow the first byte of the replay.
    ctrl_pending = 0;
    for (uint8_t n = 0; n < 8; ++n)
        replay_vdp_register(n, get8(SNAP_VDP_REGS, n));
    replay_vdp_register(8, get8(SNAP_HSCROLL));
    replay_vdp_register(9, get8(SNAP_VSCROLL));
    replay_vdp_register(10, get8(SNAP_VDP_REG10));
    port_out(PORT_VDP_CONTROL, get8(SNAP_VDP_CONTROL, 0));
    port_out(PORT_VDP_CONTROL, get8(SNAP_VDP_CONTROL, 1));
    ctrl_pending = get8(SNAP_CTRL_PENDING);
    ctrl_first = get8(SNAP_CTRL_FIRST);

    vline = get16(SNAP_VLINE);
    line_counter = get8(SNAP_LINE_COUNTER);
    port_de = get8(SNAP_PORT_DE);
    port_out(PORT_FM_ADDRESS, get8(SNAP_YM_ADDR));
    fm_detect = get8(SNAP_FM_DETECT);
    get_block(SNAP_YM_REGS, ym_regs); // the OPL's FM voices are not reprogrammed from these

    // The page numbers pass the running cartridge's mask as the registers are replayed: a
    // snapshot of a larger cartridge shows its pages modulo this one's size.
    restore_board_registers({get8(SNAP_BOARD), get8(SNAP_MAPPER_CTRL), get8(SNAP_FRAME1),
                             get8(SNAP_FRAME2)});

    get_block(SNAP_RAM, RAM_C000);
    get_block(SNAP_VRAM, VRAM);
    load_colour_ram();
    get_block(SNAP_BRAM0, BRAM[0]);
    get_block(SNAP_BRAM1, BRAM[1]);

    z80_registers &z = z80_state;
    z.af = get16(SNAP_AF);
    z.bc = get16(SNAP_BC);
    z.hl = get16(SNAP_HL);
    z.pc = get16(SNAP_PC);
    z.sp = get16(SNAP_SP);
    z.i = get8(SNAP_I);
    z.r = get8(SNAP_R) & 0x7F;
    z.r7 = get8(SNAP_R) & 0x80;
    z.de = get16(SNAP_DE);
    z.bc_alt = get16(SNAP_BC_ALT);
    z.de_alt = get16(SNAP_DE_ALT);
    z.hl_alt = get16(SNAP_HL_ALT);
    z.af_alt = get16(SNAP_AF_ALT);
    z.iy = get16(SNAP_IY);
    z.ix = get16(SNAP_IX);
    z.iff1 = get8(SNAP_IFF1);
    z.iff2 = get8(SNAP_IFF2);
    z.im = get8(SNAP_IM);
}

uint8_t load_snapshot() {
    std::FILE *file = std::fopen(work_path, "rb");
    if (!file) {
        error_report("Error:");
        std::printf("File %s not present\n", work_path);
        return 1;
    }
    bool valid = read_image(file);
    std::fclose(file);
    if (!valid) return 1;
    apply_image();
    return 0;
}
