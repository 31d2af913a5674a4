// Machine memory: allocation, the slice tables and the Sega mapper, and the power-on reset.
#include "core/machine.h"

#include "core/boards.h"

#include <cstdio>
#include <cstdlib>

#include "core/settings.h"
#include "sound/psg.h"
#include "video/ports.h"
#include "video/render.h"
#include "video/scheduler.h"
#include "video/vdp.h"
#include "z80/z80.h"

uint8_t *read_slice[SLICE_COUNT];
uint8_t *write_slice[SLICE_COUNT];
uint8_t *read_bank[SLICE_COUNT];
uint8_t *write_bank[SLICE_COUNT];

uint8_t *rom_pages[MAX_ROM_PAGES];
uint8_t *BRAM[2];
uint8_t *RAM_C000;
uint8_t *DUMMY_MEM;
uint8_t *VRAM;
uint8_t *VPAL;
uint8_t *CSET;
uint8_t *BUFFER;
uint8_t *line_buffer1;
uint8_t *line_buffer2;
uint8_t *EVRAM;

uint16_t rom_page_count;
uint8_t bank_mask;
uint8_t mapper_control;
uint8_t frame1_bank;
uint8_t frame2_bank;
uint8_t board;
uint8_t board_watch;
uint8_t frame0_bank;
uint8_t board_ram;
uint8_t cart_loaded;
uint8_t gg_cart;
uint8_t gg_mode;

// Obtains a cleared buffer; on failure prints the message and asks the run loop to end.
template <typename... Args> static uint8_t *obtain(size_t size, const char *failure, Args... args) {
    auto *p = static_cast<uint8_t *>(std::calloc(size, 1));
    if (!p) {
        if constexpr (sizeof...(Args) == 0)
            std::fputs(failure, stdout); // a message without fields is printed as it is
        else
            std::printf(failure, args...);
        run_state = RUN_QUIT;
    }
    return p;
}

void allocate_machine_memory() {
    BRAM[0] = obtain(BRAM_BANK_SIZE, "BRAM %d Arg!\n", 0);
    BRAM[1] = obtain(BRAM_BANK_SIZE, "BRAM %d Arg!\n", 1);
    RAM_C000 = obtain(SLICE_SIZE, "RAM_C000 %d Arg!\n", 2);
    DUMMY_MEM = obtain(SLICE_SIZE, "DUMMY_MEM Arg!\n");
    VRAM = obtain(VRAM_SIZE, "VRAM Arg!\n");
    VPAL = obtain(VPAL_SIZE, "VPAL Arg!\n");
    CSET = obtain(CSET_SIZE, "CSET Arg!\n");
    BUFFER = obtain(BUFFER_SIZE, "BUFFER Arg!\n");
    line_buffer1 = obtain(LINE_BUFFER_SIZE, "Line Buffer Arg!\n");
    line_buffer2 = obtain(LINE_BUFFER_SIZE, "Line Buffer Arg!\n");
    EVRAM = obtain(EVRAM_SIZE, "EVRAM Arg!\n");
}

static void release(uint8_t *&p) {
    std::free(p);
    p = nullptr;
}

void free_machine_memory() {
    release(BRAM[0]);
    release(BRAM[1]);
    release(RAM_C000);
    release(VRAM);
    release(VPAL);
    release(CSET);
    release(BUFFER);
    release(line_buffer1);
    release(line_buffer2);
    release(EVRAM);
    release(DUMMY_MEM);
    // No pointer into the released buffers may outlive them: the renderer's pattern source
    // (VRAM or CSET) goes back to its default, and the slices to null.
    evram_source = nullptr;
    for (auto &s : read_slice)
        s = nullptr;
    for (auto &s : write_slice)
        s = nullptr;
    for (auto &s : read_bank)
        s = nullptr;
    for (auto &s : write_bank)
        s = nullptr;
}

