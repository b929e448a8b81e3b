/*
 * Exercises the colour-map codec of CImage and its colour search tree CColorMap. As these tests
 * read it, a form is a four-byte little-endian colour count N, then N palette entries of one byte
 * per channel in ascending order, then a bit stream. The stream's first three bits hold an
 * exponent k. The rest is a quadtree: bit 1 marks a block of one id and is followed by that id,
 * while bit 0 marks a split or, at the smallest side, a mixed block whose ids follow. The helpers
 * build patterned images, compress them into a roomy buffer and drain the platform's captured
 * messages, so each test can check bytes, round trips and exact error texts together.
 */
#include "image/colour_map.h"
#include "image/image.h"
#include "io/bit_stream.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A side x side image using `colours` distinct colours scattered over the
// pixels, so that the quadtree meets uniform and mixed blocks.
CImage patterned(unsigned int side, unsigned char channels, unsigned int colours) {
    CImage image(side, side, channels, CImage::Color);
    for (unsigned int y = 0; y < side; ++y)
        for (unsigned int x = 0; x < side; ++x) {
            // Large uniform areas in the lower half, noise above.
            const unsigned int n =
                y < side / 2 ? (x / 16 + y / 16) % colours : (x * 7 + y * 13 + x * y) % colours;
            // Distinct n give distinct colours for every channel count.
            unsigned char pixel[4] = {0, 0, 0, 0};
            // Every channel first gets a multiple of n, then the last channel and (with two or
            // more channels) channel 0 are overwritten below.
            for (unsigned int c = 0; c < channels; ++c)
                pixel[c] = static_cast<unsigned char>(n * (37 + 11 * c));
            pixel[channels - 1] = static_cast<unsigned char>(n);
            if (channels > 1)
                pixel[0] = static_cast<unsigned char>(n >> 8);
            image.set(x, y, pixel);
        }
    return image;
}

Bytes compressed(const CImage& image, bool search, unsigned char exponent) {
    // Twice the pixel bytes plus 64 is the room these tests give every form. A negative result
    // from compress is its refusal, which becomes an empty vector so callers can assert on
    // empty().
    Bytes buffer(std::size_t(image.size()) * 2 + 64);
    const int length = image.compress(buffer.data(), unsigned(buffer.size()), search, exponent);
    buffer.resize(length < 0 ? 0 : std::size_t(length));
    return buffer;
}

// Returns the texts of all captured messages and clears them, so the next check sees only new
// ones.
std::vector<std::string> messages() {
    std::vector<std::string> texts;
    for (const auto& message : Platform::capturedMessages())
        texts.push_back(message.text);
    Platform::clearCapturedMessages();
    return texts;
}

TEST(ColourMap, UniformImageIsOneColourAndOneBlock) {
    CImage image(64, 64, 3, CImage::Color);
    image.fill(10, 20, 30, 0);
    // N = 1, palette (10, 20, 30), then 0x10 = 000 1 0000: k = 0, bit 1 marks the root as one
    // colour, its id 0 takes one bit, and zeros pad the byte. The searching call with exponent 2
    // and the plain call with exponent 0 must give these same bytes.
    const Bytes expected = {1, 0, 0, 0, 10, 20, 30, 0x10};
    EXPECT_EQ(compressed(image, true, 2), expected);
    EXPECT_EQ(compressed(image, false, 0), expected);
}

TEST(ColourMap, RoundTripsEveryChannelCountAndColourCount) {
    Platform::clearCapturedMessages();
    struct Case {
        unsigned int side;
        unsigned int colours;
    };
    // The sides and counts range from one colour to 5000; 5000 colours only stay distinct with two
    // or more channels, hence the cap below.
    for (const Case c :
         {Case{64, 1}, Case{64, 2}, Case{64, 3}, Case{128, 8}, Case{128, 256}, Case{256, 5000}})
        for (unsigned char channels = 1; channels <= 4; ++channels)
            for (bool search : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.side << " px, " << c.colours << " colours, "
                                                << int(channels) << " channels, search " << search);
                // One channel holds at most 256 colours.
                const CImage image =
                    patterned(c.side, channels, channels == 1 ? std::min(c.colours, 256u) : c.colours);
                const Bytes form = compressed(image, search, 3);
                ASSERT_FALSE(form.empty());
                CImage restored(c.side, c.side, channels, CImage::Color);
                // Cleared first, so pixels the decoder skipped would show up as a mismatch in the
                // memcmp.
                restored.clear();
                EXPECT_TRUE(restored.decompress(form.data(), unsigned(form.size())));
                EXPECT_EQ(0, std::memcmp(restored.getData(), image.getData(), image.size()));
                // A sound round trip posts no platform message.
                EXPECT_TRUE(messages().empty());
            }
}

