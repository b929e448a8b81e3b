/*
 * Tests CString construction from texts, wide texts, arrays and numbers. It also covers
 * assignment, one-based indexing, length changes, concatenation with its corruption check,
 * comparison, and serialization. Empty strings point at the shared static byte zc instead of
 * owning a block, and many checks compare c_str() with &zc to confirm that. Serialization runs
 * through in-memory streams, where the bytes {3, 0, 0, 0} and 210000's encoding show a four-byte
 * little-endian count before the text.
 */
#include "string/str_class.h"

#include "support/memory_stream.h"

#include "platform/process.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

std::string text(const CString& s) {
    return std::string(s.c_str(), s.Length());
}

} // namespace

TEST(CStringConstruction, EmptyFormsShareTheStaticByte) {
    // Every empty form points at zc, including a null narrow or wide pointer and an explicit
    // length of 0.
    CString a, b(""), c(static_cast<const char*>(nullptr)), d(static_cast<const wchar_t*>(nullptr));
    CString e(std::string("abc").c_str(), 0);
    for (const CString* s : {&a, &b, &c, &d, &e}) {
        EXPECT_EQ(s->Length(), 0u);
        EXPECT_EQ(s->c_str(), &zc);
    }
    // A stray write through an empty string is undone by the next one.
    a.c_str()[0] = 'x';
    CString next;
    EXPECT_STREQ(next.c_str(), "");
    // b also points at zc, so it reads empty again as well.
    EXPECT_STREQ(b.c_str(), "");
}

TEST(CStringConstruction, FromTexts) {
    EXPECT_EQ(text(CString("hello")), "hello");
    EXPECT_EQ(text(CString("hello", 3)), "hel");

    // strncpy semantics: a short text is padded and keeps the given length.
    CString padded("xy", 3);
    EXPECT_EQ(padded.Length(), 3u);
    EXPECT_STREQ(padded.c_str(), "xy");

    CString wide(L"AB");
    EXPECT_EQ(text(wide), "AB");
    const wchar_t high[] = {wchar_t(0x141), wchar_t('z'), 0};
    // Only the low byte of each wide character is kept, so 0x141 becomes 0x41, 'A'.
    EXPECT_EQ(text(CString(high)), "Az");
    EXPECT_EQ(text(CString(L"ABCD", 2)), "AB");

    // A '\0' character still makes a one-character string.
    CString nul('\0');
    EXPECT_EQ(nul.Length(), 1u);
    EXPECT_EQ(text(CString('q')), "q");

    CArray<char> array(4);
    std::memcpy(array.data, "ab\0c", 4);
    // Converting an array stops at the first nul, so "ab\0c" gives "ab".
    EXPECT_EQ(text(CString(array)), "ab");
    CArray<char> full(0); // one element, no terminator written by us
    full.data[0] = 'z';
    EXPECT_EQ(text(CString(full)), "z");
    CArray<char> none;
    // A freed array has no data and converts to an empty string.
    none.free();
    EXPECT_EQ(CString(none).Length(), 0u);

    CString unfilled{CStringNoConstruct()};
    EXPECT_EQ(unfilled.c_str(), nullptr);
    // An unfilled string has a null pointer and 0xFFFFFFFF as its length; assigning a text fills
    // it.
    EXPECT_EQ(unfilled.Length(), 0xFFFFFFFFu);
    unfilled = "now filled";
    EXPECT_EQ(text(unfilled), "now filled");
}

TEST(CStringConstruction, FromNumbers) {
    EXPECT_EQ(text(CString(INT_MIN)), "-2147483648");
    EXPECT_EQ(text(CString(short(-32768))), "-32768");
    EXPECT_EQ(text(CString(0u)), "0");
    EXPECT_EQ(text(CString(ULLONG_MAX)), "18446744073709551615");
    EXPECT_EQ(text(CString(LLONG_MIN)), "-9223372036854775808");
    EXPECT_EQ(text(CString(LONG_MAX)), std::to_string(LONG_MAX));
    EXPECT_EQ(text(CString((unsigned short)65535)), "65535");
    EXPECT_EQ(text(CString(2.5f)), "2.5");
    EXPECT_EQ(text(CString(2147483648.0)), "2.14748e9");
    EXPECT_EQ(text(CString(0.25L)), "0.25");
    EXPECT_EQ(text(CString(static_cast<const void*>(nullptr))), "00000000");

    CString s("old");
    // Assigning a number replaces the content with the number's text.
    s = 42;
    EXPECT_EQ(text(s), "42");
    s = -0.5;
    EXPECT_EQ(text(s), "-0.5");
    s = 7ul;
    EXPECT_EQ(text(s), "7");
}

