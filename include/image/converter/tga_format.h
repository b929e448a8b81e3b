#pragma once
// TGA files: uncompressed and run-length coded colour-mapped and true-colour
// images (types 1, 2, 9, 10) into 3 channels, or 4 for 32-bit pixels. Rows
// are taken in stored order, the first stored row becoming image row 0. The
// format cannot write.

#include "image/converter/image_format.h"

class CTGA : public CImageFormat {
public:
    CTGA();

    // Writes nothing: false with "Not implemented".
    bool saveToFile(const CImage& image, const CString& fileName, CString* error) override;
    // False with a reason for a missing, damaged or unsupported file. A
    // run-length true-colour file that ends inside a packet loads the pixels
    // decoded so far and leaves the others black.
    bool loadFromFile(CImage& image, const CString& fileName, CString* error) override;
};

// The registry's TGA format, built on first use.
CTGA& tga();
