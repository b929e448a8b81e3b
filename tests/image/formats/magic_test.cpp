/*
 * Tests for Magic, which chooses an image format from a file name or an explicit extension and
 * then loads or saves through it. The extension is the text after the last dot, slashes included,
 * and is matched without regard to case. A name with no usable extension is tried against the
 * formats one by one, and their errors are not reported. Load errors carry the chosen format's
 * name in front, but save errors are passed on unchanged. getExtensions and format() are checked
 * for their fixed order.
 */
#include <gtest/gtest.h>

#include "format_fixtures.h"
#include "image/converter/bmp_format.h"
#include "image/converter/jpeg_format.h"
#include "image/converter/png_format.h"
#include "image/converter/tga_format.h"
#include "image/image.h"
#include "image/magic.h"
#include "support/temp_dir.h"

using Fixtures::bytes;

namespace {

class MagicRegistry : public TempDirTest {};

// None of these names exists on disk, so each case shows which format was chosen only through the
// error text it produces.
TEST_F(MagicRegistry, ChoosesTheFormatByExtension) {
    // None of these files exists, so each chosen format reports its own
    // missing-file text behind its name.
    struct Case {
        const char* fileName;
        const char* error;
    } cases[] = {
        {"marker.png", "PNG: Unable to open file for reading: 'marker.png'"},
        {"MARKER.PNG", "PNG: Unable to open file for reading: 'MARKER.PNG'"},
        {"x.Png", "PNG: Unable to open file for reading: 'x.Png'"},
        {"photo.jpeg", "JPEG: File not found: 'photo.jpeg'"},
        {"photo.JPG", "JPEG: File not found: 'photo.JPG'"},
        {"a.b.bmp", "Windows Bitmap: File not found: 'a.b.bmp'"},
        {"t.tga", "TGA: File not found: 't.tga'"},
        {"image.gif", "Extension not supported: 'gif'"},
        {"file.", "Extension not supported: ''"},
        {"dir.old/file", "Extension not supported: 'old/file'"},
        {"a.b/c", "Extension not supported: 'b/c'"},
        // No extension: every format is tried, silently.
        {".png", "Extension not supported: ''"},
        {"png", "Extension not supported: ''"},
        {"x", "Extension not supported: ''"},
        {"", "Extension not supported: ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        CImage image;
        CString error;
        // A fresh image and error string for each case keep one case's result from leaking into
        // the next.
        EXPECT_FALSE(Magic::loadFromFile(image, c.fileName, &error));
        EXPECT_STREQ(error.c_str(), c.error);
    }
}

// The file holds a valid BMP but is named .gif, so the format is chosen from the name and not from
// the bytes.
TEST_F(MagicRegistry, AnUnknownExtensionOpensNoFile) {
    Fixtures::Bmp bmp;
    bmp.data = std::string(4, '\0');
    writeFile("image.gif", Fixtures::bmpFile(bmp));
    CImage image;
    CString error;
    EXPECT_FALSE(Magic::loadFromFile(image, "image.gif", &error));
    // The explicit extension wins over the name's.
    EXPECT_TRUE(Magic::loadFromFile(image, "image.gif", "BMP", &error)) << error.c_str();
}

// The same name holds a TGA first and then a PNG, and both load, so the formats are tried until
// one accepts the file.
TEST_F(MagicRegistry, ANameWithoutExtensionTriesEveryFormatInOrder) {
    Fixtures::Tga tga;
    tga.data = bytes({1, 2, 3});
    writeFile("sprite", Fixtures::tgaFile(tga));
    CImage image;
    ASSERT_TRUE(Magic::loadFromFile(image, "sprite", nullptr));
    // TGA stores blue, green, red, so the stored 1, 2, 3 read back as 3, 2, 1.
    EXPECT_EQ(Fixtures::pixels(image), bytes({3, 2, 1}));

    Fixtures::Png png;
    png.colourType = 6;
    png.rows = {bytes({1, 2, 3, 4})};
    writeFile("sprite", Fixtures::pngFile(png));
    ASSERT_TRUE(Magic::loadFromFile(image, "sprite", nullptr));
    // Colour type 6 is RGB with alpha, hence four channels.
    EXPECT_EQ(image.getChannels(), 4);
}

TEST_F(MagicRegistry, SavesByExtensionAndPassesWriterTextsOn) {
    CImage image(2, 2, 3, CImage::Color);
    image.clear();
    CString error;
    // An upper-case extension is matched for saving as well, and the saved file reads back byte
    // for byte.
    ASSERT_TRUE(Magic::saveToFile(image, "out.PNG", &error)) << error.c_str();
    CImage back;
    ASSERT_TRUE(Magic::loadFromFile(back, "out.PNG", &error));
    EXPECT_EQ(Fixtures::pixels(back), Fixtures::pixels(image));
    ASSERT_TRUE(Magic::saveToFile(image, "out.bmp", &error));
    EXPECT_TRUE(fileExists("out.bmp"));

    struct Case {
        const char* fileName;
        const char* error;
    } cases[] = {
        {"out.tga", "Not implemented"},
        {"out.jpg", "Not implemented"},
        {"missing/out.bmp", "Unable to open file for writing: 'missing/out.bmp'"},
        {"out.gif", "Extension not supported: 'gif'"},
        {"out", "Extension not supported: ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_FALSE(Magic::saveToFile(image, c.fileName, &error));
        EXPECT_STREQ(error.c_str(), c.error);
        // No failing save leaves a file behind, the missing-directory case included.
        EXPECT_FALSE(fileExists(c.fileName));
    }
    // A null error pointer is accepted when the save fails.
    EXPECT_FALSE(Magic::saveToFile(image, "out.gif", nullptr));
}

// Both jpg and jpeg point to the same JPEG format object, so five extensions map onto the four
// formats that format() lists once each.
TEST(MagicListing, ListsEveryExtensionWithItsFormat) {
    CImageFormat* const expectedFormats[] = {&bitmap(), &jpeg(), &jpeg(), &png(), &tga()};
    const char* const expected[] = {"bmp", "jpg", "jpeg", "png", "tga"};
    // Arrays starting empty, at the final length, and longer all end with exactly five entries, so
    // getExtensions sets the length rather than appending.
    for (unsigned startLength : {0u, 5u, 9u}) {
        CArray<CString> extensions(startLength);
        CArray<CImageFormat*> formats(startLength);
        Magic::getExtensions(extensions, formats);
        ASSERT_EQ(extensions.length(), 5u);
        ASSERT_EQ(formats.length(), 5u);
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_STREQ(extensions[i].c_str(), expected[i]);
            EXPECT_EQ(formats[i], expectedFormats[i]);
        }
        CArray<CString> only(startLength);
        // The overload without formats gives the same extension list.
        Magic::getExtensions(only);
        EXPECT_EQ(only, extensions);
    }
    EXPECT_STREQ(Magic::format()[0]->name.c_str(), "Windows Bitmap");
    EXPECT_STREQ(Magic::format()[1]->name.c_str(), "JPEG");
    EXPECT_STREQ(Magic::format()[2]->name.c_str(), "PNG");
    EXPECT_STREQ(Magic::format()[3]->name.c_str(), "TGA");
}

} // namespace
