#pragma once
// One-shot bzip2 compression and decompression between memory buffers
// (block size 9, work factor 30), and the text of the last library error.

#include "string/str_class.h"

#include <cstdint>

namespace BZ2 {

// The compressed length, or 0 on failure (also when the output does not fit).
unsigned int compress(const void* src, unsigned int srcLength, void* dst, unsigned int dstCapacity);
// The decompressed length, or 0 on failure (corrupt, truncated or too large).
unsigned int decompress(const void* src, unsigned int srcLength, void* dst, unsigned int dstCapacity);

// "BZ2_error: '<code name>'" for the most recent failure; successful calls
// leave it unchanged.
CString errorStr();

// The library code of the most recent failure; 0 before any.
extern std::int32_t last_code;

} // namespace BZ2
