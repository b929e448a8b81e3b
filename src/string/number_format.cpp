/*
 * Converts integers, pointers and floating values to decimal or hex text by writing characters
 * backwards from the end of a stack scratch area, then copying the finished range into a CString
 * or a caller's fixed field. writeDigits is the shared integer core beneath hexText, makeSigned,
 * makeUnsigned and floatToStr. floatToStr writes a fixed number of fraction places, drops trailing
 * fraction zeros, switches to mantissa plus "e" exponent above a limit, and reads the global
 * DecimalSeparator. The templates are explicitly instantiated here only for the listed types.
 */
#include "string/number_format.h"

#include <cmath>
#include <cstdint>
#include <cstring>

char DecimalSeparator = '.';

namespace {

// Texts are built backwards from the end of a scratch area of this size.
constexpr unsigned scratchSize = 256;

// Writes at least one digit, so zero gives "0". p must point one past the last digit's place, and
// the return points at the first digit; 407 is laid down as 7, 0, 4.
template <typename U> char* writeDigits(U magnitude, char* p) {
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    return p;
}

// Pads with leading zeros up to minDigits but never cuts a longer pattern: 0x1F with 4 gives
// "001F", while 0 with minDigits 0 gives an empty text.
CString hexText(unsigned long long pattern, unsigned char minDigits) {
    char scratch[scratchSize];
    char* end = scratch + scratchSize - 1;
    char* p = end;
    *end = 0;
    int wanted = minDigits;
    while (pattern) {
        *--p = "0123456789ABCDEF"[pattern & 0xF];
        pattern >>= 4;
        --wanted;
    }
    while (wanted-- > 0)
        *--p = '0';
    return CString(p, unsigned(end - p));
}

// Precision and limits of the floating texts: float values are worked on
// as double but normalised to float precision.
template <typename T> struct FloatTraits {
    using Work = double;
    static constexpr double limit = 2147483647.0;
    static Work normalise(Work m) { return m; }
};
template <> struct FloatTraits<float> {
    using Work = double;
    static constexpr double limit = 2147483648.0;
    static Work normalise(Work m) { return static_cast<float>(m); }
};
template <> struct FloatTraits<long double> {
    using Work = long double;
    static constexpr long double limit = 2147483647.0L;
    static Work normalise(Work m) { return m; }
};

// Writes backwards, dropping characters once the area is full.
struct BackWriter {
    // p is the first character written so far; characters that would go below begin are dropped,
    // so an overlong text loses its leading characters.
    char* p;
    char* begin;
    void put(char c) {
        if (p > begin)
            *--p = c;
    }
    void putText(const char* text) {
        for (const char* c = text + std::strlen(text); c > text;)
            put(*--c);
    }
};

} // namespace

template <typename T, typename U> void CString::makeSigned(T value) {
    char scratch[scratchSize];
    char* end = scratch + scratchSize - 1;
    // Negating in the unsigned type keeps the most negative value: int -2147483648 becomes
    // magnitude 2147483648.
    const U magnitude = value < 0 ? static_cast<U>(U(0) - static_cast<U>(value)) : static_cast<U>(value);
    char* p = writeDigits(magnitude, end);
    if (value < 0)
        *--p = '-';
    makeCopy(p, unsigned(end - p));
}

template <typename T> void CString::makeUnsigned(T value) {
    char scratch[scratchSize];
    char* end = scratch + scratchSize - 1;
    char* p = writeDigits(value, end);
    makeCopy(p, unsigned(end - p));
}

template void CString::makeSigned<int, unsigned int>(int);
template void CString::makeSigned<long, unsigned long>(long);
template void CString::makeSigned<short, unsigned short>(short);
template void CString::makeSigned<long long, unsigned long long>(long long);
template void CString::makeUnsigned<unsigned int>(unsigned int);
template void CString::makeUnsigned<unsigned long>(unsigned long);
template void CString::makeUnsigned<unsigned short>(unsigned short);
template void CString::makeUnsigned<unsigned long long>(unsigned long long);

template <typename T> void CString::makeFloat(T value) {
    char scratch[scratchSize];
    char* end = scratch + scratchSize - 1;
    char* p = floatToStr<T>(value, 5, end, scratch);
    makeCopy(p, unsigned(end - p));
}

template void CString::makeFloat<float>(float);
template void CString::makeFloat<double>(double);
template void CString::makeFloat<long double>(long double);

