#pragma once
// Searches bounded by a length instead of a terminator: NUL bytes inside
// the range are ordinary characters.

// The first c among the first length bytes of data, or null.
char* strnchr(char* data, unsigned length, char c);
// The first place where pattern lies wholly inside the first length bytes
// of data, or null.
char* strnstr(char* data, const char* pattern, unsigned length);
