#pragma once
// ASCII-only case conversion and comparison, independent of the C locale.

namespace Platform {

inline char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
inline char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Convert a NUL-terminated text in place; return it.
char* asciiLowerInPlace(char* text);
char* asciiUpperInPlace(char* text);

// Case-insensitive comparison: <0, 0 or >0 like strcmp, comparing the
// lower-case forms of the bytes as unsigned values.
int asciiCompareNoCase(const char* a, const char* b);

} // namespace Platform
