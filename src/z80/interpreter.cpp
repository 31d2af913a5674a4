// The Z80 interpreter: threaded dispatch through the seven opcode tables, every instruction's
// operation, flags and T-states, and the hand-off to the scan-line handler when a line's
// T-states are spent. Interrupt acceptance is in interrupts.cpp.
#include <cstdint>

#include "core/machine.h"
#include "core/settings.h"
#include "video/ports.h"
#include "video/scheduler.h"
#include "z80/z80.h"

z80_registers z80_state;
int16_t cycles_left;
uint8_t index_disp;
void (*z80_trap_edfb)();
void (*z80_trap_edff)();
void (*z80_line_hook)();
uint8_t (*z80_port_in_hook)(uint8_t port);
void (*z80_port_out_hook)(uint8_t port, uint8_t value);

namespace {

constexpr unsigned FS = Z80_FLAG_S, FZ = Z80_FLAG_Z, F5 = Z80_FLAG_5, FH = Z80_FLAG_H,
                   F3 = Z80_FLAG_3, FV = Z80_FLAG_PV, FN = Z80_FLAG_N, FC = Z80_FLAG_C;

// Flag bytes of an 8-bit result, looked up instead of computed. Bits 5 and 3 stay 0: the
// arithmetic instructions of this core clear them.
struct flag_tables {
    uint8_t sz[256];  // S and Z
    uint8_t szp[256]; // S, Z and P/V as even parity
    uint8_t inc[256]; // INC r, indexed by the result: S, Z, H, V (C is kept apart)
    uint8_t dec[256]; // DEC r, indexed by the result: S, Z, H, V, N
};

constexpr flag_tables build_flag_tables() {
    flag_tables t{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned sz = (v & FS) | (v == 0 ? FZ : 0);
        unsigned ones = 0;
        for (unsigned b = 0; b < 8; ++b)
            ones += (v >> b) & 1;
        t.sz[v] = static_cast<uint8_t>(sz);
        t.szp[v] = static_cast<uint8_t>(sz | ((ones & 1) ? 0 : FV));
        t.inc[v] = static_cast<uint8_t>(sz | ((v & 0x0F) == 0 ? FH : 0) | (v == 0x80 ? FV : 0));
        t.dec[v] =
            static_cast<uint8_t>(sz | ((v & 0x0F) == 0x0F ? FH : 0) | (v == 0x7F ? FV : 0) | FN);
    }
    return t;
}

constexpr flag_tables flag_table = build_flag_tables();

uint16_t ea; // (IX+d) or (IY+d) of the DD CB / FD CB instruction being executed

// Offsets of the seven tables in the dispatch array.
constexpr unsigned T_CB = 0, T_ixCB = 256, T_iyCB = 512, T_ED = 768, T_MAIN = 1024, T_DD = 1280,
                   T_FD = 1536;

} // namespace

#define Z80_INLINE __attribute__((always_inline))

// The halves of the register pairs the handlers name. The pairs hold the first-named register
// in the high byte; a setter takes a value of 0-255.
#define GET_a a
#define GET_b (bc >> 8)
#define GET_c (bc & 0xFF)
#define GET_d (de >> 8)
#define GET_e (de & 0xFF)
#define GET_h (hl >> 8)
#define GET_l (hl & 0xFF)
#define GET_ixh (ix >> 8)
#define GET_ixl (ix & 0xFF)
#define GET_iyh (iy >> 8)
#define GET_iyl (iy & 0xFF)
#define SET_a(v) a = static_cast<uint8_t>(v)
#define SET_b(v) bc = static_cast<uint16_t>((bc & 0x00FF) | ((v) << 8))
#define SET_c(v) bc = static_cast<uint16_t>((bc & 0xFF00) | (v))
#define SET_d(v) de = static_cast<uint16_t>((de & 0x00FF) | ((v) << 8))
#define SET_e(v) de = static_cast<uint16_t>((de & 0xFF00) | (v))
#define SET_h(v) hl = static_cast<uint16_t>((hl & 0x00FF) | ((v) << 8))
#define SET_l(v) hl = static_cast<uint16_t>((hl & 0xFF00) | (v))
#define SET_ixh(v) ix = static_cast<uint16_t>((ix & 0x00FF) | ((v) << 8))
#define SET_ixl(v) ix = static_cast<uint16_t>((ix & 0xFF00) | (v))
#define SET_iyh(v) iy = static_cast<uint16_t>((iy & 0x00FF) | ((v) << 8))
#define SET_iyl(v) iy = static_cast<uint16_t>((iy & 0xFF00) | (v))

#define SET_PC(v) pcr = (pcr & 0xFFFF) | static_cast<uint32_t>(v) << 16

#define COND_nz (!(f & FZ))
#define COND_z (f & FZ)
#define COND_nc (!(f & FC))
#define COND_c (f & FC)
#define COND_po (!(f & FV))
#define COND_pe (f & FV)
#define COND_p (!(f & FS))
#define COND_m (f & FS)

// The end of every handler: charge the T-states, then either fetch and jump to the next
// handler or, when the line's budget is overdrawn, take the line path.
#define DISPATCH()                                                                                 \
    do {                                                                                           \
        op = rd(pcr >> 16);                                                                        \
        pcr += 0x10001; /* pc and R together */                                                    \
        goto *dispatch[T_MAIN + op];                                                               \
    } while (0)
#define NEXT(t)                                                                                    \
    do {                                                                                           \
        cyc -= (t);                                                                                \
        if (__builtin_expect(cyc < 0, 0)) goto line_end;                                           \
        DISPATCH();                                                                                \
    } while (0)

// (IX+d) / (IY+d) with the displacement byte fetched at pc.
#define XADDR(X) static_cast<uint16_t>(X + static_cast<int8_t>(imm8()))

