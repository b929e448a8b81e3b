/*
 * Tests how CImage changes size: halving and doubling, scaleTo, which steps toward a target by
 * powers of two, resample, which reaches any size with box-weighted averages, the getCube and
 * getNormalCube samplers, and alignableImages and alignImages, which bring a set of images to one
 * common size and channel count. Colour bytes are averaged channel by channel, while three-channel
 * normal maps are averaged as vectors and encoded again. Helpers build images from literal bytes,
 * counting patterns or rows of encoded normals, so that results can be checked exactly.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Checks that the literal holds exactly w x h x c bytes before read copies it in, so a mistyped
// literal is reported.
CImage fromBytes(unsigned int w, unsigned int h, unsigned char c, const Bytes& bytes,
                 CImage::ContentType type = CImage::Color) {
    CImage image(w, h, c, type);
    EXPECT_EQ(bytes.size(), image.size());
    image.read(bytes.data());
    return image;
}

CImage counting(unsigned int w, unsigned int h, unsigned char c) {
    CImage image(w, h, c, CImage::Color);
    // Bytes 5, 18, 31, … wrap past 255, so neighbouring bytes differ and any average shows which
    // bytes were mixed.
    for (unsigned int i = 0; i < image.size(); ++i)
        image.getData()[i] = static_cast<unsigned char>(i * 13 + 5);
    return image;
}

Bytes bytesOf(const CImage& image) {
    return Bytes(image.getData(), image.getData() + image.size());
}

Bytes pixelOf(const CImage& image, unsigned int x, unsigned int y) {
    const unsigned char* p = image.getVerified(x, y);
    return Bytes(p, p + image.getChannels());
}

// Encodes each component through encodeNormal, so the expectations never hard-code the mapping
// from floats to bytes.
Bytes normalBytes(float x, float y, float z) {
    return {CImage::encodeNormal(x), CImage::encodeNormal(y), CImage::encodeNormal(z)};
}

// Puts the encoded normals side by side in an N x 1 image with 3 channels, TangentNormal unless
// another type is given.
CImage normalRow(std::vector<Bytes> normals, CImage::ContentType type = CImage::TangentNormal) {
    Bytes bytes;
    for (const Bytes& n : normals)
        bytes.insert(bytes.end(), n.begin(), n.end());
    return fromBytes(static_cast<unsigned int>(normals.size()), 1, 3, bytes, type);
}

TEST(ImageScaling, HalvingBytes) {
    CImage row = fromBytes(3, 1, 1, {10, 20, 30});
    // (10 + 20) / 2 = 15; the third pixel has no partner and is dropped.
    EXPECT_TRUE(row.scaleXHalf());
    EXPECT_EQ(row.getWidth(), 1u);
    EXPECT_EQ(bytesOf(row), (Bytes{15}));
    // A width of 1 cannot halve: the call returns false and the bytes stay.
    EXPECT_FALSE(row.scaleXHalf());
    EXPECT_EQ(bytesOf(row), (Bytes{15}));

    CImage tall = counting(1, 4, 2);
    const Bytes before = bytesOf(tall);
    // scaleHalf needs both sides to halve; with width 1 it refuses and leaves the bytes alone.
    EXPECT_FALSE(tall.scaleHalf());
    EXPECT_EQ(bytesOf(tall), before);
    EXPECT_TRUE(tall.scaleYHalf());
    EXPECT_EQ(tall.getHeight(), 2u);
    // New row 1 averages old rows 2 and 3, which are bytes 4–7 of this 2-channel column.
    EXPECT_EQ(pixelOf(tall, 0, 1), (Bytes{static_cast<unsigned char>((before[4] + before[6]) / 2),
                                          static_cast<unsigned char>((before[5] + before[7]) / 2)}));

    CImage square = fromBytes(2, 2, 1, {1, 2, 3, 4});
    EXPECT_TRUE(square.scaleHalf());
    // (1 + 2 + 3 + 4) / 4 = 2.5, truncated to 2.
    EXPECT_EQ(bytesOf(square), (Bytes{2}));

    // Odd sides lose their last column and row; channels average separately.
    CImage odd = fromBytes(3, 3, 2, {0, 255, 10, 255, 99, 99, 20, 1, 30, 2, 99, 99, 99, 99, 99, 99, 99, 99});
    EXPECT_TRUE(odd.scaleHalf());
    // Channel 0 of the top-left 2x2 block gives (0 + 10 + 20 + 30) / 4 = 15, channel 1 gives (255
    // + 255 + 1 + 2) / 4 = 128.25, truncated to 128; the 99s in the third row and column are
    // dropped.
    EXPECT_EQ(bytesOf(odd), (Bytes{15, 128}));
}

TEST(ImageScaling, HalvingNormalMapsAveragesVectors) {
    CImage opposite = normalRow({normalBytes(1, 0, 0), normalBytes(-1, 0, 0)});
    EXPECT_TRUE(opposite.scaleXHalf());
    // (1,0,0) and (−1,0,0) add up to zero; the result is 255, 128, 128, the same bytes
    // getNormalCube and resample give when they have nothing to average.
    EXPECT_EQ(bytesOf(opposite), (Bytes{255, 128, 128}));

    CImage diagonal = normalRow({normalBytes(1, 0, 0), normalBytes(0, 1, 0)}, CImage::ObjectNormal);
    EXPECT_TRUE(diagonal.scaleXHalf());
    // (1,0,0) + (0,1,0), normalised to (0.707, 0.707, 0), is encoded as 217, 217, 128.
    EXPECT_EQ(bytesOf(diagonal), (Bytes{217, 217, 128}));

    // Four channels: averaged byte by byte like colour.
    CImage withAlpha = fromBytes(2, 1, 4, {255, 128, 128, 0, 128, 255, 128, 255}, CImage::TangentNormal);
    // Four channels: (255 + 128) / 2 = 191 for the first two bytes, 128 stays, and (0 + 255) / 2 =
    // 127.5 is truncated to 127.
    EXPECT_TRUE(withAlpha.scaleXHalf());
    EXPECT_EQ(bytesOf(withAlpha), (Bytes{191, 191, 128, 127}));
}

TEST(ImageScaling, RendererMipmapLoopOnAFourByOneImage) {
    CImage image = counting(4, 1, 3);
    image.setContentType(CImage::TangentNormal);
    std::vector<std::pair<bool, bool>> steps;
    // The guard caps the loop at ten rounds in case the calls never both return false.
    for (int guard = 0; guard < 10; ++guard) {
        const bool x = image.scaleXHalf();
        const bool y = image.scaleYHalf();
        steps.emplace_back(x, y);
        if (!x && !y)
            break;
    }
    // The width goes 4 → 2 → 1 while a height of 1 never halves; in the third round both calls
    // refuse.
    const std::vector<std::pair<bool, bool>> expected = {{true, false}, {true, false}, {false, false}};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(image.getWidth(), 1u);
    EXPECT_EQ(image.getHeight(), 1u);
}

TEST(ImageScaling, Doubling) {
    CImage row = fromBytes(2, 1, 1, {10, 21});
    row.scaleXDouble();
    // 10, then (10 + 21) / 2 = 15, then 21, and the last pixel repeats because it has nothing to
    // its right.
    EXPECT_EQ(bytesOf(row), (Bytes{10, 15, 21, 21}));
    CImage column = fromBytes(1, 2, 1, {10, 21});
    column.scaleYDouble();
    EXPECT_EQ(column.getHeight(), 4u);
    EXPECT_EQ(bytesOf(column), (Bytes{10, 15, 21, 21}));

    CImage one = fromBytes(1, 1, 3, {7, 8, 9});
    one.scaleDouble();
    // A 1x1 image has no neighbours, so all four pixels copy 7, 8, 9.
    EXPECT_EQ(bytesOf(one), (Bytes{7, 8, 9, 7, 8, 9, 7, 8, 9, 7, 8, 9}));

    CImage pair = fromBytes(2, 1, 1, {0, 100});
    pair.scaleDouble();
    // The row widens to 0, 50, 100, 100 and is repeated as the second row.
    EXPECT_EQ(bytesOf(pair), (Bytes{0, 50, 100, 100, 0, 50, 100, 100}));

    // 3 x 2: every one of the 24 pixels is written; the top row repeats the
    // row below across all six columns.
    CImage image = fromBytes(3, 2, 1, {0, 40, 80, 100, 140, 180});
    image.scaleDouble();
    ASSERT_EQ(image.size(), 24u);
    // Rows 0 and 2 are the source rows widened (0, 40, 80 → 0, 20, 40, 60, 80, 80); row 1 averages
    // them (0 and 100 give 50, and so on); row 3 has no row below and repeats row 2.
    EXPECT_EQ(bytesOf(image), (Bytes{0,   20,  40,  60,  80,  80,     //
                                     50,  70,  90,  110, 130, 130,    //
                                     100, 120, 140, 160, 180, 180,    //
                                     100, 120, 140, 160, 180, 180})); //

    // Both-side doubling of a normal map averages the stored bytes.
    CImage normals = fromBytes(2, 1, 3, {127, 127, 127, 129, 129, 129}, CImage::TangentNormal);
    normals.scaleDouble();
    // 127 and 129 average byte by byte to 128; no vector is normalised here.
    EXPECT_EQ(pixelOf(normals, 1, 0), (Bytes{128, 128, 128}));
    // One-side doubling of a normal map averages the vectors.
    CImage normalRowImage = normalRow({normalBytes(1, 0, 0), normalBytes(0, 1, 0)});
    normalRowImage.scaleXDouble();
    // The midpoint of (1,0,0) and (0,1,0) is normalised as in halving, giving 217, 217, 128.
    EXPECT_EQ(pixelOf(normalRowImage, 1, 0), (Bytes{217, 217, 128}));

    CImage empty(0, 3, 4, CImage::Color);
    // Width 0 doubles to 0 while the height goes 3 → 6; there are still no bytes, so the data
    // stays null.
    empty.scaleDouble();
    EXPECT_EQ(empty.getWidth(), 0u);
    EXPECT_EQ(empty.getHeight(), 6u);
    EXPECT_EQ(empty.getData(), nullptr);
    empty.scaleXDouble();
    EXPECT_EQ(empty.getWidth(), 0u);
}

TEST(ImageScaling, DoublingPastThe32BitSizeIsRefused) {
    // A channel-less image has no bytes, so only the side can overflow.
    CImage wide(0x80000000u, 1, 0, CImage::Color);
    wide.scaleXDouble();
    wide.scaleDouble();
    EXPECT_EQ(wide.getWidth(), 0x80000000u);
    // scaleTo would keep doubling toward the target; with doubling refused it must return false
    // and stop.
    EXPECT_FALSE(wide.scaleTo(0xFFFFFFFFu, 1)); // cannot double: ends instead of looping
    EXPECT_EQ(wide.getWidth(), 0x80000000u);
}

TEST(ImageScaling, ScaleToStepsByPowersOfTwo) {
    struct Case {
        unsigned int from, to, reached;
        bool exact;
    };
    // 256 → 100 stops at 128 because 64 would undershoot; 200 → 512 stops at 400 because 800 would
    // overshoot; 5 → 2 → 1 is exact because odd sides drop a column; 1 → 1024 takes ten doublings.
    const Case cases[] = {{256, 64, 64, true}, {256, 100, 128, false}, {200, 512, 400, false},
                          {3, 3, 3, true},     {5, 1, 1, true},        {1, 1024, 1024, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        CImage image(c.from, c.from, 1, CImage::Color);
        // Gives the bytes defined values; only the sizes are checked.
        image.clear();
        EXPECT_EQ(image.scaleTo(c.to, c.to), c.exact);
        EXPECT_EQ(image.getWidth(), c.reached);
        EXPECT_EQ(image.getHeight(), c.reached);
    }

    CImage empty;
    // An empty image cannot reach 4x4 by halving or doubling.
    EXPECT_FALSE(empty.scaleTo(4, 4));
    EXPECT_EQ(empty.getWidth(), 0u);

    // A target side of 0 ends at once without change.
    CImage image = counting(8, 8, 3);
    const Bytes before = bytesOf(image);
    EXPECT_FALSE(image.scaleTo(0, 8));
    EXPECT_FALSE(image.scaleTo(8, 0));
    // resample with a zero side is expected to leave both the size and the bytes alone.
    image.resample(0, 3);
    image.resample(3, 0);
    EXPECT_EQ(image.getWidth(), 8u);
    EXPECT_EQ(bytesOf(image), before);
}

TEST(ImageScaling, ResampleToAnySize) {
    CImage image = counting(256, 256, 3);
    // 100 x 100 x 3 = 30000 bytes.
    image.resample(100, 100);
    EXPECT_EQ(image.getWidth(), 100u);
    EXPECT_EQ(image.getHeight(), 100u);
    EXPECT_EQ(image.size(), 30000u);

    CImage same = counting(5, 3, 2);
    const unsigned char* buffer = same.getData();
    same.resample(5, 3);
    // Resampling to the current size keeps the same buffer and bytes.
    EXPECT_EQ(same.getData(), buffer);
    EXPECT_EQ(bytesOf(same), bytesOf(counting(5, 3, 2)));

    // Constant images stay constant at any size, for every channel count
    // (within the truncation of the float weighted mean).
    for (unsigned char c = 1; c <= 4; ++c) {
        CImage flat(7, 5, c, CImage::Color);
        // fill gives channel k the value 90 + k, so byte i of the interleaved buffer should read
        // 90 + i % c.
        flat.fill(90, 91, 92, 93);
        flat.resample(3, 11);
        ASSERT_EQ(flat.size(), 33u * c);
        for (unsigned int i = 0; i < flat.size(); ++i)
            EXPECT_NEAR(flat.getData()[i], 90 + i % c, 1) << int(c);
    }

    // A step: box edges in the middle of source pixels weigh them by half.
    CImage step = fromBytes(4, 1, 1, {0, 0, 200, 200});
    // Each output pixel spans 4/3 source pixels. Output 0 covers [0, 1.33), only zeros. Output 1
    // covers [1.33, 2.67), two thirds of pixel 1 and two thirds of pixel 2, so (0 + 200) / 2 =
    // 100. Output 2 covers only 200s.
    step.resample(3, 1);
    ASSERT_EQ(step.size(), 3u);
    EXPECT_EQ(step.getData()[0], 0);
    EXPECT_NEAR(step.getData()[1], 100, 1);
    EXPECT_EQ(step.getData()[2], 200);

    CImage emptyColour(0, 5, 2, CImage::Color);
    emptyColour.resample(4, 4);
    // A zero-width source has nothing to sample, so the 4 x 4 x 2 result is 32 zero bytes.
    EXPECT_EQ(bytesOf(emptyColour), Bytes(32, 0));
    CImage emptyNormals(0, 0, 3, CImage::ObjectNormal);
    // An empty ObjectNormal source gives the 255, 128, 128 bytes at every pixel.
    emptyNormals.resample(4, 4);
    for (unsigned int i = 0; i < 16; ++i)
        EXPECT_EQ(pixelOf(emptyNormals, i % 4, i / 4), (Bytes{255, 128, 128}));
}

TEST(ImageScaling, ResampleNormalMapsKeepsUnitVectorsAndAlpha) {
    CImage map(6, 6, 4, CImage::TangentNormal);
    // (0, 0.6, 0.8) already has length 1, so normalising after averaging keeps it, within 1 for
    // float rounding.
    const Bytes up = normalBytes(0, 0.6f, 0.8f);
    map.fill(up[0], up[1], up[2], 77);
    map.resample(4, 5);
    for (unsigned int y = 0; y < 5; ++y)
        for (unsigned int x = 0; x < 4; ++x) {
            const Bytes p = pixelOf(map, x, y);
            EXPECT_NEAR(p[0], up[0], 1);
            EXPECT_NEAR(p[1], up[1], 1);
            EXPECT_NEAR(p[2], up[2], 1);
            EXPECT_NEAR(p[3], 77, 1); // the fourth channel is sampled, never left unwritten
        }
}

TEST(ImageScaling, BoxSampling) {
    const CImage square = fromBytes(2, 2, 1, {10, 20, 30, 41});
    unsigned char out = 0;
    square.getCube(0, 0, 1, 1, &out);
    // A box from 0 to 1 covers the whole 2x2 image: 101 / 4 = 25.25, truncated to 25.
    EXPECT_EQ(out, 25); // (10 + 20 + 30 + 41) / 4

    // Left edge in the middle of pixel 0: it weighs 0.5 against pixel 1.
    const CImage pair = fromBytes(2, 1, 1, {0, 200});
    pair.getCube(0.25f, 0, 1, 1, &out);
    // On a 2-wide row, 0.25 is the middle of pixel 0: (0 x 0.5 + 200 x 1) / 1.5 = 133.3, truncated
    // to 133.
    EXPECT_EQ(out, 133);

    const CImage normals = normalRow({normalBytes(1, 0, 0), normalBytes(0, 1, 0)});
    unsigned char n[3];
    normals.getNormalCube(0, 0, 1, 1, n);
    EXPECT_EQ(Bytes(n, n + 3), (Bytes{217, 217, 128}));
    CImage empty;
    empty.getNormalCube(0, 0, 1, 1, n);
    // An empty image has no vectors to average and gives 255, 128, 128.
    EXPECT_EQ(Bytes(n, n + 3), (Bytes{255, 128, 128}));
}

TEST(ImageScaling, AlignableAndAlign) {
    CImage one[1] = {CImage(64, 64, 3, CImage::Color)};
    // A single image gives false, and so does a null array even with a count of 3.
    EXPECT_FALSE(alignableImages(one, 1));
    EXPECT_FALSE(alignableImages(static_cast<const CImage*>(nullptr), 3));
    CImage pair[2] = {CImage(64, 64, 3, CImage::Color), CImage(64, 64, 4, CImage::Color)};
    // The pair differs in channel count (3 against 4) and gives true; a count of 0 gives false.
    EXPECT_TRUE(alignableImages(pair, 2));
    EXPECT_FALSE(alignableImages(pair, 0));
    const CImage* pointers[3] = {&pair[0], &one[0], &pair[1]};
    // The first two pointers are both 64x64x3 and give false; adding the 4-channel image gives
    // true.
    EXPECT_FALSE(alignableImages(pointers, 2));
    EXPECT_TRUE(alignableImages(pointers, 3));

    CImage set[2] = {CImage(64, 64, 3, CImage::Color), CImage(128, 32, 4, CImage::Color)};
    set[0].fill(10, 20, 30, 0);
    set[1].fill(1, 2, 3, 4);
    // The common target is the widest width 128, the tallest height 64 and the most channels 4;
    // each side reaches it with one doubling, pixel colours stay, and set[0]'s new fourth channel
    // reads 0.
    alignImages(set, 2);
    for (const CImage& image : set) {
        EXPECT_EQ(image.getWidth(), 128u);
        EXPECT_EQ(image.getHeight(), 64u);
        EXPECT_EQ(image.getChannels(), 4u);
    }
    EXPECT_EQ(pixelOf(set[0], 127, 63), (Bytes{10, 20, 30, 0}));
    EXPECT_EQ(pixelOf(set[1], 0, 63), (Bytes{1, 2, 3, 4}));

    // Pointer form: null entries skipped; an empty image resamples to zeros;
    // a 3 x 3 grey image cannot double into 4 x 4 and is resampled.
    CImage empty(0, 0, 1, CImage::Color);
    CImage grey(3, 3, 1, CImage::Color);
    grey.fill(50, 0, 0, 0);
    CImage big(4, 4, 2, CImage::Color);
    big.fill(9, 8, 0, 0);
    CImage* mixed[4] = {&empty, nullptr, &grey, &big};
    // The target becomes 4 x 4 x 2 from big; the null entry is skipped.
    alignImages(mixed, 4);
    // The empty image turns into 4 x 4 x 2 zero bytes.
    EXPECT_EQ(bytesOf(empty), Bytes(32, 0));
    EXPECT_EQ(grey.getWidth(), 4u);
    // grey reaches 4x4 and gains a second channel of 0.
    EXPECT_EQ(pixelOf(grey, 3, 3), (Bytes{50, 0}));
    EXPECT_EQ(pixelOf(big, 3, 3), (Bytes{9, 8}));
    // A null array must return without touching anything.
    alignImages(static_cast<CImage**>(nullptr), 2);
}

} // namespace
