/*
 * Loads TGA images into a CImage. It reads the 18-byte header, checks the type, colour map and
 * pixel depth, and builds an RGB lookup table for colour-mapped types. It then reads all pixel
 * data into memory and decodes it either raw or as run-length packets. Each stored pixel goes
 * through convert, which looks indices up in the table, reorders blue-green-red bytes into RGB(A),
 * or widens 15/16-bit values. Each refusal returns false and puts a message in error when error is
 * non-null.
 */
#include "image/converter/tga_format.h"

#include <cstring>
#include <memory>
#include <vector>

#include "image/converter/stdio_file.h"
#include "image/image.h"

namespace {

// Length of the fixed header. It is also the smallest file length accepted and the offset where
// the image ID begins.
constexpr std::uint32_t headerSize = 18;

bool fail(CString* error, const CString& text) {
    if (error)
        *error = text;
    return false;
}

CString number(std::uint64_t value) {
    return CString(static_cast<unsigned long long>(value));
}

// Little-endian 16-bit read, used for header fields and 15/16-bit pixels; bytes 0x34 0x12 give
// 0x1234.
std::uint32_t le16(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

// These types store colour-map indices rather than colours, and convert looks them up in
// Layout::table.
bool colourMapped(unsigned type) {
    return type == 1 || type == 9 || type == 32 || type == 33;
}

// Passing here is only the first check: types 3, 11, 32 and 33 are still refused later, in
// loadFromFile.
bool accepted(unsigned type) {
    return type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11 || type == 32 ||
           type == 33;
}

// Red, green, blue from a 15/16-bit value: 5 bits each, the top bit ignored.
void fromRgb555(std::uint32_t v, unsigned char* rgb) {
    // Each 5-bit field is scaled to 0..255: 31 gives 255, and 16 gives 16*255/31 = 131.
    rgb[0] = static_cast<unsigned char>(((v >> 10) & 31) * 255 / 31);
    rgb[1] = static_cast<unsigned char>(((v >> 5) & 31) * 255 / 31);
    rgb[2] = static_cast<unsigned char>((v & 31) * 255 / 31);
}

// Header facts the decoders need. bytesPerPixel is depth rounded up to whole bytes, channels
// becomes 4 only for depths above 24, and table holds tableLength RGB triples.
struct Layout {
    unsigned type = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned depth = 0;
    unsigned bytesPerPixel = 0;
    unsigned channels = 3;
    std::vector<unsigned char> table; // red, green, blue per entry
    std::uint32_t tableLength = 0;
};

// Writes one stored pixel value into out (channels bytes); false with the
// reason for a colour index outside the map.
bool convert(const Layout& layout, const unsigned char* value, unsigned char* out, CString* error) {
    // Indices of up to 8 bits come from one byte, wider ones from a little-endian pair. The index
    // is the top depth bits of that value: depth 8 uses value[0] whole, and depth 15 takes raw >>
    // 1 masked to 15 bits.
    if (colourMapped(layout.type)) {
        const unsigned bits = layout.depth > 8 ? 16 : 8;
        const std::uint32_t raw = layout.depth > 8 ? le16(value) : value[0];
        const std::uint32_t index = (raw >> (bits - layout.depth)) & ((1u << layout.depth) - 1);
        // An index at or past tableLength fails the whole load.
        if (index >= layout.tableLength)
            return fail(error, "Index out of bounds (" + number(index) + ")");
        std::memcpy(out, &layout.table[3 * index], 3);
        return true;
    }
    // 24- and 32-bit pixels are stored blue, green, red, then alpha; the colour bytes are reversed
    // and alpha is copied as is.
    if (layout.depth > 23) {
        out[0] = value[2];
        out[1] = value[1];
        out[2] = value[0];
        if (layout.bytesPerPixel == 4)
            out[3] = value[3];
        return true;
    }
    // Only 15- and 16-bit true-colour pixels reach this line.
    fromRgb555(le16(value), out);
    return true;
}

// Converts pixels in file order, one output pixel per stored value. data must hold
// width*height*bytesPerPixel bytes, which loadFromFile checks before calling.
bool decodeUncompressed(const Layout& layout, const unsigned char* data, CImage& image, CString* error) {
    const std::size_t count = std::size_t(layout.width) * layout.height;
    unsigned char* out = image.getData();
    for (std::size_t k = 0; k < count; ++k, out += layout.channels)
        if (!convert(layout, data + k * layout.bytesPerPixel, out, error))
            return false;
    return true;
}

// Each packet's first byte gives count = low 7 bits + 1. With the top bit set, one value follows
// and repeats count times; otherwise count values follow. For example, 0x82 plus one 3-byte pixel
// gives three equal pixels, while 0x02 plus nine bytes gives three distinct ones.
bool decodeRunLength(const Layout& layout, const unsigned char* data, std::size_t size, CImage& image,
                     CString* error) {
    // Cleared first, because the packets may cover fewer pixels than the image holds.
    image.clear();
    const std::uint64_t pixels = std::uint64_t(layout.width) * layout.height;
    const unsigned bpp = layout.bytesPerPixel;
    unsigned char scratch[4];
    std::uint64_t k = 0;
    std::size_t at = 0;
    auto emit = [&](const unsigned char* value) {
        // Pixels past the last row are decoded and dropped.
        unsigned char* out = k < pixels ? image.getData() + k * layout.channels : scratch;
        ++k;
        return convert(layout, value, out, error);
    };
    while (at < size) {
        const unsigned packet = data[at++];
        const unsigned count = (packet & 0x7F) + 1;
        const std::size_t needed = packet & 0x80 ? bpp : std::size_t(count) * bpp;
        // A truncated last packet is an error only for type 9. For type 10, decoding stops and
        // keeps the pixels written so far.
        if (size - at < needed) {
            if (layout.type == 9)
                return fail(error, "File size error");
            return true;
        }
        for (unsigned i = 0; i < count; ++i)
            if (!emit(data + at + (packet & 0x80 ? 0 : i * bpp)))
                return false;
        at += needed;
    }
    return true;
}

} // namespace

CTGA::CTGA() : CImageFormat("TGA", "tga") {}

CTGA& tga() {
    static CTGA format;
    return format;
}

bool CTGA::saveToFile(const CImage&, const CString&, CString* error) {
    return fail(error, "Not implemented");
}

bool CTGA::loadFromFile(CImage& image, const CString& fileName, CString* error) {
    CStdioFile file(fileName.c_str(), "rb");
    if (!file.isOpen())
        return fail(error, CString("File not found: '") + fileName + "'");
    const std::int64_t fileLength = file.length();
    // Files shorter than the header are refused, and so is a failed length of -1.
    if (fileLength <= std::int64_t(headerSize) - 1)
        return fail(error, "File size mismatch");
    const std::uint64_t length = static_cast<std::uint64_t>(fileLength);
    unsigned char header[headerSize];
    if (!file.read(header, headerSize))
        return fail(error, "File size mismatch");

    Layout layout;
    const unsigned idLength = header[0];
    const unsigned mapType = header[1];
    layout.type = header[2];
    // Type 0 has no image data, so loading succeeds with an empty three-channel image.
    if (layout.type == 0) {
        image.setDimensions(0, 0, 3);
        return true;
    }
    if (!accepted(layout.type))
        return fail(error, "Unsupported type: " + number(layout.type));
    const bool mapped = colourMapped(layout.type);
    if (mapped && mapType == 0)
        return fail(error, "Color map missing");
    const std::uint32_t mapFirst = le16(header + 3);
    const std::uint32_t mapLength = le16(header + 5);
    const unsigned entryBits = header[7];
    // Colour-map entries must be 16, 24 or 32 bits.
    if (mapped && (entryBits % 8 != 0 || entryBits / 8 < 2 || entryBits / 8 > 4))
        return fail(error, "Invalid bit per color value: " + number(entryBits));
    layout.width = le16(header + 12);
    layout.height = le16(header + 14);
    layout.depth = header[16];
    if (layout.width == 0 || layout.height == 0)
        return fail(error, ImageFormatLimits::noPixels(layout.width, layout.height));

    // A map present in a true-colour file is skipped; entries take whole
    // bytes.
    const std::uint64_t entryBytes = mapType ? (entryBits + 7) / 8 : 0;
    // The pixel data starts after the header, the image ID and the colour map, with mapFirst
    // entries counted into the skipped span. For example, idLength 0, mapFirst 0 and 256 entries
    // of 24 bits give mapStart 18 and mapBytes 768.
    const std::uint64_t mapStart = headerSize + idLength + std::uint64_t(mapFirst) * entryBytes;
    const std::uint64_t mapBytes = mapType ? std::uint64_t(mapLength) * entryBytes : 0;
    if (mapStart + mapBytes > length)
        return fail(error, "File size mismatch");
    // The cast cannot overflow, because mapStart is no larger than length, which ftell returned as
    // a long.
    if (std::fseek(file.get(), static_cast<long>(mapStart), SEEK_SET) != 0)
        return fail(error, "File size mismatch");
    std::vector<unsigned char> map(mapBytes);
    if (!file.read(map.data(), mapBytes))
        return fail(error, "File size mismatch");
    if (mapped) {
        layout.tableLength = mapLength;
        layout.table.resize(std::size_t(mapLength) * 3);
        for (std::uint32_t i = 0; i < mapLength; ++i) {
            // 16-bit entries are 5-5-5 values. 24- and 32-bit entries are stored blue, green, red,
            // and any fourth byte is dropped.
            const unsigned char* entry = &map[i * entryBytes];
            unsigned char* rgb = &layout.table[3 * i];
            if (entryBytes == 2) {
                fromRgb555(le16(entry), rgb);
            } else {
                rgb[0] = entry[2];
                rgb[1] = entry[1];
                rgb[2] = entry[0];
            }
        }
    }

    // Depths 15 and 16 round up to 2 bytes, 24 to 3 and 32 to 4. Mapped types allow at most 2
    // bytes per index.
    layout.bytesPerPixel = (layout.depth + 7) / 8;
    const bool trueColour = layout.type == 2 || layout.type == 10;
    const bool knownTrueColourDepth =
        layout.depth == 15 || layout.depth == 16 || layout.depth == 24 || layout.depth == 32;
    if (layout.bytesPerPixel == 0 || layout.bytesPerPixel > 4 || (mapped && layout.bytesPerPixel > 2) ||
        (trueColour && !knownTrueColourDepth))
        return fail(error, "Invalid bit per pixel value: " + number(layout.depth));
    layout.channels = layout.depth > 24 ? 4 : 3;
    // Past this check only types 1, 2, 9 and 10 remain.
    if (layout.type != 1 && layout.type != 2 && layout.type != 9 && layout.type != 10)
        return fail(error, "Compression not supported: " + number(layout.type));

    // These are the bytes after the colour map. Run-length data takes all of them; raw data needs
    // exactly width*height*bytesPerPixel, and any excess is left unread.
    const std::uint64_t remaining = length - mapStart - mapBytes;
    const bool runLength = layout.type == 9 || layout.type == 10;
    const std::uint64_t dataSize =
        runLength ? remaining : std::uint64_t(layout.width) * layout.height * layout.bytesPerPixel;
    if (dataSize > remaining)
        return fail(error, "File size mismatch");
    if (!ImageFormatLimits::fits(layout.width, layout.height, layout.channels))
        return fail(error, ImageFormatLimits::tooLarge(layout.width, layout.height));
    // At least one byte is allocated, so the buffer exists even when a run-length file ends right
    // after its map.
    std::unique_ptr<unsigned char[]> data(new unsigned char[dataSize ? dataSize : 1]);
    if (!file.read(data.get(), dataSize))
        return fail(error, "File size mismatch");
    // All input is in memory by now, so the file is closed before decoding.
    file.close();

    if (!image.setDimensions(layout.width, layout.height, static_cast<unsigned char>(layout.channels)))
        return fail(error, ImageFormatLimits::tooLarge(layout.width, layout.height));
    if (runLength)
        return decodeRunLength(layout, data.get(), dataSize, image, error);
    return decodeUncompressed(layout, data.get(), image, error);
}
