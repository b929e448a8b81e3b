// Bitmap fonts over FreeType, with faces matched by fontconfig.
//
// Limitations:
// - Faces are matched by family name, weight and slant; the nearest
//   installed face stands in for a missing one, so widths differ from
//   machine to machine.
// - Weight is bold or not; a missing bold or italic face is synthesised
//   (emboldened outline, sheared outline).
// - A positive height scales the face so that its ascender minus descender
//   is that many pixels; the font's own line-gap metrics are not consulted.
// - Glyphs are 1-bit: no antialiasing.

#include "platform/raster_font.h"
#include "platform/gl_context.h"
#include "platform/last_error.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Platform {

// The caller owns this record through RasterFont. Each font has its own FreeType library instance,
// released together with the face in deleteRasterFont.
struct RasterFontRecord {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Set when a bold weight was asked for but the face is not bold; every glyph load then
    // emboldens the outline.
    bool embolden = false;
    std::string file;
};

namespace {

// Heights beyond 1024 pixels either way are rejected, and so is 0.
constexpr int MaximumHeight = 1024;
constexpr char DefaultFace[] = "helvetica";

void fail(const char* what, const char* detail = nullptr) {
    char text[512];
    // The message is what alone, or what and detail joined by a colon, cut to fit 511 characters.
    std::snprintf(text, sizeof text, "%s%s%s", what, detail ? ": " : "", detail ? detail : "");
    setLastErrorText(text);
}

// The file and face index fontconfig finds for the request; false when it
// finds none.
// Loads the font configuration once; it is released when the process ends.
bool fontConfigurationReady() {
    // The lambda runs once. FcFini is registered only when FcInit succeeds, and a failure is
    // remembered for every later call.
    static const bool ready = [] {
        if (!FcInit())
            return false;
        std::atexit(FcFini);
        return true;
    }();
    return ready;
}

bool matchFace(const char* face, int weight, bool italic, std::string& file, int& index) {
    if (!fontConfigurationReady())
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    // Weights of 600 and above ask for bold (700); all others ask for regular (400).
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight >= 600 ? 700 : 400));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration and default substitutions fill in the pattern before matching, as fontconfig
    // expects.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    // The request pattern is freed right after matching, and the match is freed after its path has
    // been copied into file.
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* path = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        file = reinterpret_cast<const char*>(path);
        // A match with no face index uses the first face in the file.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
    }
    FcPatternDestroy(match);
    return found;
}

// Loads the glyph of a byte into the face's slot, rendered as a bitmap when
// render is set.
bool loadGlyph(const RasterFontRecord& font, unsigned char code, bool render) {
    FT_Face face = font.face;
    // The byte is mapped from Windows-1252 to a Unicode code point before lookup, with hinting
    // aimed at monochrome output.
    if (FT_Load_Char(face, windows1252ToUnicode(code), FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO))
        return false;
    if (font.embolden)
        FT_GlyphSlot_Embolden(face->glyph);
    // Emboldening comes before rendering, so the bitmap shows it. A slot that already holds a
    // bitmap is not rendered again.
    if (render && face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO))
        return false;
    return true;
}

int advanceOf(FT_GlyphSlot slot) {
    // The advance is in 26.6 fixed point, and adding 32 rounds to the nearest pixel: 600 (9.375
    // px) gives 9.
    return int((slot->advance.x + 32) >> 6);
}

bool defaultWidthReader(RasterFont font, unsigned first, unsigned last, int* widths) {
    // widths must hold last - first + 1 entries.
    if (!font || !widths || first > last || last > 255)
        return false;
    for (unsigned code = first; code <= last; ++code) {
        // Control codes below 32 get width 0 without any glyph being loaded.
        if (code < 32) {
            widths[code - first] = 0;
            continue;
        }
        // A glyph that fails to load aborts the range, leaving the entries before it written.
        if (!loadGlyph(*font, static_cast<unsigned char>(code), false))
            return false;
        widths[code - first] = advanceOf(font->face->glyph);
    }
    return true;
}

// setRasterFontWidthReader can replace this reader, and passing it null restores this default.
RasterFontWidthReader width_reader = defaultWidthReader;

} // namespace

RasterFont createRasterFont(const char* face, int height, int weight, bool italic) {
    if (height == 0 || height > MaximumHeight || height < -MaximumHeight) {
        fail("font height out of range");
        return nullptr;
    }
    // A null or empty face name falls back to DefaultFace.
    const char* name = face && *face ? face : DefaultFace;
    std::string file;
    int index = 0;
    if (!matchFace(name, weight, italic, file, index)) {
        fail("no installed face matches", name);
        return nullptr;
    }
    RasterFontRecord* font = new RasterFontRecord;
    font->file = file;
    if (FT_Init_FreeType(&font->library) || FT_New_Face(font->library, file.c_str(), index, &font->face)) {
        fail("cannot load the face", file.c_str());
        // deleteRasterFont frees whatever was created so far and skips null members.
        deleteRasterFont(font);
        return nullptr;
    }
    FT_Error sizing;
    // A negative height asks for that many pixels per em. A positive one sizes the real height, so
    // 12 is requested as 768 in 26.6 units.
    if (height < 0) {
        sizing = FT_Set_Pixel_Sizes(font->face, 0, FT_UInt(-height));
    } else {
        FT_Size_RequestRec request = {};
        request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
        request.height = FT_Long(height) * 64;
        sizing = FT_Request_Size(font->face, &request);
    }
    if (sizing) {
        fail("cannot size the face", file.c_str());
        deleteRasterFont(font);
        return nullptr;
    }
    font->embolden = weight >= 600 && !(font->face->style_flags & FT_STYLE_FLAG_BOLD);
    // A missing italic face is imitated with a 16.16 fixed-point transform: 0x10000 on the
    // diagonal keeps the scale, and the single off-diagonal term slants glyphs horizontally.
    if (italic && !(font->face->style_flags & FT_STYLE_FLAG_ITALIC)) {
        FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};
        FT_Set_Transform(font->face, &shear, nullptr);
    }
    return font;
}