// The handler families below are written once and instantiated per register, so that each
// opcode has its own handler with the register fixed.
#define FOR_REGS(M, x) M(x, b) M(x, c) M(x, d) M(x, e) M(x, h) M(x, l) M(x, a)
// The same, for use inside a family that FOR_REGS itself expands.
#define FOR_REGS2(M, x) M(x, b) M(x, c) M(x, d) M(x, e) M(x, h) M(x, l) M(x, a)

#define LD_RR(R, S)                                                                                \
    ld_##R##_##S : SET_##R(GET_##S);                                                               \
    NEXT(4);
#define REG_OPS(unused, R)                                                                         \
    FOR_REGS2(LD_RR, R)                                                                            \
    ld_##R##_xhl : SET_##R(rd(hl));                                                                \
    NEXT(7);                                                                                       \
    ld_xhl_##R : wr(hl, GET_##R);                                                                  \
    NEXT(7);                                                                                       \
    ld_##R##_n : SET_##R(imm8());                                                                  \
    NEXT(7);                                                                                       \
    inc_##R : SET_##R(inc8(GET_##R));                                                              \
    NEXT(4);                                                                                       \
    dec_##R : SET_##R(dec8(GET_##R));                                                              \
    NEXT(4);                                                                                       \
    in_##R##_c : {                                                                                 \
        unsigned v = in_port(GET_c);                                                               \
        SET_##R(v);                                                                                \
        f = static_cast<uint8_t>((f & FC) | flag_table.szp[v]);                                    \
    }                                                                                              \
    NEXT(12);                                                                                      \
    out_c_##R : out_port(GET_c, GET_##R);                                                          \
    NEXT(12);

#define ALU_REG(OP, R)                                                                             \
    OP##_##R : OP(GET_##R);                                                                        \
    NEXT(4);
#define ALU_OPS(OP)                                                                                \
    FOR_REGS(ALU_REG, OP)                                                                          \
    OP##_xhl : OP(rd(hl));                                                                         \
    NEXT(7);                                                                                       \
    OP##_n : OP(imm8());                                                                           \
    NEXT(7);

#define CB_ROT_REG(OP, R)                                                                          \
    OP##_##R : SET_##R(OP(GET_##R));                                                               \
    NEXT(8);
#define CB_ROT_OPS(OP)                                                                             \
    FOR_REGS(CB_ROT_REG, OP)                                                                       \
    OP##_xhl : wr(hl, OP(rd(hl)));                                                                 \
    NEXT(15);                                                                                      \
    xcb_##OP : wr(ea, OP(rd(ea)));                                                                 \
    NEXT(23);

#define CB_BIT_REG(N, R)                                                                           \
    bit##N##_##R : bit(N, GET_##R);                                                                \
    NEXT(8);                                                                                       \
    res##N##_##R : SET_##R(GET_##R & ~(1u << N));                                                  \
    NEXT(8);                                                                                       \
    set##N##_##R : SET_##R(GET_##R | (1u << N));                                                   \
    NEXT(8);
#define CB_BIT_OPS(N)                                                                              \
    FOR_REGS(CB_BIT_REG, N)                                                                        \
    bit##N##_xhl : bit(N, rd(hl));                                                                 \
    NEXT(12);                                                                                      \
    res##N##_xhl : wr(hl, rd(hl) & ~(1u << N));                                                    \
    NEXT(15);                                                                                      \
    set##N##_xhl : wr(hl, rd(hl) | (1u << N));                                                     \
    NEXT(15);                                                                                      \
    xcb_bit##N : bit(N, rd(ea));                                                                   \
    NEXT(20);                                                                                      \
    xcb_res##N : wr(ea, rd(ea) & ~(1u << N));                                                      \
    NEXT(23);                                                                                      \
    xcb_set##N : wr(ea, rd(ea) | (1u << N));                                                       \
    NEXT(23);

#define JR_CC(CC)                                                                                  \
    jr_##CC : {                                                                                    \
        int8_t d = static_cast<int8_t>(imm8());                                                    \
        if (COND_##CC) {                                                                           \
            pcr += static_cast<uint32_t>(d) << 16;                                                 \
            NEXT(12);                                                                              \
        }                                                                                          \
    }                                                                                              \
    NEXT(7);
#define JUMPS(CC)                                                                                  \
    jp_##CC : {                                                                                    \
        unsigned w = imm16();                                                                      \
        if (COND_##CC) SET_PC(w);                                                                  \
    }                                                                                              \
    NEXT(10);                                                                                      \
    call_##CC : {                                                                                  \
        unsigned w = imm16();                                                                      \
        if (COND_##CC) {                                                                           \
            push(pcr >> 16);                                                                       \
            SET_PC(w);                                                                             \
            NEXT(17);                                                                              \
        }                                                                                          \
    }                                                                                              \
    NEXT(10);                                                                                      \
    ret_##CC : if (COND_##CC) {                                                                    \
        SET_PC(pop());                                                                             \
        NEXT(11);                                                                                  \
    }                                                                                              \
    NEXT(5);

