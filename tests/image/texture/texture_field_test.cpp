/*
 * Tests TextureCompression fields. Bytes 0..3 hold a little-endian CRC-32 of everything after
 * them, bytes 4 and 5 the base-two exponents of width and height, byte 6 the channel count, and
 * byte 7 the codec in its low six bits with the content type in the top two; the codec's payload
 * follows. compress resamples to power-of-two sides, runs the chosen codec or picks the shortest,
 * and fills a CArray. decompress checks the checksum, declared size and codec before decoding into
 * a given or new image. A failure leaves a text in getError() that later successful calls do not
 * clear. Helpers make sample and noise images and reseal edited bytes so checks beyond the CRC can
 * be reached.
 */
#include "image/texture_compression.h"
#include "io/crc32.h"
#include "platform/message_box.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace TextureCompression;
using Bytes = std::vector<unsigned char>;

// Blocks of a few colours with a gradient row: compressible by every codec.
CImage sample(unsigned int w, unsigned int h, unsigned char channels,
              CImage::ContentType type = CImage::Color) {
    CImage image(w, h, channels, type);
    for (unsigned int y = 0; y < h; ++y)
        for (unsigned int x = 0; x < w; ++x)
            for (unsigned char c = 0; c < channels; ++c)
                image.setChannel(x, y, c,
                                 static_cast<unsigned char>(y == 3 ? x : (x / 8 + y / 8 + c * 40) % 4 * 60));
    return image;
}

CImage noise(unsigned int side, unsigned char channels) {
    CImage image(side, side, channels, CImage::Color);
    // A fixed seed keeps the noise the same on every run; the tests below expect bzip2 to fail on
    // it.
    std::mt19937 random(7);
    for (unsigned int i = 0; i < image.size(); ++i)
        image.getData()[i] = static_cast<unsigned char>(random());
    return image;
}

Bytes bytesOf(const CArray<unsigned char>& field) {
    return Bytes(field.data, field.data + field.length());
}

// Field bytes with the checksum recomputed after editing.
Bytes resealed(Bytes field) {
    // The checksum covers bytes 4 onward and is stored little-endian in bytes 0..3.
    const std::uint32_t crc = CRC32::getChecksum(field.data() + 4, unsigned(field.size() - 4));
    for (int i = 0; i < 4; ++i)
        field[i] = static_cast<unsigned char>(crc >> (8 * i));
    return field;
}

std::string errorText() {
    return getError().c_str();
}

class TextureField : public TempDirTest {};

TEST_F(TextureField, RawFieldLayoutAndResampledSides) {
    CArray<unsigned char> field;
    // 256 × 256 × 3 + 8 = 196616 bytes; the header holds exponents 8 and 8, 3 channels and flags
    // 0.
    EXPECT_EQ(compress(sample(256, 256, 3), field, CodecRaw), 196616u);
    EXPECT_EQ(Bytes(field.data + 4, field.data + 8), (Bytes{8, 8, 3, 0}));
    std::uint32_t stored;
    std::memcpy(&stored, field.data, 4);
    EXPECT_EQ(stored, CRC32::getChecksum(field.data + 4, field.length() - 4));

    // 300 × 200 is rounded up to 512 × 256 (exponents 9 and 8): 512 × 256 × 3 + 8 = 393224 bytes.
    EXPECT_EQ(compress(sample(300, 200, 3), field, CodecRaw), 393224u);
    EXPECT_EQ(field[4], 9);
    EXPECT_EQ(field[5], 8);
    std::unique_ptr<CImage> restored(decompress(field));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->width(), 512u);
    EXPECT_EQ(restored->height(), 256u);
}

TEST_F(TextureField, EveryCodecRoundTripsEveryChannelCount) {
    for (Codec codec : {CodecRaw, CodecColorMap, CodecBZ2, CodecPNG, CodecBest})
        for (unsigned char channels = 1; channels <= 4; ++channels) {
            SCOPED_TRACE(testing::Message()
                         << "codec " << int(codec) << ", " << int(channels) << " channels");
            const CImage image = sample(64, 64, channels);
            CArray<unsigned char> field;
            const unsigned int length = compress(image, field, codec);
            ASSERT_GT(length, 8u);
            ASSERT_EQ(length, field.length());
            // A CodecBest field stores the number of the codec that won, so its byte 7 is not
            // compared.
            if (codec != CodecBest) {
                EXPECT_EQ(field[7], codec);
            }
            CImage restored;
            ASSERT_TRUE(decompress(field, restored)) << errorText();
            ASSERT_EQ(restored.channels(), channels);
            ASSERT_EQ(restored.width(), 64u);
            ASSERT_EQ(restored.height(), 64u);
            EXPECT_EQ(0, std::memcmp(restored.getData(), image.getData(), image.size()));
        }
}