void deleteRasterFont(RasterFont font) {
    if (!font)
        return;
    if (font->face)
        FT_Done_Face(font->face);
    if (font->library)
        FT_Done_FreeType(font->library);
    delete font;
}

const char* rasterFontFile(RasterFont font) {
    // A null font gives an empty string, not null.
    return font ? font->file.c_str() : "";
}

bool rasterFontWidths(RasterFont font, unsigned first, unsigned last, int* widths) {
    return width_reader(font, first, last, widths);
}

RasterFontWidthReader setRasterFontWidthReader(RasterFontWidthReader reader) {
    RasterFontWidthReader previous = width_reader;
    width_reader = reader ? reader : defaultWidthReader;
    return previous;
}

bool rasterFontGlyph(RasterFont font, unsigned char code, GlyphBitmap& glyph) {
    // The glyph is reset first, so each failure and each control code leaves an empty bitmap with
    // zero advance.
    glyph = GlyphBitmap();
    if (!font)
        return false;
    if (code < 32)
        return true;
    if (!loadGlyph(*font, code, true))
        return false;
    const FT_GlyphSlot slot = font->face->glyph;
    const FT_Bitmap& source = slot->bitmap;
    glyph.width = int(source.width);
    glyph.rows = int(source.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.advance = advanceOf(slot);
    // Output rows are packed into whole bytes, so a 10-pixel-wide glyph takes 2 bytes per row.
    const unsigned stride = (source.width + 7) / 8;
    glyph.bits.assign(std::size_t(stride) * source.rows, 0);
    const bool mono = source.pixel_mode == FT_PIXEL_MODE_MONO;
    // Only 1-bit and 8-bit gray bitmaps are converted. Other formats fail after the bits have been
    // zeroed.
    if (!mono && source.pixel_mode != FT_PIXEL_MODE_GRAY)
        return false;
    for (unsigned row = 0; row < source.rows; ++row) {
        // FreeType's rows run top down, GL's bitmaps bottom up.
        const unsigned char* in = source.buffer + std::ptrdiff_t(row) * source.pitch;
        std::uint8_t* out = glyph.bits.data() + std::size_t(source.rows - 1 - row) * stride;
        if (mono) {
            // Mono rows are copied byte for byte, which works because FreeType packs mono pixels
            // most significant bit first, as the unpack state below expects.
            for (unsigned b = 0; b < stride; ++b)
                out[b] = in[b];
        } else {
            // Gray coverage of 128 or more becomes a set bit.
            for (unsigned x = 0; x < source.width; ++x)
                if (in[x] >= 128)
                    out[x / 8] |= std::uint8_t(0x80u >> (x % 8));
        }
    }
    return true;
}

bool useRasterFontBitmaps(RasterFont font, unsigned first, unsigned count, unsigned listBase) {
    // The range must lie within 0 to 255. A count of 0 passes this check and builds no lists.
    if (!font || first > 255 || count > 256 - first) {
        fail("glyph range out of bounds");
        return false;
    }
    if (!currentGLContext()) {
        fail("no current GL context");
        return false;
    }
    // glBitmap would read from a bound pixel-unpack buffer instead of memory.
    constexpr GLenum PixelUnpackBuffer = 0x88EC;
    constexpr GLenum PixelUnpackBufferBinding = 0x88EF;
    using BindBuffer = void (*)(GLenum, GLuint);
    GLint unpackBuffer = 0;
    glGetIntegerv(PixelUnpackBufferBinding, &unpackBuffer);
    glGetError(); // contexts without pixel buffers reject the query
    BindBuffer bindBuffer = nullptr;
    if (unpackBuffer) {
        // The buffer binding is cleared only when glBindBuffer can be fetched, and it is put back
        // after the lists are built.
        bindBuffer = reinterpret_cast<BindBuffer>(glProcAddress("glBindBuffer"));
        if (bindBuffer)
            bindBuffer(PixelUnpackBuffer, 0);
    }
    // Unpack state is saved, then set to tight, unskipped, most-significant-bit-first rows to
    // match GlyphBitmap, and glPopClientAttrib restores it afterwards.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    bool complete = true;
    GlyphBitmap glyph;
    for (unsigned i = 0; i < count; ++i) {
        if (!rasterFontGlyph(font, static_cast<unsigned char>(first + i), glyph)) {
            fail("cannot render a glyph", font->file.c_str());
            complete = false;
            // The loop stops at the first failing glyph, and the lists already compiled for
            // earlier codes remain.
            break;
        }
        glNewList(listBase + i, GL_COMPILE);
        // The origin offsets put the bitmap's left edge and top row at the glyph's bearings, and
        // the raster position then moves right by the advance.
        glBitmap(glyph.width, glyph.rows, GLfloat(-glyph.left), GLfloat(glyph.rows - glyph.top),
                 GLfloat(glyph.advance), 0, glyph.bits.empty() ? nullptr : glyph.bits.data());
        glEndList();
    }
    glPopClientAttrib();
    if (bindBuffer)
        bindBuffer(PixelUnpackBuffer, GLuint(unpackBuffer));
    return complete;
}

} // namespace Platform
