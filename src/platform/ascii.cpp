/*
 * Converts NUL-terminated strings to lower or upper case in place and compares two of them without
 * regard to case, mapping each character through asciiLower or asciiUpper.
 */
#include "platform/ascii.h"

namespace Platform {

char* asciiLowerInPlace(char* text) {
    for (char* p = text; *p; ++p)
        *p = asciiLower(*p);
    return text;
}

char* asciiUpperInPlace(char* text) {
    for (char* p = text; *p; ++p)
        *p = asciiUpper(*p);
    return text;
}

int asciiCompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(asciiLower(*a));
        const unsigned char cb = static_cast<unsigned char>(asciiLower(*b));
        // Comparing as unsigned char puts bytes of 128 and above after all ASCII characters. A
        // string that ends first sorts first, because its 0 is smaller.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

} // namespace Platform
