// Every operation over tiny, odd and empty geometries and every channel
// count, colour and normal map alike; the sanitizer build checks the memory
// accesses, the assertions check the geometry each operation promises.
#include "image/image.h"
#include "image/img_generators.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Geometry {
    unsigned int w, h;
};

// Covers single pixels, single rows and columns, even and odd sides, and images with one zero
// side.
const Geometry geometries[] = {{1, 1}, {1, 3}, {3, 1}, {2, 2}, {5, 3}, {0, 3}, {4, 0}};

// Bytes i x 37 + 11 wrap past 255, so neighbouring bytes differ.
CImage filled(Geometry g, unsigned char channels, CImage::ContentType type) {
    CImage image(g.w, g.h, channels, type);
    for (unsigned int i = 0; i < image.size(); ++i)
        image.getData()[i] = static_cast<unsigned char>(i * 37 + 11);
    return image;
}

void expectGeometry(const CImage& image, unsigned int w, unsigned int h, unsigned int c) {
    EXPECT_EQ(image.getWidth(), w);
    EXPECT_EQ(image.getHeight(), h);
    EXPECT_EQ(image.getChannels(), c);
    EXPECT_EQ(image.size(), w * h * c);
    // The data pointer must be null exactly when the image has no bytes.
    EXPECT_EQ(image.getData() == nullptr, w * h * c == 0);
}

// Runs each geometry as colour and as both normal-map types, so the vector-averaging paths run on
// the same shapes.
class ImageSweep : public testing::TestWithParam<CImage::ContentType> {};

TEST_P(ImageSweep, EveryOperationKeepsItsGeometry) {
    const CImage::ContentType type = GetParam();
    for (const Geometry g : geometries)
        for (unsigned char c = 1; c <= 5; ++c) {
            SCOPED_TRACE(testing::Message() << g.w << "x" << g.h << "x" << int(c));
            const CImage original = filled(g, c, type);

            CImage image = original;
            image.flipHorizontal();
            image.flipVertical();
            expectGeometry(image, g.w, g.h, c);
            image.rotate90CW();
            // Rotation swaps width and height.
            expectGeometry(image, g.h, g.w, c);
            image.rotate90CCW();
            expectGeometry(image, g.w, g.h, c);

            image = original;
            // Whether halving succeeds depends on the sides, so these calls only exercise memory
            // access.
            image.scaleHalf();
            image.scaleXHalf();
            image.scaleYHalf();
            image = original;
            image.scaleDouble();
            expectGeometry(image, 2 * g.w, 2 * g.h, c);
            image = original;
            image.scaleXDouble();
            image.scaleYDouble();
            // Doubling keeps a zero side at 0.
            expectGeometry(image, g.w ? 2 * g.w : 0, g.h ? 2 * g.h : 0, c);

            for (const Geometry target : {Geometry{1, 1}, Geometry{3, 5}, Geometry{7, 2}, Geometry{8, 8}}) {
                image = original;
                // resample must reach every target exactly, even from an empty image; scaleTo can
                // stop short, so its result is not checked.
                image.resample(target.w, target.h);
                expectGeometry(image, target.w, target.h, c);
                image = original;
                image.scaleTo(target.w, target.h);
            }

            image = original;
            // channel == c is out of range, and the blur is expected to ignore it.
            for (unsigned char channel = 0; channel <= c; ++channel) {
                image.blurChannel(channel, 2.5f, true);
                image.blurChannel(channel, 1.5f, false);
            }
            expectGeometry(image, g.w, g.h, c);
            CImage normals;
            original.toNormalMap(normals, 2.0f, true, 0);
            // The normal map always has 3 channels at the source's size; channel 9 below is out of
            // range and falls back to the last channel.
            expectGeometry(normals, g.w, g.h, 3);
            original.toNormalMap(normals, 2.0f, false, 9);

            image = original;
            const CImage stamp = filled({2, 2}, 4, CImage::Color);
            // Modes 0–6 are cast to eImageCombiner; the 2x2 stamp at (1, 0) runs past the edge of
            // the smaller images.
            for (int mode = 0; mode <= 6; ++mode)
                image.draw(&stamp, 1, 0, CImage::eImageCombiner(mode));
            image.draw(&original, 0, 0, CImage::CombineAlphaBlend);
            image.fill(1, 2, 3, 4);
            image.noiseFillChannel(c - 1, 0, 255);
            image.swapChannels(0, c - 1);
            // extractChannels returns a new image that the caller owns, so unique_ptr frees it.
            std::unique_ptr<CImage> extracted(image.extractChannels(0, c));
            ASSERT_NE(extracted, nullptr);
            expectGeometry(*extracted, g.w, g.h, c);

            for (unsigned char to = 1; to <= 5; ++to) {
                image = original;
                // Growing repeats the last channel; shrinking drops channels.
                image.setChannels(to, CImage::ChannelCopyLast);
                expectGeometry(image, g.w, g.h, to);
            }

            image = original;
            igCubic(image, 0.3f, CGColor(1, 0, 0, 1), CGColor(0, 1, 0, 1), true);
            // igCubic keeps the channel count; after the chain of generators below, the image is
            // expected to have 4 channels.
            expectGeometry(image, g.w, g.h, c);
            image = original;
            igRadial(image, CGColor(1, 0, 0, 1), CGColor(0, 1, 0, 1), true);
            igExtRadial(image, CGColor(1, 0, 0, 1), CGColor(0, 1, 0, 1), true);
            igRing(image, 0.1f, CGColor(1, 0, 0, 1), CGColor(0, 1, 0, 1), CGColor(0, 0, 1, 1),
                   CGColor(1, 1, 1, 1), false);
            igVertical(image, CGColor(1, 0, 0, 1), CGColor(0, 1, 0, 1), CGColor(0, 0, 1, 1), true);
            igHorizontal(image, CGColor(1, 0, 0, 1), CGColor(0, 1, 0, 1), CGColor(0, 0, 1, 1), true);
            igHorizontalSinus(image, CGColor(1, 0, 0, 1), CGColor(0, 1, 0, 1));
            igVerticalSinus(image, CGColor(1, 0, 0, 1), CGColor(0, 1, 0, 1));
            igSolarStripe(image, 0.1f, 1, 1, 20, 2, CGColor(1, 1, 1, 1), CGColor(0, 0, 0, 0), 0.2f);
            igHexagon(image, 0.2f, CGColor(1, 0, 0, 1), CGColor(0, 1, 0, 1), CGColor(0, 0, 1, 1));
            expectGeometry(image, g.w, g.h, 4);
        }
}

INSTANTIATE_TEST_SUITE_P(ContentTypes, ImageSweep,
                         testing::Values(CImage::Color, CImage::ObjectNormal, CImage::TangentNormal));

TEST(ImageSweep, AlignmentOfMixedSets) {
    std::vector<CImage> set;
    for (const Geometry g : geometries)
        for (unsigned char c = 1; c <= 4; ++c)
            set.push_back(filled(g, c, c == 3 ? CImage::TangentNormal : CImage::Color));
    // The widest width (5), the tallest height (3) and the most channels (4) become the common
    // geometry for every image, including the empty ones.
    alignImages(set.data(), static_cast<unsigned int>(set.size()));
    for (const CImage& image : set)
        expectGeometry(image, 5, 3, 4);
}

} // namespace
