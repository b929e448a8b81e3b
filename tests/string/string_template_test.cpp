/*
 * Tests CStringTemplate<char>, a string whose copies share one counted block and whose empty
 * values all point at TString::sz with a share count of 0. Assignment, setLength and deserialize
 * detach a shared block before changing it, so other owners keep their text, and text taken from
 * inside the string's own block is copied before that block is released. Serialization writes an
 * optional four-byte little-endian count followed by the raw bytes. Deserializing damaged input
 * must fail and leave the string and its sharing as they were. The last test round-trips a CArray
 * of these strings through the same memory streams.
 */
#include "string/string_template.h"

#include "container/array.h"
#include "support/memory_stream.h"

#include <gtest/gtest.h>

#include <string>

using TString = CStringTemplate<char>;

// The empty text must exist before any static constructor runs.
static_assert(TString::sz == TString::zero, "the empty text is a compile-time constant");

namespace {

// Uses length() so embedded NUL bytes are compared too.
std::string text(const TString& s) {
    return std::string(s.c_str(), s.length());
}

std::vector<unsigned char> bytes(const std::string& s) {
    return std::vector<unsigned char>(s.begin(), s.end());
}

} // namespace

TEST(StringTemplate, EmptyStringsUseTheSharedEmptyText) {
    const TString none;
    const TString fromEmpty("");
    // A null pointer is accepted and yields the same empty string as "".
    const TString fromNull(static_cast<const char*>(nullptr));
    for (const TString* s : {&none, &fromEmpty, &fromNull}) {
        EXPECT_EQ(s->c_str(), TString::sz);
        EXPECT_EQ(s->length(), 0u);
        EXPECT_EQ(s->shareCount(), 0u);
    }
    // Copying and assigning empty strings keeps the shared empty text instead of allocating.
    TString copy(none);
    copy = fromEmpty;
    EXPECT_EQ(copy.c_str(), TString::sz);
}

TEST(StringTemplate, CopiesShareOneCountedBlock) {
    TString first("abc");
    // A freshly built non-empty string is the only owner of its block.
    EXPECT_EQ(first.shareCount(), 1u);
    {
        TString second;
        second = first;
        TString third(second);
        EXPECT_EQ(second.c_str(), first.c_str());
        EXPECT_EQ(third.c_str(), first.c_str());
        // Both copy construction and assignment add an owner instead of copying the text.
        EXPECT_EQ(first.shareCount(), 3u);
    }
    // Leaving the scope releases two owners, so first is alone again.
    EXPECT_EQ(first.shareCount(), 1u);
    EXPECT_EQ(text(first), "abc");

    // The last owner frees the block whichever it is (ASan reports a double
    // free or a leak otherwise).
    TString* a = new TString("xyz");
    TString* b = new TString(*a);
    delete a;
    EXPECT_EQ(text(*b), "xyz");
    EXPECT_EQ(b->shareCount(), 1u);
    delete b;
}

TEST(StringTemplate, AssignmentToItselfOrItsOwnTextChangesNothing) {
    TString s("abc");
    TString other(s);
    const char* block = s.c_str();
    TString& alias = s;
    // Each assignment gives s its own text or a string that shares its block, so the block and the
    // count of 2 stay the same.
    s = alias;
    s = other;
    s = s.c_str();
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.shareCount(), 2u);
    EXPECT_EQ(text(s), "abc");
}

TEST(StringTemplate, TextAssignmentReusesOnlyAnUnsharedBlockOfTheSameLength) {
    TString own("xyz");
    const char* block = own.c_str();
    // The block is unshared and "abc" has the same length as "xyz", so it is overwritten in place.
    own = "abc";
    EXPECT_EQ(own.c_str(), block);
    EXPECT_EQ(text(own), "abc");

    TString shared(own);
    // With the block shared, assignment takes a new block and drops one owner from the old one,
    // which shared keeps with its old text.
    own = "def";
    EXPECT_NE(own.c_str(), block);
    EXPECT_EQ(text(own), "def");
    EXPECT_EQ(text(shared), "abc");
    EXPECT_EQ(shared.shareCount(), 1u);

    own = "longer";
    EXPECT_EQ(text(own), "longer");
    // Assigning "" or null releases the block and returns to TString::sz.
    own = "";
    EXPECT_EQ(own.c_str(), TString::sz);
    own = "again";
    own = static_cast<const char*>(nullptr);
    EXPECT_EQ(own.c_str(), TString::sz);
}

TEST(StringTemplate, TextFromInsideItsOwnBlockIsCopiedBeforeRelease) {
    TString s("hello");
    // The pointer lies inside the block being replaced, so the text must be read before that block
    // is released; assign with an explicit count follows the same rule.
    s = s.c_str() + 2;
    EXPECT_EQ(text(s), "llo");
    s.assign(s.c_str() + 1, 1);
    EXPECT_EQ(text(s), "l");
}

