// The cartridge boards beside the Sega mapper, and the choice of board for an image. Each board
// pages through the same slices as the Sega mapper: page numbers pass bank_mask and a page past
// the last one shows it modulo the page count.
#include "core/boards.h"

#include <cstdio>
#include <cstring>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/text.h"

uint8_t mapper_override = BOARD_AUTO;

static const char *const board_names[] = {"sega", "codemasters", "korean", "none"};
static const char *const board_titles[] = {"Sega", "Codemasters", "Korean", "None"};

uint8_t board_from_name(const char *name) {
    if (equal_nocase(name, "auto")) return BOARD_AUTO;
    for (uint8_t b = BOARD_SEGA; b <= BOARD_NONE; ++b)
        if (equal_nocase(name, board_names[b])) return b;
    return BOARD_UNKNOWN;
}

const char *board_name(uint8_t kind) {
    return kind <= BOARD_NONE ? board_titles[kind] : "?";
}

bool sg_image_name(const char *name) {
    return ends_with_nocase(name, ".sg") || ends_with_nocase(name, ".sc");
}

// --- Reading the image ---------------------------------------------------------------------------

static uint8_t image_byte(unsigned offset) {
    unsigned page = offset / ROM_PAGE_SIZE;
    if (page >= rom_page_count || !rom_pages[page]) return 0;
    return rom_pages[page][offset % ROM_PAGE_SIZE];
}

static unsigned image_word(unsigned offset) {
    return image_byte(offset) | image_byte(offset + 1) << 8;
}

// The Codemasters header at 0x7FE0 holds a checksum at 0x7FE6 and 0x10000 minus it at 0x7FE8;
// a Sega image has its own header or code there, where the pair rarely adds up.
static bool codemasters_header() {
    if (rom_page_count < 2) return false;
    unsigned checksum = image_word(0x7FE6);
    unsigned complement = image_word(0x7FE8);
    return checksum != 0 && checksum + complement == 0x10000;
}

// "TMR SEGA" at 0x7FF0, or at 0x3FF0 or 0x1FF0 in a smaller image.
static bool sega_header() {
    static const char signature[] = "TMR SEGA";
    static const unsigned places[] = {0x7FF0, 0x3FF0, 0x1FF0};
    for (unsigned at : places) {
        bool found = true;
        for (unsigned i = 0; i < 8 && found; ++i)
            found = image_byte(at + i) == static_cast<uint8_t>(signature[i]);
        if (found) return true;
    }
    return false;
}

// Why the board was chosen, for the start-up line.
static char board_reason[48];

void print_board() {
    std::printf("Cartridge board : %s (%s)\n", board_name(board), board_reason);
}

void choose_board(uint8_t setting) {
    const bool sg = sg_image_name(work_path);
    // An SG-1000 cartridge of 32 KB or less leaves 0x8000-0xBFFF to the RAM some of them carry.
    board_ram = sg && rom_page_count <= 2;
    board_watch = 0;
    const char *reason;
    if (setting <= BOARD_NONE) {
        board = setting;
        reason = "mapper setting";
    } else if (sg) {
        board = BOARD_NONE;
        reason = "SG-1000 / SC-3000 image";
    } else if (codemasters_header()) {
        board = BOARD_CODEMASTERS;
        reason = "Codemasters header";
    } else if (rom_page_count <= 3) {
        // The three slots hold the whole image; the Sega board runs it as it always has.
        board = BOARD_SEGA;
        reason = "48K or less";
    } else if (sega_header()) {
        board = BOARD_SEGA;
        reason = "TMR SEGA header";
    } else {
        // The Codemasters and Korean boards start with the Sega board's pages (0, 1, 0), so
        // the program runs the same until its first bank write shows which board it expects.
        board = BOARD_SEGA;
        board_watch = 1;
        reason = "until the program's first bank write";
    }
    if (board != BOARD_SEGA) board_watch = board != BOARD_NONE;
    std::snprintf(board_reason, sizeof board_reason, "%s", reason);
}

// --- The boards --------------------------------------------------------------------------------

// Slot 2 of the Codemasters board: the page, with the on-board RAM over its upper half while
// bit 7 of the slot 1 register is set.
static void show_codemasters_slot2() {
    show_rom_page(4, frame2_bank);
    if (mapper_control & CODEMASTERS_RAM_ENABLE) set_slice(5, BRAM[0], BRAM[0]);
}

