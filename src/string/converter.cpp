/*
 * Parses text into integers, floating-point values and booleans in three layers. The is*
 * validators check only a text's shape. The extract* readers parse without checking: the integer
 * readers count a stray character as digit 0, and overflow wraps in the result's width. The
 * convertTo* functions validate first, then read, and leave the target untouched when validation
 * fails. Integers go through unsigned long long and are cast down, floats are built digit by digit
 * with an optional exponent, and booleans are matched against the Yes, No and TOGGLE words in any
 * ASCII case.
 */
#include "string/converter.h"

#include "platform/ascii.h"
#include "string/number_format.h"

#include <cmath>
#include <limits>

// Yes[i] and No[i] are matched case-insensitively in isBool and convertToBool, whose loops both
// run over exactly 5 entries.
const char* const Yes[5] = {"YES", "TRUE", "ON", "ENABLED", "1"};
const char* const No[5] = {"NO", "FALSE", "OFF", "DISABLED", "0"};

namespace {

// Accepted as a boolean word; convertToBool inverts the target's current value for it.
const char* const toggleWord = "TOGGLE";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Only a lowercase x counts, so "0X1F" is neither hex nor a valid integer.
bool startsWithHexPrefix(const char* p) {
    return p[0] == '0' && p[1] == 'x';
}

// An empty text is not all digits, so a lone sign fails isDec and isInt.
bool allDigits(const char* p) {
    if (!*p)
        return false;
    for (; *p; ++p)
        if (!isDigit(*p))
            return false;
    return true;
}

// Any other character yields 0 rather than an error. convertInteger validates before reading; the
// extract readers do not.
unsigned hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return unsigned(c - 'A' + 10);
    return 0;
}

unsigned decimalDigit(char c) {
    return isDigit(c) ? unsigned(c - '0') : 0;
}

// Unsigned arithmetic so that values wrap in the target's width.
template <typename U> U readHex(const char* p) {
    // Example in 32 bits: "FFFFFFFF1" shifts the top digit out, giving 0xFFFFFFF1.
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    if (startsWithHexPrefix(p))
        p += 2;
    U value = 0;
    for (; *p; ++p)
        value = static_cast<U>(value * 16u + hexDigit(*p));
    return negative ? static_cast<U>(U(0) - value) : value;
}

template <typename U> U readDec(const char* p) {
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    U value = 0;
    // Example in 32 bits: "4294967297" wraps to 1, and "12ab" reads as 1200.
    for (; *p; ++p)
        value = static_cast<U>(value * 10u + decimalDigit(*p));
    // Negation is 0 - value in U, so "-1" becomes the all-ones value of U, which the signed casts
    // in the extract readers turn into -1.
    return negative ? static_cast<U>(U(0) - value) : value;
}

// Takes one sign itself, then reads hex after a lowercase 0x prefix, or decimal otherwise. The
// sign must be applied here because readHex only receives the text past the prefix.
template <typename U> U readInt(const char* p) {
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    const U value = startsWithHexPrefix(p) ? readHex<U>(p + 2) : readDec<U>(p);
    return negative ? static_cast<U>(U(0) - value) : value;
}

// Powers of ten up to 10^22 are exact in double.
template <typename W> W powerOfTen(unsigned long long k) {
    // k from 0 to 22 comes from the table. Beyond that, std::pow is used, which gives infinity for
    // large k; readFloat then multiplies or divides by that.
    static const W exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (k < sizeof exact / sizeof exact[0])
        return exact[k];
    return std::pow(W(10), W(k));
}

// Precision of the fraction steps: double, extended for long double.
template <typename T> struct FractionWork { using Type = double; };
template <> struct FractionWork<long double> { using Type = long double; };

