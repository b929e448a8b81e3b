/*
 * Checks the number-to-text formatters: integers in decimal and hexadecimal, floats of three
 * widths, the configurable decimal separator, and writers that fill a fixed character area. The
 * text helper copies by stored Length, so a mismatch between length and terminator would show in
 * the comparisons. Each float value goes through both FloatToStr and the CString constructor, and
 * the two must agree.
 */
#include "string/number_format.h"
#include "string/str_class.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Uses Length rather than the terminator, so the stored length and the content are both checked.
std::string text(const CString& s) {
    return std::string(s.c_str(), s.Length());
}

} // namespace

TEST(NumberText, Integers) {
    EXPECT_EQ(text(IntToStr(INT_MIN)), "-2147483648");
    EXPECT_EQ(text(IntToStr(0)), "0");
    EXPECT_EQ(text(IntToStr(-7)), "-7");
    EXPECT_EQ(text(IntToStr(INT_MAX)), "2147483647");
    EXPECT_EQ(text(CString(SHRT_MIN)), "-32768");
    EXPECT_EQ(text(CString(0u)), "0");
    EXPECT_EQ(text(CString(UINT_MAX)), "4294967295");
    EXPECT_EQ(text(CString(18446744073709551615ull)), "18446744073709551615");

    // The makers fill an unfilled string; they do not release a block.
    CString target{CStringNoConstruct()};
    // LLONG_MIN's magnitude, 9223372036854775808, fits only in unsigned long long, which is the
    // second type passed.
    target.makeSigned<long long, unsigned long long>(LLONG_MIN);
    EXPECT_EQ(text(target), "-9223372036854775808");
    CString other{CStringNoConstruct()};
    other.makeUnsigned<unsigned short>(65535);
    EXPECT_EQ(text(other), "65535");
}

