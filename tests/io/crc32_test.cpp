/*
 * Tests CRC32 checksums, the lookup table, the streaming sequence and combine, plus fastCompare
 * and crc32reflect from the same header. Results are checked against the standard value 0xCBF43926
 * for "123456789" and against zlib's crc32 on random buffers. The sequence calls are static and
 * share one running state: beginSequence resets it, calcNext feeds segments, and endSequence reads
 * it without closing it.
 */
#include "io/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<unsigned char> randomBytes(std::size_t n, unsigned seed) {
    // A fixed seed gives the same bytes on every run.
    std::mt19937 generator(seed);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(generator());
    return bytes;
}

std::uint32_t zlibCrc(const unsigned char* p, std::size_t n) {
    // zlib's crc32 started from 0 is the reference value.
    return static_cast<std::uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
}

} // namespace

TEST(Crc32, StandardCheckValues) {
    // Empty input gives 0; the one-argument form takes a null-terminated string and agrees with
    // the explicit length.
    EXPECT_EQ(CRC32::getChecksum("", 0u), 0u);
    EXPECT_EQ(CRC32::getChecksum(""), 0u);
    EXPECT_EQ(CRC32::getChecksum("123456789"), 0xCBF43926u);
    EXPECT_EQ(CRC32::getChecksum("abc"), 0x352441C2u);
    EXPECT_EQ(CRC32::getChecksum("abc", 3u), CRC32::getChecksum("abc"));
}

TEST(Crc32, TableIsTheReflectedStandardTable) {
    EXPECT_EQ(crc32_table[0], 0u);
    EXPECT_EQ(crc32_table[1], 0x77073096u);
    // Entry 128 equals the reflected polynomial 0xEDB88320 itself.
    EXPECT_EQ(crc32_table[128], 0xEDB88320u);
    EXPECT_EQ(crc32_table[255], 0x2D02EF8Du);
}

TEST(Crc32, MatchesZlibOnRandomBuffersAtEveryAlignmentAndLength) {
    auto bytes = randomBytes(5000, 7);
    // Offsets 0 to 16 and lengths around 16 and 32 cover unaligned starts and odd tails.
    for (std::size_t offset = 0; offset < 17; ++offset)
        for (std::size_t length : {0u, 1u, 3u, 15u, 16u, 17u, 31u, 33u, 255u, 1000u, 4096u}) {
            ASSERT_EQ(CRC32::getChecksum(bytes.data() + offset, static_cast<unsigned>(length)),
                      zlibCrc(bytes.data() + offset, length))
                << "offset " << offset << " length " << length;
        }
}

TEST(Crc32, SequenceEqualsChecksumOfConcatenation) {
    CRC32::beginSequence();
    CRC32::calcNext("1234", 4);
    CRC32::calcNext("", 0);
    CRC32::calcNext("56789", 5);
    // "1234" + "" + "56789" is "123456789", so the sequence must give the check value.
    EXPECT_EQ(CRC32::endSequence(), 0xCBF43926u);
    // endSequence leaves the sequence open and unchanged.
    EXPECT_EQ(CRC32::endSequence(), 0xCBF43926u);

    auto bytes = randomBytes(100000, 11);
    std::mt19937 generator(3);
    CRC32::beginSequence();
    std::size_t position = 0;
    while (position < bytes.size()) {
        // Segments run from 0 to 699 bytes, empty ones included, and are clamped to what remains.
        std::size_t segment = std::min<std::size_t>(generator() % 700, bytes.size() - position);
        CRC32::calcNext(bytes.data() + position, static_cast<unsigned>(segment));
        position += segment;
    }
    EXPECT_EQ(CRC32::endSequence(), zlibCrc(bytes.data(), bytes.size()));
    // A new sequence starts afresh.
    CRC32::beginSequence();
    // An empty sequence gives 0, like an empty checksum.
    EXPECT_EQ(CRC32::endSequence(), 0u);
}

TEST(Crc32, CombineJoinsChecksumsOfAdjacentBlocks) {
    auto bytes = randomBytes(20000, 5);
    std::mt19937 generator(8);
    for (int i = 0; i < 50; ++i) {
        unsigned split = generator() % 20001;
        // total lies between split and 20000, so the second block may be empty.
        unsigned total = split + generator() % (20001 - split);
        std::uint32_t a = CRC32::getChecksum(bytes.data(), split);
        std::uint32_t b = CRC32::getChecksum(bytes.data() + split, total - split);
        // combine takes the two checksums and the second block's length and returns the checksum
        // of the joined blocks.
        EXPECT_EQ(CRC32::combine(a, b, total - split), zlibCrc(bytes.data(), total)) << split << " " << total;
    }
    EXPECT_EQ(CRC32::combine(0x1234u, 0, 0), 0x1234u);
    // A zero-length second block leaves the first checksum, and an empty first block, checksum 0,
    // gives the second.
    EXPECT_EQ(CRC32::combine(0, 0xCBF43926u, 9), 0xCBF43926u);
}

TEST(Crc32, FastCompareOrdersBySignedWordsThenSignedBytes) {
    struct Case {
        std::vector<unsigned char> a, b;
        int expected;
    } cases[] = {
        {{}, {}, 0},
        {{0, 0, 0, 0x80}, {0, 0, 0, 0}, -1}, // top bit set: a negative word
        {{0, 0, 0, 0}, {0, 0, 0, 0x80}, 1},
        {{0xFF, 0, 0, 0}, {0, 1, 0, 0}, -1},       // the word decides, not the first byte
        {{1, 2, 3, 4, 0x80}, {1, 2, 3, 4, 1}, -1}, // trailing byte, signed
        {{1, 2, 3, 4, 7}, {1, 2, 3, 4, 7}, 0},
        {{1, 2, 3, 5, 0}, {1, 2, 3, 4, 9}, 1},
    };
    for (const auto& c : cases) {
        unsigned n = static_cast<unsigned>(c.a.size());
        EXPECT_EQ(fastCompare(c.a.data(), c.b.data(), n), c.expected) << "length " << n;
    }
    // Unaligned blocks.
    unsigned char raw[9] = {0, 1, 2, 3, 4, 1, 2, 3, 4};
    // raw + 1 and raw + 5 both hold 1, 2, 3, 4 at odd addresses.
    EXPECT_EQ(fastCompare(raw + 1, raw + 5, 4), 0);
}

TEST(Crc32, ReflectReversesTheLowBits) {
    EXPECT_EQ(crc32reflect(1, 8), 0x80u);
    EXPECT_EQ(crc32reflect(0x12345678, 32), 0x1E6A2C48u);
    EXPECT_EQ(crc32reflect(0xFF, 0), 0u);
    // Only the low 4 bits 0001 are reversed, giving 1000 = 0x8.
    EXPECT_EQ(crc32reflect(0xF01, 4), 0x8u); // bits above the count are dropped
}
