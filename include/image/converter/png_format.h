#pragma once
// PNG files through libpng. Reads grey (1 channel), grey with alpha (2),
// RGB (3), RGB with alpha (4) and palette images (3, the transparency chunk
// is not applied) at every bit depth: 16-bit samples keep their most
// significant byte, 1-, 2- and 4-bit grey is scaled to 0..255. The file's
// last row becomes image row 0. Writes 8-bit files: grey, grey with alpha,
// RGB or RGB with alpha after the image's 1 to 4 channels, compression
// level 9.

#include "image/converter/image_format.h"

struct png_struct_def;

class CPNG : public CImageFormat {
public:
    CPNG();

    // Replaces any existing file. False with a reason when the file cannot
    // be opened or written, or the image has no channels or more than four,
    // or a side of 0.
    bool saveToFile(const CImage& image, const CString& fileName, CString* error) override;
    // False with a reason for a missing, damaged or truncated file.
    bool loadFromFile(CImage& image, const CString& fileName, CString* error) override;
};

// The registry's PNG format, built on first use.
CPNG& png();

// libpng's error callback: keeps the library's message for the caller's
// error text and returns to the call's recovery point; never returns.
[[noreturn]] void handleError(png_struct_def* png, const char* message);
// libpng's warning callback: warnings are ignored.
void handleWarning(png_struct_def* png, const char* message);
