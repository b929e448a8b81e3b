#pragma once
// JPEG files, read through libjpeg into a 3-channel image with the bottom
// row of the picture as row 0; grey files give three equal channels. The
// format cannot write.

#include "image/converter/image_format.h"

struct jpeg_common_struct;

class CJPEG : public CImageFormat {
public:
    CJPEG();

    // Writes nothing: false with "Not implemented".
    bool saveToFile(const CImage& image, const CString& fileName, CString* error) override;
    // False with a reason for a missing, damaged or truncated file and for
    // colour spaces other than grey and RGB (CMYK, YCCK).
    bool loadFromFile(CImage& image, const CString& fileName, CString* error) override;
};

// The registry's JPEG format, built on first use.
CJPEG& jpeg();

// libjpeg's fatal-error routine for the loader: keeps the library's message
// and returns to the loader's recovery point; never returns.
[[noreturn]] void my_error_exit(jpeg_common_struct* info);

// Copy the n pixels of one decoded scanline to pixel row r of a destination
// of n pixels of 3 bytes per row (starting at byte n * r * 3): red, green,
// blue triples as they are, grey bytes as three equal bytes.
void j_putRGBScanline(const unsigned char* scanline, int n, unsigned char* destination, int r);
void j_putGrayScanlineToRGB(const unsigned char* scanline, int n, unsigned char* destination, int r);
