/*
 * Checks the readers and validators that turn text into integers, floats and bools, using tables
 * of inputs. Each row gives a text, whether it must be accepted, and the value it must yield. A
 * loop runs every reference form, pointer form and matching is-validator over each row and checks
 * that they agree. A sentinel target shows that a rejected text leaves the target untouched. The
 * float test also switches the global decimal separator and restores it before its checks.
 */
#include "string/converter.h"
#include "string/number_format.h"
#include "string/str_class.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// One row of the integer table: valid says whether conversion must succeed, and value is the
// expected result, checked only when it does.
struct IntCase {
    const char* text;
    bool valid;
    int value;
};

} // namespace

TEST(ConvertInteger, SignedTexts) {
    // The rows pin the accepted forms exactly. Repeated plus signs pass, but a doubled minus or
    // plus-then-minus fails. Only a lower-case 0x prefix is taken. "2147483648" wraps to INT_MIN
    // because 2^31 does not fit in int.
    const IntCase cases[] = {
        {"42", true, 42},     {"-42", true, -42},   {"+42", true, 42},
        {"++42", true, 42},   {"+-42", false, 0},   {"--42", false, 0},
        {"", false, 0},       {"-", false, 0},      {"4 2", false, 0},
        {"0x1F", true, 31},   {"-0x10", true, -16}, {"0x", false, 0},
        {"0xZZ", true, 0},    {"0x-10", true, -16}, {"0X10", false, 0},
        {"+0xff", true, 255}, {"-+5", true, -5},    {"2147483648", true, INT_MIN},
        {"12a", false, 0},    {"0x0x1", true, 1},
    };
    for (const IntCase& c : cases) {
        // 777 is a sentinel: a failed conversion must leave the target at it, which the following
        // check confirms.
        int target = 777;
        EXPECT_EQ(convertToInt(c.text, target), c.valid) << c.text;
        EXPECT_EQ(target, c.valid ? c.value : 777) << c.text;
        // The pointer overload must succeed or fail exactly like the reference form and store the
        // same value.
        int viaPointer = 777;
        EXPECT_EQ(convertToInt(c.text, &viaPointer), c.valid) << c.text;
        EXPECT_EQ(viaPointer, target);
        // isInt with its second argument true must accept exactly the texts the converter accepts.
        EXPECT_EQ(isInt(c.text, true), c.valid) << c.text;
    }
    // A null target pointer makes the conversion report failure even for a valid text.
    EXPECT_FALSE(convertToInt("1", static_cast<int*>(nullptr)));
}

