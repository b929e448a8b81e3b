// The icon file reader: directory, bitmap entries with their transparency
// mask, and PNG entries (through libpng's own error recovery).

#include "platform/icon.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Platform {

namespace {

// The directory header is three 16-bit fields (reserved, type, image count) and is followed by one
// 16-byte record per image.
constexpr std::size_t directory_size = 6;
constexpr std::size_t entry_size = 16;
constexpr std::uint32_t max_side = 1024; // icons are at most 256; leave room, refuse huge
// loadIconFile refuses anything larger than 16 MiB before it allocates a buffer for the file.
constexpr long max_file_size = 16L * 1024 * 1024;

// Little-endian reads; the caller must make sure that 2 (read16) or 4 (read32) bytes are readable
// at p.
std::uint16_t read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One usable directory record: the size and colour depth the sort ranks it by, and the image
// bytes, which point into the caller's file buffer and are not owned.
struct Entry {
    int width;    // from the directory, 256 for 0
    int bitCount; // from the directory, 32 assumed for PNG entries without one
    const std::uint8_t* data;
    std::size_t size;
};

// Decodes a PNG entry with libpng's simplified API into top-down RGBA; out is written only on
// success.
bool readPng(const std::uint8_t* data, std::size_t size, IconImage& out, std::string& reason) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        reason = std::string("damaged PNG image: ") + image.message;
        return false;
    }
    // The size is checked after the header and before the pixel buffer exists, so a buffer never
    // exceeds 1024 x 1024 x 4 bytes.
    if (image.width == 0 || image.height == 0 || image.width > max_side || image.height > max_side) {
        png_image_free(&image);
        reason = "PNG image of unsupported size";
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // With RGBA, four bytes per pixel and a stride of 0 (packed rows), a 48 x 48 image needs 9216
    // bytes.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        reason = std::string("damaged PNG image: ") + image.message;
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // Swapping in the finished buffer leaves out unchanged on every failure path.
    out.rgba.swap(pixels);
    return true;
}

