#pragma once
// Windows bitmaps: reads the 40-byte information header form, uncompressed
// at 1, 4, 8, 16 (5-6-5), 24 and 32 bits per pixel or run-length coded at 8
// and 4 bits, always into a 3-channel image with the file's bottom row as
// row 0; writes uncompressed 24-bit bitmaps.

#include "image/converter/image_format.h"

class CBitmap : public CImageFormat {
public:
    CBitmap();

    // Writes a 24-bit bitmap, replacing any existing file. Images of 1 or 2
    // channels are written as grey (the alpha is dropped), of 3 or more as
    // channels 0 to 2. False with a reason when the file cannot be opened or
    // written, or the image has no channels.
    bool saveToFile(const CImage& image, const CString& fileName, CString* error) override;
    // Reads a bitmap into a 3-channel image. False with a reason for a
    // missing, damaged, truncated or unsupported file.
    bool loadFromFile(CImage& image, const CString& fileName, CString* error) override;
};

// The registry's bitmap format, built on first use.
CBitmap& bitmap();

// Decodes run-length data of bits (8 or 4) per index into the image, which
// is already sized; pixels no command reaches are black. table holds
// tableEntries red, green, blue triples and needs at least 2^bits of them.
// False with a reason for a command past the data's end or a pixel outside
// the image.
bool bmpResolveBitCompression(const unsigned char* data, unsigned int count, const unsigned char* table,
                              unsigned int tableEntries, CImage* image, unsigned char bits, CString* error);
