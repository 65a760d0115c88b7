/*
 * Turns a bitmap into an enlarged PNG, in memory or on disk, without a compression library.
 * IconPng lays out the scaled rows, StoredZlib wraps them uncompressed, and PutChunk frames each
 * part with its length and checksum. The output is therefore slightly larger than the raw pixels.
 */
#include "tools/icons/IconPng.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/ui/UiTypes.h"

namespace ostra_tools {
namespace {

// A stored deflate block holds at most this many bytes.
constexpr size_t kStoredBlock = 65535;

// The table holds the CRC of each byte value and is built on the first call. Inverting at both
// ends lets a caller pass an earlier result as `crc` to continue over more data.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < entries.size(); ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Reducing at each byte keeps both sums below 65521, so they can't overflow. No data gives 1, and
// the single byte 1 gives 0x00020002.
uint32_t Adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The array type demands a four-letter literal, whose terminator isn't written. The length counts
// the data alone, while the CRC covers type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, Crc32(out.data() + typeAt, out.size() - typeAt));
}

// The zlib stream of `raw` in stored (uncompressed) deflate blocks.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    // Each block has a last-block flag, its size with the low byte first, and the size inverted.
    // 70000 bytes make a block of 65535 with flag 0 and one of 4465 with flag 1. Testing at the
    // end gives empty input its one final block.
    do {
        const size_t size = std::min(kStoredBlock, raw.size() - at);
        const bool last = at + size == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(size));
        out.push_back(static_cast<uint8_t>(size >> 8));
        out.push_back(static_cast<uint8_t>(~size));
        out.push_back(static_cast<uint8_t>(~size >> 8));
        out.insert(out.end(), raw.begin() + static_cast<long>(at),
                   raw.begin() + static_cast<long>(at + size));
        at += size;
    } while (at < raw.size());
    PutBigEndian(out, Adler32(raw));
    return out;
}

}  // namespace

std::vector<uint8_t> IconPng(const plat::BitmapData& bitmap, int factor) {
    const int width = bitmap.width * factor;
    const int height = bitmap.height * factor;
    // Alpha is used only if there is one value for each pixel; otherwise the image is plain RGB.
    const bool alpha = bitmap.alpha.size() == bitmap.pixels.size();
    const size_t channels = alpha ? 4 : 3;
    // Each row: filter type 0, then RGB triples (RGBA quadruples).
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + channels * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            // Integer division repeats each source pixel `factor` times both ways. With width 10
            // and factor 3, x 4 and y 7 read column 1 of row 2, entry 21.
            const size_t i = static_cast<size_t>((y / factor) * bitmap.width + x / factor);
            const COLORREF pixel = bitmap.pixels[i];
            raw.push_back(GetRValue(pixel));
            raw.push_back(GetGValue(pixel));
            raw.push_back(GetBValue(pixel));
            if (alpha)
                raw.push_back(bitmap.alpha[i]);
        }
    }
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    // 8-bit depth, RGB (2) or RGBA (6), deflate, no filter, no interlace.
    header.insert(header.end(), {8, static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0});

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", StoredZlib(raw));
    PutChunk(png, "IEND", {});
    return png;
}

bool WriteIconPng(const plat::BitmapData& bitmap, int factor, const std::string& path) {
    const std::vector<uint8_t> png = IconPng(bitmap, factor);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Flushing first makes a late write error count. A file that couldn't be opened also gives
    // false, as the stream has already failed.
    return static_cast<bool>(file.flush());
}

}  // namespace ostra_tools
