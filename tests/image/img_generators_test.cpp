/*
 * Tests the ig* generators, which paint gradients and shapes into a CImage. Each generator either
 * fills an image passed by reference or pointer, or returns a new heap image that the caller owns,
 * held here in unique_ptr. Colours are CGColor floats, and bytesOf converts them with the same
 * floatToByte used for pixels so that expected and stored bytes round alike. The painted images
 * end up with four RGBA channels, and a three-channel target is widened.
 */
#include "image/img_generators.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes pixelOf(const CImage& image, unsigned int x, unsigned int y) {
    const unsigned char* p = image.getVerified(x, y);
    return Bytes(p, p + image.getChannels());
}

Bytes bytesOf(const CGColor& c) {
    // The output is in red, green, blue, alpha order, matching an RGBA pixel.
    return {CImage::floatToByte(c.red), CImage::floatToByte(c.green), CImage::floatToByte(c.blue),
            CImage::floatToByte(c.alpha)};
}

// Each channel may differ by up to the tolerance, to allow for the truncation of sampled
// positions.
void expectNear(const Bytes& got, const Bytes& expected, int tolerance) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << "channel " << i;
}

// grey and blue carry alpha 0.5, so interpolation of the alpha channel shows up in the results.
const CGColor black(0, 0, 0, 1), white(1, 1, 1, 1), grey(0.5f, 0.5f, 0.5f, 0.5f);
const CGColor red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 0.5f), clear(1, 1, 1, 0);

TEST(Generators, RadialShadowSprite) {
    CImage sprite;
    sprite.setSize(256, 256, 4);
    igRadial(sprite, white, clear, true);
    // The centre pixel gets the first colour. The midpoints of the edges and all four corners
    // already have the second colour's alpha of 0.
    EXPECT_EQ(pixelOf(sprite, 128, 128), (Bytes{255, 255, 255, 255}));
    EXPECT_EQ(pixelOf(sprite, 0, 128)[3], 0);
    EXPECT_EQ(pixelOf(sprite, 128, 0)[3], 0);
    for (unsigned int x : {0u, 255u})
        for (unsigned int y : {0u, 255u})
            EXPECT_EQ(pixelOf(sprite, x, y)[3], 0);
    // The alpha falls monotonically along the row from the centre.
    for (unsigned int x = 129; x < 256; ++x)
        EXPECT_LE(pixelOf(sprite, x, 128)[3], pixelOf(sprite, x - 1, 128)[3]);
    // Both colours are white, so only the alpha varies; the colour bytes of every pixel must stay
    // 255.
    for (unsigned int i = 0; i < sprite.size(); i += 4)
        EXPECT_EQ(Bytes(sprite.getData() + i, sprite.getData() + i + 3), (Bytes{255, 255, 255}));

    // Linear: at r = 0.5 the halfway colour.
    CImage linear(256, 256, 3, CImage::Color);
    igRadial(&linear, red, green, false);
    ASSERT_EQ(linear.getChannels(), 4u);
    // On a 256-wide image the centre is at 128, and x = 192 lies at half the radius. Red to green
    // is therefore 127, 127.
    EXPECT_EQ(pixelOf(linear, 192, 128), (Bytes{127, 127, 0, 255}));
    EXPECT_EQ(pixelOf(linear, 128, 64), (Bytes{127, 127, 0, 255}));
}

TEST(Generators, VerticalHorizontalAndSineRamps) {
    const unsigned int h = 8;
    std::unique_ptr<CImage> vertical(igVertical(3, h, white, grey, black, false));
    // Row 0 gets the third colour and row h/2 the second. Row 7 lies (7-4)/4 = 0.75 = 1 - 2/h of
    // the way from the second colour to the first.
    EXPECT_EQ(pixelOf(*vertical, 1, 0), bytesOf(black));
    EXPECT_EQ(pixelOf(*vertical, 1, h / 2), bytesOf(grey));
    const float t = 1.0f - 2.0f / h;
    const CGColor nearTop(0.5f + 0.5f * t, 0.5f + 0.5f * t, 0.5f + 0.5f * t, 0.5f + 0.5f * t);
    expectNear(pixelOf(*vertical, 2, h - 1), bytesOf(nearTop), 1);

    std::unique_ptr<CImage> horizontal(igHorizontal(8, 2, white, grey, black, true));
    EXPECT_EQ(pixelOf(*horizontal, 0, 1), bytesOf(black)); // the third colour at column 0
    EXPECT_EQ(pixelOf(*horizontal, 4, 1), bytesOf(grey));
    // The last column has not yet reached the full first colour.
    EXPECT_LT(pixelOf(*horizontal, 7, 1)[0], 255);

    std::unique_ptr<CImage> across(igHorizontalSinus(16, 2, red, blue));
    // Over 16 columns, column 4 is the second colour and column 12 the first. Column 0 is halfway
    // between them, with alpha (1 + 0.5)/2 = 0.75, which gives 191.
    expectNear(pixelOf(*across, 0, 0), {127, 0, 127, 191}, 1);
    EXPECT_EQ(pixelOf(*across, 4, 1), bytesOf(blue));
    EXPECT_EQ(pixelOf(*across, 12, 1), bytesOf(red));
    std::unique_ptr<CImage> up(igVerticalSinus(2, 16, red, blue));
    EXPECT_EQ(pixelOf(*up, 1, 4), bytesOf(blue));
    EXPECT_EQ(pixelOf(*up, 1, 12), bytesOf(red));
}