TEST_F(TextureField, NormalMapFlagsAndContentTypes) {
    struct Case {
        CImage::ContentType type;
        Codec codec;
        unsigned char flags;
    };
    // Flags are 0x80 for a tangent normal map and 0xC0 for an object normal map, combined with
    // codecs 2, 1, 3 and 0.
    for (const Case c :
         {Case{CImage::TangentNormal, CodecBZ2, 0x82}, Case{CImage::ObjectNormal, CodecColorMap, 0xC1},
          Case{CImage::TangentNormal, CodecPNG, 0x83}, Case{CImage::Color, CodecRaw, 0x00}}) {
        CArray<unsigned char> field;
        ASSERT_GT(compress(sample(64, 64, 3, c.type), field, c.codec), 8u);
        EXPECT_EQ(field[7], c.flags);
        EXPECT_EQ(extractContentType(field), c.type);
        std::unique_ptr<CImage> restored(decompress(field));
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->contentType(), c.type);
    }
    // Seven bytes stop short of the flags byte, so the content type falls back to Color.
    CArray<unsigned char> seven(7);
    seven.fill(0xFF, 0, 7);
    EXPECT_EQ(extractContentType(seven), CImage::Color);
}

TEST_F(TextureField, BestKeepsTheShortestFieldAndNeverStoresItsOwnNumber) {
    for (unsigned int side : {32u, 64u}) {
        const CImage image = sample(side, side, 4);
        unsigned int shortest = 0;
        unsigned char winner = 0;
        for (Codec codec : {CodecRaw, CodecColorMap, CodecBZ2, CodecPNG}) {
            CArray<unsigned char> field;
            const unsigned int length = compress(image, field, codec);
            if (codec == CodecColorMap && side == 32) {
                EXPECT_EQ(length, 0u); // too small for the colour map
            }
            // The strict less-than keeps the earlier codec on a tie, in the order raw, colour map,
            // bzip2, PNG.
            if (length && (!shortest || length < shortest)) {
                shortest = length;
                winner = codec;
            }
        }
        CArray<unsigned char> best;
        EXPECT_EQ(compress(image, best, CodecBest), shortest);
        // The mask drops the content-type bits and leaves the codec number.
        EXPECT_EQ(best[7] & 0x3F, winner);
        EXPECT_TRUE(decompress(best, *std::make_unique<CImage>()));
    }
}

TEST_F(TextureField, FailuresLeaveTheirTextUntilTheNextFailure) {
    CArray<unsigned char> field;
    // bzip2 fails on the noise; the length is 0 and the field is left empty.
    EXPECT_EQ(compress(noise(64, 3), field, CodecBZ2), 0u);
    EXPECT_EQ(errorText(), "Compression failed (BZ2_error: 'BZ_OUTBUFF_FULL')");
    EXPECT_EQ(field.length(), 0u);
    // Unknown codec 9 fails without replacing the earlier text.
    EXPECT_EQ(compress(sample(64, 64, 3), field, Codec(9)), 0u);
    EXPECT_EQ(errorText(), "Compression failed (BZ2_error: 'BZ_OUTBUFF_FULL')");

    ASSERT_GT(compress(sample(64, 64, 3), field, CodecBZ2), 0u);
    const Bytes good = bytesOf(field);
    CImage image;
    // Eight bytes are just the header, with no payload.
    EXPECT_FALSE(decompress(good.data(), 8, image));
    EXPECT_EQ(errorText(), "Field is empty");
    // A successful decode leaves the old text in place.
    EXPECT_TRUE(decompress(good.data(), unsigned(good.size()), image));
    EXPECT_EQ(errorText(), "Field is empty");

    // A flipped bit in the checksum, the header or the payload must each be caught by the CRC.
    for (std::size_t at : {std::size_t(0), std::size_t(4), std::size_t(7), std::size_t(8), good.size() - 1}) {
        Bytes damaged = good;
        damaged[at] ^= 0x01;
        EXPECT_EQ(decompress(damaged.data(), unsigned(damaged.size())), nullptr);
        EXPECT_EQ(errorText(), "CRC mismatch") << "byte " << at;
    }
    Bytes unknown = good;
    // Keeps the content-type bits, sets codec 5, and reseals so the codec check is reached.
    unknown[7] = (unknown[7] & 0xC0) | 5;
    EXPECT_EQ(decompress(resealed(unknown).data(), unsigned(unknown.size())), nullptr);
    EXPECT_EQ(errorText(), "Codec not supported (5)");
}

// A PNG stream of one grey row per row of bits, made with the given depth.
Bytes pngStream(unsigned int side, int depth) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, side, side, depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Each row is side × 2 bytes, enough for 16-bit samples and more than a 1-bit row needs.
    std::vector<Bytes> rows(side, Bytes(side * 2, 0x5A));
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes field(unsigned char we, unsigned char he, unsigned char channels, unsigned char flags,
            const Bytes& payload) {
    // The zero checksum is replaced by resealed.
    Bytes bytes = {0, 0, 0, 0, we, he, channels, flags};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return resealed(bytes);
}