template <typename T> T readFloat(const char* p) {
    using W = typename FractionWork<T>::Type;
    // Trace of "12.5e2": whole is 12, the fraction adds 5 / 10^1 to give 12.5, the exponent reads
    // n = 2 and multiplies by 100, giving 1250. A leading minus is applied last.
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // The integer part is summed in long double, then converted to T once.
    long double whole = 0;
    for (; isDigit(*p); ++p)
        whole = whole * 10 + (*p - '0');
    T value = static_cast<T>(whole);
    if (*p == DecimalSeparator) {
        ++p;
        unsigned long long k = 1;
        // Each fraction digit k places after the separator adds digit / 10^k in W, so float values
        // are summed through double.
        for (; isDigit(*p); ++p, ++k)
            value = static_cast<T>(value + static_cast<W>(*p - '0') / powerOfTen<W>(k));
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negativeExponent = false;
        if (*p == '-' || *p == '+')
            negativeExponent = *p++ == '-';
        // Beyond this every value is zero or infinite anyway.
        const unsigned long long cap = 100000;
        unsigned long long n = 0;
        // The exponent loop runs to the end of the text and counts any non-digit as 0. Digits stop
        // being added once n passes the cap.
        for (; *p; ++p)
            if (n <= cap)
                n = n * 10 + decimalDigit(*p);
        if (n > cap)
            n = cap;
        // A negative exponent divides 1 by the power. When that power is infinite the scale is 0,
        // so "1e-100000" gives 0.
        const W scale = negativeExponent ? W(1) / powerOfTen<W>(n) : powerOfTen<W>(n);
        // Zero stays zero: a scale that overflowed to infinity would make it NaN.
        if (value != 0)
            value = static_cast<T>(value * scale);
    }
    return negative ? -value : value;
}

// The sign is stripped only for the checks; readFloat and the infinity branch read it from text
// itself. "inf" matches in any ASCII case, so "-INF" gives negative infinity.
template <typename T> bool convertFloat(const char* text, T& target) {
    const char* rest = text;
    if (*rest == '+' || *rest == '-')
        ++rest;
    if (isFloat(rest)) {
        target = readFloat<T>(text);
        return true;
    }
    if (Platform::asciiCompareNoCase(rest, "inf") == 0) {
        const T infinity = std::numeric_limits<T>::infinity();
        target = *text == '-' ? -infinity : infinity;
        return true;
    }
    return false;
}

// Validates, then stores the value wrapped to the target's width.
template <typename T> bool convertInteger(const char* text, T& target, bool allowNegative) {
    if (!isInt(text, allowNegative))
        return false;
    // Reads in 64 bits and casts down, so convertToByte("300") stores 300 mod 256 = 44 and still
    // returns true.
    target = static_cast<T>(readInt<unsigned long long>(text));
    return true;
}

} // namespace

// Validators

bool isDec(const char* text, bool allowNegative) {
    // A minus is skipped only when allowed; otherwise it stays, and allDigits rejects it.
    if (*text == '+' || (*text == '-' && allowNegative))
        ++text;
    return allDigits(text);
}

bool isHex(const char* text, bool allowNegative) {
    if (*text == '+' || (*text == '-' && allowNegative))
        ++text;
    // Checks only the lowercase 0x prefix and that at least one character follows it.
    return startsWithHexPrefix(text) && text[2] != 0;
}

// Takes one optional sign, minus only when allowNegative. It then accepts a lowercase 0x prefix
// with something after it, or a decimal run; a minus at that point is rejected.
bool isInt(const char* text, bool allowNegative) {
    if (*text == '-') {
        if (!allowNegative)
            return false;
        ++text;
    } else if (*text == '+') {
        ++text;
    }
    if (startsWithHexPrefix(text))
        return text[2] != 0;
    if (*text == '-')
        return false;
    if (*text == '+')
        ++text;
    return allDigits(text);
}

// Accepts an optional sign, then digits with at most one DecimalSeparator that is not first, then
// an optional e or E exponent with digits. Without an exponent the mantissa must not end in the
// separator: ".5" and "5." fail and "5.0" passes.
bool isFloat(const char* text) {
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    const char* mantissa = p;
    bool separatorSeen = false;
    for (; isDigit(*p) || *p == DecimalSeparator; ++p) {
        if (*p == DecimalSeparator) {
            if (separatorSeen || p == mantissa)
                return false;
            separatorSeen = true;
        }
    }
    if (p == mantissa)
        return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '-')
            ++p;
        if (*p == '-' || *p == '+')
            ++p;
        return allDigits(p);
    }
    return *p == 0 && p[-1] != DecimalSeparator;
}

// Checks the same words as convertToBool, so a text passes here exactly when convertToBool accepts
// it.
bool isBool(const char* text) {
    for (int i = 0; i < 5; ++i)
        if (Platform::asciiCompareNoCase(text, Yes[i]) == 0 || Platform::asciiCompareNoCase(text, No[i]) == 0)
            return true;
    return Platform::asciiCompareNoCase(text, toggleWord) == 0;
}

// Readers