#define RST(N)                                                                                     \
    rst_##N : push(pcr >> 16);                                                                     \
    SET_PC(0x##N);                                                                                 \
    NEXT(11);

#define PAIR_OPS(RR)                                                                               \
    inc_##RR : ++RR;                                                                               \
    NEXT(6);                                                                                       \
    dec_##RR : --RR;                                                                               \
    NEXT(6);                                                                                       \
    add_hl_##RR : hl = add16(hl, RR);                                                              \
    NEXT(11);                                                                                      \
    ld_##RR##_nn : RR = imm16();                                                                   \
    NEXT(10);                                                                                      \
    adc_hl_##RR : adc16(RR);                                                                       \
    NEXT(15);                                                                                      \
    sbc_hl_##RR : sbc16(RR);                                                                       \
    NEXT(15);                                                                                      \
    st_nn_##RR : wr16(imm16(), RR);                                                                \
    NEXT(20);                                                                                      \
    ld_##RR##_xnn_ed : RR = rd16(imm16());                                                         \
    NEXT(20);

// The IX and IY forms: X is both the local register and the prefix of the handler names.
#define XALU(X, OP)                                                                                \
    X##_##OP##_h : OP(GET_##X##h);                                                                 \
    NEXT(8);                                                                                       \
    X##_##OP##_l : OP(GET_##X##l);                                                                 \
    NEXT(8);                                                                                       \
    X##_##OP##_x : OP(rd(XADDR(X)));                                                               \
    NEXT(19);
#define XREG(X, R)                                                                                 \
    X##_ld_##R##_x : SET_##R(rd(XADDR(X)));                                                        \
    NEXT(19);                                                                                      \
    X##_st_##R : wr(XADDR(X), GET_##R);                                                            \
    NEXT(19);
#define XREG_HALVES(X, R)                                                                          \
    X##_ld_##R##_h : SET_##R(GET_##X##h);                                                          \
    NEXT(8);                                                                                       \
    X##_ld_##R##_l : SET_##R(GET_##X##l);                                                          \
    NEXT(8);                                                                                       \
    X##_ld_h_##R : SET_##X##h(GET_##R);                                                            \
    NEXT(8);                                                                                       \
    X##_ld_l_##R : SET_##X##l(GET_##R);                                                            \
    NEXT(8);
#define INDEX_OPS(X, CBTABLE)                                                                      \
    X##_add_bc : X = add16(X, bc);                                                                 \
    NEXT(15);                                                                                      \
    X##_add_de : X = add16(X, de);                                                                 \
    NEXT(15);                                                                                      \
    X##_add_##X : X = add16(X, X);                                                                 \
    NEXT(15);                                                                                      \
    X##_add_sp : X = add16(X, sp);                                                                 \
    NEXT(15);                                                                                      \
    X##_ld_nn : X = imm16();                                                                       \
    NEXT(14);                                                                                      \
    X##_st_nn : wr16(imm16(), X);                                                                  \
    NEXT(20);                                                                                      \
    X##_ld_xnn : X = rd16(imm16());                                                                \
    NEXT(20);                                                                                      \
    X##_inc : ++X;                                                                                 \
    NEXT(10);                                                                                      \
    X##_dec : --X;                                                                                 \
    NEXT(10);                                                                                      \
    X##_inc_h : SET_##X##h(inc8(GET_##X##h));                                                      \
    NEXT(8);                                                                                       \
    X##_dec_h : SET_##X##h(dec8(GET_##X##h));                                                      \
    NEXT(8);                                                                                       \
    X##_ld_h_n : SET_##X##h(imm8());                                                               \
    NEXT(11);                                                                                      \
    X##_inc_l : SET_##X##l(inc8(GET_##X##l));                                                      \
    NEXT(8);                                                                                       \
    X##_dec_l : SET_##X##l(dec8(GET_##X##l));                                                      \
    NEXT(8);                                                                                       \
    X##_ld_l_n : SET_##X##l(imm8());                                                               \
    NEXT(11);                                                                                      \
    X##_inc_x : {                                                                                  \
        uint16_t addr = XADDR(X);                                                                  \
        wr(addr, inc8(rd(addr)));                                                                  \
    }                                                                                              \
    NEXT(23);                                                                                      \
    X##_dec_x : {                                                                                  \
        uint16_t addr = XADDR(X);                                                                  \
        wr(addr, dec8(rd(addr)));                                                                  \
    }                                                                                              \
    NEXT(23);                                                                                      \
    X##_ld_x_n : {                                                                                 \
        uint16_t addr = XADDR(X);                                                                  \
        wr(addr, imm8());                                                                          \
    }                                                                                              \
    NEXT(19);                                                                                      \
    XREG(X, b)                                                                                     \
    XREG(X, c)                                                                                     \
    XREG(X, d)                                                                                     \
    XREG(X, e) XREG(X, h) XREG(X, l) XREG(X, a) XREG_HALVES(X, b) XREG_HALVES(X, c)                \
        XREG_HALVES(X, d) XREG_HALVES(X, e) XREG_HALVES(X, a) X##_ld_h_h : NEXT(8);                \
    X##_ld_l_l : NEXT(8);                                                                          \
    X##_ld_h_l : SET_##X##h(GET_##X##l);                                                           \
    NEXT(8);                                                                                       \
    X##_ld_l_h : SET_##X##l(GET_##X##h);                                                           \
    NEXT(8);                                                                                       \
    XALU(X, add8)                                                                                  \
    XALU(X, adc8)                                                                                  \
    XALU(X, sub8)                                                                                  \
    XALU(X, sbc8) XALU(X, and8) XALU(X, xor8) XALU(X, or8) XALU(X, cp8) X##_pop : X = pop();       \
    NEXT(14);                                                                                      \
    X##_push : push(X);                                                                            \
    NEXT(15);                                                                                      \
    X##_ex_xsp : {                                                                                 \
        uint16_t w = rd16(sp);                                                                     \
        wr16(sp, X);                                                                               \
        X = w;                                                                                     \
    }                                                                                              \
    NEXT(23);                                                                                      \
    X##_jp : SET_PC(X);                                                                            \
    NEXT(8);                                                                                       \
    X##_ld_sp : sp = X;                                                                            \
    NEXT(10);                                                                                      \
    X##_ex_de : {                                                                                  \
        uint16_t w = de;                                                                           \
        de = X;                                                                                    \
        X = w;                                                                                     \
    }                                                                                              \
    NEXT(8);                                                                                       \
    X##_pfx_cb : index_disp = static_cast<uint8_t>(imm8());                                        \
    ea = static_cast<uint16_t>(X + static_cast<int8_t>(index_disp));                               \
    op = imm8();                                                                                   \
    goto *dispatch[CBTABLE + op];

