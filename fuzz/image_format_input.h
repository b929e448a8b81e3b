#pragma once
// Shared by the image-format fuzz targets: the formats read files, so each
// input is written to a scratch file in the working directory first.

#include <cstdint>
#include <cstdio>

#include "image/image.h"
#include "string/str_class.h"

inline bool writeFuzzInput(const char* fileName, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(fileName, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Small files may declare images of hundreds of megabytes (run-length data),
// so the loop that reads every byte is kept out of the coverage tracing,
// which would cost many times the reads themselves.
#if defined(__clang__)
// Not inlined: the tracing is added after inlining, in the caller's name.
#define QUILL_FUZZ_UNTRACED __attribute__((no_sanitize("coverage"), noinline))
#else
#define QUILL_FUZZ_UNTRACED
#endif

QUILL_FUZZ_UNTRACED inline unsigned sumOfBytes(const unsigned char* bytes, unsigned count) {
    unsigned sum = 0;
    for (unsigned i = 0; i < count; ++i)
        sum += bytes[i];
    return sum;
}

// Loads through the given loader and reads every byte of a loaded image, so
// a buffer smaller than the image's size shows under the address sanitizer.
template <typename Load> void loadAndTouch(const char* fileName, Load load) {
    CImage image;
    CString error;
    if (!load(image, CString(fileName), &error))
        return;
    if (sumOfBytes(image.getData(), image.size()) == 0xFFFFFFFFu)
        std::fputs("", stderr);
}
