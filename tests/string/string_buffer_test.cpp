/*
 * Checks CStringBuffer, a byte buffer with separate length and capacity that either grows or, when
 * built as fixed, refuses appends and sets an overflow flag. Content is read back through
 * content(), which copies length() bytes from root() and copes with a null root. The tests follow
 * the growth rule, refusals that leave the content untouched until reset, insertion and erasure at
 * clipped positions, and copies whose source lies inside the buffer itself. They also cover moving
 * storage with adoptFrom, assignment and copy construction, and several tests check that
 * freeBytes() equals capacity() minus length().
 */
#include "string/str_class.h"
#include "string/string_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string content(const CStringBuffer& buffer) {
    // A buffer that never allocated has a null root, so an empty text is used as the start of the
    // copy.
    return std::string(buffer.root() ? buffer.root() : "", buffer.length());
}

// Creates a buffer of the given capacity holding text, returned by value.
CStringBuffer holding(const char* text, unsigned int size = 1024) {
    CStringBuffer buffer(size);
    buffer << text;
    return buffer;
}

} // namespace

TEST(StringBuffer, GrowsByDoublingUntilTheAppendLeavesAByteFree) {
    // Capacity doubles until held plus appended is strictly below it, keeping one byte free: 1024
    // holding 1000 plus 3500 needs 4500, which neither 2048 nor 4096 holds, so it ends at 8192; a
    // zero-sized buffer starts at 256, and appending exactly 256 to it gives 512.
    struct Case {
        unsigned int size;
        unsigned int held;
        unsigned int appended;
        unsigned int expectedSize;
    } cases[] = {
        {1024, 1000, 30, 2048}, {1024, 1023, 1, 2048}, {1024, 1000, 3500, 8192}, {0, 0, 1, 256},
        {0, 0, 255, 256},       {0, 0, 256, 512},      {1024, 0, 1023, 1024},    {1024, 0, 1024, 2048},
    };
    for (const Case& c : cases) {
        CStringBuffer buffer(c.size);
        const std::string held(c.held, 'h');
        const std::string appended(c.appended, 'a');
        ASSERT_TRUE(buffer.write(held.data(), c.held));
        ASSERT_TRUE(buffer.write(appended.data(), c.appended));
        EXPECT_EQ(buffer.capacity(), c.expectedSize) << c.size << "/" << c.held << "+" << c.appended;
        EXPECT_EQ(buffer.freeBytes(), c.expectedSize - c.held - c.appended);
        EXPECT_EQ(content(buffer), held + appended);
        EXPECT_FALSE(buffer.overflowed());
    }
}

TEST(StringBuffer, LineEndAtOneFreeByteGrows) {
    CStringBuffer buffer(1024);
    const std::string held(1023, 'h');
    buffer.write(held.data(), 1023);
    // 1023 bytes plus the line end reach 1024, which leaves no free byte, so the buffer doubles.
    buffer << StrStream::nl;
    EXPECT_EQ(buffer.capacity(), 2048u);
    EXPECT_EQ(buffer.length(), 1024u);
    EXPECT_EQ(buffer.terminator(), '\n');
}

TEST(StringBuffer, RefusedAppendSetsOverflowAndKeepsContent) {
    // A false second argument builds a buffer that does not grow, as isGrowable() confirms in a
    // later test.
    CStringBuffer fixed(8, false);
    fixed << "abcd";
    EXPECT_FALSE(fixed.write("efgh", 4)); // needs a free byte to spare
    EXPECT_FALSE(fixed.insert(0, "xyzw", 4));
    // allocate follows the same rule: 4 more bytes would fill all 8.
    EXPECT_FALSE(fixed.allocate(4));
    EXPECT_TRUE(fixed.overflowed());
    EXPECT_EQ(content(fixed), "abcd");
    EXPECT_EQ(fixed.capacity(), 8u);
    // The overflow flag stays set, yet appends that fit still succeed; 7 bytes leave the required
    // free byte.
    EXPECT_TRUE(fixed.write("efg", 3));
    EXPECT_EQ(content(fixed), "abcdefg");
    // reset clears the content and the flag but keeps the storage size.
    fixed.reset();
    EXPECT_FALSE(fixed.overflowed());
    EXPECT_EQ(fixed.length(), 0u);
    EXPECT_EQ(fixed.capacity(), 8u);
}

