/*
 * Tests the TGA reader. Uncompressed and run-length true-colour and colour-mapped files are
 * decoded to 3 or 4 channels in red, green, blue order. Each refused file must give a fixed error
 * text, both from a normal load and through Fixtures::refusedWithLittleMemory. Type 0 loads as an
 * empty image, and saving fails with "Not implemented".
 */
#include <gtest/gtest.h>

#include "format_fixtures.h"
#include "image/converter/tga_format.h"
#include "image/image.h"
#include "support/temp_dir.h"

using Fixtures::bytes;
using Fixtures::Tga;

namespace {

class TgaFormat : public TempDirTest {
protected:
    // Every load writes in.tga, replacing the previous input.
    bool load(const std::string& file, CImage& image, CString& error) {
        writeFile("in.tga", file);
        return tga().loadFromFile(image, "in.tga", &error);
    }
};

// Describes a file with no colour map; the data is passed as raw bytes, so run-length packets are
// written by hand.
Tga trueColour(unsigned type, unsigned width, unsigned height, unsigned depth, const std::string& data) {
    Tga t;
    t.type = type;
    t.width = width;
    t.height = height;
    t.depth = depth;
    t.data = data;
    return t;
}

// A colour map of 24-bit entries: entry i is blue i, green i + 1, red i + 2.
Tga mapped(unsigned type, unsigned entries, unsigned width, unsigned height, const std::string& data) {
    // A depth of 8 gives one index byte per pixel.
    Tga t = trueColour(type, width, height, 8, data);
    t.mapType = 1;
    t.mapLength = entries;
    t.mapEntryBits = 24;
    for (unsigned i = 0; i < entries; ++i)
        t.map += bytes({int(i), int(i + 1), int(i + 2)});
    return t;
}

// Gives the decoded pixel for each index under mapped's map: red i + 2, green i + 1, blue i.
std::string mapColours(std::initializer_list<int> indices) {
    std::string out;
    for (int i : indices)
        out += bytes({i + 2, i + 1, i});
    return out;
}

struct ReadCase {
    const char* name;
    Tga file;
    unsigned channels;
    std::string expected; // image row 0 first
};

TEST_F(TgaFormat, ReadsEveryDecodedType) {
    Tga topLeft = trueColour(2, 1, 2, 24, bytes({1, 2, 3, 4, 5, 6}));
    topLeft.descriptor = 0x20;
    Tga withId = trueColour(2, 1, 1, 24, bytes({1, 2, 3}));
    withId.id = "name";
    Tga mapInTrueColour = withId;
    mapInTrueColour.mapType = 1;
    mapInTrueColour.mapLength = 2;
    mapInTrueColour.mapEntryBits = 15; // skipped as two bytes per entry
    mapInTrueColour.map = bytes({9, 9, 9, 9});
    // Map entries of 16 bits decode like 16-bit pixels, as little-endian 5-5-5 values: 0x7C00 is
    // full red and 0x001F is full blue, so indices 0, 1 give 255,0,0 and 0,0,255.
    Tga sixteenBitMap = mapped(1, 0, 2, 1, bytes({0, 1}));
    sixteenBitMap.mapLength = 2;
    sixteenBitMap.mapEntryBits = 16;
    sixteenBitMap.map = bytes({0x00, 0x7C, 0x1F, 0x00});
    // In a 16-bit pixel, 0x83E0 has green 31, widened to 255, and its top bit has no effect. A
    // run-length header's top bit marks a repeat and its low seven bits hold the count minus one:
    // 0x82 repeats one pixel 3 times and 0x01 copies 2 raw pixels. 0x84 gives 5 pixels for a 2 × 2
    // image, and the fifth is dropped. In the truncated case the packet 0x81 has only one byte
    // after it, so the last two pixels stay zero.
    const ReadCase cases[] = {
        {"24 bits", trueColour(2, 2, 1, 24, bytes({10, 20, 30, 1, 2, 3})), 3, bytes({30, 20, 10, 3, 2, 1})},
        {"32 bits with alpha", trueColour(2, 1, 1, 32, bytes({10, 20, 30, 40})), 4, bytes({30, 20, 10, 40})},
        {"16 bits", trueColour(2, 2, 1, 16, bytes({0x00, 0x7C, 0xE0, 0x83})), 3,
         bytes({255, 0, 0, 0, 255, 0})},
        {"top-left origin keeps stored order", topLeft, 3, bytes({3, 2, 1, 6, 5, 4})},
        {"image id skipped", withId, 3, bytes({3, 2, 1})},
        {"map of a true-colour file skipped", mapInTrueColour, 3, bytes({3, 2, 1})},
        {"colour-mapped", mapped(1, 3, 3, 1, bytes({2, 0, 1})), 3, mapColours({2, 0, 1})},
        {"16-bit map entries", sixteenBitMap, 3, bytes({255, 0, 0, 0, 0, 255})},
        {"run-length repeat packet", trueColour(10, 3, 1, 24, bytes({0x82, 1, 2, 3})), 3,
         bytes({3, 2, 1, 3, 2, 1, 3, 2, 1})},
        {"run-length raw packet", trueColour(10, 2, 1, 24, bytes({0x01, 1, 2, 3, 4, 5, 6})), 3,
         bytes({3, 2, 1, 6, 5, 4})},
        {"run-length rows wrap, extra pixels dropped", trueColour(10, 2, 2, 24, bytes({0x84, 7, 8, 9})), 3,
         bytes({9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7})},
        {"run-length colour-mapped", mapped(9, 4, 3, 1, bytes({0x81, 3, 0x00, 1})), 3, mapColours({3, 3, 1})},
        {"truncated run-length true colour keeps what was decoded",
         trueColour(10, 3, 1, 24, bytes({0x80, 1, 2, 3, 0x81, 4})), 3, bytes({3, 2, 1, 0, 0, 0, 0, 0, 0})},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image;
        CString error;
        ASSERT_TRUE(load(Fixtures::tgaFile(c.file), image, error)) << error.c_str();
        EXPECT_EQ(image.getWidth(), c.file.width);
        EXPECT_EQ(image.getHeight(), c.file.height);
        EXPECT_EQ(image.getChannels(), c.channels);
        EXPECT_EQ(Fixtures::pixels(image), c.expected);
    }
}

// A previous 4 × 4 × 4 image is replaced by one that is 0 × 0 with 3 channels, whatever size the
// header declares.
TEST_F(TgaFormat, TypeZeroIsAnEmptyImage) {
    CImage image(4, 4, 4, CImage::Color);
    CString error;
    Tga empty = trueColour(0, 5, 5, 24, "");
    ASSERT_TRUE(load(Fixtures::tgaFile(empty), image, error));
    EXPECT_EQ(image.getWidth(), 0u);
    EXPECT_EQ(image.getHeight(), 0u);
    EXPECT_EQ(image.getChannels(), 3);
}

struct DamagedCase {
    const char* name;
    std::string file;
    const char* error;
};

TEST_F(TgaFormat, RefusesDamagedAndUnsupportedFiles) {
    // Type 1 needs a colour map, but the map type says there is none.
    Tga noMap = mapped(1, 2, 1, 1, bytes({0}));
    noMap.mapType = 0;
    noMap.map.clear();
    // 15-bit entries are refused in a colour-mapped file, though a true-colour file skips them.
    Tga fifteenBitMap = mapped(9, 2, 1, 1, bytes({0x80, 0}));
    fifteenBitMap.mapEntryBits = 15;
    // Two 24-bit entries need 6 bytes, but only 4 are present.
    Tga mapPastEnd = mapped(1, 2, 1, 1, "");
    mapPastEnd.map.resize(4);
    Tga firstIndexPastEnd = mapped(1, 2, 1, 1, bytes({0}));
    firstIndexPastEnd.mapFirst = 1000;
    // Colour-mapped pixels must be 8-bit indices.
    Tga wideMappedPixels = mapped(1, 2, 1, 1, bytes({0, 0, 0}));
    wideMappedPixels.depth = 24;
    const std::string header = Fixtures::tgaFile(trueColour(2, 1, 1, 24, ""));
    // 19 bytes whose identifier would end at byte 273: what remains after
    // it must not wrap around to a size near 2^64.
    std::string idPastEnd = Fixtures::tgaFile(trueColour(10, 1, 1, 24, bytes({0})));
    idPastEnd[0] = char(255);
    const DamagedCase cases[] = {
        {"17 bytes", header.substr(0, 17), "File size mismatch"},
        {"type 4", Fixtures::tgaFile(trueColour(4, 1, 1, 24, bytes({1, 2, 3}))), "Unsupported type: 4"},
        {"grey", Fixtures::tgaFile(trueColour(3, 1, 1, 8, bytes({1}))), "Compression not supported: 3"},
        {"run-length grey", Fixtures::tgaFile(trueColour(11, 1, 1, 8, bytes({0, 1}))),
         "Compression not supported: 11"},
        {"colour map missing", Fixtures::tgaFile(noMap), "Color map missing"},
        {"15-bit map", Fixtures::tgaFile(fifteenBitMap), "Invalid bit per color value: 15"},
        {"map past the end", Fixtures::tgaFile(mapPastEnd), "File size mismatch"},
        {"first map index past the end", Fixtures::tgaFile(firstIndexPastEnd), "File size mismatch"},
        {"index equal to the map length", Fixtures::tgaFile(mapped(1, 2, 2, 1, bytes({1, 2}))),
         "Index out of bounds (2)"},
        {"run-length index out of the map", Fixtures::tgaFile(mapped(9, 2, 2, 1, bytes({0x81, 5}))),
         "Index out of bounds (5)"},
        {"24-bit colour-mapped pixels", Fixtures::tgaFile(wideMappedPixels),
         "Invalid bit per pixel value: 24"},
        {"8-bit true colour", Fixtures::tgaFile(trueColour(2, 2, 1, 8, bytes({1, 2}))),
         "Invalid bit per pixel value: 8"},
        {"40-bit pixels", Fixtures::tgaFile(trueColour(2, 1, 1, 40, bytes({1, 2, 3, 4, 5}))),
         "Invalid bit per pixel value: 40"},
        {"zero-bit pixels", Fixtures::tgaFile(trueColour(2, 1, 1, 0, "")), "Invalid bit per pixel value: 0"},
        {"pixel data missing", Fixtures::tgaFile(trueColour(2, 2, 2, 24, bytes({1, 2, 3}))),
         "File size mismatch"},
        {"identifier past the end", idPastEnd, "File size mismatch"},
        {"256 MiB of pixels declared in 19 bytes",
         Fixtures::tgaFile(trueColour(2, 8192, 8192, 32, bytes({0}))), "File size mismatch"},
        {"truncated colour-mapped run", Fixtures::tgaFile(mapped(9, 2, 3, 1, bytes({0x01, 0}))),
         "File size error"},
        {"zero width", Fixtures::tgaFile(trueColour(2, 0, 2, 24, "")), "Image has no pixels (0x2)"},
        {"zero height run-length", Fixtures::tgaFile(trueColour(10, 2, 0, 24, bytes({0x81, 1, 2, 3}))),
         "Image has no pixels (2x0)"},
        {"huge run-length image", Fixtures::tgaFile(trueColour(10, 65535, 65535, 32, bytes({0x80}))),
         "Image too large (65535x65535)"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("in.tga", c.file);
        // Each refused file must also be refused with the same text when loaded through
        // refusedWithLittleMemory.
        EXPECT_TRUE(Fixtures::refusedWithLittleMemory(tga(), "in.tga", c.error));
        CImage image;
        CString error;
        EXPECT_FALSE(load(c.file, image, error));
        EXPECT_STREQ(error.c_str(), c.error);
    }
    CImage image;
    CString error;
    EXPECT_FALSE(tga().loadFromFile(image, "missing.tga", &error));
    // The reader's missing-file text differs from the PNG reader's.
    EXPECT_STREQ(error.c_str(), "File not found: 'missing.tga'");
}

TEST_F(TgaFormat, CannotWrite) {
    CImage image(1, 1, 3, CImage::Color);
    CString error;
    EXPECT_FALSE(tga().saveToFile(image, "out.tga", &error));
    EXPECT_STREQ(error.c_str(), "Not implemented");
    EXPECT_FALSE(fileExists("out.tga"));
}

} // namespace
