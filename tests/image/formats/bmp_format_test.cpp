/*
 * Checks the BMP reader and writer through loadFromFile and saveToFile, with each input built by
 * Fixtures::bmpFile and written to in.bmp in the test's temporary folder. Table-driven cases, each
 * under SCOPED_TRACE, cover every supported uncompressed depth, run-length decoding with its error
 * messages, and damaged headers. Each damaged header must be refused with an exact message, both
 * normally and with capped memory. Written files are byte-checked against the stored layout and
 * read back, and failed writes must name the file.
 */
#include <gtest/gtest.h>

#include "format_fixtures.h"
#include "image/converter/bmp_format.h"
#include "image/image.h"
#include "support/temp_dir.h"

using Fixtures::Bmp;
using Fixtures::bytes;

namespace {

class BmpFormat : public TempDirTest {
protected:
    // Loads the bytes from a file of exactly their size.
    bool load(const std::string& file, CImage& image, CString& error) {
        writeFile("in.bmp", file);
        return bitmap().loadFromFile(image, "in.bmp", &error);
    }
};

// Table entry i reads as red i, green i + 1, blue i + 2.
std::vector<std::uint32_t> rampTable(unsigned entries) {
    std::vector<std::uint32_t> table;
    for (unsigned i = 0; i < entries; ++i)
        table.push_back(((i & 0xFF) << 16) | (((i + 1) & 0xFF) << 8) | ((i + 2) & 0xFF));
    return table;
}

// Gives the RGB bytes that rampTable holds for each index. bytes keeps only the low 8 bits, so
// index 255 yields 255, 0, 1, just as the table does.
std::string ramp(std::initializer_list<unsigned> indices) {
    std::string out;
    for (unsigned i : indices)
        out += bytes({int(i), int(i + 1), int(i + 2)});
    return out;
}

struct DepthCase {
    const char* name;
    Bmp bmp;
    std::string expected; // RGB, image row 0 first
};

TEST_F(BmpFormat, ReadsEveryUncompressedDepth) {
    const std::string black(3, '\0');
    const std::string white(3, '\xFF');
    // 33 one-bit pixels take 5 bytes, filled out to 8 for a 4-byte row. 0xAA sets every even pixel
    // to entry 1, white, and 0x80 sets pixel 32, which is also even.
    std::string oneBitRow = bytes({0xAA, 0xAA, 0xAA, 0xAA, 0x80, 0, 0, 0});
    std::string oneBitExpected;
    for (int x = 0; x < 33; ++x)
        oneBitExpected += x % 2 ? black : white;
    // In the 16-bit case the little-endian words 0xF800, 0x07E0 and 0x001F are full red, green and
    // blue, each read as 255. The 32-bit pixel is stored blue, green, red plus a fourth byte that
    // is dropped.
    const DepthCase cases[] = {
        // Rows of 9 bytes and 3 fill bytes; the first stored row is row 0.
        {"24 bits",
         {3, 2, 24, 0, {}, bytes({1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,
                                  11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0})},
         bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 13, 12, 11, 16, 15, 14, 19, 18, 17})},
        {"1 bit, 33 wide", {33, 1, 1, 0, {0x000000, 0xFFFFFF}, oneBitRow}, oneBitExpected},
        // The low nibble of the second byte is not used.
        {"4 bits, 3 wide", {3, 1, 4, 0, rampTable(16), bytes({0x12, 0x3F, 0, 0})}, ramp({1, 2, 3})},
        {"8 bits", {2, 1, 8, 0, rampTable(256), bytes({0, 255, 0, 0})}, ramp({0, 255})},
        {"16 bits 5-6-5",
         {3, 1, 16, 0, {}, bytes({0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0})},
         bytes({255, 0, 0, 0, 255, 0, 0, 0, 255})},
        {"32 bits", {1, 1, 32, 0, {}, bytes({10, 20, 30, 40})}, bytes({30, 20, 10})},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image;
        CString error;
        ASSERT_TRUE(load(Fixtures::bmpFile(c.bmp), image, error)) << error.c_str();
        EXPECT_EQ(image.getWidth(), c.bmp.width);
        EXPECT_EQ(image.getHeight(), c.bmp.height);
        // Every depth, paletted ones included, loads as 3 channels.
        EXPECT_EQ(image.getChannels(), 3);
        EXPECT_EQ(Fixtures::pixels(image), c.expected);
    }
}

