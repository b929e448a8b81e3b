#include "engine/font.h"

#include "platform/raster_font.h"
#include "string/message.h"

#include <GL/gl.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace Engine {

GLRasterFont::~GLRasterFont() {
    unmake();
}

bool GLRasterFont::make(Platform::GLDevice device, const char* face, int newSize, FontStyle style) {
    dc = device;
    return remake(face, newSize, style);
}

bool GLRasterFont::remake(const char* face, int newSize, FontStyle style) {
    size = newSize;
    // The font is asked for the negated size; INT_MIN has no negation and
    // is far beyond any size the font accepts anyway.
    const int request = newSize == INT_MIN ? INT_MAX : -newSize;
    Platform::RasterFont font =
        Platform::createRasterFont(face ? face : "helvetica", request,
                                   (style & FontBold) ? Platform::FontWeightBold : Platform::FontWeightNormal,
                                   (style & FontItalic) != 0);
    if (!font)
        return false;
    // Reserved only once the font exists, so a failed first make leaves the
    // font unmade instead of made without glyphs.
    if (!listBase) {
        listBase = glGenLists(ListCount);
        if (!listBase) {
            Platform::deleteRasterFont(font);
            return false;
        }
    }
    int read[256];
    if (Platform::rasterFontWidths(font, 0, 255, read)) {
        std::memcpy(widths, read, sizeof widths);
    } else {
        std::memset(widths, 0, sizeof widths);
        ErrMessage("unable to gather font width attribute");
    }
    Platform::useRasterFontBitmaps(font, FirstCode, ListCount, listBase);
    Platform::deleteRasterFont(font);
    height = std::abs(newSize);
    return true;
}

void GLRasterFont::unmake() {
    if (listBase)
        glDeleteLists(listBase, ListCount);
    listBase = 0;
}

float GLRasterFont::getWidth(const char* text) const {
    if (!text)
        return 0;
    float sum = 0;
    for (; *text; ++text)
        sum += float(widths[static_cast<unsigned char>(*text)]);
    return sum;
}

float GLRasterFont::getWidth(const char* text, unsigned int count) const {
    if (!text)
        return 0;
    float sum = 0;
    for (unsigned int i = 0; i < count; ++i)
        sum += float(widths[static_cast<unsigned char>(text[i])]);
    return sum;
}

void GLRasterFont::begin(const TFontState& state) {
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(state.position[0], state.position[1] - float(height) * (float(state.line) * state.scale[1]),
                 state.position[2]);
    glColor4f(state.color.r, state.color.g, state.color.b, state.color.a);
    glRasterPos2f(0, 0);
    glPushAttrib(GL_LIST_BIT | GL_POLYGON_BIT);
    glListBase(listBase - FirstCode);
    open_ = true;
}

void GLRasterFont::end() {
    glPopAttrib();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Mesa batches the bitmaps of a line; several lines in one batch make it
    // fall back to drawing glyph by glyph, about forty times slower
    // (bench/text_bench.cpp).
    glFlush();
    open_ = false;
}

void GLRasterFont::alterColor(const TFontColor& color) {
    glColor4f(color.r, color.g, color.b, color.a);
    if (!open_)
        return;
    // Bitmaps take the colour latched when the raster position was last
    // set, so set it again at the line's origin and move back to where the
    // pen stands.
    GLfloat pen[4], origin[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, pen);
    glRasterPos2f(0, 0);
    glGetFloatv(GL_CURRENT_RASTER_POSITION, origin);
    glBitmap(0, 0, 0, 0, pen[0] - origin[0], pen[1] - origin[1], nullptr);
}

void GLRasterFont::write(const char* text) {
    if (text)
        write(text, unsigned(std::strlen(text)));
}

void GLRasterFont::write(const char* text, unsigned int count) {
    if (!text || !listBase)
        return;
    // Control codes have no list of this font: a run of printable bytes is
    // drawn with one call, the control bytes between runs are skipped.
    unsigned int start = 0;
    while (start < count) {
        while (start < count && static_cast<unsigned char>(text[start]) < FirstCode)
            ++start;
        unsigned int stop = start;
        while (stop < count && static_cast<unsigned char>(text[stop]) >= FirstCode)
            ++stop;
        if (stop > start)
            glCallLists(GLsizei(stop - start), GL_UNSIGNED_BYTE, text + start);
        start = stop;
    }
}

} // namespace Engine