// digits is a minimum width padded with zeros, not a limit: 0xABC with 2 still gives all three
// digits. A width of 0 means only as many digits as the value needs, so 0 gives "".
TEST(NumberText, Hexadecimal) {
    struct Case {
        int value;
        unsigned char digits;
        const char* expected;
    } cases[] = {{255, 4, "00FF"}, {-1, 0, "FFFFFFFF"}, {0, 0, ""},
                 {0, 1, "0"},      {0xABC, 2, "ABC"},   {16, 8, "00000010"}};
    for (const Case& c : cases)
        EXPECT_EQ(text(IntToHex(c.value, c.digits)), c.expected);
    // The 64-bit form prints 16 digits for -1.
    EXPECT_EQ(text(IntToHex(-1ll, 0)), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(text(IntToHex(0x123456789All, 12)), "00123456789A");
    // Pointers print with at least eight digits.
    EXPECT_EQ(text(PointerToHex(nullptr)), "00000000");
    EXPECT_EQ(text(PointerToHex(reinterpret_cast<const void*>(0x1F))), "0000001F");
}

// Floats print with up to five decimals, cut rather than rounded, from the stored value. 0.7f is
// stored slightly below 0.7, so it prints "0.69999", and 1234.5678f is stored as
// 1234.5677490234375, printing "1234.56774". Trailing zeros are dropped, values that cut to zero
// print "0" without a sign, and 1e10 takes an exponent form.
TEST(NumberText, FloatsWithFiveCutDecimals) {
    struct Case {
        float value;
        const char* expected;
    } cases[] = {
        {2.5f, "2.5"},
        {-0.25f, "-0.25"},
        {100.0f, "100"},
        {0.05f, "0.05"},
        {1.0f / 3.0f, "0.33333"},
        {0.7f, "0.69999"},
        {1234.5678f, "1234.56774"},
        {123456.7f, "123456.7031"},
        {2147483648.0f, "2147483648"},
        {1e10f, "1e10"},
        {-3e10f, "-3e10"},
        {-0.000001f, "0"},
        {0.000009f, "0"},
        {0.00001f, "0"}, // stored just below 10^-5
        {0.0000101f, "0.00001"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {1.0f, "1"},
        {10.5f, "10.5"},
        {std::numeric_limits<float>::infinity(), "+INF"},
        {-std::numeric_limits<float>::infinity(), "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), "NAN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(FloatToStr(c.value)), c.expected) << c.value;
        EXPECT_EQ(text(CString(c.value)), c.expected) << c.value;
    }
}

// In these cases 2147483647 prints in full, while 2147483648 switches to six significant digits
// with an exponent.
TEST(NumberText, DoubleAndExtendedPrecision) {
    // Values exact in double, so the 80-bit extended type gives the same text.
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {2147483648.0, "2.14748e9"},
        {2147483647.0, "2147483647"},
        {0.5, "0.5"},
        {-12.125, "-12.125"},
        {1e20, "1e20"},
        {0.0, "0"},
        {65536.0, "65536"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(CString(c.value)), c.expected) << c.value;
        EXPECT_EQ(text(CString(static_cast<long double>(c.value))), c.expected) << c.value;
    }
    EXPECT_EQ(text(CString(std::numeric_limits<double>::quiet_NaN())), "NAN");
    EXPECT_EQ(text(CString(-std::numeric_limits<long double>::infinity())), "-INF");
}

// DecimalSeparator is global, so it is reset before the check and later tests see '.'.
TEST(NumberText, SeparatorIsConfigurable) {
    DecimalSeparator = ',';
    const std::string withComma = text(FloatToStr(2.5f));
    DecimalSeparator = '.';
    EXPECT_EQ(withComma, "2,5");
}

// floatToStr writes backwards from the end pointer toward the start and returns where the text
// begins. When the area is too short it keeps the tail: in a five-byte area ending at area + 4,
// four characters fit, giving "34.5". A one-byte area holds only the terminator.
TEST(NumberText, FloatIntoShortAreaKeepsTheTail) {
    char area[5];
    const char* start = floatToStr<float>(1234.5f, 5, area + 4, area);
    EXPECT_STREQ(start, "34.5");
    EXPECT_EQ(start, area);
    char one[1];
    EXPECT_STREQ(floatToStr<double>(-1.5, 5, one, one), "");
    char wide[32];
    // The digit count limits the decimals: 2 gives "1.23", and 0 gives the integer part only.
    EXPECT_STREQ(floatToStr<double>(1.23456789, 2, wide + 31, wide), "1.23");
    EXPECT_STREQ(floatToStr<double>(77.9, 0, wide + 31, wide), "77");
}

TEST(NumberText, CharacterFields) {
    char field[9];
    std::memset(field, '#', sizeof field);
    // writeToCharField fills [begin, end) with the lowest digits and returns end, so 12345 in
    // three bytes leaves "345" and the next byte untouched. An empty field gets nothing and its
    // begin is returned.
    EXPECT_EQ(writeToCharField(12345, field, field + 3), field + 3);
    EXPECT_EQ(std::string(field, 4), "345#");
    EXPECT_EQ(writeToCharField(0, field, field + 1), field + 1);
    EXPECT_EQ(field[0], '0');
    EXPECT_EQ(writeToCharField(42, field, field), field);
    EXPECT_EQ(writeToCharField(4294967295u, field, field + 9), field + 9);
    EXPECT_EQ(std::string(field, 9), "294967295");

    std::memset(field, '#', sizeof field);
    // A float too large prints "exceeded" when eight bytes are available. With fewer it writes
    // nothing and returns begin, as NaN does in under three bytes.
    EXPECT_EQ(writeFloatToCharField(3e9f, field, field + 8), field + 8);
    EXPECT_EQ(std::string(field, 8), "exceeded");
    std::memset(field, '#', sizeof field);
    EXPECT_EQ(writeFloatToCharField(3e9f, field, field + 7), field);
    EXPECT_EQ(field[0], '#');
    EXPECT_EQ(writeFloatToCharField(std::nanf(""), field, field + 3), field + 3);
    EXPECT_EQ(std::string(field, 3), "NAN");
    EXPECT_EQ(writeFloatToCharField(std::nanf(""), field, field + 2), field);
    std::memset(field, '#', sizeof field);
    // A value that fits is written from the start, and the return marks its end: "-2.5" ends at
    // field + 4.
    EXPECT_EQ(writeFloatToCharField(-2.5f, field, field + 8), field + 4);
    EXPECT_EQ(std::string(field, 5), "-2.5#");
    // In a field too small, the float keeps its tail, as floatToStr does.
    EXPECT_EQ(writeFloatToCharField(1234.5f, field, field + 3), field + 3);
    EXPECT_EQ(std::string(field, 3), "4.5");
}