// The interpreter is built twice. The Sega board's registers sit above 0xFFFB, so its build
// looks at one comparison per written byte, as ever. The other boards (and a Sega board until
// the program's first bank write has settled it) also take writes at the first byte of a
// cartridge slice: their build looks there too, and leaves at a line end once the board no
// longer needs it. Returns true when it left for that reason alone.
template <bool WATCH_SLICE_STARTS> static bool run_core() {
#include "z80/opcode_tables.inc"

    // The registers while running. A, F, DE, HL and PC (and the others the handlers use
    // most) live here; z80_state is brought up to date around the trap hooks and on leaving,
    // and its pc, SP and R on the line path.
    uint8_t a, f;
    uint16_t bc, de, hl, sp;
    // The program counter and R share one register: pc in the high 16 bits, R in the low 8,
    // so that one addition counts both at every opcode fetch. Bits 8-15 take R's carries and
    // are cleared at every line end and prefix, long before they could reach pc.
    uint32_t pcr;
    int cyc;     // cycles_left while running
    unsigned op; // the opcode being dispatched
    // IX and IY are used too seldom to hold host registers: the handlers work on the record.
    uint16_t &ix = z80_state.ix;
    uint16_t &iy = z80_state.iy;

    auto save_state = [&]() {
        z80_state.af = static_cast<uint16_t>(a << 8 | f);
        z80_state.bc = bc;
        z80_state.de = de;
        z80_state.hl = hl;
        z80_state.sp = sp;
        z80_state.pc = static_cast<uint16_t>(pcr >> 16);
        z80_state.r = static_cast<uint8_t>(pcr);
        cycles_left = static_cast<int16_t>(cyc);
    };
    auto load_state = [&]() {
        a = static_cast<uint8_t>(z80_state.af >> 8);
        f = static_cast<uint8_t>(z80_state.af);
        bc = z80_state.bc;
        de = z80_state.de;
        hl = z80_state.hl;
        sp = z80_state.sp;
        pcr = static_cast<uint32_t>(z80_state.pc) << 16 | z80_state.r;
        cyc = cycles_left;
    };

    // Memory: one table load and one indexed access through the biased slice pointers; a
    // write above 0xFFFB also reaches the paging registers, after the byte is stored.
    auto rd = [&](unsigned addr) Z80_INLINE -> unsigned { return read_bank[addr >> 13][addr]; };
    auto wr = [&](unsigned addr, unsigned v) Z80_INLINE {
        write_bank[addr >> 13][addr] = static_cast<uint8_t>(v);
        if (__builtin_expect(WATCH_SLICE_STARTS ? board_register_address(addr) : addr > 0xFFFB, 0))
            mapper_write(static_cast<uint16_t>(addr), static_cast<uint8_t>(v));
    };
    // 16-bit accesses take both bytes through one slice pointer unless they straddle two
    // slices or reach the paging registers (the first byte of a slice, where that is watched).
    auto rd16 = [&](unsigned addr) Z80_INLINE -> uint16_t {
        if (__builtin_expect((addr & 0x1FFF) != 0x1FFF, 1)) {
            const uint8_t *p = read_bank[addr >> 13] + addr;
            return static_cast<uint16_t>(p[0] | p[1] << 8);
        }
        return static_cast<uint16_t>(rd(addr) | rd((addr + 1) & 0xFFFF) << 8);
    };
    auto wr16 = [&](unsigned addr, unsigned v) Z80_INLINE {
        if (__builtin_expect(addr < 0xFFFB && (addr & 0x1FFF) != 0x1FFF &&
                                 (!WATCH_SLICE_STARTS || (addr & 0x1FFF) != 0),
                             1)) {
            uint8_t *p = write_bank[addr >> 13] + addr;
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            return;
        }
        wr(addr, v & 0xFF);
        wr((addr + 1) & 0xFFFF, v >> 8);
    };
    auto imm8 = [&]() Z80_INLINE -> unsigned {
        unsigned v = rd(pcr >> 16);
        pcr += 0x10000;
        return v;
    };
    auto imm16 = [&]() Z80_INLINE -> uint16_t {
        uint16_t v = rd16(pcr >> 16);
        pcr += 0x20000;
        return v;
    };
    auto push = [&](unsigned v) Z80_INLINE {
        sp = static_cast<uint16_t>(sp - 2);
        wr16(sp, v);
    };
    auto pop = [&]() Z80_INLINE -> uint16_t {
        uint16_t v = rd16(sp);
        sp = static_cast<uint16_t>(sp + 2);
        return v;
    };
    // Port routines may look at cycles_left: they see it before this instruction is charged.
    auto in_port = [&](unsigned port) -> unsigned {
        cycles_left = static_cast<int16_t>(cyc);
        if (z80_port_in_hook) return z80_port_in_hook(static_cast<uint8_t>(port));
        return port_in(static_cast<uint8_t>(port));
    };
    auto out_port = [&](unsigned port, unsigned v) {
        cycles_left = static_cast<int16_t>(cyc);
        if (z80_port_out_hook)
            z80_port_out_hook(static_cast<uint8_t>(port), static_cast<uint8_t>(v));
        else
            port_out(static_cast<uint8_t>(port), static_cast<uint8_t>(v));
    };

    // 8-bit arithmetic and logic on A.
    auto add8 = [&](unsigned v) Z80_INLINE {
        unsigned res = a + v;
        f = static_cast<uint8_t>(flag_table.sz[res & 0xFF] | ((a ^ v ^ res) & FH) | (res >> 8) |
                                 (((a ^ res) & (v ^ res) & 0x80) >> 5));
        a = static_cast<uint8_t>(res);
    };
    auto adc8 = [&](unsigned v) Z80_INLINE {
        unsigned res = a + v + (f & FC);
        f = static_cast<uint8_t>(flag_table.sz[res & 0xFF] | ((a ^ v ^ res) & FH) | (res >> 8) |
                                 (((a ^ res) & (v ^ res) & 0x80) >> 5));
        a = static_cast<uint8_t>(res);
    };
    auto sub_flags = [&](unsigned v, unsigned res) Z80_INLINE {
        f = static_cast<uint8_t>(flag_table.sz[res & 0xFF] | ((a ^ v ^ res) & FH) | FN |
                                 ((res >> 8) & FC) | (((a ^ v) & (a ^ res) & 0x80) >> 5));
    };
    auto sub8 = [&](unsigned v) Z80_INLINE {
        unsigned res = a - v;
        sub_flags(v, res);
        a = static_cast<uint8_t>(res);
    };
    auto sbc8 = [&](unsigned v) Z80_INLINE {
        unsigned res = a - v - (f & FC);
        sub_flags(v, res);
        a = static_cast<uint8_t>(res);
    };
    auto cp8 = [&](unsigned v) Z80_INLINE { sub_flags(v, a - v); };
    auto and8 = [&](unsigned v) Z80_INLINE {
        a = static_cast<uint8_t>(a & v);
        f = static_cast<uint8_t>(flag_table.szp[a] | FH);
    };
    auto xor8 = [&](unsigned v) Z80_INLINE {
        a = static_cast<uint8_t>(a ^ v);
        f = flag_table.szp[a];
    };
    auto or8 = [&](unsigned v) Z80_INLINE {
        a = static_cast<uint8_t>(a | v);
        f = flag_table.szp[a];
    };
    auto inc8 = [&](unsigned v) Z80_INLINE -> unsigned {
        v = (v + 1) & 0xFF;
        f = static_cast<uint8_t>((f & FC) | flag_table.inc[v]);
        return v;
    };
    auto dec8 = [&](unsigned v) Z80_INLINE -> unsigned {
        v = (v - 1) & 0xFF;
        f = static_cast<uint8_t>((f & FC) | flag_table.dec[v]);
        return v;
    };

    // 16-bit arithmetic. ADD keeps S, Z and P/V and clears H; ADC and SBC take H from bit 3.
    auto add16 = [&](unsigned x, unsigned v) Z80_INLINE -> uint16_t {
        unsigned res = x + v;
        f = static_cast<uint8_t>((f & (FS | FZ | FV)) | (res >> 16));
        return static_cast<uint16_t>(res);
    };
    auto adc16 = [&](unsigned v) Z80_INLINE {
        unsigned res = hl + v + (f & FC);
        f = static_cast<uint8_t>(((res >> 8) & FS) | ((res & 0xFFFF) ? 0 : FZ) |
                                 ((hl ^ v ^ res) & FH) | (((hl ^ res) & (v ^ res) & 0x8000) >> 13) |
                                 (res >> 16));
        hl = static_cast<uint16_t>(res);
    };
    auto sbc16 = [&](unsigned v) Z80_INLINE {
        unsigned res = hl - v - (f & FC);
        f = static_cast<uint8_t>(((res >> 8) & FS) | ((res & 0xFFFF) ? 0 : FZ) |
                                 ((hl ^ v ^ res) & FH) | (((hl ^ v) & (hl ^ res) & 0x8000) >> 13) |
                                 FN | ((res >> 16) & FC));
        hl = static_cast<uint16_t>(res);
    };

    // The CB rotates and shifts: S, Z, P/V from the result, H = N = 0, C from the bit out.
    auto shifted = [&](unsigned res, unsigned carry) Z80_INLINE -> unsigned {
        res &= 0xFF;
        f = static_cast<uint8_t>(flag_table.szp[res] | carry);
        return res;
    };
    auto rlc = [&](unsigned v) Z80_INLINE { return shifted(v << 1 | v >> 7, v >> 7); };
    auto rrc = [&](unsigned v) Z80_INLINE { return shifted(v >> 1 | v << 7, v & 1); };
    auto rl = [&](unsigned v) Z80_INLINE { return shifted(v << 1 | (f & FC), v >> 7); };
    auto rr = [&](unsigned v) Z80_INLINE { return shifted(v >> 1 | (f & FC) << 7, v & 1); };
    auto sla = [&](unsigned v) Z80_INLINE { return shifted(v << 1, v >> 7); };
    auto sra = [&](unsigned v) Z80_INLINE { return shifted(v >> 1 | (v & 0x80), v & 1); };
    // SLL: the flags are those of the plain left shift, before bit 0 is set.
    auto sll = [&](unsigned v) Z80_INLINE { return shifted(v << 1, v >> 7) | 1; };
    auto srl = [&](unsigned v) Z80_INLINE { return shifted(v >> 1, v & 1); };
    // BIT changes Z only, and BIT 7 also S; every other bit of F stays.
    auto bit = [&](unsigned n, unsigned v) Z80_INLINE {
        unsigned set = v & (1u << n);
        f = static_cast<uint8_t>((f & ~FZ) | (set ? 0 : FZ));
        if (n == 7) f = static_cast<uint8_t>((f & ~FS) | (set ? FS : 0));
    };

    load_state();
    if (z80_state.halted & 1) goto halt_loop;
    DISPATCH();

    // ---- Prefixes: each counts its fetch in R and charges nothing itself ----
pfx_cb:
    op = rd(pcr >> 16);
    pcr = (pcr + 0x10001) & 0xFFFF00FF;
    goto *dispatch[T_CB + op];
pfx_ed:
    op = rd(pcr >> 16);
    pcr = (pcr + 0x10001) & 0xFFFF00FF;
    goto *dispatch[T_ED + op];
pfx_dd:
    op = rd(pcr >> 16);
    pcr = (pcr + 0x10001) & 0xFFFF00FF;
    goto *dispatch[T_DD + op];
pfx_fd:
    op = rd(pcr >> 16);
    pcr = (pcr + 0x10001) & 0xFFFF00FF;
    goto *dispatch[T_FD + op];

    // ---- Unprefixed ----
    FOR_REGS(REG_OPS, )
    ALU_OPS(add8)
    ALU_OPS(adc8)
    ALU_OPS(sub8)
    ALU_OPS(sbc8)
    ALU_OPS(and8)
    ALU_OPS(xor8)
    ALU_OPS(or8)
    ALU_OPS(cp8)
    JR_CC(nz)
    JR_CC(z)
    JR_CC(nc)
    JR_CC(c)
    JUMPS(nz)
    JUMPS(z)
    JUMPS(nc)
    JUMPS(c)
    JUMPS(po)
    JUMPS(pe)
    JUMPS(p)
    JUMPS(m)
    RST(00)
    RST(08)
    RST(10)
    RST(18)
    RST(20)
    RST(28)
    RST(30)
    RST(38)
    PAIR_OPS(bc)
    PAIR_OPS(de)
    PAIR_OPS(hl)
    PAIR_OPS(sp)

nop:
    NEXT(4);
ld_xbc_a:
    wr(bc, a);
    NEXT(7);
ld_a_xbc:
    a = static_cast<uint8_t>(rd(bc));
    NEXT(7);
ld_xde_a:
    wr(de, a);
    NEXT(7);
ld_a_xde:
    a = static_cast<uint8_t>(rd(de));
    NEXT(7);
ld_xnn_hl:
    wr16(imm16(), hl);
    NEXT(16);
ld_hl_xnn:
    hl = rd16(imm16());
    NEXT(16);
ld_xnn_a:
    wr(imm16(), a);
    NEXT(13);
ld_a_xnn:
    a = static_cast<uint8_t>(rd(imm16()));
    NEXT(13);
inc_xhl:
    wr(hl, inc8(rd(hl)));
    NEXT(11);
dec_xhl:
    wr(hl, dec8(rd(hl)));
    NEXT(11);
ld_xhl_n:
    wr(hl, imm8());
    NEXT(10);

    // The accumulator rotates and the single-flag instructions keep bits 5 and 3 of F.
rlca:
    a = static_cast<uint8_t>(a << 1 | a >> 7);
    f = static_cast<uint8_t>((f & (FS | FZ | F5 | F3 | FV)) | (a & FC));
    NEXT(4);
rrca:
    f = static_cast<uint8_t>((f & (FS | FZ | F5 | F3 | FV)) | (a & FC));
    a = static_cast<uint8_t>(a >> 1 | a << 7);
    NEXT(4);
rla : {
    unsigned carry = a >> 7;
    a = static_cast<uint8_t>(a << 1 | (f & FC));
    f = static_cast<uint8_t>((f & (FS | FZ | F5 | F3 | FV)) | carry);
}
    NEXT(4);
rra : {
    unsigned carry = a & FC;
    a = static_cast<uint8_t>(a >> 1 | (f & FC) << 7);
    f = static_cast<uint8_t>((f & (FS | FZ | F5 | F3 | FV)) | carry);
}
    NEXT(4);
cpl:
    a = static_cast<uint8_t>(~a);
    f = static_cast<uint8_t>(f | FH | FN);
    NEXT(4);
scf:
    f = static_cast<uint8_t>((f & (FS | FZ | F5 | F3 | FV)) | FC);
    NEXT(4);
ccf: // H keeps its value
    f = static_cast<uint8_t>(((f & (FS | FZ | F5 | FH | F3 | FV | FC)) ^ FC));
    NEXT(4);
daa : {
    // Both corrections are decided from A, H and C before A changes. H is the low-digit
    // decision; after a subtraction a borrow out of the low digit also sets C.
    unsigned low_fix = (a & 0x0F) > 9 || (f & FH);
    unsigned high_fix = a > 0x99 || (f & FC);
    unsigned correction = (low_fix ? 0x06 : 0) | (high_fix ? 0x60 : 0);
    unsigned old = a;
    unsigned carry = high_fix;
    if (f & FN) {
        a = static_cast<uint8_t>(a - correction);
        if (low_fix && old < 6) carry = 1;
    } else {
        a = static_cast<uint8_t>(a + correction);
    }
    f = static_cast<uint8_t>(flag_table.szp[a] | (low_fix ? FH : 0) | (f & FN) | carry);
}
    NEXT(4);

ex_af : {
    uint16_t alt = z80_state.af_alt;
    z80_state.af_alt = static_cast<uint16_t>(a << 8 | f);
    a = static_cast<uint8_t>(alt >> 8);
    f = static_cast<uint8_t>(alt);
}
    NEXT(4);
exx : {
    uint16_t w = z80_state.bc_alt;
    z80_state.bc_alt = bc;
    bc = w;
    w = z80_state.de_alt;
    z80_state.de_alt = de;
    de = w;
    w = z80_state.hl_alt;
    z80_state.hl_alt = hl;
    hl = w;
}
    NEXT(4);
ex_de_hl : {
    uint16_t w = de;
    de = hl;
    hl = w;
}
    NEXT(4);
ex_xsp_hl : {
    uint16_t w = rd16(sp);
    wr16(sp, hl);
    hl = w;
}
    NEXT(19);

djnz : {
    int8_t d = static_cast<int8_t>(imm8());
    SET_b((GET_b - 1) & 0xFF);
    if (GET_b) {
        pcr += static_cast<uint32_t>(d) << 16;
        NEXT(13);
    }
}
    NEXT(8);
jr : {
    int8_t d = static_cast<int8_t>(imm8());
    pcr += static_cast<uint32_t>(d) << 16;
}
    NEXT(12);
jp:
    SET_PC(imm16());
    NEXT(10);
jp_hl:
    SET_PC(hl);
    NEXT(4);
call : {
    uint16_t w = imm16();
    push(pcr >> 16);
    SET_PC(w);
}
    NEXT(17);
ret:
    SET_PC(pop());
    NEXT(10);
pop_bc:
    bc = pop();
    NEXT(10);
pop_de:
    de = pop();
    NEXT(10);
pop_hl:
    hl = pop();
    NEXT(10);
pop_af : {
    uint16_t w = pop();
    a = static_cast<uint8_t>(w >> 8);
    f = static_cast<uint8_t>(w);
}
    NEXT(10);
push_bc:
    push(bc);
    NEXT(11);
push_de:
    push(de);
    NEXT(11);
push_hl:
    push(hl);
    NEXT(11);
push_af:
    push(a << 8 | f);
    NEXT(11);
ld_sp_hl:
    sp = hl;
    NEXT(6);
out_n_a:
    out_port(imm8(), a);
    NEXT(11);
in_a_n:
    a = static_cast<uint8_t>(in_port(imm8()));
    NEXT(11);

    // ---- Interrupt control and HALT ----
di:
    z80_state.iff1 = 0;
    z80_state.iff2 = 0;
    NEXT(4);
ei:
    z80_state.iff1 = 1;
    z80_state.iff2 = 1;
    // EI and a HALT right after it run together, so that an interrupt waiting at the end of
    // the line always returns to the instruction after the HALT.
    if (rd(pcr >> 16) == 0x76) {
        pcr += 0x10000;
        z80_state.halted |= 1;
        cyc -= 8;
        if (cyc < 0) goto line_end;
        goto halt_loop;
    }
    NEXT(4);
halt:
    z80_state.halted |= 1;
    cyc -= 4;
    if (cyc < 0) goto line_end;
    // The halt loop: 4 T-states and one R count per step until the line's budget is
    // overdrawn, taken in one go.
halt_loop:
    if (cyc >= 0) {
        int steps = cyc / 4 + 1;
        pcr = (pcr & 0xFFFF0000) | ((pcr + steps) & 0xFF);
        cyc -= 4 * steps;
    }
    goto line_end;

    // ---- The line path: the end of a scan line, after the instruction that overdrew ----
    // Only what accepting an interrupt uses goes through the record: pc, SP and R (the
    // flip-flops, the mode and HALT live there anyway). A, F, BC, DE and HL stay where they
    // are and are written back only when the interpreter leaves.
line_end:
    pcr &= 0xFFFF00FF; // R's carries
    z80_state.pc = static_cast<uint16_t>(pcr >> 16);
    z80_state.r = static_cast<uint8_t>(pcr);
    z80_state.sp = sp;
    cycles_left = static_cast<int16_t>(cyc);
    if (z80_line_hook)
        z80_line_hook();
    else
        line_handler();
    cyc = cycles_left;
    // Most lines take no interrupt and ask nothing of the interpreter: then the next fetch goes
    // on from the registers as they are, one test instead of reloading them from the record.
    if (__builtin_expect((z80_state.pc ^ (pcr >> 16)) | (z80_state.sp ^ sp) |
                             (z80_state.r ^ (pcr & 0xFF)) | run_state | (z80_state.halted & 1) |
                             (WATCH_SLICE_STARTS && !board_watch),
                         0) == 0)
        DISPATCH();
    pcr = static_cast<uint32_t>(z80_state.pc) << 16 | z80_state.r;
    sp = z80_state.sp;
    if (run_state != 0) {
        save_state();
        return false;
    }
    if (WATCH_SLICE_STARTS && !board_watch) {
        save_state();
        return true;
    }
    if (z80_state.halted & 1) goto halt_loop;
    DISPATCH();

    // ---- CB ----
    CB_ROT_OPS(rlc)
    CB_ROT_OPS(rrc)
    CB_ROT_OPS(rl)
    CB_ROT_OPS(rr)
    CB_ROT_OPS(sla)
    CB_ROT_OPS(sra)
    CB_ROT_OPS(sll)
    CB_ROT_OPS(srl)
    CB_BIT_OPS(0)
    CB_BIT_OPS(1)
    CB_BIT_OPS(2)
    CB_BIT_OPS(3)
    CB_BIT_OPS(4)
    CB_BIT_OPS(5)
    CB_BIT_OPS(6)
    CB_BIT_OPS(7)

    // ---- ED ----
in_f_c : { // IN (C): flags only
    unsigned v = in_port(GET_c);
    f = static_cast<uint8_t>((f & FC) | flag_table.szp[v]);
}
    NEXT(12);
out_c_0:
    out_port(GET_c, 0);
    NEXT(12);
neg : {
    unsigned v = a;
    a = 0;
    sub8(v);
}
    NEXT(8);
retn:
    z80_state.iff1 = z80_state.iff2;
    SET_PC(pop());
    NEXT(14);
reti:
    SET_PC(pop());
    NEXT(14);
im0:
    z80_state.im = 0;
    NEXT(8);
im1:
    z80_state.im = 1;
    NEXT(8);
im2:
    z80_state.im = 2;
    NEXT(8);
ld_i_a:
    z80_state.i = a;
    NEXT(9);
ld_r_a:
    pcr = (pcr & 0xFFFF0000) | (a & 0x7F);
    z80_state.r7 = a & 0x80;
    NEXT(9);
ld_a_i:
    a = z80_state.i;
    f = static_cast<uint8_t>((f & FC) | flag_table.sz[a] | (z80_state.iff2 ? FV : 0));
    NEXT(9);
ld_a_r:
    a = static_cast<uint8_t>((pcr & 0x7F) | z80_state.r7);
    f = static_cast<uint8_t>((f & FC) | flag_table.sz[a] | (z80_state.iff2 ? FV : 0));
    NEXT(9);
rrd : {
    unsigned v = rd(hl);
    wr(hl, ((a << 4) | (v >> 4)) & 0xFF);
    a = static_cast<uint8_t>((a & 0xF0) | (v & 0x0F));
    f = static_cast<uint8_t>((f & FC) | flag_table.szp[a]);
}
    NEXT(18);
rld : {
    unsigned v = rd(hl);
    wr(hl, ((v << 4) | (a & 0x0F)) & 0xFF);
    a = static_cast<uint8_t>((a & 0xF0) | (v >> 4));
    f = static_cast<uint8_t>((f & FC) | flag_table.szp[a]);
}
    NEXT(18);
ed_nop:
    NEXT(8);
trap_fb:
    save_state();
    if (z80_trap_edfb) z80_trap_edfb();
    load_state();
    NEXT(8);
trap_ff:
    save_state();
    if (z80_trap_edff) z80_trap_edff();
    load_state();
    NEXT(8);

    // Block instructions. A repeating one runs one pass per dispatch: while it repeats it
    // sets pc back to its own ED byte, so a line can end (and an interrupt come) between
    // passes.
#define BLOCK_LD(NAME, STEP, REPEAT)                                                               \
    NAME : {                                                                                       \
        wr(de, rd(hl));                                                                            \
        hl = static_cast<uint16_t>(hl + STEP);                                                     \
        de = static_cast<uint16_t>(de + STEP);                                                     \
        --bc;                                                                                      \
        f = static_cast<uint8_t>((f & (FS | FZ | F5 | F3 | FC)) | (bc ? FV : 0));                  \
        if (REPEAT && bc) {                                                                        \
            pcr -= 0x20000;                                                                        \
            NEXT(21);                                                                              \
        }                                                                                          \
    }                                                                                              \
    NEXT(16);
#define BLOCK_CP(NAME, STEP, REPEAT)                                                               \
    NAME : {                                                                                       \
        unsigned v = rd(hl);                                                                       \
        unsigned res = a - v;                                                                      \
        hl = static_cast<uint16_t>(hl + STEP);                                                     \
        --bc;                                                                                      \
        f = static_cast<uint8_t>((f & FC) | flag_table.sz[res & 0xFF] | ((a ^ v ^ res) & FH) |     \
                                 FN | (bc ? FV : 0));                                              \
        if (REPEAT && bc && (res & 0xFF)) {                                                        \
            pcr -= 0x20000;                                                                        \
            NEXT(21);                                                                              \
        }                                                                                          \
    }                                                                                              \
    NEXT(16);
// The I/O block instructions' flags and repeat, from the new B (nb): the repeating forms set N
// and Z only; the single ones take DEC B's flags and keep C.
#define BLOCK_IO_END(REPEAT, nb)                                                                   \
    if (REPEAT) {                                                                                  \
        f = static_cast<uint8_t>((f & ~(FZ | FN)) | FN | (nb ? 0 : FZ));                           \
        if (nb) {                                                                                  \
            pcr -= 0x20000;                                                                        \
            NEXT(21);                                                                              \
        }                                                                                          \
    } else {                                                                                       \
        f = static_cast<uint8_t>((f & FC) | flag_table.dec[nb]);                                   \
    }
#define BLOCK_IN(NAME, STEP, REPEAT)                                                               \
    NAME : {                                                                                       \
        wr(hl, in_port(GET_c));                                                                    \
        hl = static_cast<uint16_t>(hl + STEP);                                                     \
        unsigned nb = (GET_b - 1) & 0xFF;                                                          \
        SET_b(nb);                                                                                 \
        BLOCK_IO_END(REPEAT, nb)                                                                   \
    }                                                                                              \
    NEXT(16);
#define BLOCK_OUT(NAME, STEP, REPEAT)                                                              \
    NAME : {                                                                                       \
        unsigned nb = (GET_b - 1) & 0xFF;                                                          \
        SET_b(nb);                                                                                 \
        out_port(GET_c, rd(hl));                                                                   \
        hl = static_cast<uint16_t>(hl + STEP);                                                     \
        BLOCK_IO_END(REPEAT, nb)                                                                   \
    }                                                                                              \
    NEXT(16);
    BLOCK_LD(ldi, 1, false)
    BLOCK_LD(ldd, -1, false)
    BLOCK_LD(ldir, 1, true)
    BLOCK_LD(lddr, -1, true)
    BLOCK_CP(cpi, 1, false)
    BLOCK_CP(cpd, -1, false)
    BLOCK_CP(cpir, 1, true)
    BLOCK_CP(cpdr, -1, true)
    BLOCK_IN(ini, 1, false)
    BLOCK_IN(ind, -1, false)
    BLOCK_IN(inir, 1, true)
    BLOCK_IN(indr, -1, true)
    BLOCK_OUT(outi, 1, false)
    BLOCK_OUT(outd, -1, false)
    BLOCK_OUT(otir, 1, true)
    BLOCK_OUT(otdr, -1, true)

    // ---- DD and FD; DD CB and FD CB share the (IX+d) handlers through ea ----
    INDEX_OPS(ix, T_ixCB)
    INDEX_OPS(iy, T_iyCB)
}

void run_z80() {
    while (board_watch ? run_core<true>() : run_core<false>()) {
    }
}

void run_z80_sms() {
    render_mode = RENDER_SMS;
    run_z80();
}
void run_z80_gg() {
    render_mode = RENDER_GG;
    run_z80();
}
void run_z80_nodraw() {
    render_mode = RENDER_NONE;
    run_z80();
}