TEST(CStringAssignment, SelfEmptyAndInsideOwnBlock) {
    CString s("abcdef");
    const char* before = s.c_str();
    // Self-assignment keeps the same block.
    s = s;
    EXPECT_EQ(s.c_str(), before);

    CString e1, e2;
    e1 = e2;
    EXPECT_EQ(e1.c_str(), &zc);

    // The source lies inside the string's own block, and the result must still be the tail "cdef".
    s = s.c_str() + 2;
    EXPECT_EQ(text(s), "cdef");
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.c_str(), &zc);

    CString a("take me"), b("old");
    // adoptFrom moves the text over and leaves the source empty at zc.
    b.adoptFrom(a);
    EXPECT_EQ(text(b), "take me");
    EXPECT_EQ(a.c_str(), &zc);

    CArray<char> array(2);
    std::memcpy(array.data, "ok", 3);
    s = array;
    EXPECT_EQ(text(s), "ok");
    s = 'c';
    EXPECT_EQ(text(s), "c");
}

// Indices start at 1; position 0, negatives and positions past the end read as 0 for every integer
// type.
TEST(CStringAccess, OneBasedIndexingAndSpareCharacters) {
    CString s("abc");
    EXPECT_EQ(s[1], 'a');
    EXPECT_EQ(s[3u], 'c');
    EXPECT_EQ(s[size_t(2)], 'b');
    EXPECT_EQ(s[(unsigned char)2], 'b');
    EXPECT_EQ(s[2ll], 'b');
    EXPECT_EQ(s[3ull], 'c');
    EXPECT_EQ(s[-1l], 0);
    EXPECT_EQ(s[0x100000001ll], 0); // must not wrap to position 1
    const CString& cs = s;
    EXPECT_EQ(cs[0], 0);
    EXPECT_EQ(cs[4], 0);
    EXPECT_EQ(cs[-1], 0);
    EXPECT_EQ(cs[size_t(3)], 'c');

    s[2] = 'X';
    EXPECT_EQ(text(s), "aXc");
    // Writes out of range land in a spare character that is reset.
    s[0] = 'Q';
    s[4] = 'Q';
    s[-1] = 'Q';
    s[size_t(9)] = 'Q';
    s[(unsigned char)0] = 'Q';
    EXPECT_EQ(text(s), "aXc");
    // After the out-of-range writes, those positions still read as 0.
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[-1], 0);
    EXPECT_EQ(s[size_t(9)], 0);
    EXPECT_EQ(s[(unsigned char)0], 0);
}

TEST(CStringAccess, SetLengthAndArrayConversion) {
    CString s("abcdef");
    s.SetLength(3);
    EXPECT_EQ(text(s), "abc");
    // Length 0 releases the block and returns the string to zc.
    s.SetLength(0);
    EXPECT_EQ(s.c_str(), &zc);
    // Growing makes room for two characters, which are then filled through one-based indexing.
    s.SetLength(2);
    s[1] = 'h';
    s[2] = 'i';
    EXPECT_EQ(text(s), "hi");

    // The array conversion includes the terminator, so "ab" gives three elements.
    CArray<char> array = CString("ab");
    ASSERT_EQ(array.length(), 3u);
    EXPECT_EQ(array.data[2], 0);
    EXPECT_STREQ(array.data, "ab");
    EXPECT_EQ(text(CString("to").toString()), "to");
}

TEST(CStringConcatenation, AllForms) {
    const CString ab("ab"), cd("cd");
    EXPECT_EQ(text(ab + cd), "abcd");
    EXPECT_EQ(text(ab + "x"), "abx");
    EXPECT_EQ(text(ab + 'y'), "aby");
    EXPECT_EQ(text("pre" + ab), "preab");
    EXPECT_EQ(text('z' + ab), "zab");
    EXPECT_EQ(text(CString() + CString()), "");

    CString s("a");
    s += cd;
    s += "e";
    s += 'f';
    EXPECT_EQ(text(s), "acdef");
    // Appending a string to itself must use its length from before the append, so "acdef" doubles
    // to ten characters.
    s += s;
    EXPECT_EQ(text(s), "acdefacdef");
    // The source starts at offset 8 of the string's own block, the "ef" at its end, so the
    // appended text lies in the block being extended.
    s += s.c_str() + 8;
    EXPECT_EQ(text(s), "acdefacdefef");

    CString withNul("a");
    // An appended '\0' counts toward Length, so the stored length exceeds strlen.
    withNul += '\0';
    EXPECT_EQ(withNul.Length(), 2u);
    EXPECT_EQ(text(ab + '\0').size(), 3u);
}

