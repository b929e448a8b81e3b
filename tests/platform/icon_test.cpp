// The icon reader: which entry it takes, how bitmap and PNG entries
// decode, and that damaged files fail with a reason without reading past
// the data (every case is an exact-size heap copy for the sanitizer).

#include "platform/icon.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace Platform;

namespace {

using Bytes = std::vector<std::uint8_t>;
// The colour a painter returns for one pixel, with straight (non-premultiplied) alpha.
struct Colour {
    std::uint8_t r, g, b, a;
};
using Painter = std::function<Colour(int x, int y)>;

// Writes a little-endian 16-bit value, low byte first, as the icon format stores it.
void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}
// Overwrites four bytes at an existing position, little-endian, so a built file can be damaged in
// one field.
void set32(Bytes& out, std::size_t at, std::uint32_t value) {
    for (int index = 0; index < 4; ++index)
        out[at + index] = static_cast<std::uint8_t>(value >> (8 * index));
}

// A bitmap entry. For 1, 4 and 8 bits the palette holds the painter's
// colours of row 0 (index = x % colours); the mask is set where alpha is 0.
Bytes bitmapEntry(int width, int height, int bits, const Painter& paint, bool withMask = true) {
    Bytes out;
    // The header size is 40. The stored height is doubled because it covers the colour rows and
    // the mask rows together.
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height * 2));
    // One plane, then the bit depth. The six zero fields leave compression, image size, resolution
    // and colour counts unset.
    put16(out, 1);
    put16(out, static_cast<unsigned>(bits));
    for (int field = 0; field < 6; ++field)
        put32(out, 0);
    // Only 1, 4 and 8 bits get a palette of 2^bits entries, each stored as blue, green, red and a
    // zero byte. At 24 and 32 bits there is none.
    int colours = bits <= 8 ? 1 << bits : 0;
    for (int index = 0; index < colours; ++index) {
        Colour c = paint(index, 0);
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
    // Each row is padded to a multiple of 4 bytes. For example, width 5 at 4 bits is 20 bits,
    // which rounds up to 32 bits, or 4 bytes.
    std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    // Rows are written bottom row first, so the reader has to flip them.
    for (int row = height - 1; row >= 0; --row) {
        Bytes line(stride, 0);
        for (int x = 0; x < width; ++x) {
            Colour c = paint(x, row);
            if (bits == 32) {
                line[x * 4] = c.b, line[x * 4 + 1] = c.g, line[x * 4 + 2] = c.r, line[x * 4 + 3] = c.a;
            } else if (bits == 24) {
                line[x * 3] = c.b, line[x * 3 + 1] = c.g, line[x * 3 + 2] = c.r;
            } else {
                unsigned index = static_cast<unsigned>(x % colours);
                std::size_t bit = static_cast<std::size_t>(x) * bits;
                // The leftmost pixel goes in the high bits. At 4 bits, x = 1 starts at bit 4, so
                // the shift is 8 - 4 - 4 = 0 and the index fills the low nibble of byte 0.
                line[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    if (withMask) {
        // The mask has 1 bit per pixel, highest bit first, and is also padded to 4 bytes per row.
        std::size_t maskStride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
        for (int row = height - 1; row >= 0; --row) {
            Bytes line(maskStride, 0);
            for (int x = 0; x < width; ++x)
                if (paint(x, row).a == 0)
                    line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            out.insert(out.end(), line.begin(), line.end());
        }
    }
    return out;
}

Bytes pngEntry(int width, int height, const Painter& paint) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Colour c = paint(x, y);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    png_image image;
    // The simplified libpng API needs a zeroed struct with its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call with a null buffer only reports the needed size. The second call writes into
    // a buffer of that size, then size holds the real length.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

struct EntrySpec {
    int directoryWidth;
    int bits;
    Bytes data;
};

// An icon file is a header (reserved 0, type 1, entry count), then 16-byte directory records, then
// the image data in the same order.
Bytes iconFile(const std::vector<EntrySpec>& entries) {
    Bytes out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<unsigned>(entries.size()));
    // Data starts after the 6-byte header and 16 bytes per record. With two entries the first
    // image is at offset 38.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const EntrySpec& entry : entries) {
        // The width and height bytes both get the directory width, so 256 or 0 is stored as 0.
        out.push_back(static_cast<std::uint8_t>(entry.directoryWidth & 0xFF));
        out.push_back(static_cast<std::uint8_t>(entry.directoryWidth & 0xFF));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, static_cast<unsigned>(entry.bits));
        put32(out, static_cast<std::uint32_t>(entry.data.size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(entry.data.size());
    }
    for (const EntrySpec& entry : entries)
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    return out;
}

Painter solid(Colour colour) {
    return [colour](int, int) { return colour; };
}

// Left column red, a transparent pixel at (1, 0), the rest blue.
Colour marked(int x, int y) {
    if (x == 0)
        return {255, 0, 0, 255};
    if (x == 1 && y == 0)
        return {0, 0, 0, 0};
    return {0, 0, 255, 255};
}

Colour pixel(const IconImage& image, int x, int y) {
    const std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool read(const Bytes& file, IconImage& image, std::string& reason, int wanted = 32) {
    // An exact-size heap copy: the sanitizer sees any read past the end.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[file.size() ? file.size() : 1]);
    if (!file.empty())
        std::memcpy(copy.get(), file.data(), file.size());
    return readIcon(copy.get(), file.size(), wanted, image, reason);
}

// Writes the file into the seed folder named by QUILL_ICON_SEEDS, if set.
void seed(const char* name, const Bytes& file) {
    // Nothing is written unless the variable is set, so normal runs leave no files behind.
    const char* folder = std::getenv("QUILL_ICON_SEEDS");
    if (!folder)
        return;
    std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

TEST(IconReader, TakesTheEntryClosestToTheWantedSizeDeeperOnATie) {
    Bytes file = iconFile({
        {16, 32, bitmapEntry(16, 16, 32, solid({255, 0, 0, 255}))},
        {32, 8, bitmapEntry(32, 32, 8, solid({0, 0, 255, 255}))},
        {32, 32, bitmapEntry(32, 32, 32, solid({0, 255, 0, 255}))},
        {48, 24, bitmapEntry(48, 48, 24, solid({9, 9, 9, 255}))},
    });
    seed("sizes.ico", file);
    struct Case {
        int wanted;
        int width;
        std::uint8_t green;
    } cases[] = {{0, 32, 255}, {32, 32, 255}, {20, 16, 0}, {64, 48, 9}};
    for (const Case& c : cases) {
        IconImage image;
        std::string reason;
        ASSERT_TRUE(read(file, image, reason, c.wanted)) << reason;
        EXPECT_EQ(image.width, c.width) << "wanted " << c.wanted;
        EXPECT_EQ(image.height, c.width);
        // The green channel shows which entry was decoded.
        EXPECT_EQ(pixel(image, 3, 3).g, c.green) << "wanted " << c.wanted;
    }
}

TEST(IconReader, DecodesEveryDepthTopRowFirstWithItsMask) {
    for (int bits : {1, 4, 8, 24, 32}) {
        Bytes file = iconFile({{5, bits, bitmapEntry(5, 3, bits, &marked)}});
        seed(("depth" + std::to_string(bits) + ".ico").c_str(), file);
        IconImage image;
        std::string reason;
        ASSERT_TRUE(read(file, image, reason)) << bits << ": " << reason;
        ASSERT_EQ(image.width, 5);
        ASSERT_EQ(image.height, 3);
        ASSERT_EQ(image.rgba.size(), 5u * 3 * 4);
        // At 1, 4 and 8 bits the palette holds only row 0 colours, chosen by x modulo the palette
        // size. So exact colours are checked only at 24 and 32 bits.
        if (bits >= 24) {
            EXPECT_EQ(pixel(image, 0, 2).r, 255) << bits;
            EXPECT_EQ(pixel(image, 4, 2).b, 255) << bits;
        }
        // In marked only (1, 0) is transparent. Alpha 0 on the top row and 255 on the row below
        // show that the mask rows were flipped to top-first order.
        EXPECT_EQ(pixel(image, 1, 0).a, 0) << bits << ": transparent where the mask says so";
        EXPECT_EQ(pixel(image, 1, 1).a, 255) << bits;
    }
    // Paletted: the palette entry of index x % colours.
    Bytes file = iconFile({{4, 8, bitmapEntry(4, 2, 8, [](int x, int) {
                                return Colour{static_cast<std::uint8_t>(x * 10), 0, 0, 255};
                            })}});
    IconImage image;
    std::string reason;
    ASSERT_TRUE(read(file, image, reason)) << reason;
    // x = 3 uses palette index 3, whose colour is paint(3, 0) with red 30.
    EXPECT_EQ(pixel(image, 3, 1).r, 30);
}

TEST(IconReader, ThirtyTwoBitAlphaWinsOverTheMaskUnlessItIsEmpty) {
    Painter halfAlpha = [](int, int) { return Colour{1, 2, 3, 128}; };
    IconImage image;
    std::string reason;
    ASSERT_TRUE(read(iconFile({{2, 32, bitmapEntry(2, 2, 32, halfAlpha)}}), image, reason)) << reason;
    EXPECT_EQ(pixel(image, 1, 1).a, 128);
    // Alpha all zero: the writer left it out and the mask decides.
    Bytes noAlpha = bitmapEntry(2, 2, 32, solid({1, 2, 3, 0}), false);
    // Mask rows for width 2 are padded to 4 bytes, so two rows make 8 bytes. 0x40 is the second
    // bit from the top, which is pixel x = 1 of the stored bottom row.
    Bytes mask(8, 0);
    mask[0] = 0x40; // bottom row, second pixel transparent
    noAlpha.insert(noAlpha.end(), mask.begin(), mask.end());
    ASSERT_TRUE(read(iconFile({{2, 32, noAlpha}}), image, reason)) << reason;
    // Stored row 0 is the bottom row, which is image row 1.
    EXPECT_EQ(pixel(image, 0, 1).a, 255);
    EXPECT_EQ(pixel(image, 1, 1).a, 0);
    // And without a mask at all the image is opaque.
    ASSERT_TRUE(read(iconFile({{2, 32, bitmapEntry(2, 2, 32, solid({1, 2, 3, 0}), false)}}), image, reason));
    EXPECT_EQ(pixel(image, 1, 1).a, 255);
}

TEST(IconReader, ReadsPngEntries) {
    // In icon files a directory width of 0 means 256, so wanting 256 picks the PNG entry over the
    // 16-pixel bitmap. The decoded size, 3 by 2, then comes from the PNG itself.
    Bytes file = iconFile({{0, 32, pngEntry(3, 2, &marked)}, {16, 8, bitmapEntry(16, 16, 8, &marked)}});
    seed("png.ico", file);
    IconImage image;
    std::string reason;
    ASSERT_TRUE(read(file, image, reason, 256)) << reason;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(pixel(image, 0, 1).r, 255);
    EXPECT_EQ(pixel(image, 1, 0).a, 0);
}

TEST(IconReader, DamagedFilesFailWithAReason) {
    const Bytes good = iconFile({{4, 8, bitmapEntry(4, 4, 8, &marked)}});
    // The file header is 6 bytes, and 6 + 16 = 22 is where the only image begins.
    const std::size_t entry = 6;   // first directory record
    const std::size_t header = 22; // the bitmap's header
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"empty", [](Bytes& f) { f.clear(); }},
        {"shorter than the directory", [](Bytes& f) { f.resize(4); }},
        {"not an icon", [](Bytes& f) { f[2] = 2; }},
        {"no images", [](Bytes& f) { f[4] = 0; }},
        {"directory longer than the file", [](Bytes& f) { f[4] = 200; }},
        {"image offset past the end", [&](Bytes& f) { set32(f, entry + 12, 0x7FFFFFF0u); }},
        {"image size wrapping past the end", [&](Bytes& f) { set32(f, entry + 8, 0xFFFFFFF0u); }},
        {"bitmap header size beyond the image", [&](Bytes& f) { set32(f, header, 0x10000u); }},
        {"zero width", [&](Bytes& f) { set32(f, header + 4, 0); }},
        {"huge width", [&](Bytes& f) { set32(f, header + 4, 100000u); }},
        {"negative height", [&](Bytes& f) { set32(f, header + 8, 0xFFFFFFF8u); }},
        {"odd height", [&](Bytes& f) { set32(f, header + 8, 7); }},
        {"seven bits per pixel", [&](Bytes& f) { f[header + 14] = 7; }},
        {"run-length compressed", [&](Bytes& f) { set32(f, header + 16, 1); }},
        {"palette longer than the image",
         [&](Bytes& f) {
             // Keeps the 40-byte header and 100 more bytes, which is less than the 256 · 4 =
             // 1024-byte palette of an 8-bit image. The directory size is set to match.
             f.resize(header + 40 + 100);
             set32(f, entry + 8, 140);
         }},
        {"pixels cut off",
         [&](Bytes& f) {
             // Keeps the header, the full palette and 8 pixel bytes, while 4 by 4 at 8 bits needs
             // 16.
             f.resize(header + 40 + 1024 + 8);
             set32(f, entry + 8, 40 + 1024 + 8);
         }},
        {"mask cut off",
         [&](Bytes& f) {
             // Drops half of the 16-byte mask (4 rows of 4 padded bytes) and shrinks the directory
             // size by the same amount.
             f.resize(f.size() - 8);
             set32(f, entry + 8, static_cast<std::uint32_t>(f.size() - header));
         }},
        {"damaged PNG",
         [&](Bytes& f) {
             // Only the 8 signature bytes are PNG, and what follows is still bitmap data, so PNG
             // decoding has to fail.
             const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
             std::memcpy(f.data() + header, signature, 8);
         }},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        c.damage(file);
        if (std::string(c.name) == "pixels cut off")
            seed("damaged.ico", file);
        IconImage image;
        // A marker width shows whether a failed read touched the output.
        image.width = 77;
        std::string reason;
        EXPECT_FALSE(read(file, image, reason)) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
        EXPECT_EQ(image.width, 77) << c.name << ": the image is left as it was";
    }
}

TEST(IconReader, FallsBackToTheNextEntryWhenTheBestIsDamaged) {
    Bytes damaged = bitmapEntry(32, 32, 32, solid({1, 1, 1, 255}));
    // Byte 14 of the bitmap header is the bit count. With 3 bits the wanted 32-pixel entry fails
    // and the 16-pixel one is used.
    damaged[14] = 3; // bits per pixel
    Bytes file = iconFile({{32, 32, damaged}, {16, 32, bitmapEntry(16, 16, 32, solid({2, 2, 2, 255}))}});
    IconImage image;
    std::string reason;
    ASSERT_TRUE(read(file, image, reason)) << reason;
    EXPECT_EQ(image.width, 16);
}

class IconFileTest : public TempDirTest {};

TEST_F(IconFileTest, LoadsFromAFileAndReportsAMissingOne) {
    Bytes file = iconFile({{2, 24, bitmapEntry(2, 2, 24, &marked)}});
    writeFile("icon.ico", std::string(file.begin(), file.end()));
    IconImage image;
    std::string reason;
    ASSERT_TRUE(loadIconFile("icon.ico", 0, image, reason)) << reason;
    EXPECT_EQ(image.width, 2);
    EXPECT_FALSE(loadIconFile("missing.ico", 0, image, reason));
    // The reason names the file that could not be read.
    EXPECT_NE(reason.find("missing.ico"), std::string::npos);
}

} // namespace
