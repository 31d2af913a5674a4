// The emulated machine's memory: cartridge pages, system RAM, battery RAM, video memory, the
// eight 8 KB slices the Z80 reads and writes through, and the Sega paging registers at
// 0xFFFC-0xFFFF. Also the machine's power-on reset.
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

extern uint8_t cart_loaded; // an image is loaded
extern uint8_t gg_cart;     // the image is a Game Gear image
extern uint8_t gg_mode;     // the machine runs as a Game Gear

void allocate_machine_memory();
void free_machine_memory();
void mapper_write(uint16_t address, uint8_t value);
void set_initial_map();
void machine_reset();
// Points the read side of one slice at 8 KB of host memory (null: unmapped).
void set_read_slice(int slice, uint8_t *start);
// Points every slice at DUMMY_MEM for reading and writing: the map with no cartridge.
void map_dummy_memory();

// The byte at Z80 address A for code outside the interpreter (cheat pokes, interrupt pushes).
inline uint8_t *z80_write_pointer(uint16_t address) {
    return write_slice[address >> 13] + (address & 0x1FFF);
}
inline uint8_t z80_read_byte(uint16_t address) {
    return read_slice[address >> 13][address & 0x1FFF];
}