struct RunLengthCase {
    const char* name;
    unsigned bits;
    std::uint32_t width, height;
    std::string data;
    const char* error; // null: success
    std::string expected;
};

TEST_F(BmpFormat, DecodesRunLengthData) {
    const std::string black(3, '\0');
    // A pair count, index draws count pixels, and 0, 0 ends the row while 0, 1 ends the bitmap. 0,
    // 2, dx, dy moves dx pixels along and dy rows on, and 0, n starts n literal indices padded to
    // an even byte count. In 4 bits, 3, 0x12 alternates 1, 2, 1. In the first case, 3, 5 paints
    // three pixels of 5 in row 0, and the rest is never drawn and stays black.
    const RunLengthCase cases[] = {
        {"encoded run, end of line, end of bitmap", 8, 4, 2, bytes({3, 5, 0, 0, 0, 1}), nullptr,
         ramp({5, 5, 5}) + black + black + black + black + black},
        {"absolute run with fill byte", 8, 4, 1, bytes({0, 3, 1, 2, 3, 0, 0, 1}), nullptr,
         ramp({1, 2, 3}) + black},
        {"4-bit encoded run alternates nibbles", 4, 3, 1, bytes({3, 0x12, 0, 1}), nullptr, ramp({1, 2, 1})},
        {"4-bit absolute run", 4, 3, 1, bytes({0, 3, 0x12, 0x30, 0, 1}), nullptr, ramp({1, 2, 3})},
        {"delta", 8, 2, 2, bytes({0, 2, 1, 1, 1, 7, 0, 1}), nullptr, black + black + black + ramp({7})},
        {"data ending after a whole command", 8, 2, 1, bytes({2, 9}), nullptr, ramp({9, 9})},
        {"delta outside, then a pixel", 8, 4, 2, bytes({0, 2, 5, 0, 1, 7}),
         "Decompression pixel out of range", ""},
        {"run past the row", 8, 2, 1, bytes({3, 1}), "Decompression pixel out of range", ""},
        {"command cut short", 8, 2, 1, bytes({3}), "Unexpected decompression end-of-line", ""},
        {"absolute run cut short", 8, 4, 1, bytes({0, 4, 1, 2}), "Unexpected decompression end-of-line", ""},
        {"delta cut short", 8, 4, 1, bytes({0, 2, 1}), "Unexpected decompression end-of-line", ""},
    };
    for (const RunLengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bmp bmp;
        bmp.width = c.width;
        bmp.height = c.height;
        bmp.bits = c.bits;
        // Compression 1 pairs with 8 bits and compression 2 with 4 bits, each with a full table of
        // 256 or 16 entries.
        bmp.compression = c.bits == 8 ? 1 : 2;
        bmp.table = rampTable(c.bits == 8 ? 256 : 16);
        bmp.data = c.data;
        CImage image;
        CString error;
        const bool loaded = load(Fixtures::bmpFile(bmp), image, error);
        if (c.error) {
            EXPECT_FALSE(loaded);
            EXPECT_STREQ(error.c_str(), c.error);
        } else {
            ASSERT_TRUE(loaded) << error.c_str();
            EXPECT_EQ(Fixtures::pixels(image), c.expected);
        }
    }
}

TEST_F(BmpFormat, RunLengthNeedsAFullTable) {
    // Calls the decoder directly with 16 table entries of 3 bytes for 8-bit data, whose indices
    // reach 255, so it is refused.
    CImage image(2, 1, 3, CImage::Color);
    const unsigned char data[] = {2, 1, 0, 1};
    const unsigned char table[3 * 16] = {};
    CString error;
    EXPECT_FALSE(bmpResolveBitCompression(data, sizeof data, table, 16, &image, 8, &error));
    EXPECT_STREQ(error.c_str(), "Insufficient color table size");
}

