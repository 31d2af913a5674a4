// Every instruction checked against independent per-instruction vectors (registers, flags,
// memory, port traffic and T-states before and after). Where this core's documented
// behaviour differs from the Z80 the vectors were taken from, a small table below masks
// exactly the affected results and names the reason.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/settings.h"
#include "support/cpm_stand_in.h"
#include "z80/z80.h"

namespace {

// One machine state as the vector files give it: thirteen register words in the order noted, the
// single-value fields from the second line, and the memory as blocks, each a start address with
// the bytes that follow it.
struct vector_state {
    std::array<unsigned, 13> regs{}; // AF BC DE HL AF' BC' DE' HL' IX IY SP PC MEMPTR
    unsigned i = 0, r = 0, iff1 = 0, iff2 = 0, im = 0, halted = 0, tstates = 0;
    std::vector<std::pair<unsigned, std::vector<uint8_t>>> memory; // blocks from an address
};

// The state the vectors expect after the instruction, plus its port traffic in order. The reads
// are handed back to the core one by one, and the writes are compared as a list.
struct expectation {
    vector_state state;
    std::vector<std::pair<uint8_t, uint8_t>> port_reads;  // low byte of the port, data
    std::vector<std::pair<uint8_t, uint8_t>> port_writes; // low byte of the port, data
};

// A path relative to the working directory. If the files are not there, both readers return empty
// results and the count check below fails with this path in its message.
const char *const DIR = "../shared/roms/z80/fuse/";

// Reads "addr b1 b2 ... -1" lines until a lone "-1" (tests.in) or the end of the block.
bool read_memory_line(const std::string &line, vector_state &s) {
    // Returns false on a blank line or a lone "-1", which ends the block. Otherwise it takes a hex
    // address and then bytes up to the trailing "-1": "8000 3e 12 -1" becomes a block at 0x8000
    // holding 0x3E, 0x12.
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word.empty() || word == "-1") return false;
    std::pair<unsigned, std::vector<uint8_t>> block;
    block.first = std::stoul(word, nullptr, 16);
    while (in >> word && word != "-1")
        block.second.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    s.memory.push_back(block);
    return true;
}

void read_registers(const std::string &regs, const std::string &misc, vector_state &s) {
    std::istringstream in(regs);
    for (auto &reg : s.regs)
        in >> std::hex >> reg;
    std::istringstream m(misc);
    m >> std::hex >> s.i >> s.r >> std::dec >> s.iff1 >> s.iff2 >> s.im >> s.halted >> s.tstates;
}

// Each test is a name, a register line, a second line and memory lines ending in "-1". Blank lines
// between tests are skipped, and the loop ends when no name line can be read.
std::vector<std::pair<std::string, vector_state>> read_inputs() {
    std::vector<std::pair<std::string, vector_state>> tests;
    std::ifstream in(std::string(DIR) + "tests.in");
    std::string name, regs, misc, line;
    while (std::getline(in, name)) {
        if (name.empty()) continue;
        vector_state s;
        std::getline(in, regs);
        std::getline(in, misc);
        read_registers(regs, misc, s);
        while (std::getline(in, line) && read_memory_line(line, s)) {
        }
        tests.emplace_back(name, s);
    }
    return tests;
}

// Results are keyed by vector name, so a repeated name keeps its last block.
std::map<std::string, expectation> read_expectations() {
    std::map<std::string, expectation> result;
    std::ifstream in(std::string(DIR) + "tests.expected");
    std::string name, line;
    while (std::getline(in, name)) {
        if (name.empty()) continue;
        expectation e;
        std::string regs;
        // Event lines are indented. The first line that is not indented is the register line,
        // which the loop leaves in line for the parsing below.
        while (std::getline(in, line) && line[0] == ' ') {
            std::istringstream ev(line);
            unsigned time, address, data;
            std::string type;
            ev >> std::dec >> time >> type >> std::hex >> address;
            // Only port reads and writes are kept, and the port is cut to its low byte. Memory
            // events on these lines are ignored; memory is compared as a whole afterwards.
            if (type == "PR" || type == "PW") {
                ev >> data;
                auto entry =
                    std::make_pair(static_cast<uint8_t>(address), static_cast<uint8_t>(data));
                (type == "PR" ? e.port_reads : e.port_writes).push_back(entry);
            }
        }
        regs = line;
        std::string misc;
        std::getline(in, misc);
        read_registers(regs, misc, e.state);
        while (std::getline(in, line) && read_memory_line(line, e.state)) {
        }
        result[name] = e;
    }
    return result;
}

