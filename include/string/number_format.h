#pragma once
// The library's own number texts: decimal, upper-case hexadecimal, and a
// floating text with at most the given decimals, cut rather than rounded,
// trailing zeros dropped, exponent form for large magnitudes.

#include "string/str_class.h"

// Separator between integer part and fraction, written by every floating
// text and expected by the float readers.
extern char DecimalSeparator;

CString IntToStr(int value);
// Hex digits of the 32- or 64-bit pattern, padded with '0' to minDigits.
CString IntToHex(int value, unsigned char minDigits);
CString IntToHex(long long value, unsigned char minDigits);
// At least 8 digits (pointers are 64-bit here).
CString PointerToHex(const void* pointer);

// Writes the text of value into the area [begin, end), its NUL at *end,
// and returns the text's first character. Never writes before begin: a
// text too long for the area loses its leading characters.
template <typename T> char* floatToStr(T value, unsigned char decimals, char* end, char* begin);
CString FloatToStr(float value);

// Write into the field [field, fieldEnd) without a terminator; return the
// position after the last character written. Too short a field keeps the
// last characters that fit ("exceeded" and "NAN" are written whole or not
// at all).
char* writeToCharField(unsigned value, char* field, char* fieldEnd);
char* writeFloatToCharField(float value, char* field, char* fieldEnd);
