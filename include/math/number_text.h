#pragma once
// Text forms of numbers and value arrays for diagnostics.

#include "string/str_class.h"

namespace Math {

// The type letter of an element type.
template <typename T> char vChar();
template <> inline char vChar<float>() {
    return 'f';
}
template <> inline char vChar<double>() {
    return 'd';
}

// The library's text of one value.
template <typename T> CString v2str(const T& value) {
    return CString(value);
}

// The type letter and the values in parentheses, separated by ", ":
// "f(1.5, -2, 0.25)". A count of 0 gives "f()"; a null array with a count
// above 0 gives "f(NULL)".
template <typename T> CString _toString(const T* values, unsigned int count) {
    CString text(vChar<T>());
    text += '(';
    if (count && !values) {
        text += "NULL";
    } else {
        for (unsigned int i = 0; i < count; ++i) {
            if (i)
                text += ", ";
            text += v2str(values[i]);
        }
    }
    text += ')';
    return text;
}

// Decimal text of an unsigned value, digits without leading zeros.
template <typename U> CString uint2str(U value) {
    char buffer[256];
    char* first = buffer + sizeof(buffer) - 1;
    *first = 0;
    do {
        *--first = char('0' + value % 10);
        value /= 10;
    } while (value);
    return CString(first);
}

// Decimal text of a signed value. The digits come from the unsigned
// magnitude, so the most negative value is written correctly.
template <typename S, typename U> CString int2str(S value) {
    const U magnitude = value < 0 ? U(0) - U(value) : U(value);
    if (value < 0)
        return "-" + uint2str<U>(magnitude);
    return uint2str<U>(magnitude);
}

} // namespace Math
