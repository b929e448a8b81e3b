/*
 * Tests CImage, a buffer of width by height pixels with interleaved 8-bit channels that also
 * carries a content type and a name. The helpers fill an image with a counting pattern and copy
 * out whole buffers or single pixels, so every check compares plain byte vectors. The tests cover
 * pixel addressing, resizing and its overflow checks, copying and adoption, the header round trip,
 * changing the channel count, the set and blend forms, and normal encoding. Each test builds its
 * own images, so no state carries over between them.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// An image whose bytes are 0, 1, 2, ... (mod 256).
CImage counting(unsigned int w, unsigned int h, unsigned char c, CImage::ContentType type = CImage::Color) {
    // The constructor sizes the buffer to w*h*c bytes. The loop then stores i mod 256 in byte i,
    // so any byte's expected value follows from its index; byte 300, for example, holds 44.
    CImage image(w, h, c, type);
    for (unsigned int i = 0; i < image.size(); ++i)
        image.getData()[i] = static_cast<unsigned char>(i);
    return image;
}

std::vector<unsigned char> bytesOf(const CImage& image) {
    // This copies the whole buffer, so a comparison still holds after the image changes. For an
    // empty image both ends are null, which gives an empty vector.
    return std::vector<unsigned char>(image.getData(), image.getData() + image.size());
}

std::vector<unsigned char> pixelOf(const CImage& image, unsigned int x, unsigned int y) {
    // The caller must pass coordinates inside the image, because the pointer from getVerified is
    // used without a null check.
    const unsigned char* p = image.getVerified(x, y);
    return std::vector<unsigned char>(p, p + image.getChannels());
}

using Bytes = std::vector<unsigned char>;

// A default image has no sides and no buffer but still reports three channels. toString prints the
// type's map label followed by w*h*c.
TEST(Image, NewImageIsEmptyColorRgb) {
    CImage image;
    EXPECT_EQ(image.getWidth(), 0u);
    EXPECT_EQ(image.getHeight(), 0u);
    EXPECT_EQ(image.getChannels(), 3u);
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getContentType(), CImage::Color);
    EXPECT_EQ(image.size(), 0u);
    EXPECT_STREQ(image.toString().c_str(), "ColorMap (0*0*3)");
}

TEST(Image, PixelAddressingIsBottomRowFirstAndInterleaved) {
    // Pixel (x, y) starts at byte (x + y*width)*channels, and row 0 comes first in memory. For (2,
    // 1) that is (2 + 3)*2 = 10. A coordinate equal to the width or the height yields null.
    CImage image = counting(3, 2, 2);
    EXPECT_EQ(image.getVerified(0, 0), image.getData());
    EXPECT_EQ(image.getVerified(2, 1), image.getData() + (2 + 1 * 3) * 2);
    EXPECT_EQ(image.getVerified(3, 0), nullptr);
    EXPECT_EQ(image.getVerified(0, 2), nullptr);
    // Channel 1 of pixel (1, 1) is byte (1 + 3)*2 + 1 = 9.
    image.setChannel(1, 1, 1, 77);
    EXPECT_EQ(image.getData()[(1 + 3) * 2 + 1], 77);
    EXPECT_EQ(image.getDimension(0), 3u);
    EXPECT_EQ(image.getDimension(1), 2u);
}

// 4*4*4 and 2*8*4 are both 64 bytes, so the buffer and its bytes survive the first resize. 4*4*3
// is 48 bytes. A width of 0 gives no buffer, yet the height of 5 is still recorded.
TEST(Image, SetSizeKeepsBufferOnlyForEqualByteSize) {
    CImage image = counting(4, 4, 4);
    const unsigned char* before = image.getData();
    const Bytes bytes = bytesOf(image);
    ASSERT_TRUE(image.setSize(2, 8, 4));
    EXPECT_EQ(image.getData(), before);
    EXPECT_EQ(bytesOf(image), bytes);
    ASSERT_TRUE(image.setSize(4, 4, 3));
    EXPECT_EQ(image.size(), 48u);
    EXPECT_EQ(image.getWidth(), 4u);
    ASSERT_TRUE(image.setSize(0, 5, 3));
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getHeight(), 5u);
}

// setSize returns false and leaves the sides and bytes unchanged when w*h*c does not fit in 32
// bits.
TEST(Image, GeometryThatDoesNotFitIsRefusedWithoutChange) {
    CImage image = counting(2, 2, 1);
    const Bytes bytes = bytesOf(image);
    // 65536 x 65536 x 1 is one past the 32-bit range; 2^31 x 2 x 1 wraps to 0.
    EXPECT_FALSE(image.setSize(65536, 65536, 1));
    EXPECT_FALSE(image.setSize(0x80000000u, 2, 1));
    // 2^16 * 2^16 * 4 = 2^34.
    EXPECT_FALSE(image.setSize(0x10000u, 0x10000u, 4));
    EXPECT_EQ(image.getWidth(), 2u);
    EXPECT_EQ(bytesOf(image), bytes);
    // 65535*1*4 = 262140 bytes fits, so this call is accepted.
    EXPECT_TRUE(image.setSize(65535, 1, 4));

    // A header whose sides are 2^31 gives an empty image, never small
    // buffer with huge sides.
    CImage::THeader header{0, 31, 31, 4, 0};
    CImage fromHeader(header);
    EXPECT_EQ(fromHeader.getWidth(), 0u);
    EXPECT_EQ(fromHeader.getData(), nullptr);
    CImage target = counting(2, 2, 3);
    // applyHeader refuses the same oversized header and keeps the target's 2x2 geometry.
    EXPECT_FALSE(target.applyHeader(header));
    EXPECT_EQ(target.getWidth(), 2u);

    // Growing the channels past 32 bits is refused too (a channel-less image
    // keeps the test from allocating).
    CImage wide(0x10000, 0x10000, 0, CImage::Color);
    EXPECT_EQ(wide.getWidth(), 0x10000u);
    // 65536*65536*1 = 2^32 does not fit, so the channel count stays 0.
    wide.setChannels(1, CImage::ChannelZero);
    EXPECT_EQ(wide.getChannels(), 0u);
    EXPECT_EQ(wide.getData(), nullptr);
}

// The copy constructor gets its own buffer, and the content type and name come along with the
// bytes.
TEST(Image, CopiesAreDeepAndCarryTypeAndName) {
    CImage source = counting(3, 2, 4, CImage::TangentNormal);
    source.setName("face");
    CImage copy(source);
    EXPECT_NE(copy.getData(), source.getData());
    EXPECT_EQ(bytesOf(copy), bytesOf(source));
    EXPECT_EQ(copy.getContentType(), CImage::TangentNormal);
    EXPECT_STREQ(copy.getName().c_str(), "face");

    // 6*1*4 = 24 = 3*2*4, so assignment reuses the target's buffer while taking the source's sides
    // and bytes.
    CImage assigned = counting(6, 1, 4); // same byte size: buffer kept
    const unsigned char* kept = assigned.getData();
    assigned = source;
    EXPECT_EQ(assigned.getData(), kept);
    EXPECT_EQ(assigned.getWidth(), 3u);
    EXPECT_EQ(bytesOf(assigned), bytesOf(source));
    assigned = assigned; // self-assignment keeps everything
    EXPECT_EQ(bytesOf(assigned), bytesOf(source));

    CImage read;
    read.readFrom(&source);
    EXPECT_EQ(bytesOf(read), bytesOf(source));
    EXPECT_STREQ(read.getName().c_str(), "face");

    // duplicate returns a heap copy that the caller owns, hence the delete below.
    CImage* dup = source.duplicate();
    EXPECT_EQ(bytesOf(*dup), bytesOf(source));
    EXPECT_EQ(dup->getContentType(), CImage::TangentNormal);
    delete dup;

    CImage empty;
    CImage emptyCopy(empty);
    EXPECT_EQ(emptyCopy.getData(), nullptr);
}

// adoptFrom hands over the buffer pointer, sides, channels, type and name. The source ends with no
// sides, no data and an empty name, but it keeps its channel count and content type.
TEST(Image, AdoptFromTakesBufferAndLeavesSourceEmpty) {
    CImage source = counting(2, 2, 1, CImage::ObjectNormal);
    source.setName("src");
    const unsigned char* buffer = source.getData();
    CImage target = counting(5, 5, 3);
    target.adoptFrom(source);
    EXPECT_EQ(target.getData(), buffer);
    EXPECT_EQ(target.getWidth(), 2u);
    EXPECT_EQ(target.getChannels(), 1u);
    EXPECT_EQ(target.getContentType(), CImage::ObjectNormal);
    EXPECT_STREQ(target.getName().c_str(), "src");
    EXPECT_EQ(source.getWidth(), 0u);
    EXPECT_EQ(source.getHeight(), 0u);
    EXPECT_EQ(source.getData(), nullptr);
    EXPECT_EQ(source.getChannels(), 1u);
    EXPECT_EQ(source.getContentType(), CImage::ObjectNormal);
    EXPECT_STREQ(source.getName().c_str(), "");

    // Adopting from itself keeps the same buffer with its bytes intact; byte 3 still holds 3 from
    // the counting pattern.
    target.adoptFrom(target); // no use after free
    EXPECT_EQ(target.getData(), buffer);
    EXPECT_EQ(target.getData()[3], 3);
}

TEST(Image, ClearAndRead) {
    CImage image = counting(3, 3, 3);
    // clear zeroes every byte, here all 3*3*3 = 27 of them.
    image.clear();
    EXPECT_EQ(bytesOf(image), Bytes(27, 0));
    const CImage source = counting(3, 3, 3);
    // read copies size() bytes from a raw pointer, so the source must hold at least that many.
    image.read(source.getData());
    EXPECT_EQ(bytesOf(image), bytesOf(source));
}

TEST(Image, ContentTypeTextsAndToString) {
    // The enum names come back as text, and a value outside the three types gives "Unknown".
    EXPECT_STREQ(CImage::contentTypeString(CImage::Color), "Color");
    EXPECT_STREQ(CImage::contentTypeString(CImage::ObjectNormal), "ObjectNormal");
    EXPECT_STREQ(CImage::getContentTypeString(CImage::TangentNormal), "TangentNormal");
    EXPECT_STREQ(CImage::contentTypeString(CImage::ContentType(3)), "Unknown");

    // toString uses a different label set from contentTypeString and prints an empty label for an
    // unknown type.
    CImage image(256, 128, 4, CImage::Color);
    EXPECT_STREQ(image.toString().c_str(), "ColorMap (256*128*4)");
    image.setContentType(CImage::ObjectNormal);
    EXPECT_STREQ(image.toString().c_str(), "ObjectSpaceNormalMap (256*128*4)");
    EXPECT_STREQ(image.contentTypeString(), "ObjectNormal");
    image.setContentType(CImage::TangentNormal);
    EXPECT_STREQ(image.toString().c_str(), "TangentSpaceNormalMap (256*128*4)");
    image.setContentType(CImage::ContentType(3));
    EXPECT_STREQ(image.toString().c_str(), " (256*128*4)");
}

// writeHeader stores each side as the smallest exponent e with 2^e >= side, where 0 and 1 both
// give 0; 300 gives 9 and 200 gives 8. It returns true only when both sides are exact powers of
// two. The flags are 0xC0 for ObjectNormal, 0x80 for TangentNormal and 0 for Color or an unknown
// type.
TEST(Image, WriteHeaderTable) {
    struct Case {
        unsigned int w, h;
        unsigned char c;
        CImage::ContentType type;
        std::uint8_t we, he, flags;
        bool powerOfTwo;
    };
    const Case cases[] = {
        {1, 1, 3, CImage::Color, 0, 0, 0x00, true},
        {0, 0, 3, CImage::Color, 0, 0, 0x00, false},
        {256, 128, 4, CImage::ObjectNormal, 8, 7, 0xC0, true},
        {300, 200, 3, CImage::TangentNormal, 9, 8, 0x80, false},
        {2, 0, 1, CImage::ContentType(7), 1, 0, 0x00, false},
        {3, 4, 2, CImage::Color, 2, 2, 0x00, false},
        {1u << 29, 1, 0, CImage::Color, 29, 0, 0x00, true}, // channel-less: no allocation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CImage image;
        image.setContentType(c.type);
        ASSERT_TRUE(image.setSize(c.w, c.h, c.c));
        // Every field starts at a value writeHeader should overwrite, so a field it skips shows
        // up. The checksum field must come through untouched.
        CImage::THeader header{0xDEADBEEF, 99, 99, 99, 99};
        EXPECT_EQ(image.writeHeader(header), c.powerOfTwo);
        EXPECT_EQ(header.checksum, 0xDEADBEEFu);
        EXPECT_EQ(header.widthExponent, c.we);
        EXPECT_EQ(header.heightExponent, c.he);
        EXPECT_EQ(header.channelCount, image.getChannels());
        EXPECT_EQ(header.flags, c.flags);
    }
}

// Only the top two flag bits choose the type. Bit 7 alone gives TangentNormal, both bits give
// ObjectNormal, and bit 6 alone or any low bits still give Color.
TEST(Image, HeaderReadsTypeFromFlagsAndSidesModulo32) {
    struct Case {
        std::uint8_t flags;
        CImage::ContentType type;
    };
    const Case cases[] = {{0x00, CImage::Color},        {0x40, CImage::Color},
                          {0x3F, CImage::Color},        {0x81, CImage::TangentNormal},
                          {0xC0, CImage::ObjectNormal}, {0xFF, CImage::ObjectNormal}};
    for (const Case& c : cases) {
        CImage::THeader header{0, 0, 0, 3, c.flags};
        EXPECT_EQ(CImage::getContentType(header), c.type) << int(c.flags);
        EXPECT_EQ(CImage::contentType(header), c.type);
    }

    // The exponents are taken modulo 32, so 33 becomes 1 and gives a width of 2, while 2 gives a
    // height of 4.
    CImage::THeader header{0, 33, 2, 3, 0x80};
    CImage image(header);
    EXPECT_EQ(image.getWidth(), 2u);
    EXPECT_EQ(image.getHeight(), 4u);
    EXPECT_EQ(image.getChannels(), 3u);
    EXPECT_EQ(image.getContentType(), CImage::TangentNormal);
    EXPECT_NE(image.getData(), nullptr);

    CImage named = counting(4, 2, 3);
    named.setName("kept");
    // Exponents 1 and 1 with 4 channels give 2*2*4 = 16 bytes. The name is not part of the header,
    // so it is kept.
    CImage::THeader other{0, 1, 1, 4, 0xC0};
    ASSERT_TRUE(named.applyHeader(other));
    EXPECT_EQ(named.size(), 16u);
    EXPECT_EQ(named.getContentType(), CImage::ObjectNormal);
    EXPECT_STREQ(named.getName().c_str(), "kept");

    // Round trip through getHeader.
    CImage::THeader written = named.getHeader();
    EXPECT_EQ(written.widthExponent, 1);
    EXPECT_EQ(written.flags, 0xC0);
}

// New channels are filled according to the mode: Full writes 255, Half writes 128, Zero writes 0,
// and CopyLast repeats the last old channel. For Undefined or an unknown mode the new bytes go
// unchecked. Shrinking keeps the leading channels, and a target of the same count or of 0 leaves
// the pixel as it was.
TEST(Image, SetChannelsTable) {
    struct Case {
        unsigned char from;
        unsigned char to;
        CImage::eChannelAppend mode;
        Bytes pixel;    // before
        Bytes expected; // after; 0xEE marks a byte not checked
    };
    const Case cases[] = {
        {3, 4, CImage::ChannelFull, {10, 20, 30}, {10, 20, 30, 255}},
        {3, 4, CImage::ChannelHalf, {10, 20, 30}, {10, 20, 30, 128}},
        {3, 5, CImage::ChannelZero, {10, 20, 30}, {10, 20, 30, 0, 0}},
        {3, 1, CImage::ChannelZero, {10, 20, 30}, {10}},
        {1, 3, CImage::ChannelCopyLast, {40}, {40, 40, 40}},
        {2, 4, CImage::ChannelCopyLast, {40, 50}, {40, 50, 50, 50}},
        {3, 4, CImage::ChannelUndefined, {10, 20, 30}, {10, 20, 30, 0xEE}},
        {3, 4, CImage::eChannelAppend(7), {10, 20, 30}, {10, 20, 30, 0xEE}},
        {3, 3, CImage::ChannelFull, {10, 20, 30}, {10, 20, 30}},
        {3, 0, CImage::ChannelFull, {10, 20, 30}, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << "->" << int(c.to) << " mode " << int(c.mode));
        // Three pixels per row let a wrong per-pixel stride show up once the buffer is laid out
        // anew.
        CImage image(3, 1, c.from, CImage::TangentNormal);
        for (unsigned int x = 0; x < 3; ++x)
            image.set(x, 0, c.pixel.data());
        image.setChannels(c.to, c.mode);
        ASSERT_EQ(image.getChannels(), c.expected.size());
        EXPECT_EQ(image.getContentType(), CImage::TangentNormal);
        for (unsigned int x = 0; x < 3; ++x) {
            const Bytes got = pixelOf(image, x, 0);
            for (size_t k = 0; k < got.size(); ++k) {
                if (c.expected[k] != 0xEE) {
                    EXPECT_EQ(got[k], c.expected[k]) << "x " << x << " channel " << k;
                }
            }
        }
    }

    // No channels to copy: the new ones are left unwritten, and nothing breaks.
    CImage none(2, 2, 0, CImage::Color);
    // Going from 0 to 2 channels on a 2x2 image allocates 2*2*2 = 8 bytes.
    none.setChannels(2, CImage::ChannelCopyLast);
    EXPECT_EQ(none.getChannels(), 2u);
    EXPECT_EQ(none.size(), 8u);
}

TEST(Image, AlphaHelpers) {
    CImage alpha = counting(2, 1, 1);
    alpha.getData()[0] = 90;
    alpha.getData()[1] = 91;

    CImage rgb(2, 1, 3, CImage::Color);
    rgb.set(0, 0, 1, 2, 3, 0);
    rgb.set(1, 0, 4, 5, 6, 0);
    // The one-channel alpha image has the same sides, and its values become channel 3 of each
    // pixel.
    rgb.appendAlpha(&alpha);
    EXPECT_EQ(pixelOf(rgb, 0, 0), (Bytes{1, 2, 3, 90}));
    EXPECT_EQ(pixelOf(rgb, 1, 0), (Bytes{4, 5, 6, 91}));

    // Grey images become grey RGB plus the alpha: no colour channel is left
    // unwritten.
    CImage grey(2, 1, 1, CImage::Color);
    grey.getData()[0] = 7;
    grey.getData()[1] = 8;
    // A grey source first spreads channel 0 to red, green and blue. With two channels, the old
    // second channel is replaced by the alpha.
    grey.appendAlpha(&alpha);
    EXPECT_EQ(pixelOf(grey, 1, 0), (Bytes{8, 8, 8, 91}));
    CImage greyAlpha(2, 1, 2, CImage::Color);
    greyAlpha.set(0, 0, 7, 200, 0, 0);
    greyAlpha.set(1, 0, 8, 201, 0, 0);
    greyAlpha.appendAlpha(&alpha);
    EXPECT_EQ(pixelOf(greyAlpha, 0, 0), (Bytes{7, 7, 7, 90}));

    // A mismatched alpha changes nothing but is still deleted (leak checked
    // by the sanitizer build).
    CImage other = counting(2, 1, 3);
    const Bytes before = bytesOf(other);
    // A 3x1 alpha does not match the 2x1 image, so the image is left as it was.
    // appendAlphaAndDelete takes ownership either way.
    other.appendAlphaAndDelete(new CImage(3, 1, 1, CImage::Color));
    EXPECT_EQ(bytesOf(other), before);
    EXPECT_EQ(other.getChannels(), 3u);
    other.appendAlphaAndDelete(new CImage(alpha));
    EXPECT_EQ(pixelOf(other, 1, 0)[3], 91);

    CImage dummy = counting(2, 1, 3);
    // In counting(2,1,3), pixel 1 holds bytes 3, 4 and 5, and dummyAlpha adds 255 after them. A
    // one-channel image is left with one channel.
    dummy.dummyAlpha();
    EXPECT_EQ(pixelOf(dummy, 1, 0), (Bytes{3, 4, 5, 255}));
    CImage greyDummy = counting(2, 1, 1);
    greyDummy.dummyAlpha();
    EXPECT_EQ(greyDummy.getChannels(), 1u);

    CImage filled = counting(2, 2, 3);
    // setChannel(c, v) writes v into channel c of every pixel. Pixel (1,1) of the 2x2x3 image
    // starts at byte 9, so {9,10,11} becomes {9,9,11}.
    filled.setChannel(1, 9);
    filled.setChannel(3, 9); // out of range: nothing
    EXPECT_EQ(pixelOf(filled, 1, 1), (Bytes{9, 9, 11}));
}

TEST(Image, SetFormsWriteTheDocumentedChannels) {
    CImage rgba(1, 1, 4, CImage::Color);
    rgba.set(0, 0, 1, 2, 3, 4);
    EXPECT_EQ(pixelOf(rgba, 0, 0), (Bytes{1, 2, 3, 4}));
    const unsigned char grey = 50;
    // When fewer values than channels are given, the last value repeats into the remaining
    // channels. A null pointer or a count of 0 writes nothing.
    rgba.set(0, 0, &grey, 1);
    EXPECT_EQ(pixelOf(rgba, 0, 0), (Bytes{50, 50, 50, 50}));
    const unsigned char two[] = {5, 6};
    rgba.set(0, 0, two, 2);
    EXPECT_EQ(pixelOf(rgba, 0, 0), (Bytes{5, 6, 6, 6}));
    rgba.set(0, 0, static_cast<const unsigned char*>(nullptr), 2);
    rgba.set(0, 0, two, 0);
    EXPECT_EQ(pixelOf(rgba, 0, 0), (Bytes{5, 6, 6, 6}));

    // Floats truncate, and values outside 0..1 (or NaN) clamp instead of
    // converting out of range.
    const float values[] = {0.5f, 1.0f, -0.5f, 3.0f};
    // Each float is multiplied by 255 and truncated, so 0.5 gives 127. Values below 0 give 0 and
    // values above 1 give 255.
    rgba.set(0, 0, values);
    EXPECT_EQ(pixelOf(rgba, 0, 0), (Bytes{127, 255, 0, 255}));
    const float nan[] = {std::nanf(""), 0.2f};
    // NaN gives 0. Then 0.2*255 = 51 fills channel 1 and repeats into channels 2 and 3.
    rgba.set(0, 0, nan, 2);
    EXPECT_EQ(pixelOf(rgba, 0, 0), (Bytes{0, 51, 51, 51}));

    CImage grey1(1, 1, 1, CImage::Color);
    grey1.set(0, 0, 9, 8, 7, 6); // only channel 0 exists
    EXPECT_EQ(pixelOf(grey1, 0, 0), (Bytes{9}));
    const unsigned char many[] = {1, 2, 3};
    grey1.set(0, 0, many, 3); // count cut to the channel count
    EXPECT_EQ(pixelOf(grey1, 0, 0), (Bytes{1}));

    CImage rgb(1, 1, 3, CImage::Color);
    rgb.set(0, 0, 10, 20, 30, 0);
    // getFused adds channel k times 256^k. A count above the channel count is cut down, and for
    // rgba {0,51,51,51} the sum is 0x33333300.
    EXPECT_EQ(rgb.getFused(0, 0, 3), 10u + 256u * 20u + 65536u * 30u);
    EXPECT_EQ(rgb.getFused(0, 0, 1), 10u);
    EXPECT_EQ(rgb.getFused(0, 0, 4), 10u + 256u * 20u + 65536u * 30u);
    EXPECT_EQ(rgba.getFused(0, 0, 4), 0x33333300u);
}

TEST(Image, BlendForms) {
    CImage image(1, 1, 3, CImage::Color);
    image.set(0, 0, 100, 200, 0, 0);
    const unsigned char source[] = {200, 0, 255};
    image.blend(0, 0, source, 51);
    // (100*204 + 200*51)/255 = 120, (200*204)/255 = 160, 255*51/255 = 51
    EXPECT_EQ(pixelOf(image, 0, 0), (Bytes{120, 160, 51}));
    // The last argument limits blending to the first channel; at full alpha that channel becomes
    // 200 while the others keep 160 and 51.
    image.blend(0, 0, source, 255, 1);
    EXPECT_EQ(pixelOf(image, 0, 0), (Bytes{200, 160, 51}));

    const float values[] = {1.0f, 0.0f, 0.5f};
    image.set(0, 0, 100, 200, 10, 0);
    image.blend(0, 0, values, 0.5f);
    // trunc(100*.5 + trunc(127.5)) = 177, trunc(200*.5 + 0) = 100, trunc(5 + 63) = 68
    EXPECT_EQ(pixelOf(image, 0, 0), (Bytes{177, 100, 68}));
    // Only two channels are blended, at weight 1, which gives 255 and 0. The third channel keeps
    // 68.
    image.blend(0, 0, values, 1.0f, 2);
    EXPECT_EQ(pixelOf(image, 0, 0), (Bytes{255, 0, 68}));
    const float big[] = {4.0f, 4.0f, 4.0f};
    image.blend(0, 0, big, 1.0f); // clamps, no out-of-range conversion
    EXPECT_EQ(pixelOf(image, 0, 0), (Bytes{255, 255, 255}));
}

// setNormal stores 128 + n*127 per component, clamped to 0..255, so 1 gives 255, -1 gives 1, and 2
// or -2 clamp to 255 and 0. getNormal reverses this as (b - 128)/127.
TEST(Image, NormalEncoding) {
    CImage map(2, 2, 3, CImage::TangentNormal);
    const float up[] = {0, 0, 1};
    const float left[] = {-1, 0, 0};
    map.setNormal(0, 0, up);
    map.setNormal(1, 0, left);
    EXPECT_EQ(pixelOf(map, 0, 0), (Bytes{128, 128, 255}));
    EXPECT_EQ(pixelOf(map, 1, 0), (Bytes{1, 128, 128}));
    const float tooLong[] = {2, -2, 0};
    map.setNormal(0, 1, tooLong);
    EXPECT_EQ(pixelOf(map, 0, 1), (Bytes{255, 0, 128}));

    map.set(1, 1, 0, 255, 128, 0);
    float n[3];
    map.getNormal(1, 1, n);
    EXPECT_FLOAT_EQ(n[0], -128.0f / 127.0f);
    EXPECT_FLOAT_EQ(n[1], 1.0f);
    EXPECT_FLOAT_EQ(n[2], 0.0f);

    float v[3] = {9, 9, 9};
    // Outside the image, or with fewer than three channels, getNormalVerified returns false and
    // leaves the output array untouched.
    EXPECT_TRUE(map.getNormalVerified(1, 0, v));
    EXPECT_FLOAT_EQ(v[0], -1.0f);
    float w[3] = {9, 9, 9};
    EXPECT_FALSE(map.getNormalVerified(2, 0, w));
    EXPECT_FALSE(map.getNormalVerified(0, 2, w));
    EXPECT_EQ(w[0], 9.0f);

    CImage grey(1, 1, 2, CImage::TangentNormal);
    grey.set(0, 0, 5, 6, 0, 0);
    grey.setNormal(0, 0, up); // fewer than 3 channels: nothing
    EXPECT_EQ(pixelOf(grey, 0, 0), (Bytes{5, 6}));
    EXPECT_FALSE(grey.getNormalVerified(0, 0, w));
    // A null vector is ignored, and the earlier pixel stays as it was.
    map.setNormal(0, 0, nullptr);
    EXPECT_EQ(pixelOf(map, 0, 0), (Bytes{128, 128, 255}));
}

} // namespace
