#pragma once
// Text to value: validators, readers without validation, and the
// convertTo family, which stores a value only when the text is valid so a
// caller can keep its default. Integer values wrap in the target's width;
// nothing is range-checked.

#include <cstdint>

// The words that mean true and false, in the order they are tried.
extern const char* const Yes[5];
extern const char* const No[5];

// Validators; the flag allows a leading '-'.
bool isDec(const char* text, bool allowNegative);
bool isHex(const char* text, bool allowNegative);
bool isInt(const char* text, bool allowNegative);
bool isFloat(const char* text);
bool isBool(const char* text);

// Readers. They never fail: a character that is not a digit counts as 0.
std::int32_t extractDec(const char* text);
std::int32_t extractHex(const char* text);
std::int32_t extractInt(const char* text);
std::int64_t extractDec64(const char* text);
std::int64_t extractHex64(const char* text);
std::int64_t extractInt64(const char* text);
float extractFloat(const char* text);
double extractDouble(const char* text);
long double extractLongDouble(const char* text);

// True and the target set when the text is valid; false with the target
// untouched otherwise.
bool convertToByte(const char* text, unsigned char& target);
bool convertToByte(const char* text, unsigned char* target);
bool convertToUnsignedShort(const char* text, unsigned short& target);
bool convertToUnsignedShort(const char* text, unsigned short* target);
bool convertToUnsigned(const char* text, unsigned int& target);
bool convertToUnsigned(const char* text, unsigned int* target);
bool convertToChar(const char* text, char& target);
bool convertToChar(const char* text, char* target);
bool convertToShort(const char* text, short& target);
bool convertToShort(const char* text, short* target);
bool convertToInt(const char* text, int& target);
bool convertToInt(const char* text, int* target);
bool convertToInt64(const char* text, long long& target);
bool convertToInt64(const char* text, long long* target);
// The 32-bit "long" of the stored formats.
bool convertToLong(const char* text, std::int32_t& target);
bool convertToLong(const char* text, std::int32_t* target);
bool convertToFloat(const char* text, float& target);
bool convertToFloat(const char* text, float* target);
bool convertToDouble(const char* text, double& target);
bool convertToDouble(const char* text, double* target);
bool convertToLongDouble(const char* text, long double& target);
bool convertToLongDouble(const char* text, long double* target);
// "TOGGLE" inverts the target's current value.
bool convertToBool(const char* text, bool& target);
bool convertToBool(const char* text, bool* target);

// The convertTo function of T.
template <typename T> bool convert(const char* text, T& target);
template <> inline bool convert<unsigned int>(const char* text, unsigned int& target) {
    return convertToUnsigned(text, target);
}
template <> inline bool convert<int>(const char* text, int& target) {
    return convertToInt(text, target);
}
template <> inline bool convert<float>(const char* text, float& target) {
    return convertToFloat(text, target);
}
template <> inline bool convert<double>(const char* text, double& target) {
    return convertToDouble(text, target);
}
template <> inline bool convert<bool>(const char* text, bool& target) {
    return convertToBool(text, target);
}