TEST(ColourMap, IdWidthFollowsTheColourCount) {
    // N occupies bytes 0..3; with 2 colours an id takes 2 bits, with 8 colours 4.
    for (const auto& c : {std::pair<unsigned, unsigned>{2, 2}, {8, 4}}) {
        CImage image(64, 64, 1, CImage::Color);
        for (unsigned int x = 0; x < 64; ++x)
            for (unsigned int y = 0; y < 64; ++y)
                image.setChannel(x, y, 0, static_cast<unsigned char>((x + y) % c.first));
        const Bytes form = compressed(image, false, 0);
        // 4 count bytes, one palette byte per colour for one channel, and at least one code byte.
        ASSERT_GE(form.size(), 4u + c.first + 1);
        EXPECT_EQ(form[0], c.first);
        // k = 0, then the root is split (bit 0) and the first 2 x 2 block is
        // mixed (bit 0), then its first id (0) takes idBits bits: the second
        // id ((0, 1), value 1) starts after 3 + 1 + ... bits.
        CBitStream stream(static_cast<const void*>(form.data() + 4 + c.first),
                          unsigned(form.size() - 4 - c.first));
        unsigned char prefix = 0;
        stream.get(&prefix, 3);
        EXPECT_EQ(prefix, 0);
        // Splits down from 64 to 2: five inner levels, then the mixed block bit.
        for (int level = 0; level < 6; ++level)
            EXPECT_EQ(stream.get(), 0);
        // Id width is the bit length of N: N = 2 gives 2 bits and N = 8 gives 4, as the uniform
        // form's N = 1 gives 1.
        unsigned int first = 0, second = 0;
        stream.get(&first, c.second);
        stream.get(&second, c.second);
        // With an ascending palette, pixel value v has id v. Taken column first, the first two
        // pixels are (0,0) = 0 and (0,1) = 1.
        EXPECT_EQ(first, 0u);
        EXPECT_EQ(second, 1u);
    }
}

TEST(ColourMap, RefusesOtherGeometriesAndSmallBuffers) {
    // Sides that are no power of two would leave pixels uncoded.
    for (const auto& size :
         {std::pair<unsigned, unsigned>{63, 63}, {64, 32}, {32, 32}, {96, 96}, {192, 192}}) {
        CImage image(size.first, size.second, 3, CImage::Color);
        image.fill(1, 2, 3, 0);
        Bytes buffer(100000);
        // Each shape is refused with -1 even though the buffer is large.
        EXPECT_EQ(image.compress(buffer.data(), unsigned(buffer.size()), true, 2), -1);
    }
    // 200 colours × 3 channels = 600 palette bytes plus 4 count bytes: more than 64 bytes, within
    // 700, but 700 leaves too little for the code.
    const CImage image = patterned(64, 3, 200);
    Bytes buffer(64);
    EXPECT_EQ(image.compress(buffer.data(), unsigned(buffer.size()), true, 2), -1); // palette does not fit
    buffer.resize(700);
    EXPECT_EQ(image.compress(buffer.data(), unsigned(buffer.size()), false, 0), -1); // code does not fit
}

TEST(ColourMap, PaletteIsAscendingWhateverThePixelOrder) {
    CImage image(64, 64, 2, CImage::Color);
    const unsigned char colours[3][2] = {{200, 1}, {5, 9}, {5, 3}};
    for (unsigned int x = 0; x < 64; ++x)
        for (unsigned int y = 0; y < 64; ++y)
            image.set(x, y, colours[(x / 32 + y / 32) % 3]);
    const Bytes form = compressed(image, true, 0);
    ASSERT_GE(form.size(), 10u);
    // Palette order compares the first channel, then the second: (5,3) < (5,9) < (200,1),
    // whichever quadrant each fills.
    EXPECT_EQ(Bytes(form.begin(), form.begin() + 10), (Bytes{3, 0, 0, 0, 5, 3, 5, 9, 200, 1}));
}

TEST(ColourMap, SmallestBlockListsIdsColumnByColumn) {
    // Bottom row a b, top row c d.
    const std::uint32_t ids[4] = {0, 1, 2, 3};
    unsigned char out[4] = {};
    CBitStream stream(static_cast<void*>(out), 4);
    // The block side 2 is also the smallest side, so the block is coded as mixed: bit 0, then four
    // 2-bit ids in the order a, c, b, d; the test expects 0 back.
    EXPECT_EQ(sectorField(ids, 2, &stream, 0, 0, 2, 2, 2), 0u);
    stream.finalize();
    // 1 mixed-block bit + 4 ids × 2 bits = 9 bits.
    EXPECT_EQ(stream.tellBits(), 9u);
    EXPECT_EQ(out[0], 0x13); // 0, then 00 10 01 1...
    EXPECT_EQ(out[1], 0x80); // ...1 of d
}

