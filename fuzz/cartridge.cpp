// Fuzzes the cartridge loader with its battery file. The input describes the two files rather
// than holding them, so that a short input can stand for an image of up to 300 pages:
//
//   byte 0     bit 0 a 512-byte copier header, bit 1 no battery file, bit 2 the battery file is
//              a folder, bit 3 the image is loaded twice (the second load replaces the first),
//              bits 4-5 the extension (".sms", ".gg", none), bit 6 a name that fills the path,
//              bit 7 the image is zipped (under that extension, in "game.zip"), and byte 7 gives
//              how many bytes of the battery half are then XORed over the archive to damage it
//   byte 1     the page count: 0-4, or from 0xF0 on one of the sizes around a power of two
//   bytes 2-3  bytes after the last whole page when there is no header (any number)
//   bytes 4-6  the battery file's length, 0 to 64 KB
//   byte 7     the name's length when bit 6 of byte 0 is set
//   the rest   the contents: the image repeats the first half, the battery file the second
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/cartridge.h"
#include "core/machine.h"
#include "core/settings.h"
#include "fuzz_support.h"

#include <archive.h>
#include <archive_entry.h>

constexpr size_t DESCRIPTION_SIZE = 8;
constexpr long HEADER_SIZE = 512;
static const uint16_t large_page_counts[16] = {5,  8,   15,  16,  17,  31,  32,  33,
                                               64, 127, 128, 129, 255, 256, 257, 300};

// `length` bytes repeating `pattern` (zeros when it is empty). Copied in growing blocks: the
// fuzzer's instrumentation makes a byte loop over megabytes slower than the load itself.
static std::vector<uint8_t> repeated(const uint8_t *pattern, size_t pattern_size, size_t length) {
    std::vector<uint8_t> bytes(length, 0);
    if (pattern_size == 0 || length == 0) return bytes;
    size_t filled = pattern_size < length ? pattern_size : length;
    std::memcpy(bytes.data(), pattern, filled);
    while (filled < length) {
        size_t block = filled < length - filled ? filled : length - filled;
        std::memcpy(bytes.data() + filled, bytes.data(), block);
        filled += block;
    }
    return bytes;
}

// The image as the only member of a zip archive, deflated; empty when libarchive refuses.
static std::vector<uint8_t> zipped(const std::string &member, const std::vector<uint8_t> &image) {
    std::vector<uint8_t> zip(image.size() + image.size() / 8 + 4096);
    size_t used = 0;
    archive *a = archive_write_new();
    archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(image.size()));
    bool written = archive_write_set_format_zip(a) == ARCHIVE_OK &&
                   archive_write_open_memory(a, zip.data(), zip.size(), &used) == ARCHIVE_OK &&
                   archive_write_header(a, entry) == ARCHIVE_OK &&
                   archive_write_data(a, image.data(), image.size()) ==
                       static_cast<la_ssize_t>(image.size());
    written = archive_write_close(a) == ARCHIVE_OK && written;
    archive_entry_free(entry);
    archive_write_free(a);
    zip.resize(written ? used : 0);
    return zip;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint8_t d[DESCRIPTION_SIZE];
    const fuzz_bytes rest = fuzz_split_head(data, size, d);
    const uint8_t *contents = rest.data;
    const size_t contents_size = rest.size;
    const size_t image_half = contents_size / 2;

    const bool header = d[0] & 0x01;
    const bool battery = !(d[0] & 0x02);
    const bool battery_folder = d[0] & 0x04;
    const bool twice = d[0] & 0x08;
    const char *extensions[4] = {".sms", ".gg", "", ".SMS"};
    const std::string extension = extensions[(d[0] >> 4) & 3];

    const long pages = d[1] < 0xF0 ? d[1] % 5 : large_page_counts[d[1] - 0xF0];
    const long tail = header ? HEADER_SIZE : (d[2] | d[3] << 8) % ROM_PAGE_SIZE;
    const long image_length = pages * ROM_PAGE_SIZE + tail;
    const long battery_length = (d[4] | d[5] << 8 | d[6] << 16) % (4 * BRAM_BANK_SIZE + 1);

    // The name: short, or long enough that the path comes near the 199 characters a path
    // buffer holds (where ".gg" turned into ".sav" no longer fits).
    std::string stem = "game";
    if (d[0] & 0x40) {
        const size_t base = fuzz_path("").size();
        const size_t wanted = 185 + d[7] % 20;
        stem.assign(wanted > base + extension.size() ? wanted - base - extension.size() : 1, 'g');
    }
    const bool zip = d[0] & 0x80;
    const std::string image_file = fuzz_path(stem + extension);
    const std::string battery_file = fuzz_path((zip ? "game" : stem) + ".sav");

    std::vector<uint8_t> image = repeated(contents, image_half, static_cast<size_t>(image_length));
    std::string loaded_file = image_file;
    if (zip) {
        // The zip takes the image's place; its battery file is named after the zip.
        std::vector<uint8_t> zip = zipped(stem + extension, image);
        for (size_t i = 0; i < d[7] && i < contents_size - image_half && !zip.empty(); ++i)
            zip[(i * 131 + d[2]) % zip.size()] ^= contents[image_half + i];
        loaded_file = fuzz_path("game.zip");
        if (!fuzz_write_file(loaded_file, zip.data(), zip.size())) return 0;
    } else if (!fuzz_write_file(image_file, image.data(), image.size())) {
        return 0;
    }
    if (battery_folder) {
        mkdir(battery_file.c_str(), 0700);
    } else if (battery) {
        std::vector<uint8_t> bram = repeated(contents ? contents + image_half : nullptr,
                                             contents_size - image_half,
                                             static_cast<size_t>(battery_length));
        fuzz_write_file(battery_file, bram.data(), bram.size());
    }

    settings_defaults("corvale");
    run_state = RUN_EMULATE;
    cart_loaded = 0;
    gg_cart = 0;
    allocate_machine_memory();
    machine_reset();
    std::snprintf(work_path, sizeof work_path, "%s", loaded_file.c_str());
    load_cartridge();
    if (twice) {
        std::snprintf(work_path, sizeof work_path, "%s", loaded_file.c_str());
        load_cartridge();
    }
    // As the program's shut-down: the battery RAM is written back and the pages released.
    save_battery_ram(rom_page_count);
    free_machine_memory();
    rom_page_count = 0;
    run_state = RUN_EMULATE;
    fuzz_clear_folder();
    return 0;
}
