/*
 * Tests CImage's in-place editing: flips, quarter turns, rectangle export and import, drawing one
 * image onto another through the combine modes, filling, noise, and channel extraction and
 * swapping. Pixels are stored as rows of interleaved channels. In normal maps of at least three
 * channels, the encoded vectors are mirrored or turned along with the pixels. Normal maps with
 * fewer channels are treated like colour images. The helpers build images whose bytes all differ,
 * so any misplaced byte shows up.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Sets byte i to i * 7 + 1; because 7 is odd, this differs for every byte of an image under 256
// bytes.
CImage counting(unsigned int w, unsigned int h, unsigned char c, CImage::ContentType type = CImage::Color) {
    CImage image(w, h, c, type);
    for (unsigned int i = 0; i < image.size(); ++i)
        image.getData()[i] = static_cast<unsigned char>(i * 7 + 1);
    return image;
}

// Copies the whole buffer in storage order, so layout changes show up and not only pixel values.
Bytes bytesOf(const CImage& image) {
    return Bytes(image.getData(), image.getData() + image.size());
}

Bytes pixelOf(const CImage& image, unsigned int x, unsigned int y) {
    const unsigned char* p = image.getVerified(x, y);
    return Bytes(p, p + image.getChannels());
}

void setNormal(CImage& image, unsigned int x, unsigned int y, float nx, float ny, float nz) {
    const float n[] = {nx, ny, nz};
    image.setNormal(x, y, n);
}

// The checks below rely on encodeNormal giving 128 for 0, 255 for 1 and 1 for -1.
Bytes normalBytes(float nx, float ny, float nz) {
    return {CImage::encodeNormal(nx), CImage::encodeNormal(ny), CImage::encodeNormal(nz)};
}

TEST(ImageEditing, FlipsOfColourImages) {
    CImage row(3, 1, 1, CImage::Color);
    row.set(0, 0, 'A', 0, 0, 0);
    row.set(1, 0, 'B', 0, 0, 0);
    row.set(2, 0, 'C', 0, 0, 0);
    row.flipHorizontal();
    EXPECT_EQ(bytesOf(row), (Bytes{'C', 'B', 'A'}));

    for (unsigned int c = 1; c <= 4; ++c) {
        const CImage original = counting(5, 3, c);
        CImage image = original;
        image.flipVertical();
        // A vertical flip swaps rows 0 and 2 of three and leaves the middle row in place.
        EXPECT_EQ(pixelOf(image, 4, 0), pixelOf(original, 4, 2));
        EXPECT_EQ(pixelOf(image, 1, 1), pixelOf(original, 1, 1));
        image.flipVertical();
        image.flipHorizontal();
        EXPECT_EQ(pixelOf(image, 0, 2), pixelOf(original, 4, 2));
        image.flipHorizontal();
        // Undoing each flip with a second one restores every byte, for 1 to 4 channels.
        EXPECT_EQ(bytesOf(image), bytesOf(original)) << "channels " << c;
    }
}

TEST(ImageEditing, FlipsOfNormalMapsMirrorTheVectors) {
    CImage column(1, 2, 3, CImage::TangentNormal);
    setNormal(column, 0, 0, 0, 1, 0);
    setNormal(column, 0, 1, 1, 0, 0);
    // The rows swap and each y component is negated, so (0,1,0) becomes (0,-1,0), while x is kept.
    column.flipVertical();
    EXPECT_EQ(pixelOf(column, 0, 0), normalBytes(1, 0, 0));
    EXPECT_EQ(pixelOf(column, 0, 1), normalBytes(0, -1, 0));

    // The middle column keeps its x; the outer normals swap with x negated;
    // the alpha channel moves with its pixel.
    CImage row(3, 1, 4, CImage::ObjectNormal);
    setNormal(row, 0, 0, 1, 0, 0);
    setNormal(row, 1, 0, 0.6f, 0, 0.8f);
    setNormal(row, 2, 0, 0, 0, 1);
    for (unsigned int x = 0; x < 3; ++x)
        row.setChannel(x, 0, 3, static_cast<unsigned char>(10 + x));
    const Bytes middle = pixelOf(row, 1, 0);
    row.flipHorizontal();
    EXPECT_EQ(pixelOf(row, 0, 0), (Bytes{128, 128, 255, 12}));
    EXPECT_EQ(pixelOf(row, 1, 0), middle);
    EXPECT_EQ(pixelOf(row, 2, 0), (Bytes{1, 128, 128, 10}));

    // A normal map of fewer than 3 channels has no vectors and is left alone.
    CImage grey = counting(2, 2, 2, CImage::TangentNormal);
    const Bytes before = bytesOf(grey);
    grey.flipHorizontal();
    grey.flipVertical();
    EXPECT_EQ(bytesOf(grey), before);
}

TEST(ImageEditing, QuarterTurns) {
    CImage row(2, 1, 1, CImage::Color);
    row.set(0, 0, 'A', 0, 0, 0);
    row.set(1, 0, 'B', 0, 0, 0);
    CImage cw = row;
    // Clockwise puts B in row 0 of the 1 × 2 result, and counter-clockwise puts A there.
    cw.rotate90CW();
    ASSERT_EQ(cw.getWidth(), 1u);
    ASSERT_EQ(cw.getHeight(), 2u);
    EXPECT_EQ(bytesOf(cw), (Bytes{'B', 'A'}));
    CImage ccw = row;
    ccw.rotate90CCW();
    EXPECT_EQ(bytesOf(ccw), (Bytes{'A', 'B'}));

    // 3 x 2: the old left column becomes the new top row clockwise.
    const CImage original = counting(3, 2, 2);
    CImage turned = original;
    turned.rotate90CW();
    ASSERT_EQ(turned.getWidth(), 2u);
    // Row 2 of the turned 2 × 3 image is the top row meant above: old (0,0) lands at (0,2) and old
    // (0,1) at (1,2).
    EXPECT_EQ(pixelOf(turned, 0, 2), pixelOf(original, 0, 0));
    EXPECT_EQ(pixelOf(turned, 1, 2), pixelOf(original, 0, 1));
    EXPECT_EQ(pixelOf(turned, 0, 0), pixelOf(original, 2, 0));
    turned = original;
    turned.rotate90CCW();
    EXPECT_EQ(pixelOf(turned, 0, 2), pixelOf(original, 2, 1));
    EXPECT_EQ(pixelOf(turned, 1, 2), pixelOf(original, 2, 0));

    for (unsigned int c = 1; c <= 4; ++c) {
        CImage a = counting(5, 3, c), b = counting(5, 3, c);
        // Four turns in either direction restore every byte and the 5 × 3 shape.
        for (int i = 0; i < 4; ++i) {
            a.rotate90CW();
            b.rotate90CCW();
        }
        EXPECT_EQ(bytesOf(a), bytesOf(counting(5, 3, c)));
        EXPECT_EQ(bytesOf(b), bytesOf(counting(5, 3, c)));
        EXPECT_EQ(a.getWidth(), 5u);
    }

    // A 0 × 4 image turns into 4 × 0 and has no pixels to move.
    CImage empty(0, 4, 3, CImage::Color);
    empty.rotate90CW();
    EXPECT_EQ(empty.getWidth(), 4u);
    EXPECT_EQ(empty.getHeight(), 0u);
}

TEST(ImageEditing, QuarterTurnsOfNormalMapsTurnTheVectors) {
    CImage map(2, 1, 4, CImage::TangentNormal);
    setNormal(map, 0, 0, 1, 0, 0);
    setNormal(map, 1, 0, 0, 0.6f, 0.8f);
    map.setChannel(0, 0, 3, 200);
    map.setChannel(1, 0, 3, 201);
    CImage cw = map;
    cw.rotate90CW();
    // Old (0,0) lands at new (0,1); the alpha moves with its pixel.
    EXPECT_EQ(pixelOf(cw, 0, 1), (Bytes{128, 1, 128, 200}));
    const Bytes turnedSecond = pixelOf(cw, 0, 0);
    // The turn decodes the stored byte and encodes it again, so the expected x is 0.6 after
    // encode, decode and encode.
    EXPECT_EQ(turnedSecond[0], CImage::encodeNormal(CImage::decodeNormal(CImage::encodeNormal(0.6f))));
    EXPECT_EQ(turnedSecond[3], 201);
    CImage ccw = map;
    ccw.rotate90CCW();
    EXPECT_EQ(pixelOf(ccw, 0, 0), (Bytes{128, 255, 128, 200}));

    // Two channels: turned like a colour image, every byte written.
    CImage small = counting(3, 2, 2, CImage::TangentNormal);
    CImage plain = counting(3, 2, 2);
    small.rotate90CW();
    plain.rotate90CW();
    EXPECT_EQ(bytesOf(small), bytesOf(plain));
}

TEST(ImageEditing, RectanglesInsideAndOutside) {
    const CImage image = counting(4, 3, 2);
    Bytes out(4 * 3 * 2, 0xAA);
    EXPECT_TRUE(image.exportRectangle(0, 0, 4, 3, out.data()));
    EXPECT_EQ(out, bytesOf(image));

    Bytes window(2 * 2 * 2, 0);
    EXPECT_TRUE(image.exportRectangle(1, 1, 2, 2, window.data()));
    EXPECT_EQ(Bytes(window.begin(), window.begin() + 2), pixelOf(image, 1, 1));
    EXPECT_EQ(Bytes(window.begin() + 4, window.begin() + 6), pixelOf(image, 1, 2));

    struct Case {
        unsigned int x, y, w, h;
        bool inside;
    };
    // A zero-size rectangle counts as inside up to x = width and y = height, but not one step past
    // it. With x at 0xFFFFFFFF, adding a width of 2 would wrap to 1 in 32 bits, and these cases
    // must still be refused.
    const Case cases[] = {
        {0, 0, 0, 0, true},
        {4, 3, 0, 0, true},
        {1, 0, 4, 1, false},
        {0, 1, 1, 3, false},
        {5, 0, 0, 0, false},
        {0xFFFFFFFFu, 0, 2, 1, false},
        {0, 0xFFFFFFFFu, 1, 2, false},
        {2, 0, 0xFFFFFFFFu, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        Bytes sink(32, 0xAA);
        std::vector<float> floats(32, -1.0f);
        EXPECT_EQ(image.exportRectangle(c.x, c.y, c.w, c.h, sink.data()), c.inside);
        EXPECT_EQ(image.exportRectangle(c.x, c.y, c.w, c.h, floats.data()), c.inside);
        CImage target = image;
        EXPECT_EQ(target.importRectangle(c.x, c.y, c.w, c.h, sink.data()), c.inside);
        EXPECT_EQ(target.importRectangle(c.x, c.y, c.w, c.h, floats.data()), c.inside);
        // A refused rectangle writes nothing in either direction, for bytes and for floats.
        if (!c.inside) {
            EXPECT_EQ(sink, Bytes(32, 0xAA));
            EXPECT_EQ(bytesOf(target), bytesOf(image));
        }
    }
}

TEST(ImageEditing, RectangleRoundTripsAsBytesAndFloats) {
    CImage image = counting(4, 4, 3);
    const Bytes patch = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The patch is taken row by row from (2,1): its last three bytes go to pixel (3,2).
    ASSERT_TRUE(image.importRectangle(2, 1, 2, 2, patch.data()));
    EXPECT_EQ(pixelOf(image, 2, 1), (Bytes{1, 2, 3}));
    EXPECT_EQ(pixelOf(image, 3, 2), (Bytes{10, 11, 12}));

    std::vector<float> floats(12);
    ASSERT_TRUE(image.exportRectangle(2, 1, 2, 2, floats.data()));
    // Float export divides each byte by 255.
    EXPECT_FLOAT_EQ(floats[11], 12.0f / 255.0f);
    // Float import holds values to 0..1 before scaling: 2.0 gives 255 and -1 gives 0, while 0.5
    // gives 127 and 1/255 gives 1.
    const float in[] = {0.5f, 1.0f, 2.0f, -1.0f, 0.0f, 1.0f / 255.0f};
    ASSERT_TRUE(image.importRectangle(0, 0, 2, 1, in));
    EXPECT_EQ(pixelOf(image, 0, 0), (Bytes{127, 255, 255}));
    EXPECT_EQ(pixelOf(image, 1, 0), (Bytes{0, 0, 1}));
}

TEST(ImageEditing, DrawClipsToTheDestination) {
    const CImage source = counting(4, 4, 3);
    CImage target(4, 4, 3, CImage::Color);
    target.clear();
    // Drawn at (3,3), only the source's (0,0) pixel falls inside the 4 × 4 target.
    target.draw(&source, 3, 3, CImage::CombineReplace);
    for (unsigned int y = 0; y < 4; ++y)
        for (unsigned int x = 0; x < 4; ++x)
            EXPECT_EQ(pixelOf(target, x, y), (x == 3 && y == 3 ? pixelOf(source, 0, 0) : Bytes(3, 0)));
    CImage untouched = target;
    // An offset equal to the width or height, an unknown mode value and a null source each leave
    // the target unchanged.
    target.draw(&source, 4, 0, CImage::CombineReplace);
    target.draw(&source, 0, 4, CImage::CombineAdd);
    target.draw(&source, 0, 0, CImage::eImageCombiner(6));
    target.draw(nullptr, 0, 0, CImage::CombineReplace);
    EXPECT_EQ(bytesOf(target), bytesOf(untouched));

    // A grey source fills every channel of a colour destination.
    CImage grey(1, 1, 1, CImage::Color);
    grey.getData()[0] = 90;
    CImage rgba(2, 1, 4, CImage::Color);
    rgba.clear();
    // With Replace, the grey value also fills the alpha channel of the RGBA destination.
    rgba.paint(&grey, 1, 0, CImage::CombineReplace);
    EXPECT_EQ(pixelOf(rgba, 1, 0), (Bytes{90, 90, 90, 90}));
    EXPECT_EQ(pixelOf(rgba, 0, 0), (Bytes{0, 0, 0, 0}));
}

TEST(ImageEditing, DrawCombineModes) {
    struct Case {
        const char* name;
        CImage::eImageCombiner mode;
        Bytes destination;
        Bytes source;
        Bytes expected;
    };
    // Worked numbers for these cases. Multiply: 128 × 128 / 255 = 64.25 gives 64. Screen: 255 -
    // 127 × 127 / 255 gives 191. Add clamps 200 + 100 to 255. In "add alpha k4", 10 + 255 × 128 /
    // 255 = 138 and 100 + 128 × 128 / 255 gives 164. In "blend onto rgb", 0 + 255 × 51 / 255 = 51
    // and 100 - 100 × 51 / 255 = 80.
    const Case cases[] = {
        {"replace", CImage::CombineReplace, {1, 2, 3, 4}, {9, 8, 7, 6}, {9, 8, 7, 6}},
        {"blend rgb acts as replace", CImage::CombineAlphaBlend, {1, 2, 3}, {9, 8, 7}, {9, 8, 7}},
        {"blend opaque onto opaque",
         CImage::CombineAlphaBlend,
         {10, 20, 30, 255},
         {90, 80, 70, 255},
         {90, 80, 70, 255}},
        {"blend onto transparent takes source colour",
         CImage::CombineAlphaBlend,
         {10, 20, 30, 0},
         {90, 80, 70, 51},
         {90, 80, 70, 51}},
        // m = 51/102 = 0.5: colour halfway; alpha 102 + 51*153/255 = 132
        {"blend half", CImage::CombineAlphaBlend, {10, 20, 30, 102}, {90, 80, 70, 51}, {50, 50, 50, 132}},
        // rgb destination under an rgba source: integer blend by source alpha
        {"blend onto rgb", CImage::CombineAlphaBlend, {0, 100, 255}, {255, 0, 255, 51}, {51, 80, 255}},
        {"multiply by white", CImage::CombineMultiply, {255, 255, 255}, {0, 128, 254}, {0, 128, 254}},
        {"multiply", CImage::CombineMultiply, {128, 0, 255}, {128, 200, 0}, {64, 0, 0}},
        {"screen over black", CImage::CombineScreen, {0, 0, 0}, {0, 100, 255}, {0, 100, 255}},
        {"screen", CImage::CombineScreen, {128, 255, 0}, {128, 10, 0}, {191, 255, 0}},
        {"add saturates", CImage::CombineAdd, {200, 10, 0}, {100, 20, 0}, {255, 30, 0}},
        {"add alpha rgb acts as add", CImage::CombineAddAlpha, {200, 10, 0}, {100, 20, 0}, {255, 30, 0}},
        // k = 4: colour + s*a/255, alpha + a*a/255
        {"add alpha k4",
         CImage::CombineAddAlpha,
         {10, 250, 0, 100},
         {255, 100, 51, 128},
         {138, 255, 25, 164}},
        // k = 3 (rgb destination, rgba source): alpha untouched because absent
        {"add alpha k3", CImage::CombineAddAlpha, {10, 20, 30}, {255, 255, 255, 51}, {61, 71, 81}},
        // k = 1 and 2 (grey destination): float path d + trunc(s * a/255)
        {"add alpha k1", CImage::CombineAddAlpha, {10}, {200, 0, 0, 128}, {110}},
        {"add alpha k2", CImage::CombineAddAlpha, {10, 250}, {200, 100, 0, 128}, {110, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each side is a 1 × 1 image whose channel count is the length of its byte list, so mixed
        // counts such as RGB under RGBA are exercised.
        CImage destination(1, 1, static_cast<unsigned char>(c.destination.size()), CImage::Color);
        destination.set(0, 0, c.destination.data());
        CImage source(1, 1, static_cast<unsigned char>(c.source.size()), CImage::Color);
        source.set(0, 0, c.source.data());
        destination.draw(&source, 0, 0, c.mode);
        EXPECT_EQ(pixelOf(destination, 0, 0), c.expected);
    }
}

TEST(ImageEditing, FillNoiseAndChannels) {
    CImage two(2, 2, 2, CImage::Color);
    two.fill(1, 2, 3, 4);
    // Two channels take only the first two fill values.
    EXPECT_EQ(bytesOf(two), (Bytes{1, 2, 1, 2, 1, 2, 1, 2}));
    CImage five(1, 2, 5, CImage::Color);
    five.clear();
    five.setChannel(4, 77);
    five.fill(1, 2, 3, 4);
    // Five channels take the four fill values, and the fifth channel keeps the 77 set before.
    EXPECT_EQ(bytesOf(five), (Bytes{1, 2, 3, 4, 77, 1, 2, 3, 4, 77}));
    CImage none(2, 2, 0, CImage::Color);
    // With no channels, fill has nothing to write and must simply return.
    none.fill(1, 2, 3, 4);

    CImage noisy(16, 16, 3, CImage::Color);
    noisy.clear();
    // With low and high both 10, channel 1 becomes all 10 and the other channels stay zero.
    noisy.noiseFillChannel(1, 10, 10);
    for (unsigned int i = 0; i < noisy.size(); ++i)
        EXPECT_EQ(noisy.getData()[i], i % 3 == 1 ? 10 : 0);
    noisy.noiseFillChannel(3, 0, 255); // out of range: nothing
    for (unsigned char low : {0, 40}) {
        for (unsigned char high : {0, 60, 255}) {
            noisy.noiseFillChannel(0, low, high);
            const unsigned char lo = std::min(low, high), hi = std::max(low, high);
            bool spread = false;
            for (unsigned int p = 0; p < 256; ++p) {
                const unsigned char v = noisy.getData()[p * 3];
                EXPECT_GE(v, lo);
                EXPECT_LE(v, hi);
                spread |= v != noisy.getData()[0];
            }
            // Across 256 pixels the values vary exactly when the range is wider than one value, in
            // either argument order.
            EXPECT_EQ(spread, lo != hi);
        }
    }
    noisy.noiseFillChannel(2, 200, 100); // reversed range
    for (unsigned int p = 0; p < 256; ++p) {
        EXPECT_GE(noisy.getData()[p * 3 + 2], 100);
        EXPECT_LE(noisy.getData()[p * 3 + 2], 200);
    }

    CImage rgb = counting(3, 2, 3, CImage::ObjectNormal);
    rgb.setName("n");
    // The extracted image belongs to the caller. It is a plain colour image with an empty name,
    // built from channels 1 and 2.
    std::unique_ptr<CImage> gb(rgb.extractChannels(1, 2));
    ASSERT_NE(gb, nullptr);
    EXPECT_EQ(gb->getChannels(), 2u);
    EXPECT_EQ(gb->getContentType(), CImage::Color);
    EXPECT_STREQ(gb->getName().c_str(), "");
    EXPECT_EQ(pixelOf(*gb, 2, 1), (Bytes{pixelOf(rgb, 2, 1)[1], pixelOf(rgb, 2, 1)[2]}));
    // A start plus count past 3 channels, or a count of zero, gives null.
    EXPECT_EQ(rgb.extractChannels(2, 2), nullptr);
    EXPECT_EQ(rgb.extractChannels(0, 0), nullptr);
    EXPECT_EQ(rgb.extractChannels(255, 2), nullptr);

    const Bytes before = pixelOf(rgb, 1, 1);
    rgb.swapChannels(0, 2);
    EXPECT_EQ(pixelOf(rgb, 1, 1), (Bytes{before[2], before[1], before[0]}));
    // Swapping with a channel that does not exist changes nothing.
    rgb.swapChannels(0, 3); // out of range: nothing
    EXPECT_EQ(pixelOf(rgb, 1, 1), (Bytes{before[2], before[1], before[0]}));
}

} // namespace