struct Case {
    const char* name;
    Bytes data;
};

TEST_F(TextureField, HostileFieldsWithValidChecksumsFailCleanly) {
    CArray<unsigned char> png;
    ASSERT_GT(compress(sample(64, 64, 3), png, CodecPNG), 8u);
    const Bytes pngPayload(png.data + 8, png.data + png.length());
    // Worked cases: raw 2 × 2 × 3 needs 12 bytes and gets 11; exponents 31 claim sides of 2^31; 7
    // and 6 make a non-square colour map; 5 and 5 give a side of 32; a 64 × 64 PNG sits under a 32
    // × 32 header.
    const Case cases[] = {
        {"raw payload short by one", field(2, 2, 3, 0, Bytes(11, 1))},
        {"raw payload of a huge image", field(31, 31, 4, 0, Bytes(16, 1))},
        {"colour map on a non-square image", field(7, 6, 3, 1, Bytes{1, 0, 0, 0, 1, 2, 3, 0x10})},
        {"colour map below its smallest side", field(5, 5, 3, 1, Bytes{1, 0, 0, 0, 1, 2, 3, 0x10})},
        {"bzip2 garbage", field(4, 4, 3, 2, Bytes(40, 0x42))},
        {"bzip2 stream of too few bytes", field(8, 8, 1, 2, Bytes())},
        {"png cut short",
         field(6, 6, 3, 3, Bytes(pngPayload.begin(), pngPayload.begin() + pngPayload.size() / 2))},
        {"png larger than the header", field(5, 5, 3, 3, pngPayload)},
        {"png of 1-bit samples", field(4, 4, 1, 3, pngStream(16, 1))},
        {"png of 16-bit samples", field(4, 4, 1, 3, pngStream(16, 16))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset, so each case must set its own failure text.
        getError() = "";
        CImage image;
        EXPECT_FALSE(decompress(c.data.data(), unsigned(c.data.size()), image));
        EXPECT_NE(errorText(), "");
    }
}

TEST_F(TextureField, DeclaredSizesBeyondTheLimitFailBeforeAnythingIsAllocated) {
    // A few bytes claiming 16384 x 16384 x 2 bytes, twice the limit of the
    // image-file readers.
    const Case cases[] = {
        {"colour map", field(14, 14, 2, CodecColorMap, Bytes{1, 0, 0, 0, 9, 9, 0x10})},
        {"bzip2", field(14, 14, 2, CodecBZ2, Bytes(40, 0x42))},
        {"png", field(14, 14, 2, CodecPNG, Bytes(40, 0x42))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getError() = "";
        CImage image;
        EXPECT_FALSE(decompress(c.data.data(), unsigned(c.data.size()), image));
        EXPECT_EQ(errorText(), "Image too large (16384x16384)");
        // A refused target gets no pixel buffer, and the allocating overload also returns null.
        EXPECT_EQ(image.getData(), nullptr);
        EXPECT_EQ(decompress(c.data.data(), unsigned(c.data.size())), nullptr);
    }
    // 1 x 2^25 grey pixels fit, but not with a row pointer beside each row:
    // refused once the stream's header is read, before any row is allocated.
    std::string header = "IHDR";
    // IHDR data as PNG defines it: big-endian width 1 and height 2^25, then bit depth 8, grey
    // colour type, and zero compression, filter and interlace.
    for (std::uint32_t v : {1u, 1u << 25})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += char(v >> shift);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    // The chunk CRC covers the type and data, as PNG requires, so libpng accepts the header.
    const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(header.data()), uInt(header.size()));
    // The PNG signature followed by IHDR's big-endian data length of 13.
    std::string stream = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12) + header;
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += char(crc >> shift);
    // An IDAT that claims 0x1000 bytes but has none: the decode must stop before it needs them.
    stream += std::string("\0\0\x10\0IDAT", 8);
    const Bytes tall(stream.begin(), stream.end());
    // Exponents 0 and 25 match the stream's 1 × 2^25.
    const Bytes tallField = field(0, 25, 1, CodecPNG, tall);
    CImage tallImage;
    EXPECT_FALSE(decompress(tallField.data(), unsigned(tallField.size()), tallImage));
    EXPECT_EQ(errorText(), "Image too large (1x33554432)");

    // Exactly at the limit a uniform image is a sound field of a few bytes.
    CImage image;
    // 2^14 × 2^14 × 1 = 2^28 bytes, exactly at the limit: N = 1, palette 9, uniform code 0x10.
    const Bytes atLimit = field(14, 14, 1, CodecColorMap, Bytes{1, 0, 0, 0, 9, 0x10});
    ASSERT_TRUE(decompress(atLimit.data(), unsigned(atLimit.size()), image)) << errorText();
    EXPECT_EQ(image.width(), 16384u);
    EXPECT_EQ(image.height(), 16384u);
    EXPECT_EQ(image.channels(), 1);
    const Bytes row(16384, 9);
    unsigned int rowsAsCoded = 0;
    for (unsigned int y = 0; y < 16384; ++y)
        rowsAsCoded += std::memcmp(image.getData() + std::size_t(y) * 16384, row.data(), row.size()) == 0;
    EXPECT_EQ(rowsAsCoded, 16384u);
}