// Start of ROM page m. The mask is a power of two minus one, so an image whose page count is
// not a power of two can name pages that do not exist: those show page m modulo the count, as
// a ROM mirrored across the unused part of its chip (a snapshot of a larger cartridge too).
static uint8_t *rom_page(uint8_t m) {
    if (rom_page_count == 0) return nullptr;
    unsigned page = m < rom_page_count ? m : m % rom_page_count;
    return rom_pages[page];
}

// Biases a slice entry so the interpreter can add the whole 16-bit address. The pointer is
// formed by integer arithmetic: it points outside its buffer and is only ever indexed back in.
static uint8_t *biased(uint8_t *start, int slice) {
    return reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(start) -
                                       static_cast<uintptr_t>(slice) * SLICE_SIZE);
}

void set_read_slice(int slice, uint8_t *start) {
    read_slice[slice] = start;
    read_bank[slice] = start ? biased(start, slice) : nullptr;
}

void set_slice(int slice, uint8_t *read, uint8_t *write) {
    read_slice[slice] = read;
    write_slice[slice] = write;
    read_bank[slice] = biased(read, slice);
    write_bank[slice] = biased(write, slice);
}

// Shows a 16 KB ROM page in the two slices starting at first_slice, writes absorbed.
void show_rom_page(int first_slice, uint8_t m) {
    uint8_t *page = rom_page(m);
    if (!page) {
        set_slice(first_slice, DUMMY_MEM, DUMMY_MEM);
        set_slice(first_slice + 1, DUMMY_MEM, DUMMY_MEM);
        return;
    }
    set_slice(first_slice, page, DUMMY_MEM);
    set_slice(first_slice + 1, page + SLICE_SIZE, DUMMY_MEM);
}

static void show_frame2() {
    if (mapper_control & MAPPER_RAM_ENABLE) {
        uint8_t *bank = BRAM[(mapper_control & MAPPER_RAM_BANK1) ? 1 : 0];
        set_slice(4, bank, bank);
        set_slice(5, bank + SLICE_SIZE, bank + SLICE_SIZE);
    } else {
        show_rom_page(4, frame2_bank);
    }
}

void mapper_write(uint16_t address, uint8_t value) {
    if (board != BOARD_SEGA || board_watch)
        other_board_write(address, value);
    else
        sega_mapper_write(address, value);
}

void sega_mapper_write(uint16_t address, uint8_t value) {
    uint8_t m = value & bank_mask;
    switch (address) {
    case MAPPER_CONTROL:
        mapper_control = value;
        show_frame2();
        break;
    case MAPPER_UNUSED:
        break;
    case MAPPER_FRAME1:
        frame1_bank = m;
        RAM_C000[0x1FFE] = m;
        show_rom_page(2, m);
        break;
    case MAPPER_FRAME2:
        frame2_bank = m;
        RAM_C000[0x1FFF] = m;
        if (!(mapper_control & MAPPER_RAM_ENABLE)) show_rom_page(4, m);
        break;
    default:
        break;
    }
}

void set_initial_map() {
    if (board != BOARD_SEGA) {
        other_board_initial_map();
        return;
    }
    show_rom_page(0, 0);
    show_rom_page(2, 1 & bank_mask);
    show_rom_page(4, 0);
    set_slice(6, RAM_C000, RAM_C000);
    set_slice(7, RAM_C000, RAM_C000);
    RAM_C000[0x1FFE] = 1;
    RAM_C000[0x1FFF] = 0;
}

void map_dummy_memory() {
    for (int s = 0; s < SLICE_COUNT; ++s)
        set_slice(s, DUMMY_MEM, DUMMY_MEM);
}

void machine_reset() {
    mapper_control = 0;
    frame2_bank = 0;
    frame1_bank = 1;
    frame0_bank = 0;
    bank_mask = 0;
    // The loader chooses the board after the reset; until then, the Sega board's.
    board = BOARD_SEGA;
    board_watch = 0;
    board_ram = 0;

    z80_state = z80_registers{};
    z80_state.im = 1;
    cycles_left = cycles_per_line;

    vdp_power_on();
    ports_power_on();

    for (auto &reg : psg_regs)
        reg = 0xFFFF;
    psg_reset();
    psg_stereo_write(0xFF);
}
