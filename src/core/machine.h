// The emulated machine's memory: cartridge pages, system RAM, battery RAM, video memory, the
// eight 8 KB slices the Z80 reads and writes through, and the Sega paging registers at
// 0xFFFC-0xFFFF (the other cartridge boards are in boards.h). Also the machine's power-on reset.
#pragma once
#include <cstdint>

constexpr int SLICE_COUNT = 8;
constexpr int SLICE_SIZE = 0x2000;
constexpr int ROM_PAGE_SIZE = 0x4000;
constexpr int MAX_ROM_PAGES = 256;
constexpr int BRAM_BANK_SIZE = 0x4000;
constexpr int LINE_BUFFER_SIZE = 768;

constexpr uint16_t MAPPER_CONTROL = 0xFFFC; // bit 3 maps cartridge RAM at 0x8000, bit 2 its bank
constexpr uint16_t MAPPER_UNUSED = 0xFFFD;  // frame 0 on other mappers: only stored here
constexpr uint16_t MAPPER_FRAME1 = 0xFFFE;  // page at 0x4000-0x7FFF
constexpr uint16_t MAPPER_FRAME2 = 0xFFFF;  // page at 0x8000-0xBFFF
constexpr uint8_t MAPPER_RAM_ENABLE = 0x08;
constexpr uint8_t MAPPER_RAM_BANK1 = 0x04;

// Slice tables. The biased forms let the interpreter index with the whole address:
// read_bank[A >> 13] + A is the byte at A.
extern uint8_t *read_slice[SLICE_COUNT];
extern uint8_t *write_slice[SLICE_COUNT];
extern uint8_t *read_bank[SLICE_COUNT];
extern uint8_t *write_bank[SLICE_COUNT];

// Buffers, obtained and cleared at start-up.
extern uint8_t *rom_pages[MAX_ROM_PAGES];
extern uint8_t *BRAM[2];
extern uint8_t *RAM_C000;
extern uint8_t *DUMMY_MEM;
extern uint8_t *VRAM;
extern uint8_t *VPAL;
extern uint8_t *CSET;
extern uint8_t *BUFFER;
extern uint8_t *line_buffer1;
extern uint8_t *line_buffer2;
extern uint8_t *EVRAM;

constexpr int VRAM_SIZE = 0x4000;
constexpr int VPAL_SIZE = 64;
constexpr int CSET_SIZE = 0x4000;
constexpr int BUFFER_SIZE = 64;
constexpr int EVRAM_SIZE = 0x8000;

// Paging state.
extern uint16_t rom_page_count;
extern uint8_t bank_mask;
extern uint8_t mapper_control;
extern uint8_t frame1_bank;
extern uint8_t frame2_bank;

// The cartridge's board: which bank registers it has and where they sit (boards.h).
enum : uint8_t { BOARD_SEGA = 0, BOARD_CODEMASTERS = 1, BOARD_KOREAN = 2, BOARD_NONE = 3 };
extern uint8_t board;
// Writes to the first byte of a cartridge slice reach the board: on the Codemasters and Korean
// boards, and on a Sega board until the program's first bank write has shown it to be one.
extern uint8_t board_watch;
extern uint8_t frame0_bank; // Codemasters: page at 0x0000-0x3FFF
extern uint8_t board_ram;   // no mapper: 16 KB of cartridge RAM at 0x8000 (SG-1000 cartridges)

extern uint8_t cart_loaded; // an image is loaded
extern uint8_t gg_cart;     // the image is a Game Gear image
extern uint8_t gg_mode;     // the machine runs as a Game Gear

void allocate_machine_memory();
void free_machine_memory();
// A write the board may take: above 0xFFFB, or at the first byte of a slice of 0x0000-0xBFFF
// while board_watch is set.
void mapper_write(uint16_t address, uint8_t value);
// The Sega board's registers, for the board code.
void sega_mapper_write(uint16_t address, uint8_t value);
void set_initial_map();
void machine_reset();
// Points the read side of one slice at 8 KB of host memory (null: unmapped).
void set_read_slice(int slice, uint8_t *start);
// Points one slice at 8 KB for reading and 8 KB for writing.
void set_slice(int slice, uint8_t *read, uint8_t *write);
// Shows ROM page m (modulo the page count) in two slices from first_slice on, writes absorbed.
void show_rom_page(int first_slice, uint8_t m);
// Points every slice at DUMMY_MEM for reading and writing: the map with no cartridge.
void map_dummy_memory();

// Addresses whose writes reach some board's registers: the Sega ones above 0xFFFB, and the
// first byte of each cartridge slice (Codemasters 0x0000, 0x4000, 0x8000; Korean 0xA000).
inline bool board_register_address(unsigned address) {
    return address > 0xFFFB || ((address & 0x1FFF) == 0 && address < 0xC000);
}

// The byte at Z80 address A for code outside the interpreter (cheat pokes, interrupt pushes).
inline uint8_t *z80_write_pointer(uint16_t address) {
    return write_slice[address >> 13] + (address & 0x1FFF);
}
inline uint8_t z80_read_byte(uint16_t address) {
    return read_slice[address >> 13][address & 0x1FFF];
}