TEST(ColourMap, DamagedFormsAreReportedWithoutOverruns) {
    const CImage source = patterned(64, 3, 8);
    const Bytes good = compressed(source, true, 2);
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* name;
        Bytes data;
        std::vector<std::string> expected;
        bool restored;
    };
    Bytes longer = good;
    longer.push_back(0);
    Bytes hugePalette = good;
    // Byte 3 is the high byte of N, so N grows by 0x40 << 24 and the palette claims far more bytes
    // than the form holds.
    hugePalette[3] = 0x40;
    Bytes truncated(good.begin(), good.end() - 3);
    const std::string range = "decompression_error: stream range mismatch";
    const std::string limit = "decompression_error: at least one given id is above color-limit";
    const Case cases[] = {
        {"one byte longer", longer, {range}, true},
        {"palette beyond the data", hugePalette, {range}, false},
        {"stream cut short", truncated, {range, limit}, false},
        {"three bytes", Bytes{1, 0, 0}, {range}, false},
    };
    // restored states whether the pixels must still match the source: one extra trailing byte
    // decodes every pixel yet still fails the range check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::clearCapturedMessages();
        CImage image(64, 64, 3, CImage::Color);
        image.clear();
        EXPECT_FALSE(image.decompress(c.data.data(), unsigned(c.data.size())));
        EXPECT_EQ(messages(), c.expected);
        EXPECT_EQ(std::memcmp(image.getData(), source.getData(), source.size()) == 0, c.restored);
    }
}

TEST(ColourMap, IdBeyondThePaletteLeavesThosePixels) {
    // Uniform image: N = 1, one bit of id. Claim N = 1 but code the id 1.
    const Bytes form = {1, 0, 0, 0, 10, 20, 30, 0x18}; // 000 1 1 000
    CImage image(64, 64, 3, CImage::Color);
    // Prefilled with 7, so a pixel the decoder left alone can be told apart.
    image.fill(7, 7, 7, 0);
    Platform::clearCapturedMessages();
    EXPECT_FALSE(image.decompress(form.data(), unsigned(form.size())));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"decompression_error: at least one given id is above color-limit"});
    // The pixel keeps its 7, since the out-of-range id is not written.
    EXPECT_EQ(image.getVerified(5, 5)[0], 7);
}

TEST(ColourMap, PixelsTheCodeNeverReachesFailTheRestore) {
    // Halving a side of 96 ends in blocks of 3, which smallest blocks of 2
    // split into quarters of 1: a third of such a block is never coded.
    // compress refuses such a side; the form is put together here with the
    // same block coder.
    std::vector<std::uint32_t> ids(96 * 96);
    // N = 2 colours alternating in a checkerboard, so no block above the smallest is a single id.
    for (unsigned int y = 0; y < 96; ++y)
        for (unsigned int x = 0; x < 96; ++x)
            ids[x + y * 96] = (x + y) % 2;
    Bytes form = {2, 0, 0, 0, 10, 20, 30, 40, 50, 60};
    Bytes code(96 * 96);
    CBitStream stream(static_cast<void*>(code.data()), unsigned(code.size()));
    const unsigned char smallestExponent = 0;
    // k = 0 in the header goes with the smallest side 2 passed to sectorField.
    stream.push(&smallestExponent, 3);
    ASSERT_EQ(sectorField(ids.data(), 96, &stream, 0, 0, 96, 2, 2), 0u);
    stream.finalize();
    // Only the tellSize() bytes actually written are appended after the palette.
    form.insert(form.end(), code.begin(), code.begin() + stream.tellSize());
    CImage restored(96, 96, 3, CImage::Color);
    restored.clear();
    Platform::clearCapturedMessages();
    EXPECT_FALSE(restored.decompress(form.data(), unsigned(form.size())));
    // The uncoded pixels are reported with the same text as an id beyond the palette.
    EXPECT_EQ(messages(),
              std::vector<std::string>{"decompression_error: at least one given id is above color-limit"});
}