// ---- The departures ----

struct departure {
    const char *what;
    // A set bit means the vector's value for that F bit is not compared.
    uint8_t flags_not_compared; // bits of F masked in the comparison
};

bool hex_in(const std::string &base, std::initializer_list<const char *> list) {
    for (const char *s : list)
        if (base == s) return true;
    return false;
}

unsigned hex_byte(const std::string &s, size_t at) {
    return std::stoul(s.substr(at, 2), nullptr, 16);
}

constexpr uint8_t S = Z80_FLAG_S, Z = Z80_FLAG_Z, H = Z80_FLAG_H, PV = Z80_FLAG_PV, N = Z80_FLAG_N,
                  C = Z80_FLAG_C;

// The flag departures that apply to a vector, by the instruction its name gives.
std::vector<departure> departures_for(const std::string &base) {
    std::vector<departure> d;
    // Applies to every vector: 0x28 masks F bits 5 and 3.
    d.push_back({"bits 5 and 3 are never computed: 0 after arithmetic, kept otherwise", 0x28});
    if (hex_in(base, {"09", "19", "29", "39", "dd09", "dd19", "dd29", "dd39", "fd09", "fd19",
                      "fd29", "fd39"}))
        d.push_back({"16-bit ADD clears H", H});
    if (hex_in(base, {"ed42", "ed52", "ed62", "ed72", "ed4a", "ed5a", "ed6a", "ed7a"}))
        d.push_back({"16-bit ADC and SBC take H from bit 3", H});
    if (base == "3f") d.push_back({"CCF leaves H alone", H});
    if (base == "27")
        d.push_back({"DAA: H is the low-digit correction, C also set by a low borrow below 6",
                     static_cast<uint8_t>(H | C)});
    // CB forms are named "cbXX". Indexed CB forms are named "ddcbXX" or "fdcbXX" with no
    // displacement, so the opcode is always the last two hex digits.
    bool cb = base.size() == 4 && base.compare(0, 2, "cb") == 0;
    bool xcb =
        base.size() == 6 && (base.compare(0, 4, "ddcb") == 0 || base.compare(0, 4, "fdcb") == 0);
    if (cb || xcb) {
        unsigned op = hex_byte(base, base.size() - 2);
        if (op >= 0x30 && op <= 0x37)
            d.push_back({"SLL takes S, Z, P/V from the shift before bit 0 is set",
                         static_cast<uint8_t>(S | Z | PV)});
        if (op >= 0x40 && op <= 0x7F)
            d.push_back({"BIT changes only Z, and S for BIT 7",
                         static_cast<uint8_t>(H | PV | N | ((op & 0x38) == 0x38 ? 0 : S))});
    }
    if (hex_in(base, {"eda2", "edaa", "eda3", "edab"}))
        d.push_back({"INI, IND, OUTI, OUTD: flags as DEC B", static_cast<uint8_t>(H | PV | N | C)});
    if (hex_in(base, {"edb2", "edba", "edb3", "edbb"}))
        d.push_back({"INIR, INDR, OTIR, OTDR: only N and Z change",
                     static_cast<uint8_t>(S | H | PV | N | C)});
    return d;
}

// DD CB d op on a register runs the CB instruction on the register only, for 8 T-states; the
// Z80 also works on (IX+d). Those vectors describe a different instruction and are skipped.
bool is_index_cb_register_form(const std::string &base) {
    // For each prefix, 224 of the 256 opcodes have low bits other than 6, which is where the 2 *
    // 224 skipped count comes from.
    return base.size() == 6 &&
           (base.compare(0, 4, "ddcb") == 0 || base.compare(0, 4, "fdcb") == 0) &&
           (hex_byte(base, 4) & 7) != 6;
}