// Overflowing texts wrap instead of failing: 4294967297 = 2^32 + 1 gives 1, 300 - 256 = 44 for a
// byte, and 65537 - 65536 = 1 for an unsigned short.
TEST(ConvertInteger, WidthsWrap) {
    unsigned u = 5;
    // A minus sign is refused for unsigned targets, and the target keeps 5.
    EXPECT_FALSE(convertToUnsigned("-1", u));
    EXPECT_EQ(u, 5u);
    EXPECT_TRUE(convertToUnsigned("4294967297", u));
    EXPECT_EQ(u, 1u);
    EXPECT_TRUE(convert("0xFFFFFFFF", u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    unsigned char byte = 0;
    EXPECT_TRUE(convertToByte("300", byte));
    EXPECT_EQ(byte, 44);
    EXPECT_FALSE(convertToByte("-3", &byte));
    unsigned short ushort = 0;
    EXPECT_TRUE(convertToUnsignedShort("65537", ushort));
    EXPECT_EQ(ushort, 1);
    char c = 0;
    // Signed narrow types wrap too: -200 + 256 = 56 for char, and -32769 + 65536 = 32767 for
    // short.
    EXPECT_TRUE(convertToChar("-200", c));
    EXPECT_EQ(c, 56);
    short s = 0;
    EXPECT_TRUE(convertToShort("-32769", s));
    EXPECT_EQ(s, 32767);
    long long big = 0;
    // LLONG_MIN is reachable from text even though its magnitude exceeds LLONG_MAX.
    EXPECT_TRUE(convertToInt64("-9223372036854775808", big));
    EXPECT_EQ(big, LLONG_MIN);
    EXPECT_TRUE(convertToInt64("0x7FFFFFFFFFFFFFFF", &big));
    EXPECT_EQ(big, LLONG_MAX);
    std::int32_t l = 0;
    EXPECT_TRUE(convertToLong("4294967296", l)); // low 32 bits of the 64-bit value
    EXPECT_EQ(l, 0);
    // -4294967297 is -(2^32 + 1), and its low 32 bits are those of -1.
    EXPECT_TRUE(convertToLong("-4294967297", &l));
    EXPECT_EQ(l, -1);
}

TEST(ConvertInteger, ValidatorsAndReaders) {
    // The second argument of isDec and isHex decides whether a leading minus is allowed; a plus is
    // accepted either way.
    EXPECT_TRUE(isDec("123", false));
    EXPECT_TRUE(isDec("+123", false));
    EXPECT_FALSE(isDec("-123", false));
    EXPECT_TRUE(isDec("-123", true));
    EXPECT_FALSE(isDec("12x", true));
    EXPECT_FALSE(isDec("", true));
    // isHex accepts "0xG" here, yet refuses a bare "0x" and an x that is not at the second
    // position.
    EXPECT_TRUE(isHex("0xG", false));
    EXPECT_TRUE(isHex("-0x1", true));
    EXPECT_FALSE(isHex("-0x1", false));
    EXPECT_FALSE(isHex("0x", true));
    EXPECT_FALSE(isHex("1x1", true));

    // The extract readers do no validation and return a number for any text. "12ab" yields 1200,
    // and CString::ToInt gives the same values.
    EXPECT_EQ(extractInt("12ab"), 1200);
    EXPECT_EQ(extractInt("--5"), 5);
    EXPECT_EQ(extractInt("-0x10"), -16);
    EXPECT_EQ(extractDec("-17"), -17);
    // 4294967295 does not fit a 32-bit int and comes back as -1.
    EXPECT_EQ(extractDec("4294967295"), -1);
    EXPECT_EQ(extractHex("0xff"), 255);
    // extractHex needs no 0x prefix and honours a leading minus.
    EXPECT_EQ(extractHex("-ff"), -255);
    EXPECT_EQ(extractHex64("FFFFFFFFFF"), 0xFFFFFFFFFFll);
    EXPECT_EQ(extractDec64("10000000000"), 10000000000ll);
    EXPECT_EQ(extractInt64("0x100000000"), 0x100000000ll);
    EXPECT_EQ(CString("12ab").ToInt(), 1200);
    EXPECT_EQ(CString("--5").ToInt(), 5);
    // A default-constructed CString converts to 0.
    EXPECT_EQ(CString().ToInt(), 0);
}

// Float texts need digits on both sides of the separator, so ".5" and "5." fail, and an exponent
// needs digits. The table also records that "1e--2" is accepted as 0.01.
TEST(ConvertFloat, ValidationAndValues) {
    struct Case {
        const char* text;
        bool valid;
        float value;
    } cases[] = {
        {"1.5", true, 1.5f}, {"-2.5e2", true, -250.0f}, {"1e-2", true, 0.01f},   {"1.e3", true, 1000.0f},
        {".5", false, 0},    {"5.", false, 0},          {"1.2.3", false, 0},     {"abc", false, 0},
        {"", false, 0},      {"+", false, 0},           {"1e", false, 0},        {"e5", false, 0},
        {"+3", true, 3.0f},  {"0.125", true, 0.125f},   {"12E+1", true, 120.0f}, {"1e--2", true, 0.01f},
        {"1.5x", false, 0},
    };
    for (const Case& c : cases) {
        // The 7.0f sentinel shows that a rejected text leaves the target alone.
        float target = 7.0f;
        EXPECT_EQ(convertToFloat(c.text, target), c.valid) << c.text;
        EXPECT_EQ(target, c.valid ? c.value : 7.0f) << c.text;
    }
    float target = 0;
    EXPECT_TRUE(convertToFloat("--5", target)); // validates, reads as -0
    EXPECT_EQ(target, 0.0f);
    EXPECT_TRUE(std::signbit(target));

    // Infinity is accepted as "inf" in any letter case with an optional sign, but not spelled out
    // as "infinity".
    EXPECT_TRUE(convertToFloat("INF", target));
    EXPECT_EQ(target, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(convertToFloat("-inf", &target));
    EXPECT_EQ(target, -std::numeric_limits<float>::infinity());
    EXPECT_FALSE(convertToFloat("infinity", target));

    double d = 0;
    EXPECT_TRUE(convertToDouble("0.1", d));
    EXPECT_NEAR(d, 0.1, 1e-15);
    EXPECT_TRUE(convertToDouble("-1234.5e-1", &d));
    EXPECT_DOUBLE_EQ(d, -123.45);
    long double ld = 0;
    EXPECT_TRUE(convertToLongDouble("0.75", ld));
    EXPECT_EQ(ld, 0.75L);
    EXPECT_TRUE(convertToLongDouble("+Inf", &ld));
    EXPECT_TRUE(std::isinf(ld));

    EXPECT_TRUE(isFloat("1.5e3"));
    EXPECT_TRUE(isFloat("-7"));
    EXPECT_FALSE(isFloat("1.5e3.2"));
    EXPECT_EQ(extractDouble("2.5e1"), 25.0);
    EXPECT_EQ(extractLongDouble("-0.5"), -0.5L);
    EXPECT_FLOAT_EQ(extractFloat("3.25"), 3.25f);
    // Exponents far beyond the type's range saturate: a huge positive one gives infinity and a
    // huge negative one gives zero. A zero mantissa stays zero whatever the exponent.
    EXPECT_EQ(extractFloat("1e99999999999999999999"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(extractDouble("1e-99999999999999999999"), 0.0);
    EXPECT_EQ(extractDouble("0e400"), 0.0);
    EXPECT_EQ(extractLongDouble("0.0e99999"), 0.0L);
    EXPECT_TRUE(convertToFloat("-0e400", target));
    EXPECT_EQ(target, 0.0f);
    EXPECT_DOUBLE_EQ(CString("2.5").ToDouble(), 2.5);

    // The separator is a global, so the results are captured and it is reset to '.' before any
    // check; no later test then runs with a comma. While ',' is set, "1,5" is valid and "1.5" is
    // not.
    DecimalSeparator = ',';
    const bool commaValid = convertToFloat("1,5", target);
    const bool pointValid = isFloat("1.5");
    DecimalSeparator = '.';
    EXPECT_TRUE(commaValid);
    EXPECT_EQ(target, 1.5f);
    EXPECT_FALSE(pointValid);
}

// Word forms match regardless of letter case, as the mixed-case table shows.
TEST(ConvertBool, WordsAndToggle) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"on", true},     {"Disabled", false}, {"1", true},    {"0", false},   {"yes", true},
                 {"FALSE", false}, {"Enabled", true},   {"off", false}, {"TRUE", true}, {"no", false}};
    for (const Case& c : cases) {
        // Starting from the opposite value catches a conversion that succeeds but writes nothing.
        bool target = !c.value;
        EXPECT_TRUE(convertToBool(c.text, target)) << c.text;
        EXPECT_EQ(target, c.value) << c.text;
        EXPECT_TRUE(isBool(c.text));
    }
    bool flag = true;
    // "toggle" flips the current value instead of setting one: true becomes false, then true
    // again.
    EXPECT_TRUE(convertToBool("TOGGLE", flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(convertToBool("toggle", &flag));
    EXPECT_TRUE(flag);
    // An unknown word fails and leaves the flag as it was.
    EXPECT_FALSE(convertToBool("maybe", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(isBool("maybe"));
    EXPECT_TRUE(isBool("Toggle"));
    EXPECT_FALSE(convertToBool("", flag));
}
