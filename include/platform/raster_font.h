#pragma once
// Bitmap fonts for GL text: creating a font by face name, reading its
// character widths and turning its glyphs into GL display lists of bitmaps.
// Faces are matched by name through the system's font configuration, so a
// face that is not installed ("helvetica") gives the nearest installed one.
// Glyphs are rendered as 1-bit bitmaps and placed on the baseline.
//
// Characters are single bytes in Windows-1252; they are converted to Unicode
// here and nowhere else. Codes below 32 are control characters: they have no
// glyph and a width of 0.
//
// Every call belongs to the thread that owns the display; nothing is locked.

#include <cstdint>
#include <vector>

namespace Platform {

struct RasterFontRecord;
// Owned by the caller, released with deleteRasterFont.
using RasterFont = RasterFontRecord*;

constexpr int FontWeightNormal = 400;
constexpr int FontWeightBold = 700;

// Creates a font of the face matched for face (null or empty: "helvetica").
// A negative height asks for a character height of -height pixels (the em
// square, without internal leading); a positive height for a cell height
// (ascent plus descent) of height pixels. Weights from 600 up are bold.
// Null when no face can be loaded or |height| is 0 or above 1024; the
// reason is left for lastErrorText().
RasterFont createRasterFont(const char* face, int height, int weight, bool italic);
void deleteRasterFont(RasterFont font);
// The file the face was loaded from.
const char* rasterFontFile(RasterFont font);

// Writes the advance widths in pixels of the codes first to last (at most
// 255) to widths[0] onwards. False for a null font, a bad range or a glyph
// that cannot be loaded; widths are then unspecified.
bool rasterFontWidths(RasterFont font, unsigned first, unsigned last, int* widths);

// Replaces the width reader behind rasterFontWidths (tests simulate a font
// whose widths cannot be read); null restores the default. Returns the
// previous reader.
using RasterFontWidthReader = bool (*)(RasterFont font, unsigned first, unsigned last, int* widths);
RasterFontWidthReader setRasterFontWidthReader(RasterFontWidthReader reader);

// One glyph as a GL bitmap: rows bottom row first, each (width + 7) / 8
// bytes, most significant bit leftmost. left and top place the bitmap's top
// left corner relative to the pen on the baseline (y up); advance moves the
// pen. Control codes give an empty bitmap and advance 0.
struct GlyphBitmap {
    int width = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
    std::vector<std::uint8_t> bits;
};
bool rasterFontGlyph(RasterFont font, unsigned char code, GlyphBitmap& glyph);

// Compiles the glyphs of the codes first to first + count - 1 into the
// display lists listBase onwards, one glBitmap each that draws at the raster
// position and advances it. Needs a current GL context and names reserved
// by the caller. False for a null font, no context, a range past 255 or a
// glyph that cannot be loaded (the lists before it are compiled).
bool useRasterFontBitmaps(RasterFont font, unsigned first, unsigned count, unsigned listBase);

// The Unicode code point of a Windows-1252 byte. The five codes that the
// code page leaves undefined map to the C1 control code of the same value.
char32_t windows1252ToUnicode(unsigned char code);

} // namespace Platform