// The opcodes that have an IX / IY form; before any other opcode a DD or FD costs nothing here.
bool has_index_form(unsigned op) {
    static const unsigned list[] = {
        0x09, 0x19, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E,
        0x34, 0x35, 0x36, 0x39, 0x44, 0x45, 0x46, 0x4C, 0x4D, 0x4E, 0x54, 0x55, 0x56, 0x5C,
        0x5D, 0x5E, 0x77, 0x7C, 0x7D, 0x7E, 0xCB, 0xE1, 0xE3, 0xE5, 0xE9, 0xEB, 0xF9};
    // The H and L loads, including the ones through (HL); HALT at 0x76 lies outside the range.
    if (op >= 0x60 && op <= 0x75) return true;
    // The ALU group with H, L or (HL) as operand: low bits 4, 5 or 6. For example, 0x86 (ADD
    // A,(HL)) counts.
    if (op >= 0x84 && op <= 0xBE && ((op & 7) >= 4 && (op & 7) <= 6)) return true;
    for (unsigned o : list)
        if (o == op) return true;
    return false;
}

// T-states the Z80 spends on prefixes that cost nothing here, for the instruction at pc.
unsigned free_prefix_tstates(const std::vector<uint8_t> &mem, unsigned pc) {
    // Counts the run of DD and FD bytes, wrapping at 64 KB.
    unsigned count = 0;
    while (mem[(pc + count) & 0xFFFF] == 0xDD || mem[(pc + count) & 0xFFFF] == 0xFD)
        ++count;
    if (count == 0) return 0;
    // Every prefix but the last costs 4 T-states on the Z80 and none here; the last is also free
    // here when the next opcode has no index form. "dd 00" gives 4, and "dd dd 21" gives 4.
    unsigned extra = 4 * (count - 1);
    if (!has_index_form(mem[(pc + count) & 0xFFFF])) extra += 4;
    return extra;
}

// ---- The run ----

std::vector<std::pair<uint8_t, uint8_t>> reads_to_give, writes_seen;
// The index of the next port read to supply. The test checks that it reaches the end of the list.
size_t next_read;

// Answers in vector order, whatever the port. Once the list is used up, it returns the port's low
// byte.
uint8_t port_read(uint8_t port) {
    if (next_read < reads_to_give.size()) return reads_to_give[next_read++].second;
    return port;
}
void port_write(uint8_t port, uint8_t value) {
    writes_seen.emplace_back(port, value);
}
// An empty line hook, so the run does nothing at line boundaries.
void stop_at_line_end() {}

