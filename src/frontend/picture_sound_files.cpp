// The files the headless front end writes: the picture as an 8-bit RGB PNG (compressed with
// zlib) and the sound as a 16-bit stereo WAV, written as the sound comes. Both are written field
// by field, big-endian for PNG and little-endian for WAV, and through a temporary name renamed
// over the target.
#include <bit>
#include <cstdio>
#include <initializer_list>
#include <vector>
#include <zlib.h>

#include "frontend/front_ends.h"
#include "host/pc.h"

static void put_be32(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back((uint8_t)(v >> 24));
    out.push_back((uint8_t)(v >> 16));
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}

static void put_le16(std::vector<uint8_t> &out, uint16_t v) {
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

static void put_le32(std::vector<uint8_t> &out, uint32_t v) {
    put_le16(out, (uint16_t)v);
    put_le16(out, (uint16_t)(v >> 16));
}

static void png_chunk(std::vector<uint8_t> &out, const char *type,
                      const std::vector<uint8_t> &data) {
    put_be32(out, (uint32_t)data.size());
    size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, &out[type_at], (uInt)(4 + data.size()));
    put_be32(out, (uint32_t)crc);
}

struct byte_span {
    const void *data;
    size_t size;
};

// Writes the pieces one after the other under a temporary name, renamed over the target.
static bool write_file(const std::string &path, std::initializer_list<byte_span> pieces,
                       std::string *error) {
    std::string temp = path + ".tmp";
    FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + path;
        return false;
    }
    bool ok = true;
    for (const byte_span &piece : pieces)
        ok = ok && std::fwrite(piece.data, 1, piece.size, f) == piece.size;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        *error = "cannot write " + path;
    }
    return ok;
}

bool pc_write_png(const std::string &path, const pc_picture &picture, std::string *error) {
    const int w = PC_SCREEN_WIDTH, h = PC_SCREEN_HEIGHT;
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    pc_picture_rgb(picture, rgb.data());
    // Each row: filter byte 0 (none), then the row's pixels.
    std::vector<uint8_t> raw;
    raw.reserve((size_t)h * (1 + w * 3));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + (size_t)y * w * 3,
                   rgb.begin() + (size_t)(y + 1) * w * 3);
    }
    uLongf packed_size = compressBound((uLong)raw.size());
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), (uLong)raw.size(), 9) != Z_OK) {
        *error = "cannot compress the picture";
        return false;
    }
    packed.resize(packed_size);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put_be32(header, (uint32_t)w);
    put_be32(header, (uint32_t)h);
    header.push_back(8); // bit depth
    header.push_back(2); // colour type: RGB
    header.push_back(0); // compression: deflate
    header.push_back(0); // filter method
    header.push_back(0); // no interlace
    png_chunk(out, "IHDR", header);
    png_chunk(out, "IDAT", packed);
    png_chunk(out, "IEND", {});
    return write_file(path, {{out.data(), out.size()}}, error);
}

// The header of a 16-bit stereo PCM file with data_bytes of samples.
static std::vector<uint8_t> wav_header(int rate, uint32_t data_bytes) {
    std::vector<uint8_t> header;
    header.reserve(44);
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    put_le32(header, 36 + data_bytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le32(header, 16);
    put_le16(header, 1); // PCM
    put_le16(header, 2); // stereo
    put_le32(header, (uint32_t)rate);
    put_le32(header, (uint32_t)rate * 4); // bytes per second
    put_le16(header, 4);                  // bytes per frame
    put_le16(header, 16);                 // bits per sample
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    put_le32(header, data_bytes);
    return header;
}

bool wav_begin(wav_file &w, const std::string &path, int rate, std::string *error) {
    w.path = path;
    w.rate = rate;
    w.data_bytes = 0;
    w.ok = true;
    w.file = std::fopen((path + ".tmp").c_str(), "wb");
    if (!w.file) {
        *error = "cannot write " + path;
        return false;
    }
    // The sizes are not known yet: the header is written again at the end.
    std::vector<uint8_t> header = wav_header(rate, 0);
    w.ok = std::fwrite(header.data(), 1, header.size(), w.file) == header.size();
    return true;
}

void wav_append(wav_file &w, const int16_t *samples, size_t count) {
    if (!w.file || !w.ok) return;
    w.data_bytes += 2 * count;
    // The samples are little-endian already on a little-endian host: written as they lie.
    if constexpr (std::endian::native == std::endian::little) {
        w.ok = std::fwrite(samples, 2, count, w.file) == count;
        return;
    }
    std::vector<uint8_t> data;
    data.reserve(2 * count);
    for (size_t i = 0; i < count; ++i)
        put_le16(data, (uint16_t)samples[i]);
    w.ok = std::fwrite(data.data(), 1, data.size(), w.file) == data.size();
}

bool wav_finish(wav_file &w, std::string *error) {
    if (!w.file) {
        *error = "cannot write " + w.path;
        return false;
    }
    std::string temp = w.path + ".tmp";
    std::vector<uint8_t> header = wav_header(w.rate, (uint32_t)w.data_bytes);
    bool ok = w.ok && std::fseek(w.file, 0, SEEK_SET) == 0 &&
              std::fwrite(header.data(), 1, header.size(), w.file) == header.size();
    ok = std::fclose(w.file) == 0 && ok;
    w.file = nullptr;
    if (ok) ok = std::rename(temp.c_str(), w.path.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        *error = "cannot write " + w.path;
    }
    return ok;
}
