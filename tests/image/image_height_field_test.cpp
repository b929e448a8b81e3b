/*
 * Tests two height-field operations of CImage: blurChannel, which blurs one channel with weights
 * of 1 − d²/r² inside a disc and can wrap around the borders, and toNormalMap, which turns one
 * channel of heights into a three-channel tangent-space normal map. Small helpers copy out the raw
 * bytes or a single pixel and build repeatable noise images. Each expectation compares exact bytes
 * that are worked out by hand from the weights or slopes.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the whole buffer so that two images can be compared with EXPECT_EQ, which also prints the
// bytes that differ.
Bytes bytesOf(const CImage& image) {
    return Bytes(image.getData(), image.getData() + image.size());
}

Bytes pixelOf(const CImage& image, unsigned int x, unsigned int y) {
    // getVerified points at pixel (x, y); the copy spans its getChannels interleaved bytes.
    const unsigned char* p = image.getVerified(x, y);
    return Bytes(p, p + image.getChannels());
}

CImage noise(unsigned int w, unsigned int h, unsigned char c) {
    CImage image(w, h, c, CImage::Color);
    // Each byte is the top 8 bits of the 32-bit product of its index and a fixed odd constant,
    // which gives a repeatable pattern that is not constant and needs no random generator.
    for (unsigned int i = 0; i < image.size(); ++i)
        image.getData()[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    return image;
}

// A dark w x h RGB image with channel 0 of pixel (0, 0) at 255.
CImage brightCorner(unsigned int w, unsigned int h) {
    CImage image = noise(w, h, 3);
    // The two-argument call zeroes channel 0 everywhere, then only pixel (0, 0) gets 255; channels
    // 1 and 2 keep their noise, so the disc test can show that they stay untouched.
    image.setChannel(0, 0);
    image.setChannel(0, 0, 0, 255);
    return image;
}

TEST(ImageBlur, RadiiThatChangeNothing) {
    const CImage original = noise(5, 4, 3);
    // With weight 1 − d²/r², radius 1 gives the edge neighbours weight 0 and radius 0.5 makes them
    // negative, so only the centre counts; zero, negative and NaN radii must likewise leave every
    // byte as it is.
    const float radii[] = {1.0f, 0.5f, 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float radius : radii)
        for (bool wrap : {false, true}) {
            CImage image = original;
            image.blurChannel(1, radius, wrap);
            EXPECT_EQ(bytesOf(image), bytesOf(original)) << radius << " wrap " << wrap;
        }
    CImage image = original;
    image.blurChannel(3, 2.0f, true); // channel == count
    EXPECT_EQ(bytesOf(image), bytesOf(original));
}

TEST(ImageBlur, DiscWeightsWithAndWithoutWrap) {
    // Radius 1.5: centre 1, edge neighbours 1 - 1/2.25, diagonals 1 - 2/2.25.
    CImage wrapped = brightCorner(5, 4);
    // Copy taken before blurring so that channels 1 and 2 can be checked afterwards.
    const CImage original = wrapped;
    wrapped.blurChannel(0, 1.5f, true);
    // r² = 2.25, so an edge neighbour weighs 0.556 and a diagonal 0.111; wrapped, every pixel has
    // all eight neighbours, total 1 + 4 x 0.556 + 4 x 0.111 = 3.667, and since only the centre is
    // bright the result is 255 / 3.667 = 69.5, truncated to 69.
    EXPECT_EQ(wrapped.getVerified(0, 0)[0], 69); // 255 / 3.667
    // On a width of 5, x = 4 sits one step left of x = 0 when wrapping, so it gets the edge share
    // 255 x 0.556 / 3.667 ≈ 38.6, truncated to 38.
    EXPECT_EQ(wrapped.getVerified(4, 0)[0], 38); // across the left border
    EXPECT_EQ(wrapped.getVerified(0, 3)[0], 38); // across the bottom border
    // Diagonal share: 255 x 0.111 / 3.667 ≈ 7.7, truncated to 7.
    EXPECT_EQ(wrapped.getVerified(4, 3)[0], 7);  // the far corner, diagonally
    EXPECT_EQ(wrapped.getVerified(1, 1)[0], 7);
    // (2, 2) lies √8 ≈ 2.83 from the bright pixel, beyond the radius, so it stays 0.
    EXPECT_EQ(wrapped.getVerified(2, 2)[0], 0);
    // The other channels keep every byte.
    for (unsigned int y = 0; y < 4; ++y)
        for (unsigned int x = 0; x < 5; ++x) {
            EXPECT_EQ(pixelOf(wrapped, x, y)[1], pixelOf(original, x, y)[1]);
            EXPECT_EQ(pixelOf(wrapped, x, y)[2], pixelOf(original, x, y)[2]);
        }

    CImage clipped = brightCorner(5, 4);
    clipped.blurChannel(0, 1.5f, false);
    // Without wrap, (0, 0) sees only (1, 0), (0, 1) and (1, 1): the total is 1 + 2 x 0.556 + 0.111
    // = 2.222, and 255 / 2.222 ≈ 114.8 is truncated to 114.
    EXPECT_EQ(clipped.getVerified(0, 0)[0], 114); // only the pixels inside weigh
    EXPECT_EQ(clipped.getVerified(1, 0)[0], 49);  // 255 x 0.556 / (1 + 3 x 0.556 + 2 x 0.111)
    // Nothing reaches across the border, so the far column and row stay at 0.
    EXPECT_EQ(clipped.getVerified(4, 0)[0], 0);
    EXPECT_EQ(clipped.getVerified(0, 3)[0], 0);
    EXPECT_EQ(clipped.getVerified(4, 3)[0], 0);
}

TEST(ImageBlur, SmallOddAndHugeRadiiFinish) {
    // 1x1 images with 1 to 4 channels, blurring the last channel (c − 1) with wrap and the first
    // without; a lone pixel can only average itself.
    for (unsigned char c = 1; c <= 4; ++c) {
        CImage one = noise(1, 1, c);
        const Bytes before = bytesOf(one);
        one.blurChannel(c - 1, 3.0f, true);
        one.blurChannel(0, 3.0f, false);
        EXPECT_EQ(bytesOf(one), before);
    }
    // An unbounded radius weighs everything 1: a constant channel stays.
    CImage flat(7, 3, 2, CImage::Color);
    // Channel 0 becomes 77 and channel 1 becomes 5; only channel 0 is blurred, and the check steps
    // by 2 to read channel 0.
    flat.fill(77, 5, 0, 0);
    flat.blurChannel(0, std::numeric_limits<float>::infinity(), true);
    // A huge but finite radius without wrap must keep the constant as well.
    flat.blurChannel(0, 1e30f, false);
    for (unsigned int i = 0; i < flat.size(); i += 2)
        EXPECT_EQ(flat.getData()[i], 77);
    // Zero width means there are no bytes; the call only has to return.
    CImage empty(0, 4, 1, CImage::Color);
    empty.blurChannel(0, 2.0f, true);
}

TEST(NormalMap, FlatHeightsPointStraightUp) {
    // All heights equal 90, so every difference is 0 and each normal is straight up, stored as
    // 128, 128, 255.
    CImage flat(4, 3, 1, CImage::Color);
    flat.fill(90, 0, 0, 0);
    // The 2x2x4 target must come back reshaped to the source's 4x3 with 3 channels and the
    // TangentNormal type, with its name kept.
    CImage target(2, 2, 4, CImage::Color);
    target.setName("target");
    flat.toNormalMap(target, 3.0f, true, 0);
    EXPECT_EQ(target.getWidth(), 4u);
    EXPECT_EQ(target.getChannels(), 3u);
    EXPECT_EQ(target.getContentType(), CImage::TangentNormal);
    EXPECT_STREQ(target.getName().c_str(), "target");
    for (unsigned int i = 0; i < target.size(); i += 3)
        EXPECT_EQ(Bytes(target.getData() + i, target.getData() + i + 3), (Bytes{128, 128, 255}));

    const CImage bumpy = noise(6, 5, 2);
    CImage none;
    // Strength 0 flattens even noisy heights; here the heights come from channel 1 of a 2-channel
    // source.
    bumpy.toNormalMap(none, 0.0f, false, 1);
    for (unsigned int i = 0; i < none.size(); i += 3)
        EXPECT_EQ(Bytes(none.getData() + i, none.getData() + i + 3), (Bytes{128, 128, 255}));

    CImage single = noise(1, 1, 3);
    // One pixel wrapped is its own neighbour, so its slope is 0; the reused target is reshaped to
    // 1x1.
    single.toNormalMap(none, 5.0f, true, 2);
    EXPECT_EQ(bytesOf(none), (Bytes{128, 128, 255}));
}

TEST(NormalMap, RampGivesTheSlopeNormal) {
    CImage ramp(256, 3, 1, CImage::Color);
    for (unsigned int y = 0; y < 3; ++y)
        for (unsigned int x = 0; x < 256; ++x)
            ramp.setChannel(x, y, 0, static_cast<unsigned char>(x));
    CImage normals;
    // Inside the image the slope is (h(x+1) − h(x−1)) / 2 = 1 per pixel; at strength 255 the
    // expected bytes are those of (−1, 0, 1)/√2 ≈ (−0.707, 0, 0.707).
    ramp.toNormalMap(normals, 255.0f, false, 0);
    EXPECT_EQ(pixelOf(normals, 1, 0), (Bytes{38, 128, 217}));
    EXPECT_EQ(pixelOf(normals, 128, 1), (Bytes{38, 128, 217}));
    EXPECT_EQ(pixelOf(normals, 254, 2), (Bytes{38, 128, 217}));
    // Clamped borders see half the difference: (-0.5, 0, 1) normalised.
    EXPECT_EQ(pixelOf(normals, 0, 1), (Bytes{71, 128, 241}));
    EXPECT_EQ(pixelOf(normals, 255, 1), (Bytes{71, 128, 241}));

    // Wrapped, the first column sees the drop from 255 to 0 and leans the
    // other way.
    ramp.toNormalMap(normals, 255.0f, true, 0);
    EXPECT_EQ(pixelOf(normals, 128, 1), (Bytes{38, 128, 217}));
    // Wrapped, column 0 has neighbours x = 255 and x = 1, giving (1 − 255) / 2 = −127, so the
    // normal tips almost fully toward +x.
    EXPECT_GE(pixelOf(normals, 0, 1)[0], 250);

    // A ramp up the rows leans the normal down in y.
    CImage rows(3, 256, 1, CImage::Color);
    for (unsigned int y = 0; y < 256; ++y)
        for (unsigned int x = 0; x < 3; ++x)
            rows.setChannel(x, y, 0, static_cast<unsigned char>(y));
    rows.toNormalMap(normals, 255.0f, false, 0);
    // The same slope along y moves the 38 into the second byte.
    EXPECT_EQ(pixelOf(normals, 1, 100), (Bytes{128, 38, 217}));
}

TEST(NormalMap, ChannelChoiceAndSelfTarget) {
    // Only channel 2 holds the ramp (the third value passed to set), so the result shows which
    // channel toNormalMap read.
    CImage rgb(256, 2, 3, CImage::Color);
    for (unsigned int y = 0; y < 2; ++y)
        for (unsigned int x = 0; x < 256; ++x)
            rgb.set(x, y, 0, 0, static_cast<unsigned char>(x), 0);
    CImage fromLast;
    rgb.toNormalMap(fromLast, 255.0f, false, 7); // out of range: the last channel
    EXPECT_EQ(pixelOf(fromLast, 100, 0), (Bytes{38, 128, 217}));

    CImage self = rgb;
    // With the image as its own target, the result must equal the one written to a separate image,
    // byte for byte.
    self.toNormalMap(self, 255.0f, false, 2);
    EXPECT_EQ(self.getContentType(), CImage::TangentNormal);
    EXPECT_EQ(bytesOf(self), bytesOf(fromLast));

    CImage noChannels(3, 3, 0, CImage::Color);
    CImage untouched(1, 1, 4, CImage::Color);
    untouched.fill(1, 2, 3, 4);
    // A source without channels has no heights, so the target keeps its size and its four bytes.
    noChannels.toNormalMap(untouched, 1.0f, true, 0);
    EXPECT_EQ(bytesOf(untouched), (Bytes{1, 2, 3, 4}));
}

} // namespace