std::int32_t extractDec(const char* text) {
    // Unvalidated: "-1" reads as 0xFFFFFFFF, and the cast gives -1.
    return static_cast<std::int32_t>(readDec<std::uint32_t>(text));
}
std::int32_t extractHex(const char* text) {
    return static_cast<std::int32_t>(readHex<std::uint32_t>(text));
}
std::int32_t extractInt(const char* text) {
    // Chooses hex or decimal by the prefix after an optional sign, with the same wrapping as the
    // readers above.
    return static_cast<std::int32_t>(readInt<std::uint32_t>(text));
}
std::int64_t extractDec64(const char* text) {
    return static_cast<std::int64_t>(readDec<std::uint64_t>(text));
}
std::int64_t extractHex64(const char* text) {
    return static_cast<std::int64_t>(readHex<std::uint64_t>(text));
}
std::int64_t extractInt64(const char* text) {
    return static_cast<std::int64_t>(readInt<std::uint64_t>(text));
}
float extractFloat(const char* text) {
    return readFloat<float>(text);
}
double extractDouble(const char* text) {
    return readFloat<double>(text);
}
long double extractLongDouble(const char* text) {
    return readFloat<long double>(text);
}

// The convertTo family

bool convertToByte(const char* text, unsigned char& target) {
    return convertInteger(text, target, false);
}
bool convertToUnsignedShort(const char* text, unsigned short& target) {
    return convertInteger(text, target, false);
}
bool convertToUnsigned(const char* text, unsigned int& target) {
    return convertInteger(text, target, false);
}
bool convertToChar(const char* text, char& target) {
    return convertInteger(text, target, true);
}
bool convertToShort(const char* text, short& target) {
    return convertInteger(text, target, true);
}
bool convertToInt(const char* text, int& target) {
    return convertInteger(text, target, true);
}
bool convertToInt64(const char* text, long long& target) {
    return convertInteger(text, target, true);
}
bool convertToLong(const char* text, std::int32_t& target) {
    return convertInteger(text, target, true);
}
bool convertToFloat(const char* text, float& target) {
    return convertFloat(text, target);
}
bool convertToDouble(const char* text, double& target) {
    return convertFloat(text, target);
}
bool convertToLongDouble(const char* text, long double& target) {
    return convertFloat(text, target);
}

bool convertToBool(const char* text, bool& target) {
    // Yes and No are tested in step, index by index, and the first match sets the target.
    for (int i = 0; i < 5; ++i) {
        if (Platform::asciiCompareNoCase(text, Yes[i]) == 0) {
            target = true;
            return true;
        }
        if (Platform::asciiCompareNoCase(text, No[i]) == 0) {
            target = false;
            return true;
        }
    }
    if (Platform::asciiCompareNoCase(text, toggleWord) == 0) {
        // The target must already hold a value, since TOGGLE only inverts it.
        target = !target;
        return true;
    }
    return false;
}

// Pointer overloads return false for a null target without reading the text.
bool convertToByte(const char* text, unsigned char* target) {
    return target && convertToByte(text, *target);
}
bool convertToUnsignedShort(const char* text, unsigned short* target) {
    return target && convertToUnsignedShort(text, *target);
}
bool convertToUnsigned(const char* text, unsigned int* target) {
    return target && convertToUnsigned(text, *target);
}
bool convertToChar(const char* text, char* target) {
    return target && convertToChar(text, *target);
}
bool convertToShort(const char* text, short* target) {
    return target && convertToShort(text, *target);
}
bool convertToInt(const char* text, int* target) {
    return target && convertToInt(text, *target);
}
bool convertToInt64(const char* text, long long* target) {
    return target && convertToInt64(text, *target);
}
bool convertToLong(const char* text, std::int32_t* target) {
    return target && convertToLong(text, *target);
}
bool convertToFloat(const char* text, float* target) {
    return target && convertToFloat(text, *target);
}
bool convertToDouble(const char* text, double* target) {
    return target && convertToDouble(text, *target);
}
bool convertToLongDouble(const char* text, long double* target) {
    return target && convertToLongDouble(text, *target);
}
bool convertToBool(const char* text, bool* target) {
    return target && convertToBool(text, *target);
}

// The string's own readers take the text as it is, without validation.
int CString::ToInt() const {
    // Has the same wrapping and stray-digit reading as extractInt, and never reports invalid text.
    return extractInt(data);
}

double CString::ToDouble() const {
    return extractFloat(data);
}
