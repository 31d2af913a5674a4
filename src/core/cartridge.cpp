// Cartridge images and battery RAM. An image is plain ROM in 16 KB pages, optionally behind a
// 512-byte header, in a file of its own or in a zip; its battery RAM lives beside that file in a
// ".sav" file of whole 16 KB banks.
#include "core/cartridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/boards.h"
#include "core/machine.h"
#include "core/replace_file.h"
#include "core/report.h"
#include "core/text.h"
#include "core/zip_image.h"

char work_path[PATH_BUFFER_SIZE];
char battery_path[PATH_BUFFER_SIZE];

constexpr long IMAGE_HEADER_SIZE = 512;

void make_battery_name() {
    // The battery file lies beside the image: the image's extension replaced by ".sav".
    if (!with_extension(battery_path, sizeof battery_path, work_path, ".sav")) {
        // No room for ".sav": keep no battery file rather than one under a cut name.
        std::printf("Save file name too long, battery RAM will not be kept : %s\n", work_path);
        battery_path[0] = 0;
    }
}

// The cartridge's ROM chip has a whole number of address lines: the mask is that of the
// smallest power of two holding every page (a 24-page image is paged as if it were 32).
static uint8_t page_mask(uint16_t page_count) {
    unsigned size = 1;
    while (size < page_count)
        size <<= 1;
    return static_cast<uint8_t>(size - 1);
}

static long file_length(std::FILE *f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return 0;
    long length = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return length < 0 ? 0 : length;
}

// Reads the battery file into BRAM, both banks cleared first. A file that is not whole banks
// asks the program to end before the next frame, leaving the file and the cleared RAM alone.
static void read_battery_file() {
    std::memset(BRAM[0], 0, BRAM_BANK_SIZE);
    std::memset(BRAM[1], 0, BRAM_BANK_SIZE);
    if (battery_path[0] == 0) return;
    std::error_code ignored;
    if (std::filesystem::is_directory(battery_path, ignored)) {
        // Nothing to read; the game starts with cleared RAM, which cannot be kept there.
        std::printf("SAV file %s is a folder, battery RAM will not be kept\n", battery_path);
        return;
    }
    std::FILE *f = std::fopen(battery_path, "rb");
    if (!f) return;
    long size = file_length(f);
    if (size % BRAM_BANK_SIZE != 0) {
        std::printf("SAV file not a multiple of 16K\n");
        run_state = RUN_QUIT;
    } else {
        long banks = size / BRAM_BANK_SIZE;
        if (banks > 2) {
            std::printf("SAV file larger than 32K, only the first 32K read\n");
            banks = 2;
        }
        for (long b = 0; b < banks; ++b)
            if (std::fread(BRAM[b], 1, BRAM_BANK_SIZE, f) != static_cast<size_t>(BRAM_BANK_SIZE))
                break;
    }
    std::fclose(f);
}

// An image shorter than a page sits on a ROM chip of the next power-of-two size, its unwritten
// cells reading 0xFF as an erased EPROM's do; the page's address lines above the chip's own
// are not decoded, so the chip repeats through the whole page.
static void repeat_small_chip(uint8_t *page, long image_length) {
    long chip_size = 1;
    while (chip_size < image_length)
        chip_size <<= 1;
    std::memset(page + image_length, 0xFF, chip_size - image_length);
    for (long at = chip_size; at < ROM_PAGE_SIZE; at += chip_size)
        std::memcpy(page + at, page, chip_size);
}

static void load_pages(std::FILE *f, long image_length) {
    uint16_t n = rom_page_count;
    if (n == 0) return;
    cart_loaded = 1;
    std::memset(RAM_C000, 0, SLICE_SIZE);
    std::memset(VRAM, 0, VRAM_SIZE);
    std::memset(VPAL, 0, VPAL_SIZE);
    read_battery_file();
    for (int i = 0; i < n; ++i) {
        // Cleared first, so a file that shrinks while it is read leaves zeros, not garbage.
        rom_pages[i] = static_cast<uint8_t *>(std::calloc(ROM_PAGE_SIZE, 1));
        if (!rom_pages[i]) {
            std::printf("Cart ROM %d Arg!\n", i);
            run_state = RUN_QUIT;
            continue;
        }
        if (std::fread(rom_pages[i], 1, ROM_PAGE_SIZE, f) != static_cast<size_t>(ROM_PAGE_SIZE))
            std::clearerr(f);
    }
    if (image_length < ROM_PAGE_SIZE && rom_pages[0]) repeat_small_chip(rom_pages[0], image_length);
    choose_board(mapper_override != BOARD_AUTO ? mapper_override : emu_settings.mapper);
    set_initial_map();
}