TEST_F(TextureField, ImagesBeyondTheLimitAreNotWritten) {
    // decompress refuses a field beyond the limit, so compress writes none:
    // a field that is written can always be read back.
    const CImage large(16384, 8192, 4, CImage::Color);
    ASSERT_NE(large.getData(), nullptr);
    CArray<unsigned char> field;
    getError() = "";
    EXPECT_EQ(compress(large, field, CodecRaw), 0u);
    EXPECT_EQ(errorText(), "Image too large (16384x8192)");
    EXPECT_EQ(field.length(), 0u);
}

TEST_F(TextureField, TruncatedColourMapFieldsFail) {
    const CImage image = sample(64, 64, 3);
    CArray<unsigned char> made;
    ASSERT_GT(compress(image, made, CodecColorMap), 8u);
    const Bytes whole = bytesOf(made);
    // Tries every length from the header plus one byte up to one byte short of the whole field.
    for (std::size_t length = 9; length < whole.size(); ++length) {
        SCOPED_TRACE(testing::Message() << length << " of " << whole.size() << " bytes");
        const Bytes cut = resealed(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(length)));
        // Filled with a marker: a restore that stops early must not pass as one.
        CImage target(64, 64, 3, CImage::Color);
        target.fill(0xA5, 0xA5, 0xA5, 0);
        // A marker-filled target that decodes must equal the source exactly; otherwise the failure
        // text must be the colour map's.
        const bool restored = decompress(cut.data(), unsigned(length), target);
        if (restored)
            EXPECT_EQ(0, std::memcmp(target.getData(), image.getData(), image.size()));
        else
            EXPECT_EQ(errorText(), "Colour map damaged");
        std::unique_ptr<CImage> fresh(decompress(cut.data(), unsigned(length)));
        EXPECT_EQ(fresh != nullptr, restored);
        // Colour-map failures post platform messages; clearing them keeps later checks free of
        // these.
        Platform::clearCapturedMessages();
    }
}

TEST_F(TextureField, PngPayloadIsTheImageUpsideDown) {
    // The stream's first row is the image's bottom row.
    CImage image(2, 2, 3, CImage::Color);
    image.set(0, 0, 255, 0, 0, 0);
    image.set(1, 0, 255, 0, 0, 0);
    image.set(0, 1, 0, 0, 255, 0);
    image.set(1, 1, 0, 0, 255, 0);
    CArray<unsigned char> field;
    ASSERT_GT(compress(image, field, CodecPNG), 8u);
    png_image view;
    std::memset(&view, 0, sizeof view);
    view.version = PNG_IMAGE_VERSION;
    // The payload after the 8-byte header is a standalone PNG stream that libpng's simplified API
    // can read.
    ASSERT_TRUE(png_image_begin_read_from_memory(&view, field.data + 8, field.length() - 8));
    view.format = PNG_FORMAT_RGB;
    Bytes rows(12);
    ASSERT_TRUE(png_image_finish_read(&view, nullptr, rows.data(), 0, nullptr));
    EXPECT_EQ(rows, (Bytes{255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255}));
}

TEST_F(TextureField, CompressionLogTracesEachStep) {
    // The log is opened once per process, so the check runs in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs one PNG compress and one with unknown codec 9, whose log shows only its
    // "compressing" line; the file must equal the expected text exactly, and the child's exit code
    // reports whether it did.
    EXPECT_EXIT(
        {
            CArray<unsigned char> out;
            compress(sample(4, 4, 3), out, CodecPNG);
            compress(sample(4, 4, 3), out, Codec(9));
            const std::string expected =
                std::string("compressing 4*4*3\nconfiguring info...\r\ncreating map...\r\n") +
                "sending map...\r\nwriting png...\r\ncleaning up...\r\ncleaning up...\r\n" +
                "copying compressed image (" + std::to_string(out.length() - 8) +
                " byte(s))...\r\nbuffer resized to " + std::to_string(out.length()) +
                " byte(s)\r\nall done\r\ncompressing 4*4*3\n";
            std::exit(readFile("compression.log") == expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