TEST(StringBuffer, SizeBeyondThirtyTwoBitsIsRefusedWithoutAllocating) {
    // Each of these sizes is refused before any storage is obtained, so capacity stays 0 and root
    // stays null.
    for (unsigned int n : {0x80000000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        CStringBuffer buffer(0);
        EXPECT_FALSE(buffer.allocate(n)) << n;
        EXPECT_TRUE(buffer.overflowed());
        EXPECT_EQ(buffer.capacity(), 0u);
        EXPECT_EQ(buffer.root(), nullptr);
    }
    CStringBuffer small(16);
    small << "abc";
    // A count that cannot fit is refused before anything is copied.
    EXPECT_FALSE(small.write("x", 0xFFFFFFFFu));
    EXPECT_EQ(content(small), "abc");
    EXPECT_EQ(small.capacity(), 16u);
}

TEST(StringBuffer, StreamsTextsStringsLineEndsAndBlankRuns) {
    CStringBuffer buffer(16);
    const char* none = nullptr;
    // A null text, blank runs of zero or negative length and an empty CString append nothing;
    // TSpace(3) adds three blanks.
    buffer << "ab" << CString("cd") << StrStream::nl << StrStream::TSpace(3) << none << StrStream::TSpace(0)
           << StrStream::TSpace(-3) << CString() << "e";
    EXPECT_EQ(content(buffer), "abcd\n   e");
    EXPECT_EQ(buffer.freeBytes(), 16u - 9u);
}

TEST(StringBuffer, InsertsBeforeAClippedPosition) {
    // Positions are 0-based and clipped to the length, so 100 appends just as 3 does; an empty
    // insertion still succeeds.
    struct Case {
        unsigned int position;
        const char* bytes;
        const char* expected;
    } cases[] = {
        {100, "x", "abcx"}, {3, "x", "abcx"}, {0, "xy", "xyabc"}, {1, "Z", "aZbc"}, {2, "", "abc"},
    };
    for (const Case& c : cases) {
        CStringBuffer buffer = holding("abc");
        EXPECT_TRUE(buffer.insert(c.position, c.bytes, unsigned(std::strlen(c.bytes))));
        EXPECT_EQ(content(buffer), c.expected) << c.position << " " << c.bytes;
    }
    CStringBuffer buffer = holding("abc");
    // The character and CString overloads clip the same way.
    EXPECT_TRUE(buffer.insert(100, 'x'));
    EXPECT_TRUE(buffer.insert(1, CString("-")));
    EXPECT_TRUE(buffer.insert(0, CString()));
    EXPECT_EQ(content(buffer), "a-bcx");
}

TEST(StringBuffer, CopiesFromItsOwnContentAcrossGrowth) {
    // Capacity 4 holding "abc" must grow to take 3 more bytes, so the source, which points into
    // the old block, has to be read before that block is released.
    CStringBuffer appended = holding("abc", 4);
    EXPECT_TRUE(appended.write(appended.root(), 3));
    EXPECT_EQ(content(appended), "abcabc");
    EXPECT_EQ(appended.capacity(), 8u);

    CStringBuffer inserted = holding("abc", 4);
    EXPECT_TRUE(inserted.insert(0, inserted.root() + 1, 2));
    EXPECT_EQ(content(inserted), "bcabc");

    CStringBuffer inPlace = holding("abcd", 64);
    // The source overlaps the bytes being moved; the result shows that the original "abcd" is
    // inserted, not the shifted bytes.
    EXPECT_TRUE(inPlace.insert(1, inPlace.root(), 4));
    EXPECT_EQ(content(inPlace), "aabcdbcd");
}

TEST(StringBuffer, ErasesAClippedRange) {
    // erase clips the count to the content but fails when the position is at or past the end: {6,
    // 1} returns false and keeps "abcdef", while {5, 0} succeeds and changes nothing.
    struct Case {
        unsigned int position;
        unsigned int count;
        bool result;
        const char* expected;
    } cases[] = {
        {1, 100, true, "a"}, {6, 1, false, "abcdef"}, {2, 2, true, "abef"},
        {0, 6, true, ""},    {5, 0, true, "abcdef"},
    };
    for (const Case& c : cases) {
        CStringBuffer buffer = holding("abcdef");
        EXPECT_EQ(buffer.erase(c.position, c.count), c.result) << c.position << "," << c.count;
        EXPECT_EQ(content(buffer), c.expected);
        EXPECT_EQ(buffer.freeBytes(), 1024u - buffer.length());
    }
}

TEST(StringBuffer, TerminatorIsTheLastByte) {
    // An empty buffer, allocated or not, reports 0.
    EXPECT_EQ(CStringBuffer().terminator(), 0);
    EXPECT_EQ(CStringBuffer(0).terminator(), 0);
    EXPECT_EQ(holding("ab").terminator(), 'b');
}

TEST(StringBuffer, AdoptFromTakesTheStorageAndLeavesTheSourceEmpty) {
    CStringBuffer source = holding("payload", 64);
    const char* storage = source.root();
    CStringBuffer target = holding("old");
    // adoptFrom moves the pointer itself, so target ends with source's block and capacity, and
    // source is left with no storage.
    target.adoptFrom(source);
    EXPECT_EQ(target.root(), storage);
    EXPECT_EQ(content(target), "payload");
    EXPECT_EQ(target.capacity(), 64u);
    EXPECT_EQ(source.root(), nullptr);
    EXPECT_EQ(source.length(), 0u);
    EXPECT_EQ(source.capacity(), 0u);
    EXPECT_EQ(source.freeBytes(), 0u);
    source << "x";
    // The emptied source still grows, starting from 256 as any zero-sized buffer does.
    EXPECT_EQ(source.capacity(), 256u);
    EXPECT_EQ(content(source), "x");

    // Adopting from itself must not drop the content.
    target.adoptFrom(target);
    EXPECT_EQ(content(target), "payload");
}

TEST(StringBuffer, AssignmentAndCopyTakeContentSizeAndGrowability) {
    CStringBuffer target = holding("abcdef", 32);
    CStringBuffer source = holding("xyz", 16);
    // Assignment gives target the source's capacity as well as its content, so 32 becomes 16.
    target = source;
    EXPECT_EQ(content(target), "xyz");
    EXPECT_EQ(target.capacity(), 16u);
    EXPECT_EQ(target.freeBytes(), 13u);

    CStringBuffer sameSize = holding("abcdef", 16);
    const char* storage = sameSize.root();
    sameSize = source;
    // When the capacities already match, the existing block is reused.
    EXPECT_EQ(sameSize.root(), storage);
    EXPECT_EQ(content(sameSize), "xyz");

    CStringBuffer fixed(8, false);
    // Seven bytes fill 8 while leaving the required free byte, so "h" is refused and sets the
    // overflow flag.
    fixed << "abcdefg"
          << "h";
    ASSERT_TRUE(fixed.overflowed());
    // A copy takes the content and non-growability but starts with the overflow flag clear and
    // with its own block.
    CStringBuffer copy(fixed);
    EXPECT_FALSE(copy.overflowed());
    EXPECT_FALSE(copy.isGrowable());
    EXPECT_EQ(content(copy), "abcdefg");
    EXPECT_NE(copy.root(), fixed.root());
    fixed = fixed;
    EXPECT_EQ(content(fixed), "abcdefg");

    CStringBuffer fromText = holding("previous");
    fromText = CString("new");
    EXPECT_EQ(content(fromText), "new");
}

TEST(StringBuffer, ResizeAlwaysReplacesTheStorage) {
    CStringBuffer buffer = holding("abc", 64);
    // Even at the same size, the content is dropped and the length returns to 0.
    buffer.resize(64);
    EXPECT_EQ(buffer.length(), 0u);
    EXPECT_EQ(buffer.capacity(), 64u);
    EXPECT_EQ(buffer.freeBytes(), 64u);
    // Size 0 releases the storage altogether.
    buffer.resize(0);
    EXPECT_EQ(buffer.root(), nullptr);
    EXPECT_EQ(buffer.capacity(), 0u);
}

TEST(StringBuffer, ToStringCopiesExactlyTheContent) {
    CStringBuffer buffer(4);
    // A buffer with nothing written yields an empty string.
    EXPECT_EQ(buffer.toString().Length(), 0u);
    buffer << "line" << StrStream::nl << "two";
    // The 8 bytes exceed the initial capacity of 4, so this also covers a buffer that grew; the
    // result is a separate copy.
    const CString text = buffer.toString();
    EXPECT_EQ(text.Length(), 8u);
    EXPECT_STREQ(text.c_str(), "line\ntwo");
    EXPECT_NE(text.c_str(), buffer.root());
}