// Only a regular file is an image: a folder opens on Linux and reads as endless, and opening a
// FIFO or a device would wait for a writer or read something that is no cartridge.
static bool is_other_than_a_file(const char *path) {
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

// The image inside a zip, read into memory and opened as a file there, so the loader reads it as
// it reads an image file; a ".gg" inside makes the cartridge a Game Gear one. Closes the archive.
// Null, with a message, when the archive gives no image to load.
static std::FILE *open_zipped_image(std::FILE *archive_file, zip_image *image) {
    bool read = read_zip_image(archive_file, work_path, image);
    std::fclose(archive_file);
    if (!read) return nullptr;
    std::FILE *f = fmemopen(image->bytes, static_cast<size_t>(image->size), "rb");
    if (!f) {
        std::printf("Not enough memory for the image in %s, not loaded\n", work_path);
        std::free(image->bytes);
        *image = {};
        return nullptr;
    }
    gg_cart = image->game_gear;
    return f;
}

// A refused load leaves the running cartridge as it was; with none running, no pages are counted.
static uint8_t refuse_load() {
    if (!cart_loaded) rom_page_count = 0;
    return 1;
}

uint8_t load_cartridge() {
    if (is_other_than_a_file(work_path)) {
        std::printf("File %s is not a regular file, not loaded\n", work_path);
        return refuse_load();
    }
    std::FILE *f = std::fopen(work_path, "rb");
    if (!f) {
        error_report("Error:");
        std::printf("File %s not present\n", work_path);
        return refuse_load();
    }
    zip_image zipped = {}; // the image of a zip, in memory while it loads
    if (ends_with_nocase(work_path, ".zip")) {
        f = open_zipped_image(f, &zipped);
        if (!f) return refuse_load();
    }
    long length = file_length(f);
    if (length == 0) {
        // Nothing to run: refused before the cartridge that is running is touched.
        std::printf("File %s is empty, not loaded\n", work_path);
        std::fclose(f);
        std::free(zipped.bytes);
        return refuse_load();
    }
    if (cart_loaded) save_battery_ram(rom_page_count);
    machine_reset();

    // A program shorter than a page is one page on a small chip; it has no header.
    long pages = length < ROM_PAGE_SIZE ? 1 : length / ROM_PAGE_SIZE;
    bool header = length > ROM_PAGE_SIZE && length - pages * ROM_PAGE_SIZE == IMAGE_HEADER_SIZE;
    if (pages > MAX_ROM_PAGES) {
        std::printf("Image larger than 4096K, only the first %d pages loaded\n", MAX_ROM_PAGES);
        pages = MAX_ROM_PAGES;
    }
    rom_page_count = static_cast<uint16_t>(pages);
    bank_mask = page_mask(rom_page_count);
    std::fseek(f, header ? IMAGE_HEADER_SIZE : 0, SEEK_SET);

    make_battery_name();
    // SG-1000 and SC-3000 cartridges hold no battery: their RAM is not kept.
    if (sg_image_name(work_path)) battery_path[0] = 0;
    load_pages(f, length);
    std::fclose(f);
    std::free(zipped.bytes);
    return 0;
}

// Writes the banks in use beside the battery file and renames them over it, so a write that
// fails part way never destroys the earlier file.
static bool write_battery_file(int banks) {
    replacement_file replacement;
    std::FILE *f = replacement_open(replacement, battery_path);
    if (!f) return false;
    bool written = true;
    for (int b = 0; b < banks; ++b)
        if (std::fwrite(BRAM[b], 1, BRAM_BANK_SIZE, f) != static_cast<size_t>(BRAM_BANK_SIZE))
            written = false;
    return replacement_commit(replacement, written);
}

static bool bank_in_use(int b) {
    for (int i = 0; i < BRAM_BANK_SIZE; ++i)
        if (BRAM[b][i] != 0) return true;
    return false;
}

static void write_battery_ram_in_use() {
    int banks = bank_in_use(1) ? 2 : bank_in_use(0) ? 1 : 0;
    if (banks == 0 || battery_path[0] == 0) return;
    if (!write_battery_file(banks)) {
        error_report("Error:");
        std::printf("Can't create Save File : %s\n", battery_path);
    }
}

void save_battery_ram(uint16_t page_count) {
    if (!cart_loaded) return;
    for (int i = 0; i < page_count && i < MAX_ROM_PAGES; ++i) {
        std::free(rom_pages[i]);
        rom_pages[i] = nullptr;
    }
    cart_loaded = 0;
    // Nothing may read the released pages through the map before the next image is mapped.
    if (DUMMY_MEM) map_dummy_memory();
    write_battery_ram_in_use();
}

void keep_battery_ram() {
    if (cart_loaded) write_battery_ram_in_use();
}
