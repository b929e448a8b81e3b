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

// Loads through the given loader and reads every byte of a loaded image, so
// a buffer smaller than the image's size shows under the address sanitizer.
template <typename Load> void loadAndTouch(const char* fileName, Load load) {
    CImage image;
    CString error;
    if (!load(image, CString(fileName), &error))
        return;
    unsigned sum = 0;
    const unsigned char* pixels = image.getData();
    for (unsigned i = 0; i < image.size(); ++i)
        sum += pixels[i];
    if (sum == 0xFFFFFFFFu)
        std::fputs("", stderr);
}