TEST(Generators, RingBands) {
    // d is the distance from the centre (100, 100) divided by 100. Each listed pixel lies inside
    // one band.
    std::unique_ptr<CImage> ring(igRing(200u, 0.1f, red, green, blue, white, false));
    EXPECT_EQ(pixelOf(*ring, 100, 100), bytesOf(white));     // d = 0: c4
    expectNear(pixelOf(*ring, 185, 100), bytesOf(blue), 1);  // d = 0.85: c3
    expectNear(pixelOf(*ring, 100, 195), bytesOf(green), 1); // d = 0.95: c2
    EXPECT_EQ(pixelOf(*ring, 198, 100), bytesOf(red));       // d = 0.98: c1
    EXPECT_EQ(pixelOf(*ring, 0, 0), bytesOf(red));
    // Inside the inner fade (0.82 .. 0.85) the colour lies between c4 and c3.
    const Bytes fade = pixelOf(*ring, 100, 183);
    EXPECT_GT(fade[0], 0);
    EXPECT_LT(fade[0], 255);
}

TEST(Generators, CubicFrame) {
    // m = max(|x-8|, |y-8|)/8. Where m < 1 - 0.25 = 0.75 the second colour is expected, and at m =
    // 1 the first.
    std::unique_ptr<CImage> frame(igCubic(16, 16, 0.25f, red, green, false));
    for (unsigned int y = 0; y < 16; ++y)
        for (unsigned int x = 0; x < 16; ++x) {
            const int mx = std::abs(int(x) - 8), my = std::abs(int(y) - 8);
            if (std::max(mx, my) < 6) { // m < 0.75
                EXPECT_EQ(pixelOf(*frame, x, y), bytesOf(green)) << x << "," << y;
            }
        }
    EXPECT_EQ(pixelOf(*frame, 0, 5), bytesOf(red)); // m = 1
    EXPECT_EQ(pixelOf(*frame, 9, 0), bytesOf(red));

    // Fewer than four channels: nothing is written (the four channels would
    // not fit the pixel); more than four: channels past the fourth are kept.
    CImage rgb(5, 3, 3, CImage::Color);
    rgb.fill(7, 8, 9, 0);
    igCubic(rgb, 0.5f, red, green, true);
    EXPECT_EQ(rgb.getChannels(), 3u);
    for (unsigned int i = 0; i < rgb.size(); ++i)
        EXPECT_EQ(rgb.getData()[i], 7 + i % 3);
    CImage five(5, 3, 5, CImage::Color);
    five.setChannel(4, 66);
    igCubic(&five, 0.5f, red, green, true);
    // The five-channel image gets RGBA in channels 0 to 3, and channel 4 keeps its 66.
    EXPECT_EQ(pixelOf(five, 2, 1), (Bytes{0, 255, 0, 255, 66}));
    EXPECT_EQ(pixelOf(five, 0, 1), (Bytes{255, 0, 0, 255, 66}));
}