TEST(StringTemplate, SetLengthCopiesOnWriteAndResizes) {
    TString s("abcdef");
    TString shared(s);
    const char* block = s.c_str();
    // setLength detaches a shared block even when the length does not change, so s gets a new
    // block and shared keeps the old one.
    s.setLength(6);
    EXPECT_NE(s.c_str(), block);
    EXPECT_EQ(text(s), "abcdef");
    EXPECT_EQ(s.shareCount(), 1u);
    EXPECT_EQ(shared.shareCount(), 1u);
    EXPECT_EQ(shared.c_str(), block);

    const char* privateBlock = s.c_str();
    // An unshared block is kept when the length is unchanged.
    s.setLength(6);
    EXPECT_EQ(s.c_str(), privateBlock);

    // After detaching, writes through c_str() no longer reach the other string.
    s.c_str()[0] = 'A';
    EXPECT_EQ(text(shared), "abcdef");

    // Shrinking puts a NUL at the new end.
    s.setLength(3);
    EXPECT_EQ(text(s), "Abc");
    EXPECT_EQ(s.c_str()[3], '\0');
    // Growing keeps the first characters and terminates at the new length; the bytes in between
    // are not checked.
    s.setLength(5);
    EXPECT_EQ(std::string(s.c_str(), 3), "Abc");
    EXPECT_EQ(s.c_str()[5], '\0');
    // Length 0 returns to the shared empty text.
    s.setLength(0);
    EXPECT_EQ(s.c_str(), TString::sz);
    EXPECT_EQ(s.length(), 0u);
}

TEST(StringTemplate, SerializesWithAndWithoutCount) {
    const TString s("abc");
    MemoryWriteStream counted;
    ASSERT_TRUE(s.serialize(counted, true));
    // The counted form is a four-byte little-endian length followed by the characters, 4 + 3 = 7
    // bytes, which serialSize(true) also reports.
    EXPECT_EQ(counted.bytes, (std::vector<unsigned char>{3, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(s.serialSize(true), 7u);
    MemoryWriteStream bare;
    ASSERT_TRUE(s.serialize(bare, false));
    EXPECT_EQ(bare.bytes, bytes("abc"));
    EXPECT_EQ(s.serialSize(false), 3u);

    MemoryWriteStream failing(2);
    // serialize returns false when the stream refuses the write.
    EXPECT_FALSE(s.serialize(failing, true));

    TString back;
    MemoryReadStream in(counted.bytes);
    // OwnCount makes deserialize read the length from the stream; every byte is consumed.
    ASSERT_TRUE(back.deserialize(in, ISerializable::OwnCount));
    EXPECT_EQ(text(back), "abc");
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(StringTemplate, DeserializeKeepsNulBytes) {
    TString s;
    MemoryReadStream in(std::vector<unsigned char>{'a', 0, 'b'});
    // Passing 3 reads a bare section of three bytes, NUL included, with no count.
    ASSERT_TRUE(s.deserialize(in, 3));
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(text(s), std::string("a\0b", 3));
}

TEST(StringTemplate, DeserializeIntoASharedStringLeavesTheOtherOwnerAlone) {
    TString s("old");
    TString other(s);
    MemoryReadStream in(bytes("new"));
    // Reading into a shared string detaches it first.
    ASSERT_TRUE(s.deserialize(in, 3));
    EXPECT_EQ(text(s), "new");
    EXPECT_EQ(text(other), "old");
    EXPECT_EQ(other.shareCount(), 1u);
}

TEST(StringTemplate, DamagedSerialFormFailsAndKeepsTheOldText) {
    // Each stream has a damaged count or section length; deserialize must fail without touching s,
    // which still shares its block with other.
    struct Case {
        const char* what;
        std::vector<unsigned char> stream;
        unsigned int sectionSize;
    } cases[] = {
        {"all-ones count", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}, ISerializable::OwnCount},
        {"count beyond the data", {10, 0, 0, 0, 'a', 'b', 'c'}, ISerializable::OwnCount},
        {"huge count", {0x00, 0x00, 0x00, 0x40, 'a'}, ISerializable::OwnCount},
        {"truncated count", {3, 0}, ISerializable::OwnCount},
        {"section beyond the data", {'a', 'b'}, 5},
        {"huge section", {'a', 'b'}, 0xFFFFFFFEu},
    };
    for (const Case& c : cases) {
        TString s("keep");
        TString other(s);
        MemoryReadStream in(c.stream);
        EXPECT_FALSE(s.deserialize(in, c.sectionSize)) << c.what;
        EXPECT_EQ(text(s), "keep") << c.what;
        EXPECT_EQ(s.c_str(), other.c_str()) << c.what;
        EXPECT_EQ(s.shareCount(), 2u) << c.what;
    }
}

TEST(StringTemplate, LongTextsRoundTrip) {
    // A 3 MiB text with a NUL in the middle checks that the length comes from the count, not from
    // the first zero byte.
    std::string longText(3u << 20, 'q');
    longText[12345] = '\0';
    longText.back() = 'z';
    const TString s(longText.data(), unsigned(longText.size()));
    MemoryWriteStream out;
    ASSERT_TRUE(s.serialize(out, true));
    TString back;
    MemoryReadStream in(out.bytes);
    ASSERT_TRUE(back.deserialize(in, ISerializable::OwnCount));
    EXPECT_EQ(text(back), longText);
}

TEST(StringTemplate, ArraysOfSharedStringsRoundTrip) {
    // Element 1 is never assigned and stays empty.
    CArray<TString> strings(3);
    strings[0] = "ab";
    strings[2] = "cde";
    MemoryWriteStream out;
    ASSERT_TRUE(strings.serialize(out, true));
    // Four leading bytes for the array, then each string with its own four-byte count: 4 + 2 for
    // "ab", 4 for the empty one and 4 + 3 for "cde".
    EXPECT_EQ(out.bytes.size(), 4u + 6u + 4u + 7u);
    CArray<TString> back;
    MemoryReadStream in(out.bytes);
    ASSERT_TRUE(back.deserialize(in, ISerializable::OwnCount));
    ASSERT_EQ(back.length(), 3u);
    EXPECT_EQ(text(back[0]), "ab");
    EXPECT_EQ(text(back[1]), "");
    EXPECT_EQ(text(back[2]), "cde");
}
