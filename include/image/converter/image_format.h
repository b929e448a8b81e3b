#pragma once
// The interface every image-file format implements, and the size limit the
// readers apply to what a file declares.

#include <cstdint>

#include "container/array.h"
#include "string/str_class.h"

class CImage;

// One image-file format: a display name and the lower-case extensions
// (without dot) that select it. Format objects live for the whole program
// and are never deleted through this interface.
class CImageFormat {
public:
    CString name;
    CArray<CString> extensions;

    // extensionList holds the extensions separated by single blanks.
    CImageFormat(const CString& name, const CString& extensionList);

    // Writes the image to the file. On failure returns false and, when error
    // is given, stores a readable reason in it.
    virtual bool saveToFile(const CImage& image, const CString& fileName, CString* error) = 0;
    // Reads the file into the image: it is resized and takes the channel
    // count of the file's data; its content type and name stay. On failure
    // returns false with a reason in error (when given); the image may then
    // already be resized and partly written.
    virtual bool loadFromFile(CImage& image, const CString& fileName, CString* error) = 0;

protected:
    ~CImageFormat() = default;
};

namespace ImageFormatLimits {
// Largest pixel buffer a reader allocates for a file, in bytes. Files are
// hostile: a small file may declare a huge image.
constexpr std::uint64_t maxBytes = std::uint64_t(1) << 28;

// Whether width x height x channels bytes stay within maxBytes (computed
// without wrapping).
inline bool fits(std::uint64_t width, std::uint64_t height, std::uint64_t channels) {
    if (width == 0 || height == 0 || channels == 0)
        return true;
    return width <= maxBytes && height <= maxBytes && width * height <= maxBytes &&
           width * height * channels <= maxBytes;
}

// The reason a reader reports for an image beyond the limit.
CString tooLarge(std::uint64_t width, std::uint64_t height);
} // namespace ImageFormatLimits
