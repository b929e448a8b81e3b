/*
 * Reads and writes Windows bitmap files for CImage. Loading checks the 14-byte file header and the
 * 40-byte info header field by field, and requires the colour table to end exactly at the data
 * offset. It then reads the table as RGB triples and the pixel data whole, and decodes
 * uncompressed rows of 1, 4, 8, 16, 24 or 32 bits, or 4- and 8-bit run-length data, into a
 * three-channel RGB image. Saving always writes 24-bit uncompressed rows through a replacement
 * file that is committed only after every byte is written. Each failure returns false, with a
 * message in the optional error string.
 */
#include "image/converter/bmp_format.h"

#include <cstring>
#include <memory>
#include <vector>

#include "image/converter/stdio_file.h"
#include "image/image.h"
#include "io/file_replace.h"
#include "string/number_format.h"

namespace {

constexpr std::uint32_t infoHeaderSize = 40;
constexpr std::uint32_t fileHeaderSize = 14;
// 14 + 40 = 54 bytes; the colour table, and in saved files the pixels, start at this offset.
constexpr std::uint32_t headersSize = fileHeaderSize + infoHeaderSize;

enum Compression : std::uint32_t { Uncompressed = 0, RunLength8 = 1, RunLength4 = 2 };

CString fileNotFound(const CString& fileName) {
    return CString("File not found: '") + fileName + "'";
}

CString number(std::uint64_t value) {
    return CString(static_cast<unsigned long long>(value));
}

// Stores text when an error string is given and returns false, so callers can write return
// fail(...).
bool fail(CString* error, const CString& text) {
    if (error)
        *error = text;
    return false;
}

// Little-endian readers and writers: le32 of the bytes 1, 0, 0, 0 is 1.
std::uint32_t le16(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

std::uint32_t le32(const unsigned char* p) {
    return le16(p) | le16(p + 2) << 16;
}

void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Reads the header fields one by one so that a short file is noticed at
// the first field that is missing.
class HeaderReader {
public:
    explicit HeaderReader(CStdioFile& file) : file_(file) {}
    bool u16(std::uint32_t& value) { return field(value, 2); }
    bool u32(std::uint32_t& value) { return field(value, 4); }

private:
    // The bytes are zero-filled first, so le32 of a two-byte field has zero high bytes; a failed
    // read leaves value unchanged.
    bool field(std::uint32_t& value, std::size_t size) {
        unsigned char bytes[4] = {0, 0, 0, 0};
        if (!file_.read(bytes, size))
            return false;
        value = le32(bytes);
        return true;
    }
    CStdioFile& file_;
};

struct Header {
    std::uint32_t dataOffset = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t importantColours = 0;
};

// Colour table entry count. Run-length data always uses 256 or 16 entries; otherwise 1, 4 and 8
// bits use their full 2, 16 or 256, and any other bit count takes importantColours.
std::uint64_t tableEntries(const Header& header) {
    if (header.compression == RunLength8)
        return 256;
    if (header.compression == RunLength4)
        return 16;
    switch (header.bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return header.importantColours;
    }
}

// Bytes per stored row, rounded up to a multiple of four: width 5 at 24 bits is 120 bits, which
// becomes 16 bytes.
std::uint64_t rowSize(std::uint64_t width, std::uint32_t bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

// Writes three bytes at (x, y); the image must have three channels, as loadFromFile sets up.
void putPixel(CImage& image, std::uint32_t x, std::uint32_t y, const unsigned char* rgb) {
    unsigned char* pixel = image.getData() + (std::size_t(y) * image.getWidth() + x) * 3;
    pixel[0] = rgb[0];
    pixel[1] = rgb[1];
    pixel[2] = rgb[2];
}

// Index of pixel x in a row of 1, 4 or 8 bits per pixel, leftmost first.
unsigned indexAt(const unsigned char* row, std::uint32_t x, std::uint32_t bits) {
    // At 1 bit, the most significant bit is leftmost, so x = 10 reads bit 5 of byte 1; at 4 bits,
    // an even x takes the high nibble.
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    default:
        return row[x];
    }
}

void decodeRow(const unsigned char* row, std::uint32_t width, std::uint32_t bits, const unsigned char* table,
               unsigned char* out) {
    for (std::uint32_t x = 0; x < width; ++x, out += 3) {
        switch (bits) {
        // 16-bit pixels are read as 5-6-5 red, green, blue and scaled to 0..255: 31 and 63 both
        // become 255, and a red value of 16 becomes 131.
        case 16: {
            const std::uint32_t v = le16(row + 2 * x);
            out[0] = static_cast<unsigned char>((v >> 11) * 255 / 31);
            out[1] = static_cast<unsigned char>(((v >> 5) & 63) * 255 / 63);
            out[2] = static_cast<unsigned char>((v & 31) * 255 / 31);
            break;
        }
        case 24:
        case 32: {
            // 24- and 32-bit pixels are stored blue, green, red; they are reordered to RGB, and
            // the fourth byte of a 32-bit pixel is not read.
            const unsigned char* p = row + x * (bits / 8);
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            break;
        }
        // For 1, 4 and 8 bits, tableEntries gives a full table of 2^bits entries, so every index
        // found in the row has an entry.
        default:
            std::memcpy(out, table + 3 * indexAt(row, x, bits), 3);
        }
    }
}

// The data holds at least the row size times the height.
void decodeUncompressed(const Header& header, const unsigned char* data, const unsigned char* table,
                        CImage& image) {
    // File row y goes to image row y, read at y * stride; the stride includes each row's padding.
    const std::uint64_t stride = rowSize(header.width, header.bitCount);
    for (std::uint32_t y = 0; y < header.height; ++y)
        decodeRow(data + y * stride, header.width, header.bitCount, table,
                  image.getData() + std::size_t(y) * header.width * 3);
}

bool supportedBitCount(std::uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

CBitmap::CBitmap() : CImageFormat("Windows Bitmap", "bmp") {}

// One shared format object, created on first use.
CBitmap& bitmap() {
    static CBitmap format;
    return format;
}

// Decodes run-length pairs at the image's current size. A non-zero first byte repeats the second
// byte's index that many times, alternating high and low nibbles at 4 bits. A zero first byte is
// an escape: 0 ends the line, 1 ends the bitmap, 2 moves by the next two bytes, and 3 or more
// starts a literal run of that many indices, padded to an even byte count.
bool bmpResolveBitCompression(const unsigned char* data, unsigned int count, const unsigned char* table,
                              unsigned int tableEntries, CImage* image, unsigned char bits, CString* error) {
    if (bits != 4 && bits != 8)
        return fail(error, "Bit count not supported (" + number(bits) + ")");
    // Every index the bit count can express must exist in the table: 16 entries for 4 bits, 256
    // for 8.
    if (tableEntries < (1u << bits))
        return fail(error, "Insufficient color table size");
    image->clear();
    const std::uint64_t width = image->getWidth();
    const std::uint64_t height = image->getHeight();
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    // Writes one pixel and steps right; once x or y is outside the image, it writes nothing and
    // fails, which ends the decode with an error.
    auto put = [&](unsigned index) {
        if (x >= width || y >= height)
            return false;
        putPixel(*image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), table + 3 * index);
        ++x;
        return true;
    };
    const char* const outOfRange = "Decompression pixel out of range";
    const char* const truncated = "Unexpected decompression end-of-line";
    std::uint64_t at = 0;
    while (at < count) {
        if (count - at < 2)
            return fail(error, truncated);
        const unsigned first = data[at];
        const unsigned second = data[at + 1];
        at += 2;
        if (first > 0) {
            for (unsigned i = 0; i < first; ++i) {
                const unsigned index = bits == 8 ? second : (i & 1) ? second & 15 : second >> 4;
                if (!put(index))
                    return fail(error, outOfRange);
            }
            continue;
        }
        switch (second) {
        case 0:
            x = 0;
            ++y;
            break;
        case 1:
            return true;
        case 2:
            if (count - at < 2)
                return fail(error, truncated);
            x += data[at];
            y += data[at + 1];
            at += 2;
            break;
        default: {
            // Literal data bytes are padded to an even count: at 8 bits, 5 pixels take 5 bytes
            // read as 6; at 4 bits, 5 pixels take 3 bytes read as 4.
            const std::uint64_t bytes = bits == 8 ? second : (second + 1) / 2;
            const std::uint64_t padded = (bytes + 1) & ~std::uint64_t(1);
            if (count - at < padded)
                return fail(error, truncated);
            for (unsigned i = 0; i < second; ++i) {
                const unsigned char byte = data[at + (bits == 8 ? i : i / 2)];
                const unsigned index = bits == 8 ? byte : (i & 1) ? byte & 15 : byte >> 4;
                if (!put(index))
                    return fail(error, outOfRange);
            }
            at += padded;
        }
        }
    }
    // Data that runs out without an end-of-bitmap escape still counts as success.
    return true;
}

bool CBitmap::loadFromFile(CImage& image, const CString& fileName, CString* error) {
    CStdioFile file(fileName.c_str(), "rb");
    if (!file.isOpen())
        return fail(error, fileNotFound(fileName));
    const std::int64_t fileLength = file.length();
    if (fileLength < 0)
        return fail(error, "Unexpected end of file");

    unsigned char magic[2] = {0, 0};
    if (!file.read(magic, 2) || magic[0] != 'B' || magic[1] != 'M')
        return fail(error, "Bitmap header broken: Magic bytes not 'BM'");

    const char* const shortHeader = "Unexpected end of file";
    HeaderReader in(file);
    Header header;
    std::uint32_t ignored = 0;
    std::uint32_t infoSize = 0;
    // The file size and reserved fields are skipped; only the data offset is kept.
    if (!in.u32(ignored) || !in.u32(ignored) || !in.u32(header.dataOffset) || !in.u32(infoSize))
        return fail(error, shortHeader);
    if (infoSize != infoHeaderSize)
        return fail(error, "Bitmap header broken: Header size mismatch (should be 0x28 but is " +
                               IntToHex(static_cast<int>(infoSize), 4) + ")");
    // The planes field is read and ignored.
    if (!in.u32(header.width) || !in.u32(header.height) || !in.u16(ignored) || !in.u16(header.bitCount) ||
        !in.u32(header.compression))
        return fail(error, shortHeader);
    // Only 0, 1 and 2 (uncompressed, RLE8 and RLE4) are accepted.
    if (header.compression > RunLength4)
        return fail(error, "Bitmap uses unsupported data format " + number(header.compression));
    // The image size is kept; the two resolution fields and the colours-used field are skipped.
    if (!in.u32(header.dataSize) || !in.u32(ignored) || !in.u32(ignored) || !in.u32(ignored) ||
        !in.u32(header.importantColours))
        return fail(error, shortHeader);
    // Refused before anything else: a zero side leaves no pixel to store,
    // while the decoder would still walk every row of the other side.
    if (header.width == 0 || header.height == 0)
        return fail(error, ImageFormatLimits::noPixels(header.width, header.height));

    // The table is checked against the data offset and the file's length
    // before anything is read or allocated for it.
    const std::uint64_t length = static_cast<std::uint64_t>(fileLength);
    const std::uint64_t entries = tableEntries(header);
    const std::uint64_t tableEnd = headersSize + entries * 4;
    // The header reads leave the file at byte 54, where the table begins, and the data must start
    // right where the table ends: at 8 bits that is 54 + 256 * 4 = 1078. The position is clamped
    // to the file length, so a file too short for its table reports an offset mismatch unless the
    // offset equals that length.
    const std::uint64_t position = tableEnd < length ? tableEnd : length;
    if (position != header.dataOffset)
        return fail(error, "Data offset mismatch (should be " + number(header.dataOffset) + " but is " +
                               number(position) + ")");
    if (tableEnd > length)
        return fail(error, shortHeader);
    // Entries are stored blue, green, red, reserved and are kept as RGB.
    std::vector<unsigned char> table(entries * 3);
    for (std::uint64_t i = 0; i < entries; ++i) {
        unsigned char entry[4];
        if (!file.read(entry, 4))
            return fail(error, shortHeader);
        table[3 * i] = entry[2];
        table[3 * i + 1] = entry[1];
        table[3 * i + 2] = entry[0];
    }

    // A zero size field means the data runs to the end of the file. The size must be non-zero,
    // must fit in what follows the offset, and must fit in 32 bits, because the run-length decoder
    // takes an unsigned count.
    std::uint64_t dataSize = header.dataSize ? header.dataSize : length - position;
    if (dataSize == 0 || dataSize > length - position || dataSize > 0xFFFFFFFFu)
        return fail(error, "Data size mismatch (" + number(dataSize) + ")");
    std::unique_ptr<unsigned char[]> data(new unsigned char[dataSize]);
    if (!file.read(data.get(), dataSize))
        return fail(error, "Data size mismatch (" + number(dataSize) + ")");
    file.close();

    const bool runLength = header.compression != Uncompressed;
    if (!runLength) {
        if (!supportedBitCount(header.bitCount))
            return fail(error, "Bit count not supported (" + number(header.bitCount) + ")");
        // The row size is compared with dataSize / height so that no product can overflow: 16-byte
        // rows with height 10 need at least 160 bytes.
        if (header.height && rowSize(header.width, header.bitCount) > dataSize / header.height)
            return fail(error, "Data size mismatch (" + number(dataSize) + ")");
    }
    // The size limits and the allocation are checked only after the data has been read.
    if (!ImageFormatLimits::fits(header.width, header.height, 3) ||
        !image.setDimensions(header.width, header.height, 3))
        return fail(error, ImageFormatLimits::tooLarge(header.width, header.height));
    if (runLength)
        return bmpResolveBitCompression(data.get(), static_cast<unsigned>(dataSize), table.data(),
                                        static_cast<unsigned>(entries), &image,
                                        header.compression == RunLength8 ? 8 : 4, error);
    // No further checks are needed here, because the bit count and data size were verified above.
    decodeUncompressed(header, data.get(), table.data(), image);
    return true;
}

bool CBitmap::saveToFile(const CImage& image, const CString& fileName, CString* error) {
    const unsigned channels = image.getChannels();
    if (channels == 0)
        return fail(error, "Unsupported channel count (0)");
    const std::uint64_t width = image.getWidth();
    const std::uint64_t height = image.getHeight();
    // Rows hold three bytes per pixel, padded to a multiple of four: width 5 gives 15 bytes,
    // stored as 16.
    const std::uint64_t stride = (width * 3 + 3) & ~std::uint64_t(3);
    const std::uint64_t dataSize = stride * height;
    // The file size field is 32 bits, so headers plus data must fit in it.
    if (headersSize + dataSize > 0xFFFFFFFFu)
        return fail(error, ImageFormatLimits::tooLarge(width, height));

    // Written whole or not at all: a failed write leaves the old file.
    FileReplace::CReplacement file(fileName.c_str());
    if (!file.isOpen())
        return fail(error, CString("Unable to open file for writing: '") + fileName + "'");
    // Zero-initialised, so the compression, colour count and reserved fields are all 0:
    // uncompressed, with no table.
    unsigned char headers[headersSize] = {};
    headers[0] = 'B';
    headers[1] = 'M';
    put32(headers + 2, static_cast<std::uint32_t>(headersSize + dataSize));
    put32(headers + 10, headersSize);
    put32(headers + 14, infoHeaderSize);
    put32(headers + 18, static_cast<std::uint32_t>(width));
    put32(headers + 22, static_cast<std::uint32_t>(height));
    // One plane and 24 bits per pixel; 1024 is written to both resolution fields.
    put16(headers + 26, 1);
    put16(headers + 28, 24);
    put32(headers + 34, static_cast<std::uint32_t>(dataSize));
    put32(headers + 38, 1024);
    put32(headers + 42, 1024);
    const CString writeFailed = CString("Unable to write file: '") + fileName + "'";
    if (std::fwrite(headers, 1, headersSize, file.file()) != headersSize)
        return fail(error, writeFailed);
    // The pixel data must start exactly at byte 54, the offset written into the header.
    if (std::ftell(file.file()) != long(headersSize))
        return fail(error, "Internal error: data offset mismatch");

    // Zero-filled once; each row overwrites only its first 3 * width bytes, so the padding stays
    // zero.
    std::vector<unsigned char> row(stride, 0);
    const unsigned char* pixels = image.getData();
    for (std::uint64_t y = 0; y < height; ++y) {
        for (std::uint64_t x = 0; x < width; ++x) {
            const unsigned char* pixel = pixels + (y * width + x) * channels;
            unsigned char* out = &row[3 * x];
            // With three or more channels, the first three are taken as RGB and written as blue,
            // green, red; with one or two channels, the first is written as grey.
            if (channels >= 3) {
                out[0] = pixel[2];
                out[1] = pixel[1];
                out[2] = pixel[0];
            } else {
                out[0] = out[1] = out[2] = pixel[0];
            }
        }
        if (std::fwrite(row.data(), 1, stride, file.file()) != stride)
            return fail(error, writeFailed);
    }
    if (!file.commit())
        return fail(error, writeFailed);
    return true;
}
