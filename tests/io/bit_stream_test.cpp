/*
 * Tests CBitStream, which writes and reads bit fields in a caller's byte array, either writable or
 * read-only. Each test builds a stream over a small array and drives pushes, gets, seeks, drops
 * and mark/recall pairs. It then checks the raw bytes, the position from tellBits or tellSize, and
 * the error flag. Bits gather right-aligned in the current byte until finalize shifts the last
 * partial byte left, and definalize shifts it back, so writing resumes only after definalize.
 * Failures set error instead of throwing, and reset clears both the error and the position.
 */
#include "io/bit_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

TEST(BitStream, BitsArePackedMostSignificantFirstAfterFinalize) {
    unsigned char buffer[2] = {0, 0};
    CBitStream stream(buffer, 2);
    // Pushing 1, 0, 1 gives 0b101 = 0x05 in the low bits; finalize shifts it left by the five
    // unused bits, 0x05 << 5 = 0xA0.
    stream.push(1);
    stream.push(0);
    stream.push(1);
    EXPECT_EQ(buffer[0], 0x05); // right-aligned while writing
    // tellSize rounds the three bits up to one whole byte.
    EXPECT_EQ(stream.tellSize(), 1u);
    stream.finalize();
    EXPECT_EQ(buffer[0], 0xA0);
    stream.definalize();
    EXPECT_EQ(buffer[0], 0x05);
    EXPECT_FALSE(stream.error);
}

TEST(BitStream, FieldIsLowByteThenLowBitsOfTheNext) {
    std::uint32_t value = 0xABC; // little-endian: BC 0A 00 00
    unsigned char buffer[2] = {0xFF, 0xFF};
    CBitStream writer(buffer, 2);
    // Twelve bits take the whole first byte 0xBC, then the low nibble 0xA of the next byte; after
    // finalize that nibble is left-aligned, 0xA << 4 = 0xA0, and reading puts it back
    // right-aligned as 0x0A.
    writer.push(&value, 12);
    writer.finalize();
    EXPECT_EQ(buffer[0], 0xBC);
    EXPECT_EQ(buffer[1], 0xA0); // bits 1010, then left-aligned
    EXPECT_EQ(writer.tellSize(), 2u);

    unsigned char out[2] = {0, 0};
    // Passing a const pointer builds a read-only stream; the next test shows that writing through
    // one fails.
    CBitStream reader(static_cast<const unsigned char*>(buffer), 2);
    reader.get(out, 12);
    EXPECT_EQ(out[0], 0xBC);
    EXPECT_EQ(out[1], 0x0A);
    EXPECT_FALSE(reader.error);
}

TEST(BitStream, WritesThatDoNotFitSetTheErrorFlag) {
    unsigned char buffer[1] = {0};
    CBitStream stream(buffer, 1);
    std::uint16_t nine = 0x1FF;
    // Only 8 of the 9 bits fit: those 8 are written, the position stops at 8 and error is set.
    stream.push(&nine, 9);
    EXPECT_TRUE(stream.error);
    EXPECT_EQ(stream.tellBits(), 8u);
    EXPECT_EQ(buffer[0], 0xFF);
    stream.reset();
    EXPECT_FALSE(stream.error);
    EXPECT_EQ(stream.tellBits(), 0u);

    const unsigned char constant[1] = {0x5A};
    CBitStream readOnly(constant, 1);
    // Unary plus turns each capture-less lambda into a plain function pointer, so the braced list
    // has one element type; each write, drop and dropTo on the read-only stream must set error and
    // leave the constant byte alone.
    for (auto operation : {+[](CBitStream& s) { s.push(1); },
                           +[](CBitStream& s) {
                               unsigned char b = 3;
                               s.push(&b, 2);
                           },
                           +[](CBitStream& s) { s.drop(); }, +[](CBitStream& s) { s.dropTo(0); }}) {
        readOnly.reset();
        operation(readOnly);
        EXPECT_TRUE(readOnly.error);
    }
    EXPECT_EQ(constant[0], 0x5A);
}