struct DamagedCase {
    const char* name;
    std::string file;
    const char* error;
};

// Overwrites the 4-byte little-endian field at offset. In bmpFile's layout, 14 is the header size,
// 30 the compression and 34 the data size.
std::string withField(std::string file, std::size_t offset, std::uint32_t value) {
    std::string field;
    Fixtures::put32(field, value);
    return file.replace(offset, 4, field);
}

TEST_F(BmpFormat, RefusesDamagedFiles) {
    Bmp good;
    good.width = 3;
    good.height = 2;
    good.data = std::string(24, '\x11');
    // valid is 54 header bytes plus two 12-byte rows of 0x11.
    const std::string valid = Fixtures::bmpFile(good);

    Bmp sixteenColours;
    sixteenColours.width = 8;
    sixteenColours.bits = 8;
    sixteenColours.table = rampTable(16);
    sixteenColours.data = std::string(8, '\0');

    Bmp twoBits = good;
    twoBits.bits = 2;

    Bmp noData = good;
    noData.data.clear();

    Bmp shortData = good;
    shortData.data.resize(12);
    // shortData holds one of the two 12-byte rows and puts 0 in the data size field; the refusal
    // reports the 12 bytes present.
    shortData.dataSize = 0;

    Bmp hugeRunLength;
    // Each side is 2^30, far beyond what two data bytes describe, and the refusal is also checked
    // under the memory cap.
    hugeRunLength.width = 0x40000000;
    hugeRunLength.height = 0x40000000;
    hugeRunLength.bits = 8;
    hugeRunLength.compression = 1;
    hugeRunLength.table = rampTable(256);
    hugeRunLength.data = bytes({0, 1});

    Bmp wrappingSize = good;
    // 0x55555556 * 3 is 0x100000002, which keeps 2 in 32 bits.
    wrappingSize.width = 0x55555556; // 3 * width wraps 32 bits
    wrappingSize.height = 1;

    Bmp topDown = good;
    topDown.height = 0xFFFFFFFE; // -2: stored top row first

    Bmp noWidth = good; // 58 bytes
    noWidth.width = 0;
    noWidth.height = 0xFFFFFFFF;
    noWidth.data = std::string(4, '\0');

    Bmp noHeight = good;
    noHeight.height = 0;

    Bmp noWidthRunLength = hugeRunLength;
    noWidthRunLength.width = 0;

    const DamagedCase cases[] = {
        {"wrong magic", "BX" + valid.substr(2), "Bitmap header broken: Magic bytes not 'BM'"},
        {"one byte", "B", "Bitmap header broken: Magic bytes not 'BM'"},
        {"header cut", valid.substr(0, 20), "Unexpected end of file"},
        {"OS/2 header", withField(valid, 14, 12),
         "Bitmap header broken: Header size mismatch (should be 0x28 but is 000C)"},
        {"compression 3", withField(valid, 30, 3), "Bitmap uses unsupported data format 3"},
        {"8 bits with 16 colours", Fixtures::bmpFile(sixteenColours),
         "Data offset mismatch (should be 118 but is 126)"},
        {"bit count 2", Fixtures::bmpFile(twoBits), "Bit count not supported (2)"},
        {"no pixel data", Fixtures::bmpFile(noData), "Data size mismatch (0)"},
        {"rows missing", Fixtures::bmpFile(shortData), "Data size mismatch (12)"},
        {"data size beyond the file", withField(valid, 34, 1000), "Data size mismatch (1000)"},
        {"4 GiB data size", withField(valid, 34, 0xFFFFFFFF), "Data size mismatch (4294967295)"},
        {"colour count beyond the file", withField(valid, 50, 0xFFFFFFFF),
         "Data offset mismatch (should be 54 but is 78)"},
        {"huge run-length image", Fixtures::bmpFile(hugeRunLength),
         "Image too large (1073741824x1073741824)"},
        {"row size wrapping", Fixtures::bmpFile(wrappingSize), "Data size mismatch (24)"},
        {"negative height", Fixtures::bmpFile(topDown), "Data size mismatch (24)"},
        {"zero width", Fixtures::bmpFile(noWidth), "Image has no pixels (0x4294967295)"},
        {"zero height", Fixtures::bmpFile(noHeight), "Image has no pixels (3x0)"},
        {"zero width run-length", Fixtures::bmpFile(noWidthRunLength), "Image has no pixels (0x1073741824)"},
    };
    // Every damaged file is refused with the same message twice: once with little address space,
    // and once normally here.
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("in.bmp", c.file);
        EXPECT_TRUE(Fixtures::refusedWithLittleMemory(bitmap(), "in.bmp", c.error));
        CImage image;
        CString error;
        EXPECT_FALSE(load(c.file, image, error));
        EXPECT_STREQ(error.c_str(), c.error);
    }
    CImage image;
    CString error;
    EXPECT_FALSE(bitmap().loadFromFile(image, "missing.bmp", &error));
    EXPECT_STREQ(error.c_str(), "File not found: 'missing.bmp'");
}