template <typename T> char* floatToStr(T value, unsigned char decimals, char* end, char* begin) {
    using Traits = FloatTraits<T>;
    using Work = typename Traits::Work;
    BackWriter out{end, begin};
    *end = 0;

    if (std::isinf(value)) {
        out.putText(value < 0 ? "-INF" : "+INF");
        return out.p;
    }
    if (std::isnan(value)) {
        out.putText("NAN");
        return out.p;
    }

    const bool negative = value < 0;
    Work m = std::fabs(static_cast<Work>(value));
    const Work limit = static_cast<Work>(Traits::limit);
    // Above the limit the value is printed as mantissa and exponent, exponent first because
    // writing runs backwards: 5e10 gives exponent 10, mantissa 5 and the text "5e10".
    if (m > limit) {
        const int exponent = static_cast<int>(std::floor(std::log10(m)));
        m = Traits::normalise(m / std::pow(Work(10), Work(exponent)));
        char digits[16];
        char* d = writeDigits(static_cast<unsigned>(exponent), digits + sizeof digits - 1);
        digits[sizeof digits - 1] = 0;
        out.putText(d);
        out.put('e');
    }

    int places = decimals;
    // Caps the fraction places so the scaled value stays within 2147483647: 1e6 with 5 decimals
    // would give 1e11, so places becomes floor(log10(2147483647 / 1e6)) = 3 and the text is
    // "1000000".
    if (std::pow(Work(10), Work(places)) * m > Work(2147483647.0))
        places = static_cast<int>(std::floor(std::log10(limit / m)));
    unsigned long long n = static_cast<unsigned long long>(m * std::pow(Work(10), Work(places)));

    // Anything that scales to zero, such as 0.000001 or -0.000001 with five places, prints as "0"
    // without a sign.
    if (n == 0) {
        out.put('0');
        return out.p;
    }

    // Fraction digits are written from the first non-zero one on; the
    // separator follows the last fraction place once something is written.
    bool written = false;
    bool nonZero = false;
    int index = 0;
    // Trace for 12.5 with five places: n = 1250000, its four low zeros are skipped, then 5, the
    // separator and 1, 2 give "12.5". For 1.0 nothing is written before index 5, so no separator
    // appears and the text is "1".
    for (; n; n /= 10, ++index) {
        const char digit = static_cast<char>('0' + n % 10);
        nonZero = nonZero || digit != '0';
        if (nonZero || index >= places) {
            out.put(digit);
            written = true;
        }
        if (index == places - 1 && written)
            out.put(DecimalSeparator);
    }
    // For 0.0625 the loop ends at index 4 after writing 625, so one zero, the separator and a
    // leading "0" complete "0.0625".
    if (index <= places) {
        // Magnitude below 1: leading fraction zeros, separator, "0".
        bool lastIsSeparator = index == places;
        for (; index < places; ++index) {
            out.put('0');
            lastIsSeparator = false;
        }
        if (!lastIsSeparator)
            out.put(DecimalSeparator);
        out.put('0');
    }
    // The sign goes last so it lands in front, ahead of any exponent text.
    if (negative)
        out.put('-');
    return out.p;
}

template char* floatToStr<float>(float, unsigned char, char*, char*);
template char* floatToStr<double>(double, unsigned char, char*, char*);
template char* floatToStr<long double>(long double, unsigned char, char*, char*);

CString IntToStr(int value) {
    return CString(value);
}

CString IntToHex(int value, unsigned char minDigits) {
    // Negative ints show their 32-bit two's complement pattern, so -1 gives "FFFFFFFF".
    return hexText(static_cast<std::uint32_t>(value), minDigits);
}

CString IntToHex(long long value, unsigned char minDigits) {
    return hexText(static_cast<unsigned long long>(value), minDigits);
}

CString PointerToHex(const void* pointer) {
    return hexText(reinterpret_cast<std::uintptr_t>(pointer), 8);
}

CString FloatToStr(float value) {
    return CString(value);
}

namespace {
// Copies the last characters of [text, textEnd) that fit into the field.
char* copyTail(const char* text, const char* textEnd, char* field, char* fieldEnd) {
    if (fieldEnd <= field)
        return field;
    const size_t room = size_t(fieldEnd - field);
    size_t n = size_t(textEnd - text);
    // Keeps the low-order end: 123456 into a four-character field gives "3456". No terminator is
    // written; the return is one past the last byte written.
    if (n > room) {
        text += n - room;
        n = room;
    }
    std::memcpy(field, text, n);
    return field + n;
}

char* copyWhole(const char* text, char* field, char* fieldEnd) {
    const size_t n = std::strlen(text);
    // A text that does not fit writes nothing and returns field unchanged.
    if (fieldEnd <= field || size_t(fieldEnd - field) < n)
        return field;
    std::memcpy(field, text, n);
    return field + n;
}
} // namespace

char* writeToCharField(unsigned value, char* field, char* fieldEnd) {
    char digits[16];
    char* end = digits + sizeof digits;
    char* p = writeDigits(value, end);
    return copyTail(p, end, field, fieldEnd);
}

char* writeFloatToCharField(float value, char* field, char* fieldEnd) {
    if (std::isnan(value))
        return copyWhole("NAN", field, fieldEnd);
    // Magnitudes above this give the word "exceeded" instead of the exponent form floatToStr would
    // produce.
    if (std::fabs(value) > 2147483648.0f)
        return copyWhole("exceeded", field, fieldEnd);
    char scratch[scratchSize];
    char* end = scratch + scratchSize - 1;
    char* p = floatToStr<float>(value, 5, end, scratch);
    return copyTail(p, end, field, fieldEnd);
}