TEST(BitStream, MarksTakeBackOrKeepWhatWasWritten) {
    unsigned char buffer[2] = {0, 0};
    CBitStream stream(buffer, 2);
    std::uint8_t head = 0x5; // 101
    stream.push(&head, 3);
    // mark saves position 3. dropRecall returns there and removes the three bits written since,
    // restoring 0x05. positionRecall only moves the position back and leaves the bit in the byte.
    // ignoreRecall keeps the new position and only pops the mark.
    stream.mark();
    stream.push(1);
    stream.push(1);
    stream.push(0);
    stream.dropRecall();
    EXPECT_EQ(stream.tellBits(), 3u);
    EXPECT_EQ(buffer[0], 0x05);
    stream.push(0);
    stream.finalize();
    // After the extra 0 the four bits are 1010 = 0x0A; finalize shifts by four to 0xA0, and
    // definalize restores 0x0A before writing continues.
    EXPECT_EQ(buffer[0], 0xA0);
    stream.definalize();

    stream.mark();
    stream.push(1);
    stream.positionRecall(); // position back, bit kept in the byte
    EXPECT_EQ(stream.tellBits(), 4u);
    // Pushing 1 at position 4 made 10101 = 0x15; the byte keeps it although the position is back
    // at 4.
    EXPECT_EQ(buffer[0], 0x15);

    stream.mark();
    stream.push(1);
    stream.ignoreRecall();
    EXPECT_EQ(stream.tellBits(), 5u);
    EXPECT_EQ(stream.markCount, 0u);
    EXPECT_FALSE(stream.error);
}

TEST(BitStream, SizesAndDrops) {
    unsigned char buffer[4] = {};
    CBitStream stream(buffer, 4);
    struct {
        unsigned position, size;
    } sizes[] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {32, 4}};
    for (auto c : sizes) {
        // tellSize is the bit position rounded up to bytes: 9 bits need 2 bytes, 32 need 4.
        stream.seek(c.position);
        EXPECT_EQ(stream.tellSize(), c.size) << c.position;
    }
    stream.seek(3);
    // Dropping 5 bits from position 3 stops at zero, and a further drop at zero leaves error
    // clear.
    stream.drop(5);
    EXPECT_EQ(stream.tellBits(), 0u);
    stream.drop();
    EXPECT_EQ(stream.tellBits(), 0u);
    EXPECT_FALSE(stream.error);
}

// Removing many bits at once leaves every byte as removing them one at a
// time does, also from positions a seek moved past the buffer.
TEST(BitStream, DropsMatchRemovingOneBitAtATime) {
    struct Case {
        unsigned from, to;
    } cases[] = {{13, 13}, {13, 12}, {13, 8},   {13, 5},          {40, 3},
                 {40, 0},  {64, 9},  {100, 20}, {0xFFFFFFF0u, 0}, {0xFFFFFFF0u, 61}};
    for (const Case& c : cases) {
        std::vector<unsigned char> original(8);
        for (std::size_t i = 0; i < original.size(); ++i)
            original[i] = static_cast<unsigned char>(0x9D * (i + 1));
        std::vector<unsigned char> expected = original;
        // Removing the bit just below position p shifts byte (p - 1) / 8 right by one, matching
        // the right-aligned packing. For {13, 5}, byte 1 shifts five times and byte 0 three times.
        // A position past the 64 buffer bits is set to 65, so the decrement lands on 64 and the
        // loop skips the empty range.
        for (unsigned position = c.from; position > c.to; --position)
            if (position - 1 < 64)
                expected[(position - 1) / 8] >>= 1;
            else
                position = 65; // the bits past the buffer hold nothing

        std::vector<unsigned char> dropped = original, droppedTo = original;
        CBitStream byCount(dropped.data(), 8), byPosition(droppedTo.data(), 8);
        // Starting points past the buffer, up to 0xFFFFFFF0 near the unsigned limit, must change
        // only the bytes the model expects.
        byCount.seek(c.from);
        byCount.drop(c.from - c.to);
        byPosition.seek(c.from);
        byPosition.dropTo(c.to);
        EXPECT_EQ(dropped, expected) << c.from << " to " << c.to;
        EXPECT_EQ(droppedTo, expected) << c.from << " to " << c.to;
        EXPECT_EQ(byCount.tellBits(), c.to);
        EXPECT_EQ(byPosition.tellBits(), c.to);
    }
}

TEST(BitStream, LongFieldsBeyond2048BitsAreNotWrapped) {
    std::vector<unsigned char> source(300);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<unsigned char>(i * 7 + 1);
    std::vector<unsigned char> buffer(301, 0);
    CBitStream writer(buffer.data(), 301);
    // A 2400-bit field must copy all 300 bytes in order; the 301st byte is spare room.
    writer.push(source.data(), 300 * 8);
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 300), source);
}

