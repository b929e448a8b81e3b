#pragma once
// A bitmap font drawn through GL display lists: one list per character code
// 32 to 255, drawn at the current raster position in window pixels (not
// scaled by the projection), plus the advance width of every code so text
// can be measured without drawing. Characters are bytes in Windows-1252.
//
// A made font owns its 224 display lists; they are valid while the GL
// context that made them (or one sharing its lists) lives, and are deleted
// by unmake() and the destructor, which need that context current. Codes
// below 32 are control characters: they are never drawn and measure 0.

#include "engine/font_state.h"
#include "platform/gl_context.h"

namespace Engine {

// Style bits.
enum FontStyle : unsigned int { FontRegular = 0, FontBold = 1, FontItalic = 2 };

inline FontStyle operator|(FontStyle a, FontStyle b) {
    return FontStyle(unsigned(a) | unsigned(b));
}

class GLRasterFont {
public:
    static constexpr unsigned int FirstCode = 32;
    static constexpr unsigned int ListCount = 224;

    // The display list of code 32; the other 223 follow. 0 while not made.
    unsigned int listBase = 0;
    // Advance widths in pixels of codes 0 to 255; all 0 before the first
    // successful make and when the widths cannot be read.
    int widths[256] = {};
    // The size last asked for, with its sign.
    int size = 0;
    // |size|: the character height in pixels.
    int height = 0;
    // The device the font was made for.
    Platform::GLDevice dc = nullptr;

    GLRasterFont() = default;
    GLRasterFont(const GLRasterFont&) = delete;
    GLRasterFont& operator=(const GLRasterFont&) = delete;
    virtual ~GLRasterFont();

    // Stores dc, then remake(). Needs a current GL context on dc.
    bool make(Platform::GLDevice dc, const char* face, int size, FontStyle style);
    // (Re)creates the glyphs of the face (null: "helvetica") at size pixels:
    // a positive size is the character height, a negative one the cell
    // height (ascent plus descent). False when no such font can be created
    // or no lists can be reserved; the font then keeps its previous glyphs,
    // height and lists (a font never made stays unmade). When the widths
    // cannot be read, "unable to gather font width attribute" is shown once
    // and every width is 0. A made font keeps its list names.
    bool remake(const char* face, int size, FontStyle style);
    // Deletes the lists; nothing when not made.
    void unmake();
    bool isMade() const { return listBase != 0; }

    float getHeight() const { return float(height); }
    // Sum of the widths up to the NUL (0 for null).
    float getWidth(const char* text) const;
    float getWidth(const char* text, unsigned int count) const;
    float getWidth(char c) const { return float(widths[static_cast<unsigned char>(c)]); }

    // Opens one line at the state: 2-D texturing off, the modelview pushed
    // and moved to position, line lines down (each height x scale y), colour
    // and raster position set, list and polygon attributes pushed.
    void begin(const TFontState& state);
    // Pops what begin pushed; texturing stays off.
    void end();
    // Sets the GL colour. Between begin and end it also applies to the
    // characters written after it on the same line.
    void alterColor(const TFontColor& color);
    // Draws the characters up to the NUL, or exactly count of them, skipping
    // codes below 32. Only between begin and end; nothing when not made.
    void write(const char* text);
    void write(const char* text, unsigned int count);

private:
    bool open_ = false;
};

} // namespace Engine