TEST(CStringConcatenation, CheckedJoinReportsCorruptedTexts) {
    // broken keeps length 3 while holding only "xy", so its stored length and strlen disagree.
    const CString ab("ab"), broken("xy", 3);
    try {
        // The join throws a CException pointer that names the damaged side, Remote for the right
        // operand and Local for the left, with both lengths. The catch block owns the exception
        // and deletes it.
        CString joined = ab + broken;
        FAIL() << "no report";
    } catch (CException* error) {
        EXPECT_STREQ(error->message, "Remote string-data corrupted: strlen: 2 / stored is: 3 in \"xy\"");
        EXPECT_EQ(error->line, 2223u);
        EXPECT_STREQ(error->function, "operator+");
        EXPECT_STREQ(error->file, "include/string/str_class");
        delete error;
    }
    try {
        CString joined = broken + ab;
        FAIL() << "no report";
    } catch (CException* error) {
        EXPECT_STREQ(error->message, "Local string-data corrupted: strlen: 2 / stored is: 3 in \"xy\"");
        EXPECT_EQ(error->line, 2217u);
        delete error;
    }
    // The failed joins leave their operands unchanged.
    EXPECT_EQ(text(ab), "ab");
}

// With application_shutting_down set, the damaged join must end the process with code 0 itself.
// Reaching terminateNow would exit with 5 and fail the death test.
void joinCorruptedWhileShuttingDown() {
    application_shutting_down = true;
    const CString ab("ab");
    const CString broken("xy", 3);
    CString joined = ab + broken;
    Platform::terminateNow(5);
}

TEST(CStringConcatenationDeathTest, CheckedJoinEndsQuietlyWhenShuttingDown) {
    EXPECT_EXIT(joinCorruptedWhileShuttingDown(), testing::ExitedWithCode(0), "");
}

TEST(CStringComparison, StringsPointersAndArrays) {
    const CString abc("abc"), abd("abd");
    EXPECT_TRUE(abc < abd);
    EXPECT_TRUE(abc <= abd);
    EXPECT_TRUE(abd > abc);
    EXPECT_TRUE(abd >= abc);
    EXPECT_TRUE(abc != abd);
    EXPECT_TRUE(abc == CString("abc"));
    EXPECT_TRUE("abc" < abd);
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE(abc < "abd");
    char buffer[] = "abd";
    char* mutableText = buffer;
    // A non-const char pointer compares on either side, like a literal.
    EXPECT_TRUE(abc < mutableText);
    EXPECT_TRUE(mutableText > abc);
    EXPECT_TRUE(mutableText == abd);

    CArray<char> array(3);
    std::memcpy(array.data, "abc", 4);
    // An array compares by its text up to the terminator.
    EXPECT_TRUE(abc == array);
    EXPECT_TRUE(abd > array);
    CArray<char> prefix(1);
    prefix.data[0] = 'a';
    prefix.data[1] = 'z';
    EXPECT_TRUE(abc < prefix);
    CArray<char> none;
    none.free();
    EXPECT_TRUE(abc == none);
}

TEST(CStringComparison, SingleCharacters) {
    // Equality with a character holds only for a string of exactly that one character.
    EXPECT_FALSE(CString("ab") == 'a');
    EXPECT_TRUE(CString("a") == 'a');
    EXPECT_FALSE(CString("") == '\0');
    EXPECT_FALSE(CString("") != '\0');
    EXPECT_TRUE(CString("") != 'a');
    EXPECT_FALSE(CString("a") != 'a');
    EXPECT_TRUE(CString("ab") != 'a');
    EXPECT_TRUE(CString("b") > 'a');
    EXPECT_TRUE(CString("") < 'a');
    // Signed bytes: 0xE9 orders below 'a'.
    EXPECT_TRUE(CString("\xE9") < 'a');
    EXPECT_TRUE(CString("a") >= 'a');
    EXPECT_TRUE(CString("a") <= 'a');
}

