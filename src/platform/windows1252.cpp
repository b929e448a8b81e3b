// Unicode to Windows-1252, for the characters of typed text.

#include "window_layer.h"

namespace Platform {

namespace {

// The code points of bytes 0x80..0x9F; 0 where the byte is unassigned.
const std::uint16_t high_controls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

// Code points below 0x80 and from 0xA0 to 0xFF are their own byte. The rest, 0x80..0x9F included,
// go to the table search, so those code points get a byte only if the table lists them.
int windows1252FromCodePoint(std::uint32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    // The nonzero test keeps unassigned slots from matching. A match at slot i gives byte 0x80 +
    // i.
    for (int index = 0; index < 32; ++index)
        if (high_controls[index] != 0 && high_controls[index] == codePoint)
            return 0x80 + index;
    return -1;
}

std::string windows1252FromUtf8(const char* utf8) {
    std::string bytes;
    if (!utf8)
        return bytes;
    const auto* text = reinterpret_cast<const unsigned char*>(utf8);
    while (*text) {
        unsigned char lead = *text;
        // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
        // 11110xxx is 4. A stray continuation byte or a byte of 0xF8 and above gives 0 and is
        // skipped on its own.
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        if (length == 0) {
            ++text;
            continue;
        }
        // 0x7F >> length keeps the payload bits of the lead: 0x1F for 2, 0x0F for 3, 0x07 for 4.
        // For C3 A9 the lead gives 0x03, then (0x03 << 6) | 0x29 = 0xE9, which maps to byte 0xE9.
        std::uint32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        bool complete = true;
        for (int index = 1; index < length; ++index) {
            if ((text[index] & 0xC0) != 0x80) {
                complete = false;
                length = index; // resume at the byte that broke the sequence
                break;
            }
            codePoint = (codePoint << 6) | (text[index] & 0x3F);
        }
        text += length;
        // Overlong forms are malformed too.
        static const std::uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        // least[length] is the smallest code point that needs that many bytes, so C0 80, which
        // decodes to 0 in two bytes, is dropped.
        if (!complete || codePoint < least[length > 4 ? 4 : length])
            continue;
        int byte = windows1252FromCodePoint(codePoint);
        // A code point without a Windows-1252 byte (-1) is left out of the result.
        if (byte > 0)
            bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

} // namespace Platform