TEST(Generators, ExtendedRadialAndHexagon) {
    std::unique_ptr<CImage> glow(igExtRadial(64u, CGColor(1, 0.5f, 0, 1), CGColor(0, 0, 1, 0), false));
    // The centre takes the first colour and every corner takes the second in full.
    EXPECT_EQ(pixelOf(*glow, 32, 32), (Bytes{255, 127, 0, 255}));
    for (unsigned int x : {0u, 63u})
        for (unsigned int y : {0u, 63u})
            EXPECT_EQ(pixelOf(*glow, x, y), (Bytes{0, 0, 255, 0}));
    // Colours outside 0..1 are clamped before they are stored.
    CImage bright(8, 8, 4, CImage::Color);
    igExtRadial(bright, CGColor(4, -1, 0.5f, 1), clear, true);
    EXPECT_EQ(pixelOf(bright, 4, 4)[0], 255);
    EXPECT_EQ(pixelOf(bright, 4, 4)[1], 0);

    CImage hexagon(101, 101, 4, CImage::Color);
    igHexagon(hexagon, 0.0f, red, green, blue);
    // The centre of the 101-pixel image, at (50, 50), gets the first colour.
    EXPECT_EQ(pixelOf(hexagon, 50, 50), bytesOf(red));
    // Beyond hd = 1/1.2, with a border of 0, halfway between edge and outside.
    const Bytes halfway = {0, 127, 127, 191};
    expectNear(pixelOf(hexagon, 50, 100), halfway, 1); // v = 1
    expectNear(pixelOf(hexagon, 0, 0), halfway, 1);
    // Flat top and bottom: along the vertical axis the edge lies at v = 1/1.2.
    CImage wide(101, 101, 4, CImage::Color);
    igHexagon(wide, 0.5f, red, green, blue);
    EXPECT_EQ(pixelOf(wide, 50, 50), bytesOf(red));
    EXPECT_EQ(pixelOf(wide, 50, 100), bytesOf(blue));
}

TEST(Generators, SolarStripe) {
    CImage sun(65, 65, 4, CImage::Color);
    // Core radius 0.2, streak along x, 0 spread, soft edge.
    igSolarStripe(sun, 0.2f, 1.0f, 0.0f, 0.0f, 1.0f, white, black, 0.1f);
    EXPECT_EQ(pixelOf(sun, 32, 32), bytesOf(white)); // inside the core: h = 1, g = 1
    // Along the streak's axis brighter than across it at the same distance.
    const Bytes along = pixelOf(sun, 52, 32), across = pixelOf(sun, 32, 52);
    // The two pixels are each 20 pixels from the centre, one along the streak's axis and one
    // across it.
    EXPECT_GT(along[0], across[0]);
    EXPECT_EQ(across[0], 0);
    EXPECT_EQ(pixelOf(sun, 0, 0)[0], 0);
}

TEST(Generators, DegenerateImages) {
    // Sides of 1 give the centre colour; sides of 0 keep no pixels.
    CImage one(1, 1, 1, CImage::Color);
    // With a side of 1 the single pixel counts as the centre, so each generator writes its centre
    // colour.
    igRadial(one, red, green, false);
    EXPECT_EQ(pixelOf(one, 0, 0), bytesOf(red));
    igExtRadial(one, red, green, false);
    EXPECT_EQ(pixelOf(one, 0, 0), bytesOf(red));
    igHexagon(one, 0.2f, red, green, blue);
    EXPECT_EQ(pixelOf(one, 0, 0), bytesOf(red));
    igCubic(one, 0.2f, red, green, false); // made RGBA by the generators above
    EXPECT_EQ(pixelOf(one, 0, 0), bytesOf(green));
    igSolarStripe(one, 0.5f, 1, 0, 10, 1, white, black, 0.1f);
    EXPECT_EQ(pixelOf(one, 0, 0), bytesOf(white));
    CImage column(1, 5, 2, CImage::Color);
    igRing(column, 0.1f, red, green, blue, white, true);
    EXPECT_EQ(pixelOf(column, 0, 2), bytesOf(white));

    CImage empty(0, 7, 2, CImage::Color);
    // A width of 0 still makes the image four-channel, but no buffer is allocated.
    igVertical(empty, red, green, blue, true);
    EXPECT_EQ(empty.getChannels(), 4u);
    EXPECT_EQ(empty.getData(), nullptr);
    // A null target pointer is accepted and nothing is painted.
    igRadial(static_cast<CImage*>(nullptr), red, green, true);

    std::unique_ptr<CImage> made(igHorizontalSinus(3u, 2u, red, green));
    // The returned image is a four-channel Color image with the requested sides.
    EXPECT_EQ(made->getChannels(), 4u);
    EXPECT_EQ(made->getContentType(), CImage::Color);
    EXPECT_EQ(made->getWidth(), 3u);
}

} // namespace