static void codemasters_write(uint16_t address, uint8_t value) {
    uint8_t m = value & bank_mask;
    switch (address) {
    case CODEMASTERS_SLOT0:
        frame0_bank = m;
        show_rom_page(0, m);
        break;
    case CODEMASTERS_SLOT1:
        frame1_bank = m;
        mapper_control = value & CODEMASTERS_RAM_ENABLE;
        show_rom_page(2, m);
        show_codemasters_slot2();
        break;
    case CODEMASTERS_SLOT2:
        frame2_bank = m;
        show_codemasters_slot2();
        break;
    default:
        break;
    }
}

static void korean_write(uint16_t address, uint8_t value) {
    if (address != KOREAN_SLOT2) return;
    frame2_bank = value & bank_mask;
    show_rom_page(4, frame2_bank);
}

// A Sega board on probation: the first write to a register of one of the boards settles it.
static void settle_board(uint16_t address, uint8_t value) {
    uint8_t settled;
    if (address > 0xFFFB)
        settled = BOARD_SEGA;
    else if (address == KOREAN_SLOT2)
        settled = BOARD_KOREAN;
    else if (address == CODEMASTERS_SLOT0 || address == CODEMASTERS_SLOT1 ||
             address == CODEMASTERS_SLOT2)
        settled = BOARD_CODEMASTERS;
    else
        return;
    board = settled;
    board_watch = settled != BOARD_SEGA;
    std::snprintf(board_reason, sizeof board_reason, "first bank write at 0x%04X", address);
    print_board(); // told when it happens, as the start-up line told the probation
    mapper_write(address, value);
}

void other_board_write(uint16_t address, uint8_t value) {
    switch (board) {
    case BOARD_SEGA: // still on probation
        settle_board(address, value);
        break;
    case BOARD_CODEMASTERS:
        codemasters_write(address, value);
        break;
    case BOARD_KOREAN:
        korean_write(address, value);
        break;
    default: // no mapper: 0xFFFC-0xFFFF are plain RAM
        break;
    }
}

void other_board_initial_map() {
    show_rom_page(0, 0);
    show_rom_page(2, 1 & bank_mask);
    if (board == BOARD_NONE && board_ram) {
        set_slice(4, BRAM[0], BRAM[0]);
        set_slice(5, BRAM[0] + SLICE_SIZE, BRAM[0] + SLICE_SIZE);
    } else {
        // Without a mapper the third 16 KB of the ROM; the Codemasters and Korean boards start
        // with page 0 there, as the Sega board does.
        show_rom_page(4, board == BOARD_NONE ? 2 & bank_mask : 0);
    }
    set_slice(6, RAM_C000, RAM_C000);
    set_slice(7, RAM_C000, RAM_C000);
}

// --- Snapshots ---------------------------------------------------------------------------------

board_registers save_board_registers() {
    switch (board) {
    case BOARD_CODEMASTERS:
        return {board, frame0_bank, static_cast<uint8_t>(frame1_bank | mapper_control),
                frame2_bank};
    case BOARD_KOREAN:
        return {board, 0, 0, frame2_bank};
    case BOARD_NONE:
        return {board, 0, 0, 0};
    default: // Sega, settled or not: the fields as they always were
        return {BOARD_SEGA, mapper_control, frame1_bank, frame2_bank};
    }
}

void restore_board_registers(const board_registers &saved) {
    const uint8_t kind = saved.kind <= BOARD_NONE ? saved.kind : uint8_t{BOARD_SEGA};
    const uint8_t before = board;
    board = kind;
    board_watch = kind == BOARD_CODEMASTERS || kind == BOARD_KOREAN;
    if (kind == BOARD_SEGA) {
        // The registers replayed through the mapper, each first stored in the RAM its address
        // mirrors, as the Z80's own write does.
        if (before != BOARD_SEGA) set_initial_map();
        const uint8_t values[] = {saved.reg0, saved.reg1, saved.reg2};
        const uint16_t registers[] = {MAPPER_CONTROL, MAPPER_FRAME1, MAPPER_FRAME2};
        for (int i = 0; i < 3; ++i) {
            *z80_write_pointer(registers[i]) = values[i];
            sega_mapper_write(registers[i], values[i]);
        }
        return;
    }
    other_board_initial_map();
    if (kind == BOARD_CODEMASTERS) {
        codemasters_write(CODEMASTERS_SLOT0, saved.reg0);
        codemasters_write(CODEMASTERS_SLOT1, saved.reg1);
        codemasters_write(CODEMASTERS_SLOT2, saved.reg2);
    } else if (kind == BOARD_KOREAN) {
        korean_write(KOREAN_SLOT2, saved.reg2);
    }
}