// Decodes an uncompressed bitmap entry: a header of at least 40 bytes, an optional palette,
// bottom-up colour rows and then a 1-bit mask, all with rows padded to 4 bytes.
bool readBitmap(const std::uint8_t* data, std::size_t size, IconImage& out, std::string& reason) {
    if (size < 40) {
        reason = "bitmap header truncated";
        return false;
    }
    // Every field read here lies within the 40 bytes checked above.
    std::uint32_t headerSize = read32(data);
    std::int32_t width = static_cast<std::int32_t>(read32(data + 4));
    std::int32_t doubledHeight = static_cast<std::int32_t>(read32(data + 8));
    std::uint16_t bitCount = read16(data + 14);
    std::uint32_t compression = read32(data + 16);
    std::uint32_t colorsUsed = read32(data + 32);
    // Bounding headerSize by size keeps the first offset inside the entry.
    if (headerSize < 40 || headerSize > size) {
        reason = "bitmap header size out of range";
        return false;
    }
    // The height counts the colour rows and the mask rows.
    if (width <= 0 || doubledHeight <= 0 || doubledHeight % 2 != 0 ||
        static_cast<std::uint32_t>(width) > max_side ||
        static_cast<std::uint32_t>(doubledHeight / 2) > max_side) {
        reason = "bitmap of unsupported size";
        return false;
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
        reason = "unsupported bits per pixel";
        return false;
    }
    if (compression != 0 && !(compression == 3 && bitCount == 32)) {
        reason = "compressed bitmap";
        return false;
    }
    // h is the image height: a doubledHeight of 64 gives 32 rows of colour and 32 of mask.
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(doubledHeight / 2);
    std::size_t offset = headerSize;
    if (compression == 3)
        offset += 12; // the three channel masks; BGRA order is assumed
    std::size_t paletteSize = 0;
    // A 4-bit entry with colorsUsed 0 gets 16 palette entries (64 bytes); an 8-bit one that claims
    // 300 is cut to 256.
    if (bitCount <= 8) {
        std::size_t most = std::size_t(1) << bitCount;
        paletteSize = colorsUsed == 0 ? most : std::min<std::size_t>(colorsUsed, most);
    }
    // offset is checked against size first, so size - offset cannot wrap around.
    if (offset > size || paletteSize * 4 > size - offset) {
        reason = "bitmap palette truncated";
        return false;
    }
    const std::uint8_t* palette = data + offset;
    offset += paletteSize * 4;
    // Rows are padded to whole 32-bit words: 16 pixels at 24 bits give (384 + 31) / 32 * 4 = 48
    // bytes, and a 16-pixel mask row gives 4 bytes.
    const std::size_t colorStride = (w * bitCount + 31) / 32 * 4;
    const std::size_t maskStride = (w + 31) / 32 * 4;
    if (colorStride * h > size - offset) {
        reason = "bitmap pixels truncated";
        return false;
    }
    const std::uint8_t* colors = data + offset;
    offset += colorStride * h;
    // Some writers leave out the mask of 32-bit entries; alpha carries it.
    const std::uint8_t* mask = maskStride * h <= size - offset ? data + offset : nullptr;
    if (!mask && bitCount != 32) {
        reason = "transparency mask truncated";
        return false;
    }

    std::vector<std::uint8_t> rgba(w * h * 4);
    bool anyAlpha = false;
    for (std::size_t row = 0; row < h; ++row) {
        // Source rows are stored bottom-up, so output row 0 comes from the last stored row.
        const std::uint8_t* source = colors + (h - 1 - row) * colorStride; // bottom-up
        std::uint8_t* target = rgba.data() + row * w * 4;
        for (std::size_t x = 0; x < w; ++x) {
            std::uint8_t b, g, r, a = 255;
            if (bitCount == 32) {
                b = source[x * 4];
                g = source[x * 4 + 1];
                r = source[x * 4 + 2];
                a = source[x * 4 + 3];
                anyAlpha = anyAlpha || a != 0;
            } else if (bitCount == 24) {
                b = source[x * 3];
                g = source[x * 3 + 1];
                r = source[x * 3 + 2];
            } else {
                // Pixels are packed most significant bits first: at 4 bits, x = 0 shifts by 4
                // (high nibble) and x = 1 shifts by 0 (low nibble).
                std::size_t bit = x * bitCount;
                unsigned shift = static_cast<unsigned>(8 - bitCount - bit % 8);
                std::size_t index = (source[bit / 8] >> shift) & ((1u << bitCount) - 1);
                // An index beyond a shortened palette becomes black instead of reading past it.
                if (index >= paletteSize) {
                    b = g = r = 0;
                } else {
                    b = palette[index * 4];
                    g = palette[index * 4 + 1];
                    r = palette[index * 4 + 2];
                }
            }
            target[x * 4] = r;
            target[x * 4 + 1] = g;
            target[x * 4 + 2] = b;
            target[x * 4 + 3] = a;
        }
    }
    // The mask makes a pixel transparent; a 32-bit entry with alpha of its
    // own keeps that.
    if (mask && !(bitCount == 32 && anyAlpha)) {
        for (std::size_t row = 0; row < h; ++row) {
            const std::uint8_t* bits = mask + (h - 1 - row) * maskStride;
            for (std::size_t x = 0; x < w; ++x)
                rgba[(row * w + x) * 4 + 3] = (bits[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        }
    } else if (bitCount == 32 && !anyAlpha) {
        for (std::size_t pixel = 0; pixel < w * h; ++pixel)
            rgba[pixel * 4 + 3] = 255;
    }
    out.width = width;
    out.height = static_cast<int>(h);
    out.rgba.swap(rgba);
    return true;
}

// The PNG signature picks the decoder; anything else is parsed as a bitmap.
bool readEntry(const Entry& entry, IconImage& out, std::string& reason) {
    static const std::uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (entry.size >= 8 && std::memcmp(entry.data, png_signature, 8) == 0)
        return readPng(entry.data, entry.size, out, reason);
    return readBitmap(entry.data, entry.size, out, reason);
}

} // namespace

// Parses the directory, ranks the entries by closeness to wantedSize, then decodes the first one
// that succeeds.
bool readIcon(const std::uint8_t* data, std::size_t size, int wantedSize, IconImage& out,
              std::string& reason) {
    if (!data || size < directory_size) {
        reason = "not an icon file: too short";
        return false;
    }
    // The reserved field must be 0 and the type 1.
    if (read16(data) != 0 || read16(data + 2) != 1) {
        reason = "not an icon file";
        return false;
    }
    std::size_t count = read16(data + 4);
    if (count == 0) {
        reason = "icon file without images";
        return false;
    }
    // Written as a division so that nothing overflows: a 38-byte file has room for (38 - 6) / 16 =
    // 2 records.
    if (count > (size - directory_size) / entry_size) {
        reason = "icon directory truncated";
        return false;
    }
    std::vector<Entry> entries;
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint8_t* record = data + directory_size + index * entry_size;
        std::uint32_t bytes = read32(record + 8);
        std::uint32_t offset = read32(record + 12);
        // The comparison avoids offset + bytes overflowing; empty entries are skipped as well.
        if (offset > size || bytes > size - offset || bytes == 0)
            continue; // an entry pointing outside the file is skipped
        // A width byte of 0 stands for 256.
        int width = record[0] == 0 ? 256 : record[0];
        int bitCount = read16(record + 6);
        entries.push_back(Entry{width, bitCount == 0 ? 32 : bitCount, data + offset, bytes});
    }
    if (entries.empty()) {
        reason = "every icon image lies outside the file";
        return false;
    }
    // A wantedSize of 0 or less means 32.
    int wanted = wantedSize > 0 ? wantedSize : 32;
    // Ranks entries by distance from the wanted width, then by greater colour depth. The sort is
    // stable, so ties keep directory order: with a wanted size of 32, widths 16, 32 and 48 are
    // tried as 32, then 16, then 48.
    std::stable_sort(entries.begin(), entries.end(), [wanted](const Entry& a, const Entry& b) {
        int da = std::abs(a.width - wanted), db = std::abs(b.width - wanted);
        if (da != db)
            return da < db;
        return a.bitCount > b.bitCount;
    });
    // The best entry that can be read; the reason is the best one's.
    std::string firstReason;
    // The decoders write out only on success, so a failed entry leaves nothing behind for the next
    // attempt.
    for (const Entry& entry : entries) {
        std::string why;
        if (readEntry(entry, out, why))
            return true;
        if (firstReason.empty())
            firstReason = why;
    }
    // The reason reported is that of the best-ranked entry, not the last one tried.
    reason = firstReason;
    return false;
}

// Reads the whole file into memory and hands it to readIcon.
bool loadIconFile(const char* path, int wantedSize, IconImage& out, std::string& reason) {
    if (!path || !*path) {
        reason = "no icon file named";
        return false;
    }
    // The deleter closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file) {
        reason = std::string("cannot open ") + path;
        return false;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        reason = std::string("cannot read ") + path;
        return false;
    }
    long length = std::ftell(file.get());
    // ftell gives -1 on failure, which this check catches.
    if (length < 0 || length > max_file_size) {
        reason = std::string("icon file too large or unreadable: ") + path;
        return false;
    }
    std::rewind(file.get());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    // An empty file skips the read; readIcon then reports it as too short.
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        reason = std::string("cannot read ") + path;
        return false;
    }
    return readIcon(bytes.data(), bytes.size(), wantedSize, out, reason);
}

} // namespace Platform