TEST(BitStream, ReadsPastTheEndFailCleanly) {
    const unsigned char data[1] = {0xFF};
    CBitStream reader(data, 1);
    unsigned char out[2] = {0, 0};
    reader.get(out, 8);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_FALSE(reader.error);
    // With all 8 bits read, a further get returns 0 and sets error.
    EXPECT_EQ(reader.get(), 0);
    EXPECT_TRUE(reader.error);
    // A field longer than what remains is not read at all: the position
    // and the caller's buffer stay as they were.
    const struct { unsigned start, bits; } tooLong[] = {{0, 9}, {4, 12}, {8, 1}, {9, 0}};
    for (const auto& c : tooLong) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.bits);
        reader.reset();
        unsigned char target[2] = {0x5A, 0x5A};
        // The start argument places the position, so a failed read leaves it at c.start; {9, 0}
        // fails even for zero bits because it starts past the 8-bit end.
        reader.get(c.start, target, c.bits);
        EXPECT_TRUE(reader.error);
        EXPECT_EQ(reader.tellBits(), c.start);
        EXPECT_EQ(target[0], 0x5A);
        EXPECT_EQ(target[1], 0x5A);
    }
    reader.reset();
    // Out of range, get and showByte both yield 0 with error set.
    EXPECT_EQ(reader.get(1000000u), 0);
    EXPECT_EQ(reader.showByte(), 0);
    EXPECT_TRUE(reader.error);

    // Seeking far beyond a writable buffer and removing bits writes nothing.
    unsigned char buffer[1] = {0x11};
    CBitStream writer(buffer, 1);
    // Seeking, dropping and finalizing far past the buffer leave its byte untouched; only the push
    // reports an error.
    writer.seek(100000);
    writer.drop(5);
    writer.finalize();
    writer.push(1);
    EXPECT_TRUE(writer.error);
    EXPECT_EQ(buffer[0], 0x11);
}

TEST(BitStream, UnbalancedMarksSetTheErrorFlag) {
    unsigned char buffer[1] = {};
    CBitStream stream(buffer, 1);
    // A recall without a mark is an error.
    stream.dropRecall();
    EXPECT_TRUE(stream.error);
    stream.reset();
    for (unsigned i = 0; i < CBitStream::MaxMarks + 5; ++i)
        stream.mark();
    EXPECT_TRUE(stream.error);
    // reset clears the error and position but keeps the marks. The five overflowed recalls fail
    // and leave the position at 1, and the sixth uses the top stored mark, saved at 0.
    stream.reset();
    // The marks past the stack are paired with their recalls; the ones below
    // still work.
    stream.push(1);
    for (unsigned i = 0; i < 5; ++i)
        stream.positionRecall();
    EXPECT_TRUE(stream.error);
    EXPECT_EQ(stream.tellBits(), 1u);
    stream.positionRecall();
    EXPECT_EQ(stream.tellBits(), 0u);
}

TEST(BitStream, RandomFieldsRoundTripWithTentativeWrites) {
    std::mt19937 generator(42);
    std::vector<unsigned char> buffer(4096, 0xCC);
    CBitStream writer(buffer.data(), static_cast<unsigned>(buffer.size()));
    std::vector<std::pair<std::uint32_t, unsigned>> fields;
    while (writer.tellBits() < 30000) {
        unsigned bits = 1 + generator() % 32;
        // The bits == 32 case avoids 1u << 32, which is undefined for a 32-bit unsigned.
        std::uint32_t value = generator() & (bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1));
        if (generator() % 4 == 0) {
            // A tentative field that is taken back.
            writer.mark();
            std::uint32_t junk = generator();
            writer.push(&junk, 1 + generator() % 32);
            // The tentative field is removed entirely, so the reader sees only the kept fields, in
            // order.
            writer.dropRecall();
        }
        // Fields go out as whole bytes in memory order, then the low bits.
        unsigned char bytes[4];
        std::memcpy(bytes, &value, 4);
        writer.push(bytes, bits);
        fields.emplace_back(value, bits);
    }
    writer.finalize();
    ASSERT_FALSE(writer.error);

    // The reader covers exactly the finalized bytes, so any extra read past the last field would
    // set error.
    CBitStream reader(static_cast<const unsigned char*>(buffer.data()), writer.tellSize());
    for (auto [value, bits] : fields) {
        unsigned char bytes[4] = {0, 0, 0, 0};
        reader.get(bytes, bits);
        std::uint32_t read;
        std::memcpy(&read, bytes, 4);
        ASSERT_EQ(read, value) << bits;
    }
    EXPECT_FALSE(reader.error);
}