TEST(FuseVectors, EveryInstructionMatchesOutsideTheDocumentedDepartures) {
    auto inputs = read_inputs();
    auto expected = read_expectations();
    ASSERT_EQ(inputs.size(), 1356u) << "vectors not found under " << DIR;
    allocate_machine_memory();
    std::vector<uint8_t> mem(0x10000);
    int compared = 0, skipped = 0;
    for (const auto &[name, in] : inputs) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(expected.count(name));
        const expectation &ex = expected[name];
        // The name up to the first underscore. A name without one is used whole.
        std::string base = name.substr(0, name.find('_'));
        if (is_index_cb_register_form(base)) {
            ++skipped;
            continue;
        }
        ++compared;

        machine_reset();
        std::fill(mem.begin(), mem.end(), 0);
        for (const auto &[addr, bytes] : in.memory)
            for (size_t k = 0; k < bytes.size(); ++k)
                mem[(addr + k) & 0xFFFF] = bytes[k];
        // The expected memory is the input memory overlaid with the expected blocks, so every byte
        // not listed must come back unchanged.
        std::vector<uint8_t> want_mem = mem;
        for (const auto &[addr, bytes] : ex.state.memory)
            for (size_t k = 0; k < bytes.size(); ++k)
                want_mem[(addr + k) & 0xFFFF] = bytes[k];
        // The core is given mem through cpm::map_flat, and after the run the map is checked to be
        // still flat.
        cpm::map_flat(mem.data());

        z80_registers &s = z80_state;
        s.af = in.regs[0], s.bc = in.regs[1], s.de = in.regs[2], s.hl = in.regs[3];
        s.af_alt = in.regs[4], s.bc_alt = in.regs[5], s.de_alt = in.regs[6], s.hl_alt = in.regs[7];
        s.ix = in.regs[8], s.iy = in.regs[9], s.sp = in.regs[10], s.pc = in.regs[11];
        // Bit 7 of R is kept apart in r7. The comparison rebuilds R from the low seven bits of r
        // plus r7.
        s.i = in.i, s.r = in.r, s.r7 = in.r & 0x80;
        s.iff1 = in.iff1, s.iff2 = in.iff2, s.im = in.im, s.halted = in.halted;

        unsigned free_tstates = free_prefix_tstates(mem, in.regs[11]);
        int budget = static_cast<int>(in.tstates - free_tstates);
        // Set one below the budget, with used T-states taken as budget - 1 - cycles_left. A
        // 4-T-state NOP gives budget 4 and starts at 3; if the core subtracts 4 it ends at -1, and
        // 4 - 1 + 1 = 4.
        cycles_left = static_cast<int16_t>(budget - 1);
        reads_to_give = ex.port_reads;
        next_read = 0;
        writes_seen.clear();
        z80_line_hook = stop_at_line_end;
        z80_port_in_hook = port_read;
        z80_port_out_hook = port_write;
        // The run state is restored right after the call, so later code sees the normal state.
        run_state = RUN_NOTHING;
        run_z80();
        run_state = RUN_EMULATE;
        z80_line_hook = nullptr;
        z80_port_in_hook = nullptr;
        z80_port_out_hook = nullptr;

        // Starts from all bits. Each departure clears its flags, and its reason goes into the
        // trace, so a failure shows why bits were masked.
        uint8_t mask = 0xFF;
        std::string reasons;
        for (const departure &d : departures_for(base)) {
            mask = static_cast<uint8_t>(mask & ~d.flags_not_compared);
            reasons += std::string(" [") + d.what + "]";
        }
        SCOPED_TRACE(reasons);
        const vector_state &w = ex.state;
        // A is compared whole; only F is masked.
        EXPECT_EQ(s.af >> 8, w.regs[0] >> 8) << "A";
        EXPECT_EQ(s.af & mask, w.regs[0] & mask) << "F";
        EXPECT_EQ(s.bc, w.regs[1]) << "BC";
        EXPECT_EQ(s.de, w.regs[2]) << "DE";
        EXPECT_EQ(s.hl, w.regs[3]) << "HL";
        EXPECT_EQ(s.af_alt, w.regs[4]) << "AF'";
        EXPECT_EQ(s.bc_alt, w.regs[5]) << "BC'";
        EXPECT_EQ(s.de_alt, w.regs[6]) << "DE'";
        EXPECT_EQ(s.hl_alt, w.regs[7]) << "HL'";
        EXPECT_EQ(s.ix, w.regs[8]) << "IX";
        EXPECT_EQ(s.iy, w.regs[9]) << "IY";
        EXPECT_EQ(s.sp, w.regs[10]) << "SP";
        // HALT: the program counter already points past the HALT opcode while halted.
        unsigned want_pc = base == "76" ? (w.regs[11] + 1) & 0xFFFF : w.regs[11];
        EXPECT_EQ(s.pc, want_pc) << "PC";
        EXPECT_EQ(s.i, w.i) << "I";
        EXPECT_EQ((s.r & 0x7F) | s.r7, w.r) << "R";
        // RETI leaves the flip-flops alone; the Z80 copies IFF2 into IFF1 for it as for RETN.
        if (!hex_in(base, {"ed4d", "ed5d", "ed6d", "ed7d"})) {
            EXPECT_EQ(s.iff1, w.iff1) << "IFF1";
        }
        EXPECT_EQ(s.iff2, w.iff2) << "IFF2";
        EXPECT_EQ(s.im, w.im) << "IM";
        // Only bit 0 of the core's halted field is compared.
        EXPECT_EQ(s.halted & 1, w.halted) << "halted";
        // The free prefix T-states are taken off both sides, so only the cost this core charges is
        // compared.
        EXPECT_EQ(budget - 1 - cycles_left, static_cast<int>(w.tstates - free_tstates))
            << "T-states";
        EXPECT_EQ(next_read, ex.port_reads.size()) << "port reads";
        EXPECT_EQ(writes_seen, ex.port_writes) << "port writes";
        EXPECT_TRUE(mem == want_mem) << "memory";
        EXPECT_TRUE(cpm::map_is_flat(mem.data()));
        if (::testing::Test::HasFailure()) break; // one vector's report is enough
    }
    EXPECT_EQ(compared + skipped, 1356);
    // Only the register forms of the DD CB and FD CB opcodes are skipped.
    EXPECT_EQ(skipped, 2 * 224);
    // Frees what allocate_machine_memory took at the start.
    free_machine_memory();
}

} // namespace
