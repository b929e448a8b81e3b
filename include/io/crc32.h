#pragma once
// The standard CRC-32 (IEEE 802.3, as zlib and PNG use it) over byte
// buffers, with a sequence form that folds several segments into one
// checksum, and two small byte helpers of the same family.

#include <cstdint>

namespace CRC32 {

// CRC-32 of length bytes; 0 for an empty buffer.
std::uint32_t getChecksum(const void* data, unsigned int length);
// CRC-32 of a NUL-terminated text, the NUL not included.
std::uint32_t getChecksum(const char* text);

// The process-wide sequence: beginSequence, calcNext per segment, then
// endSequence. One sequence at a time; beginSequence discards any other.
void beginSequence();
void calcNext(const void* data, unsigned int length);
// The checksum of everything folded in so far; the sequence stays open.
std::uint32_t endSequence();

// Running value of the open sequence (not inverted).
extern std::uint32_t crc32_last;

// The checksum of a block A followed by a block B, from the checksums of
// both and B's length, without reading the bytes again.
std::uint32_t combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB);

} // namespace CRC32

// The byte table of the reflected polynomial 0x04C11DB7, built at compile
// time (entry 1 is 0x77073096).
extern const std::uint32_t* const crc32_table;

// Three-way comparison of two n-byte blocks: little-endian signed 32-bit
// words first, then the remaining bytes as signed 8-bit values. A fixed total
// order, not the lexicographic one. Returns 1, -1 or 0.
int fastCompare(const void* a, const void* b, unsigned int n);

// The low `bits` bits of value in reverse order (bits is at most 32; larger
// counts are taken as 32).
constexpr std::uint32_t crc32reflect(std::uint32_t value, unsigned char bits) {
    if (bits > 32)
        bits = 32;
    std::uint32_t result = 0;
    for (unsigned i = 0; i < bits; ++i)
        if (value & (std::uint32_t(1) << i))
            result |= std::uint32_t(1) << (bits - 1 - i);
    return result;
}
