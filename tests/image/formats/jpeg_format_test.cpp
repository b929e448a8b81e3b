/*
 * Checks the JPEG reader against libjpeg's own decoding of files made by Fixtures::jpegFile.
 * Pixels must come back bottom row first as RGB, with grey expanded to equal channels, and the
 * image's content type must be kept. Damaged or CMYK files are refused with a message, and writing
 * fails without making a file. The two scanline helpers are checked on a small buffer.
 */
#include <gtest/gtest.h>

#include "format_fixtures.h"
#include "image/converter/jpeg_format.h"
#include "image/image.h"
#include "support/temp_dir.h"

using Fixtures::bytes;

namespace {

class JpegFormat : public TempDirTest {
protected:
    bool load(const std::string& file, CImage& image, CString& error) {
        writeFile("in.jpg", file);
        return jpeg().loadFromFile(image, "in.jpg", &error);
    }
};

// Each sample is (x * 16 + y * 8 + c * 80) mod 256, so x 1, y 2, c 1 gives 112.
std::string gradient(std::uint32_t width, std::uint32_t height, int components) {
    std::string samples;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                samples += char((x * 16 + y * 8 + c * 80) & 0xFF);
    return samples;
}

// Rows of RGB, top first, turned bottom first.
std::string bottomFirst(const std::string& rows, std::uint32_t width, std::uint32_t height) {
    std::string out;
    // y runs from height - 1 down to 0, so with height 8, row 7 is copied first.
    for (std::uint32_t y = height; y-- > 0;)
        out += rows.substr(std::size_t(y) * width * 3, std::size_t(width) * 3);
    return out;
}

TEST_F(JpegFormat, DecodesColourAndGreyBottomRowFirst) {
    for (int components : {3, 1}) {
        SCOPED_TRACE(components);
        const std::string file = Fixtures::jpegFile(16, 8, components, gradient(16, 8, components));
        std::uint32_t width = 0, height = 0;
        const std::string direct = Fixtures::decodeJpegDirectly(file, width, height);
        CImage image;
        CString error;
        ASSERT_TRUE(load(file, image, error)) << error.c_str();
        EXPECT_EQ(image.getWidth(), 16u);
        EXPECT_EQ(image.getHeight(), 8u);
        EXPECT_EQ(image.getChannels(), 3);
        // The picture's top-left pixel is image pixel (0, height - 1).
        EXPECT_EQ(Fixtures::pixels(image), bottomFirst(direct, width, height));
        // Grey input must come out with red, green and blue equal in every pixel.
        if (components == 1) {
            const unsigned char* p = image.getData();
            for (unsigned i = 0; i < image.size(); i += 3) {
                EXPECT_EQ(p[i], p[i + 1]);
                EXPECT_EQ(p[i], p[i + 2]);
            }
        }
    }
}

TEST_F(JpegFormat, LoadingKeepsTheContentType) {
    CImage image(1, 1, 3, CImage::ObjectNormal);
    CString error;
    ASSERT_TRUE(load(Fixtures::jpegFile(4, 4, 3, gradient(4, 4, 3)), image, error));
    EXPECT_EQ(image.getContentType(), CImage::ObjectNormal);
}

TEST_F(JpegFormat, RefusesDamagedAndUnsupportedFiles) {
    const std::string valid = Fixtures::jpegFile(32, 32, 3, gradient(32, 32, 3));
    std::string zeroWidth = valid;
    const std::size_t frame = zeroWidth.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // After the FF C0 marker come a 2-byte length, a precision byte and a 2-byte height, so
    // offsets 7 and 8 hold the width, set here to 0.
    zeroWidth[frame + 7] = zeroWidth[frame + 8] = 0;
    struct Case {
        const char* name;
        std::string file;
        const char* error; // null: any text
    } cases[] = {
        {"empty", "", nullptr},
        {"not a JPEG", "\x89PNG\r\n\x1a\n not this", nullptr},
        {"start marker only", valid.substr(0, 2), nullptr},
        {"cut in the headers", valid.substr(0, 100), nullptr},
        {"cut in the data", valid.substr(0, valid.size() - 100), nullptr},
        {"zero width", zeroWidth, nullptr},
        {"CMYK", Fixtures::jpegFile(4, 4, 4, gradient(4, 4, 4)), "Unsupported colour space (4 components)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image;
        CString error;
        EXPECT_FALSE(load(c.file, image, error));
        // Cases with a null message only need some non-empty message.
        if (c.error)
            EXPECT_STREQ(error.c_str(), c.error);
        else
            EXPECT_NE(error.Length(), 0u);
    }
    CImage image;
    CString error;
    EXPECT_FALSE(jpeg().loadFromFile(image, "missing.jpg", &error));
    EXPECT_STREQ(error.c_str(), "File not found: 'missing.jpg'");
}

TEST_F(JpegFormat, CannotWrite) {
    CImage image(1, 1, 3, CImage::Color);
    CString error;
    EXPECT_FALSE(jpeg().saveToFile(image, "out.jpg", &error));
    EXPECT_STREQ(error.c_str(), "Not implemented");
    EXPECT_FALSE(fileExists("out.jpg"));
}

TEST(JpegScanlines, CopyToTheirRow) {
    const unsigned char grey[] = {10, 20};
    unsigned char destination[12] = {};
    // The last argument picks the row: row 1 of a 2-pixel RGB buffer starts at byte 6, and each
    // grey value fills all three channels.
    j_putGrayScanlineToRGB(grey, 2, destination, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(destination), 12),
              bytes({0, 0, 0, 0, 0, 0, 10, 10, 10, 20, 20, 20}));
    const unsigned char rgb[] = {1, 2, 3, 4, 5, 6};
    // Row 0 is copied as given, and row 1 from the call before is left as it was.
    j_putRGBScanline(rgb, 2, destination, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(destination), 12),
              bytes({1, 2, 3, 4, 5, 6, 10, 10, 10, 20, 20, 20}));
}

} // namespace
