/*
 * Tests the PNG reader and writer against files built by Fixtures::pngFile, and checks written
 * files by reading them with libpng directly. A loaded image has its rows in reverse file order,
 * so image row 0 is the file's last row. Every colour type and bit depth comes out at 8 bits per
 * channel, with palettes expanded to three channels. Loading refuses damaged files and any
 * declared size whose decoded bytes, counted from the declared type and depth plus row pointers,
 * pass a limit; headers alone are enough to trigger that refusal. Saving writes 8-bit files whose
 * colour type follows the channel count.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include "format_fixtures.h"
#include "image/converter/png_format.h"
#include "image/image.h"
#include "support/temp_dir.h"

using Fixtures::bytes;
using Fixtures::Png;

namespace {

class PngFormat : public TempDirTest {
protected:
    // Every load writes the same file name, so each call replaces the previous input.
    bool load(const std::string& file, CImage& image, CString& error) {
        writeFile("in.png", file);
        return png().loadFromFile(image, "in.png", &error);
    }
};

// The height is the number of rows given, and each row holds raw scanline bytes, packed for depths
// below 8.
Png pngOf(int colourType, int bitDepth, std::uint32_t width, std::vector<std::string> rows) {
    Png p;
    p.colourType = colourType;
    p.bitDepth = bitDepth;
    p.width = width;
    p.height = static_cast<std::uint32_t>(rows.size());
    p.rows = std::move(rows);
    return p;
}

struct ReadCase {
    const char* name;
    Png file;
    unsigned channels;
    std::string expected; // image row 0 (the file's last row) first
};

TEST_F(PngFormat, ReadsEveryColourTypeAndDepth) {
    Png palette = pngOf(PNG_COLOR_TYPE_PALETTE, 8, 2, {bytes({1, 0})});
    palette.palette = {0x102030, 0x405060};
    palette.transparency = bytes({0, 0});                                    // has no effect
    Png smallPalette = pngOf(PNG_COLOR_TYPE_PALETTE, 2, 3, {bytes({0x1B})}); // indices 0 1 2 (3)
    smallPalette.palette = {0x000000, 0x0000FF, 0x00FF00};
    Png oneBitPalette = pngOf(PNG_COLOR_TYPE_PALETTE, 1, 2, {bytes({0x40})});
    oneBitPalette.palette = {0x010203, 0x040506};
    // Low depths are scaled up to 0..255. For 2-bit, 0x1B splits into 0, 1, 2, 3 and becomes 0,
    // 85, 170, 255. For 4-bit, 0x1F splits into 1 and 15, giving 17 and 255. For 1-bit, 0xA0 over
    // 3 pixels gives 1, 0, 1, which becomes 255, 0, 255. Palette indices 1, 0 pick 0x405060 and
    // then 0x102030 as red, green, blue bytes.
    const ReadCase cases[] = {
        {"RGBA rows bottom first",
         pngOf(PNG_COLOR_TYPE_RGB_ALPHA, 8, 1, {bytes({1, 2, 3, 4}), bytes({5, 6, 7, 8})}), 4,
         bytes({5, 6, 7, 8, 1, 2, 3, 4})},
        {"RGB", pngOf(PNG_COLOR_TYPE_RGB, 8, 2, {bytes({1, 2, 3, 4, 5, 6})}), 3, bytes({1, 2, 3, 4, 5, 6})},
        {"grey", pngOf(PNG_COLOR_TYPE_GRAY, 8, 2, {bytes({7}) + bytes({9})}), 1, bytes({7, 9})},
        {"grey with alpha", pngOf(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, {bytes({7, 200})}), 2, bytes({7, 200})},
        {"palette ignores transparency", palette, 3, bytes({0x40, 0x50, 0x60, 0x10, 0x20, 0x30})},
        {"16-bit keeps the high byte",
         pngOf(PNG_COLOR_TYPE_RGB, 16, 1, {bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC})}), 3,
         bytes({0x12, 0x56, 0x9A})},
        {"1-bit grey", pngOf(PNG_COLOR_TYPE_GRAY, 1, 3, {bytes({0xA0})}), 1, bytes({255, 0, 255})},
        {"2-bit grey", pngOf(PNG_COLOR_TYPE_GRAY, 2, 4, {bytes({0x1B})}), 1, bytes({0, 85, 170, 255})},
        {"4-bit grey", pngOf(PNG_COLOR_TYPE_GRAY, 4, 2, {bytes({0x1F})}), 1, bytes({17, 255})},
        {"2-bit palette", smallPalette, 3, bytes({0, 0, 0, 0, 0, 255, 0, 255, 0})},
        {"1-bit palette", oneBitPalette, 3, bytes({1, 2, 3, 4, 5, 6})},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image;
        CString error;
        ASSERT_TRUE(load(Fixtures::pngFile(c.file), image, error)) << error.c_str();
        EXPECT_EQ(image.getWidth(), c.file.width);
        EXPECT_EQ(image.getHeight(), c.file.height);
        EXPECT_EQ(image.getChannels(), c.channels);
        EXPECT_EQ(Fixtures::pixels(image), c.expected);
    }
}

// Sizes of 13 by 11, neither a multiple of 8, leave the interlace passes with partial blocks.
// Every row also differs from the others, so a pixel put in the wrong place changes the result.
TEST_F(PngFormat, InterlacedFileReadsLikeItsPlainTwin) {
    std::vector<std::string> rows;
    for (int y = 0; y < 11; ++y) {
        std::string row;
        for (int x = 0; x < 13 * 3; ++x)
            row += char(x * 5 + y * 17);
        rows.push_back(row);
    }
    Png plain = pngOf(PNG_COLOR_TYPE_RGB, 8, 13, rows);
    Png interlaced = plain;
    interlaced.interlaced = true;
    CImage a, b;
    CString error;
    ASSERT_TRUE(load(Fixtures::pngFile(plain), a, error));
    ASSERT_TRUE(load(Fixtures::pngFile(interlaced), b, error)) << error.c_str();
    EXPECT_EQ(Fixtures::pixels(a), Fixtures::pixels(b));
    // Image row 0 is the file's last row.
    EXPECT_EQ(Fixtures::pixels(a).substr(0, 13 * 3), rows.back());
}

// Loading into an image that already has a content type keeps that type. The expected image is a
// plain load flipped back to file order, retyped, and flipped again, so the loader's own flip
// follows the normal-map rule for the type it kept.
TEST_F(PngFormat, LoadingKeepsTheContentTypeAndFlipsAsItSays) {
    const std::string file =
        Fixtures::pngFile(pngOf(PNG_COLOR_TYPE_RGB, 8, 1, {bytes({1, 2, 3}), bytes({200, 100, 50})}));
    CImage normals(1, 1, 3, CImage::TangentNormal);
    CString error;
    ASSERT_TRUE(load(file, normals, error));
    EXPECT_EQ(normals.getContentType(), CImage::TangentNormal);

    // The same as the file's rows in stored order, flipped by the normal-map
    // rule.
    CImage expected;
    ASSERT_TRUE(load(file, expected, error));
    expected.flipVertical();
    expected.setContentType(CImage::TangentNormal);
    expected.flipVertical();
    EXPECT_EQ(Fixtures::pixels(normals), Fixtures::pixels(expected));
}

TEST_F(PngFormat, SavedFilesReadBackThroughUsAndLibpng) {
    const int colourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                               PNG_COLOR_TYPE_RGB_ALPHA};
    for (unsigned char channels = 1; channels <= 4; ++channels) {
        SCOPED_TRACE(int(channels));
        CImage image(5, 3, channels, CImage::Color);
        // Because 13 is odd, i * 13 + 7 gives each of at most 60 bytes a different value.
        for (unsigned i = 0; i < image.size(); ++i)
            image.getData()[i] = static_cast<unsigned char>(i * 13 + 7);
        CString error;
        ASSERT_TRUE(png().saveToFile(image, "out.png", &error)) << error.c_str();

        const Fixtures::PngContent direct = Fixtures::readPngDirectly("out.png");
        ASSERT_TRUE(direct.ok);
        // Channel counts 1 to 4 map to grey, grey with alpha, RGB and RGBA, all at 8 bits.
        EXPECT_EQ(direct.colourType, colourTypes[channels - 1]);
        EXPECT_EQ(direct.bitDepth, 8);
        ASSERT_EQ(direct.rows.size(), 3u);
        // The file's first row is the image's top row.
        const std::string all = Fixtures::pixels(image);
        const std::size_t rowBytes = 5u * channels;
        EXPECT_EQ(direct.rows[0], all.substr(2 * rowBytes, rowBytes));
        EXPECT_EQ(direct.rows[2], all.substr(0, rowBytes));

        CImage back;
        ASSERT_TRUE(png().loadFromFile(back, "out.png", &error)) << error.c_str();
        EXPECT_EQ(back.getChannels(), channels);
        EXPECT_EQ(Fixtures::pixels(back), all);
    }
}

TEST_F(PngFormat, RefusesImagesItCannotWrite) {
    CString error;
    CImage image(1, 1, 3, CImage::Color);
    EXPECT_FALSE(png().saveToFile(image, "no/such/dir.png", &error));
    // The writer's missing-directory text is "File not found", not the reader's "Unable to open"
    // text.
    EXPECT_STREQ(error.c_str(), "File not found: 'no/such/dir.png'");

    CImage five(1, 1, 5, CImage::Color);
    EXPECT_FALSE(png().saveToFile(five, "five.png", &error));
    EXPECT_STREQ(error.c_str(), "Unsupported channel count (5)");

    CImage empty;
    EXPECT_FALSE(png().saveToFile(empty, "empty.png", &error));
    // Only that some message is given is checked, not its wording.
    EXPECT_FALSE(error.Length() == 0);

    // /dev/full opens for writing but refuses every write, so this checks that a write failure
    // partway through is reported as a failed save.
    if (fileExists("/dev/full")) {
        CImage big(64, 64, 3, CImage::Color);
        for (unsigned i = 0; i < big.size(); ++i)
            big.getData()[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
        EXPECT_FALSE(png().saveToFile(big, "/dev/full", &error));
    }
}

// Returns a copy with one byte replaced, used to damage a checksum or compressed data.
std::string withByte(std::string file, std::size_t offset, char value) {
    file[offset] = value;
    return file;
}

// The signature and a header chunk (with its checksum) and nothing more:
// enough for a declared size to be judged.
std::string headerOnly(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType) {
    // The checksum covers the chunk type and body; the length field placed before them is not part
    // of it.
    std::string chunk = "IHDR";
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk += char(v >> shift);
    // Bit depth and colour type, followed by zero compression, filter and interlace bytes.
    chunk += bytes({bitDepth, colourType, 0, 0, 0});
    const std::uint32_t crc =
        crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    // The PNG signature, then the 13-byte length of the header body.
    std::string file = "\x89PNG\r\n\x1a\n" + bytes({0, 0, 0, 13}) + chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        file += char(crc >> shift);
    return file;
}

// 6000 × 6000 grey decodes to 36,000,000 bytes and loads. Each refused case below counts more than
// 8192 × 8192 × 4 = 268,435,456 bytes. For example, 8193² × 4 = 268,500,996, 6000² × 8 =
// 288,000,000, and 10000² × 3 = 300,000,000 for a palette read as RGB.
TEST_F(PngFormat, SizeLimitCountsTheBytesOfTheDeclaredTypeAndDepth) {
    // 36 MB of grey: within the limit, though 8 bytes a pixel would not be.
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < 6000; ++y)
        rows.push_back(std::string(6000, char(y % 251)));
    CImage image;
    CString error;
    ASSERT_TRUE(load(Fixtures::pngFile(pngOf(PNG_COLOR_TYPE_GRAY, 8, 6000, std::move(rows))), image, error))
        << error.c_str();
    EXPECT_EQ(image.getWidth(), 6000u);
    EXPECT_EQ(image.getHeight(), 6000u);
    EXPECT_EQ(image.getChannels(), 1);
    for (std::uint32_t y = 0; y < 6000; ++y) {
        // Image row y holds file row 5999 - y, whose bytes were written as (5999 - y) % 251.
        const unsigned char expected = static_cast<unsigned char>((5999 - y) % 251);
        ASSERT_EQ(image.getVerified(0, y)[0], expected) << "row " << y;
        ASSERT_EQ(image.getVerified(5999, y)[0], expected) << "row " << y;
    }

    struct Case {
        const char* name;
        std::string file;
        const char* error;
    } cases[] = {
        {"8-bit RGBA", headerOnly(8193, 8193, 8, PNG_COLOR_TYPE_RGB_ALPHA), "Image too large (8193x8193)"},
        {"16-bit RGBA", headerOnly(6000, 6000, 16, PNG_COLOR_TYPE_RGB_ALPHA), "Image too large (6000x6000)"},
        {"palette as RGB", headerOnly(10000, 10000, 8, PNG_COLOR_TYPE_PALETTE),
         "Image too large (10000x10000)"},
        // 32 MiB of grey, but a row pointer of 8 bytes beside each row.
        {"one column of rows", headerOnly(1, 1u << 25, 8, PNG_COLOR_TYPE_GRAY),
         "Image too large (1x33554432)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage refused;
        EXPECT_FALSE(load(c.file, refused, error));
        EXPECT_STREQ(error.c_str(), c.error);
    }
}

TEST_F(PngFormat, RefusesDamagedFiles) {
    std::vector<std::string> rows;
    for (int y = 0; y < 16; ++y)
        rows.push_back(std::string(16 * 3, char(y * 15)));
    const std::string valid = Fixtures::pngFile(pngOf(PNG_COLOR_TYPE_RGB, 8, 16, rows));
    Png badIndex = pngOf(PNG_COLOR_TYPE_PALETTE, 8, 2, {bytes({0, 3})});
    badIndex.palette = {0x102030, 0x405060};
    std::string huge = valid;
    // Bytes 16 to 23 are the header's width and height: 8 signature bytes, 4 length bytes and 4
    // type bytes come first.
    huge.replace(16, 8, bytes({0, 0, 0x40, 0, 0, 0, 0x40, 0})); // 16384 x 16384
    struct Case {
        const char* name;
        std::string file;
        const char* error; // null: any text
    } cases[] = {
        {"empty", "", nullptr},
        {"not a PNG", "GIF89a and more bytes after it", nullptr},
        {"signature only", valid.substr(0, 8), nullptr},
        {"cut in the header", valid.substr(0, 20), nullptr},
        {"cut in the data", valid.substr(0, valid.size() / 2), nullptr},
        {"no end chunk", valid.substr(0, valid.size() - 12), nullptr},
        {"damaged header checksum", withByte(valid, 29, char(valid[29] ^ 1)), nullptr},
        {"damaged data", withByte(valid, 50, char(valid[50] ^ 0x55)), nullptr},
        {"palette index past the palette", Fixtures::pngFile(badIndex), "Palette index out of range (3)"},
        {"declared size beyond the limit", huge, "Image too large (16384x16384)"},
        {"zero width", headerOnly(0, 4, 8, PNG_COLOR_TYPE_GRAY), nullptr},
        {"zero height", headerOnly(4, 0, 8, PNG_COLOR_TYPE_RGB), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image;
        CString error;
        EXPECT_FALSE(load(c.file, image, error));
        if (c.error)
            EXPECT_STREQ(error.c_str(), c.error);
        else
            EXPECT_NE(error.Length(), 0u);
    }
    CImage image;
    CString error;
    // A file that does not exist fails at open, before any PNG check.
    EXPECT_FALSE(png().loadFromFile(image, "missing.png", &error));
    EXPECT_STREQ(error.c_str(), "Unable to open file for reading: 'missing.png'");
}

} // namespace
