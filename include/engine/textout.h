#pragma once
// Text output: the device-independent half keeps a text state (colour,
// position, scale, line) with a stack of saved states, splits text at line
// ends, measures scaled widths and reads inline colour tags; a font-specific
// subclass draws and measures the characters.
//
// Colour tags, after a tag character the caller picks: "push" saves the
// working colour, "pop" restores the last saved one, eight hex digits
// RRGGBBAA set it. Each needs at least one more character after it, else the
// tag character is skipped and the rest is written as text. Tags never change
// the state's colour. Unbalanced use is harmless: a pop with nothing saved
// changes nothing, and saves beyond 256 are dropped (as are state pushes).
//
// GUI thread only. Drawing needs the font made and the GL context current.

#include "engine/font.h"
#include "engine/font_state.h"
#include "string/str_class.h"

namespace Engine {

// '0'-'9' give 0-9, 'a'-'f' and 'A'-'F' give 10-15, anything else 0.
unsigned char hexChar(char c);
// hexChar(p[0]) x 16 + hexChar(p[1]).
unsigned char hexStr(const char* p);

class CVirtualTextout {
public:
    static constexpr unsigned int StackSize = 256;

    CVirtualTextout() = default;
    virtual ~CVirtualTextout() = default;

    void color(float r, float g, float b, float a);
    void color(float r, float g, float b) { color(r, g, b, 1); }
    void color4(const float* rgba) { color(rgba[0], rgba[1], rgba[2], rgba[3]); }
    void color4(const double* rgba) { color(float(rgba[0]), float(rgba[1]), float(rgba[2]), float(rgba[3])); }
    void color3(const float* rgb) { color(rgb[0], rgb[1], rgb[2], 1); }
    void color3(const double* rgb) { color(float(rgb[0]), float(rgb[1]), float(rgb[2]), 1); }
    void color3a(const float* rgb, float a) { color(rgb[0], rgb[1], rgb[2], a); }
    void color3a(const double* rgb, float a) { color(float(rgb[0]), float(rgb[1]), float(rgb[2]), a); }

    // Set the position and reset the line to 0.
    void locate(float x, float y, float z);
    void locate3fv(const float* xyz) { locate(xyz[0], xyz[1], xyz[2]); }
    void locate(const float* xy) { locate(xy[0], xy[1], 0); }
    void move(float dx, float dy, float dz);
    void setScale(float sx, float sy);
    void scale(float fx, float fy);
    void line(unsigned int n) { state.line = n; }
    unsigned int line() const { return state.line; }

    // Saves the whole state; ignored when 256 states are saved.
    void pushState();
    // Restores the last saved state; ignored when none is saved.
    void popState();
    unsigned int savedStates() const { return depth; }

    // Writes with line splitting: each '\n' ends the line and starts the next
    // one (line + 1). A count of 0 makes no begin/end pair; the NUL-terminated
    // form of an empty text makes one. Null writes nothing.
    void write(const char* text, unsigned int count);
    void write(const char* text);
    void write(const CString& text);
    // write(), then one more line. Null or an empty CString only moves on.
    void writeln(const char* text);
    void writeln(const CString& text);
    // Writes with colour tags (see above).
    void writeTagged(const char* text, char tag);
    void writeTagged(const CString& text, char tag);
    void writeTaggedLine(const char* text, char tag);
    void writeTaggedLine(const CString& text, char tag);

    float getUnscaledWidth(const CString& text) { return getUnscaledWidth(text.c_str(), text.Length()); }
    // Unscaled widths times scale x.
    float getScaledWidth(const char* text, unsigned int count);
    float getScaledWidth(const char* text);
    float getScaledWidth(const CString& text);

    // The device side. The base calls them in the pattern begin, segments,
    // end; a segment holds no line end.
    virtual void beginOutput() = 0;
    virtual void writeSegment(const char* text, unsigned int count) = 0;
    virtual void endOutput() = 0;
    virtual void alterColor(const TFontColor& color) = 0;
    virtual float getUnscaledWidth(const char* text, unsigned int count) = 0;
    virtual float getUnscaledWidth(const char* text) = 0;

protected:
    TFontState stack[StackSize];
    unsigned int depth = 0;

public:
    TFontState state;
};

// Text output through a font offering begin/write/end/alterColor/getWidth/
// getHeight (the raster font). Owns its font, which is not made at
// construction: the owner makes it through getFont().
template <class Font> class CTextout : public CVirtualTextout {
public:
    Font font;
    // The font drawn with: the own font.
    Font* activeFont;

    CTextout() : activeFont(&font) {}
    CTextout(const CTextout&) = delete;
    CTextout& operator=(const CTextout&) = delete;

    void beginOutput() override { activeFont->begin(state); }
    void writeSegment(const char* text, unsigned int count) override { activeFont->write(text, count); }
    void endOutput() override { activeFont->end(); }
    void alterColor(const TFontColor& color) override { activeFont->alterColor(color); }
    using CVirtualTextout::getUnscaledWidth;
    float getUnscaledWidth(const char* text, unsigned int count) override {
        return activeFont->getWidth(text, count);
    }
    float getUnscaledWidth(const char* text) override { return activeFont->getWidth(text); }

    // Draws straight through the font, splitting lines at '\n'. Null draws
    // nothing.
    void print(const char* text) {
        if (!text)
            return;
        activeFont->begin(state);
        const char* segment = text;
        for (const char* p = text;; ++p) {
            if (*p != '\n' && *p)
                continue;
            activeFont->write(segment, unsigned(p - segment));
            if (!*p)
                break;
            ++state.line;
            activeFont->end();
            activeFont->begin(state);
            segment = p + 1;
        }
        activeFont->end();
    }
    void print(const CString& text) { print(text.c_str()); }
    void println(const char* text) {
        print(text);
        ++state.line;
    }
    void println(const CString& text) { println(text.c_str()); }

    float scaledLength(const CString& text) {
        return activeFont->getWidth(text.c_str(), text.Length()) * state.scale[0];
    }
    Font& getFont() { return font; }
};

} // namespace Engine
