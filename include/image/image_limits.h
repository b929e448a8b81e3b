#pragma once
// The size limit on images whose geometry comes from outside data: image
// files, texture fields and texture archive faces. Such data is hostile: a
// few bytes may declare a huge image, so the declared size is checked
// against this limit before anything is allocated for it.

#include <cstdint>

#include "string/str_class.h"

namespace ImageFormatLimits {
// Largest pixel buffer allocated for outside data, in bytes.
constexpr std::uint64_t maxBytes = std::uint64_t(1) << 28;

// Whether width x height x channels bytes stay within maxBytes (computed
// without wrapping). An empty geometry fits; whether a reader accepts one is
// its own rule.
inline bool fits(std::uint64_t width, std::uint64_t height, std::uint64_t channels) {
    if (width == 0 || height == 0 || channels == 0)
        return true;
    return width <= maxBytes && height <= maxBytes && width * height <= maxBytes &&
           width * height * channels <= maxBytes;
}

// Whether rows of rowBytes bytes, each with a row pointer beside it (as
// libpng reads them), stay within maxBytes (computed without wrapping).
inline bool rowsFit(std::uint64_t rowBytes, std::uint64_t rows) {
    if (rows == 0)
        return true;
    return rowBytes <= maxBytes && rowBytes + sizeof(void*) <= maxBytes / rows;
}

// The reason reported for an image beyond the limit.
CString tooLarge(std::uint64_t width, std::uint64_t height);
// The reason reported for an image declared with a zero width or height.
CString noPixels(std::uint64_t width, std::uint64_t height);
} // namespace ImageFormatLimits