TEST(CStringSerialization, RoundTripAndNulReplacement) {
    MemoryWriteStream out;
    const CString abc("abc");
    // serialSize(true) adds the four-byte count to the three text bytes; false counts the text
    // only.
    EXPECT_EQ(abc.serialSize(true), 7u);
    EXPECT_EQ(abc.serialSize(false), 3u);
    ASSERT_TRUE(abc.serialize(out, true));
    EXPECT_EQ(out.bytes, (std::vector<unsigned char>{3, 0, 0, 0, 'a', 'b', 'c'}));

    MemoryReadStream in(out.bytes);
    CString back("old");
    // With OwnCount the count comes from the stream, and afterwards nothing is left unread.
    ASSERT_TRUE(back.deserialize(in, ISerializable::OwnCount));
    EXPECT_EQ(text(back), "abc");
    EXPECT_EQ(in.remaining(), 0u);

    MemoryReadStream raw({'a', 0, 'b'});
    // With an explicit count of 3 no count is read, and the embedded nul byte is stored as '_'.
    ASSERT_TRUE(back.deserialize(raw, 3));
    EXPECT_EQ(text(back), "a_b");

    MemoryWriteStream empty;
    ASSERT_TRUE(CString().serialize(empty, true));
    MemoryReadStream emptyIn(empty.bytes);
    // An empty string serializes as a zero count and reads back as zc.
    ASSERT_TRUE(back.deserialize(emptyIn, ISerializable::OwnCount));
    EXPECT_EQ(back.c_str(), &zc);

    MemoryWriteStream failing(2);
    // Streams built with 2 and 5 fail at different points: 2 is short of the four-byte count, and
    // 5 is short of the full seven bytes. serialize must report failure in both cases.
    EXPECT_FALSE(abc.serialize(failing, true));
    MemoryWriteStream failingText(5);
    EXPECT_FALSE(abc.serialize(failingText, true));
}

TEST(CStringSerialization, DamagedCountsFailAndKeepTheOldValue) {
    const std::vector<std::vector<unsigned char>> damaged = {
        {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}, // all ones
        {0x00, 0x00, 0x00, 0x80, 'a', 'b'}, // 2 GiB promised, two bytes there
        {0x00, 0x00, 0x01, 0x00, 'a'},      // 64 KiB promised
        {5, 0, 0, 0, 'a', 'b'},             // short by three
        {5, 0},                             // count cut off
    };
    // Each damaged input fails and the previous value survives, so nothing is stored until the
    // whole text has arrived.
    for (const auto& bytes : damaged) {
        CString s("keep");
        MemoryReadStream in(bytes);
        EXPECT_FALSE(s.deserialize(in, ISerializable::OwnCount));
        EXPECT_EQ(text(s), "keep");
    }
    CString s("keep");
    MemoryReadStream shortSection({'a', 'b'});
    // An explicit count larger than the stream fails the same way.
    EXPECT_FALSE(s.deserialize(shortSection, 100000));
    EXPECT_EQ(text(s), "keep");
}

TEST(CStringSerialization, LargeTextArrivesInChunks) {
    // 0x50 + 0x34 * 256 + 0x03 * 65536 = 80 + 13312 + 196608 = 210000.
    std::vector<unsigned char> bytes = {0x50, 0x34, 0x03, 0x00}; // 210000
    bytes.resize(4 + 210000, 'q');
    MemoryReadStream in(bytes);
    CString s;
    ASSERT_TRUE(s.deserialize(in, ISerializable::OwnCount));
    EXPECT_EQ(s.Length(), 210000u);
    // Index 210000 is the last character under one-based indexing, and strlen confirms that a
    // terminator follows it.
    EXPECT_EQ(s[210000], 'q');
    EXPECT_EQ(std::strlen(s.c_str()), 210000u);
}

TEST(CStringElements, ArrayOfStringsRoundTrips) {
    CArray<CString> array(2);
    array[0] = "ab";
    MemoryWriteStream out;
    ASSERT_TRUE(array.serialize(out, true));
    // 14 bytes fits a four-byte element count, then "ab" as 4 + 2 bytes and the empty string as 4
    // + 0.
    EXPECT_EQ(out.bytes.size(), 14u);
    CArray<CString> back;
    MemoryReadStream in(out.bytes);
    ASSERT_TRUE(back.deserialize(in, ISerializable::OwnCount));
    ASSERT_EQ(back.length(), 2u);
    EXPECT_EQ(text(back[0]), "ab");
    // The empty element comes back pointing at zc.
    EXPECT_EQ(back[1].c_str(), &zc);
}
