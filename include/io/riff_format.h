#pragma once
// Shared rules of the RIFF chunk layout: four-character ids as 32-bit
// words whose bytes in memory are the characters, little-endian sizes, the
// pad byte after odd sizes, and the form-type test.

#include <cstdint>
#include <cstring>

namespace Riff {

// The id made of the first four characters of a text; a shorter text is
// filled with zero bytes (its terminator and beyond).
constexpr std::uint32_t idOf(const char* text) {
    std::uint32_t id = 0;
    for (int i = 0; i < 4 && text && text[i]; ++i) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        id |= std::uint32_t(static_cast<unsigned char>(text[i])) << (24 - 8 * i);
#else
        id |= std::uint32_t(static_cast<unsigned char>(text[i])) << (8 * i);
#endif
    }
    return id;
}

inline void idText(std::uint32_t id, char text[5]) {
    std::memcpy(text, &id, 4);
    text[4] = 0;
}

inline std::uint32_t readLittleEndian(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline void writeLittleEndian(unsigned char* p, std::uint32_t value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

// An 8-byte chunk header.
inline void writeHeader(unsigned char* p, std::uint32_t id, std::uint32_t size) {
    std::memcpy(p, &id, 4);
    writeLittleEndian(p + 4, size);
}

// The data size with its pad byte.
inline std::uint64_t padded(std::uint32_t size) {
    return std::uint64_t(size) + (size & 1);
}

// Header, data and pad.
inline std::uint64_t blockSize(std::uint32_t size) {
    return 8 + padded(size);
}

// Whether four bytes may be the id of a chunk that follows a form type:
// upper-case letters, digits and blanks only.
inline bool looksLikeChunkId(const unsigned char* p) {
    for (int i = 0; i < 4; ++i) {
        unsigned char c = p[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '))
            return false;
    }
    return true;
}

constexpr std::uint32_t RIFF = idOf("RIFF");
constexpr std::uint32_t LIST = idOf("LIST");

} // namespace Riff