TEST(ColourMap, NonSquareTargetIsRefused) {
    const Bytes form = {1, 0, 0, 0, 10, 20, 30, 0x10};
    // The form itself is a valid 64 × 64 uniform image; only the 64 × 32 target is wrong, and its
    // pixels must keep their 7.
    CImage image(64, 32, 3, CImage::Color);
    image.fill(7, 7, 7, 0);
    Platform::clearCapturedMessages();
    EXPECT_FALSE(image.decompress(form.data(), unsigned(form.size())));
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(image.getVerified(0, 0)[0], 7);
}

TEST(ColourMap, MillionColoursInAscendingOrder) {
    // Colours ascend in pixel order: a naive search tree degenerates here.
    CImage image(1024, 1024, 3, CImage::Color);
    for (unsigned int x = 0; x < 1024; ++x)
        for (unsigned int y = 0; y < 1024; ++y) {
            // n runs from 0 to 2^20 − 1 and its three low bytes become the channels, so all 2^20
            // colours are distinct and rise with x × 1024 + y.
            const unsigned int n = x * 1024 + y;
            image.set(x, y, n >> 16, n >> 8, n, 0);
        }
    const Bytes form = compressed(image, true, 0);
    ASSERT_FALSE(form.empty());
    // 2^20 needs bit 20, which lies in byte 2 of the count.
    EXPECT_EQ(form[0] | form[1] << 8 | form[2] << 16, 1 << 20);
    // The code starts after 4 + 3 × 2^20 bytes; k is the top three bits of its first byte.
    const unsigned char k = form[4 + 3 * (1 << 20)] >> 5;
    EXPECT_LE(k, 7);
    CImage restored(1024, 1024, 3, CImage::Color);
    EXPECT_TRUE(restored.decompress(form.data(), unsigned(form.size())));
    EXPECT_EQ(0, std::memcmp(restored.getData(), image.getData(), image.size()));
}

TEST(ColourMapTree, ComparesIdentifiesAndWritesInOrder) {
    unsigned char colours[5][3] = {{10, 20, 30}, {10, 20, 29}, {10, 21, 0}, {0, 0, 0}, {255, 0, 0}};
    CColorMap root(colours[0], 3);
    // compareTo gives 0 when the given colour sorts below the node's, 1 when above, and 255 when
    // equal, comparing channels from the first.
    EXPECT_EQ(root.compareTo(colours[1]), 0);
    EXPECT_EQ(root.compareTo(colours[2]), 1);
    EXPECT_EQ(root.compareTo(colours[0]), 255);
    for (auto& colour : colours)
        root.map(colour);
    EXPECT_EQ(root.map(colours[3]), root.map(colours[3])); // found, not added again
    // identify(0) numbers the nodes from 0 in ascending colour order and returns how many there
    // are.
    EXPECT_EQ(root.identify(0), 5u);
    EXPECT_EQ(root.map(colours[3])->id, 0u);
    EXPECT_EQ(root.map(colours[4])->id, 4u);
    // The root holds (10,20,30), with (10,20,29) and (10,21,0) below it and (0,0,0) and (255,0,0)
    // one level further down: depth 2.
    EXPECT_EQ(root.depth, 2u);
    unsigned char out[16] = {};
    EXPECT_EQ(root.resolve(out, 16), 5u);
    EXPECT_EQ(Bytes(out, out + 15), (Bytes{0, 0, 0, 10, 20, 29, 10, 20, 30, 10, 21, 0, 255, 0, 0}));
    EXPECT_EQ(root.resolve(out, 15), 4u); // the last colour would end at the buffer's end
    // After "tree", one line per level lists ids, with x for an absent child: root id 2, then 1
    // and 3, then 0, two gaps and 4.
    EXPECT_STREQ(root.toString().c_str(), "tree\n2\n1   3   \n0 x x 4 \n");
}

TEST(ColourMapTree, DegenerateTreeIsBuiltAndFreedWithoutRecursion) {
    std::vector<unsigned char> colours(200000 * 3);
    for (unsigned int i = 0; i < 200000; ++i) {
        // The three low bytes of i make each colour greater than the one before it.
        colours[i * 3] = static_cast<unsigned char>(i >> 16);
        colours[i * 3 + 1] = static_cast<unsigned char>(i >> 8);
        colours[i * 3 + 2] = static_cast<unsigned char>(i);
    }
    auto* root = new CColorMap(colours.data(), 3);
    CColorMap* tail = root;
    for (unsigned int i = 1; i < 200000; ++i)
        tail = tail->map(colours.data() + i * 3); // appended below the tail: linear cost
    EXPECT_EQ(root->identify(0), 200000u);
    // The chain is 200000 nodes deep, so freeing it must not recurse once per node.
    delete root;
}

} // namespace