TEST_F(BmpFormat, WritesTwentyFourBitsAndReadsThemBack) {
    CImage rgba(3, 2, 4, CImage::Color);
    for (unsigned i = 0; i < rgba.size(); ++i)
        rgba.getData()[i] = static_cast<unsigned char>(i * 7 + 1);
    CString error;
    ASSERT_TRUE(bitmap().saveToFile(rgba, "out.bmp", &error)) << error.c_str();
    const std::string file = readFile("out.bmp");
    // 3 pixels of 3 bytes plus 3 fill bytes make 12-byte rows, and two rows follow the 54-byte
    // header.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(file.substr(0, 2), "BM");
    // Byte 28 is the bit count field.
    EXPECT_EQ(file[28], 24);
    // The first pixel is stored blue, green, red without alpha.
    EXPECT_EQ(file.substr(54, 6), bytes({15, 8, 1, 43, 36, 29}));
    // Pixel 0 holds 1, 8, 15, 22 and pixel 1 holds 29, 36, 43, 50, giving the 15, 8, 1 and 43, 36,
    // 29 above; bytes 63 to 65 are the row's fill.
    EXPECT_EQ(file.substr(63, 3), std::string(3, '\0'));

    CImage back;
    ASSERT_TRUE(bitmap().loadFromFile(back, "out.bmp", &error)) << error.c_str();
    ASSERT_EQ(back.getChannels(), 3);
    for (unsigned p = 0; p < 6; ++p)
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(back.getData()[p * 3 + c], rgba.getData()[p * 4 + c]) << p << "/" << c;
}

TEST_F(BmpFormat, WritesGreyImagesAsEqualChannels) {
    for (unsigned char channels : {1, 2}) {
        CImage grey(2, 1, channels, CImage::Color);
        for (unsigned i = 0; i < grey.size(); ++i)
            grey.getData()[i] = static_cast<unsigned char>(40 + i);
        CString error;
        ASSERT_TRUE(bitmap().saveToFile(grey, "grey.bmp", &error)) << error.c_str();
        CImage back;
        ASSERT_TRUE(bitmap().loadFromFile(back, "grey.bmp", &error));
        // With 2 channels the bytes are 40, 41, 42, 43, so the pixels are 40 and 42 and the second
        // channel is dropped. With 1 channel they are 40 and 41.
        const int first = 40;
        const int second = 40 + channels;
        EXPECT_EQ(Fixtures::pixels(back), bytes({first, first, first, second, second, second}));
    }
}

TEST_F(BmpFormat, ReportsFilesThatCannotBeWritten) {
    CImage image(1, 1, 3, CImage::Color);
    CString error;
    EXPECT_FALSE(bitmap().saveToFile(image, "no/such/dir.bmp", &error));
    EXPECT_STREQ(error.c_str(), "Unable to open file for writing: 'no/such/dir.bmp'");
    // /dev/full opens but fails every write, so it reaches the write error rather than the open
    // error; where it is absent, that part is skipped.
    if (fileExists("/dev/full")) {
        EXPECT_FALSE(bitmap().saveToFile(image, "/dev/full", &error));
        EXPECT_STREQ(error.c_str(), "Unable to write file: '/dev/full'");
    }
}

} // namespace
