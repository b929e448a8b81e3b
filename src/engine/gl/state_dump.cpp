// Diagnostic texts: the fixed-function state dump and extension listings.

#include "engine/gl/extensions.h"
#include "engine/gl/gl_enhancement.h"
#include "string/number_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Engine {

namespace {

// Formats count floats as f(a, b, ...); callers may pass fewer than are stored, for example 3 of
// the 4 colour components.
CString vectorText(const float* values, unsigned count) {
    CString text = "f(";
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            text += ", ";
        text += CString(values[i]);
    }
    return text + ")";
}

// Prints a 4x4 matrix that is stored column by column, one row per line: row 0 shows m[0], m[4],
// m[8], m[12], each followed by a space.
CString matrixText(const float* m) {
    CString text = "matrix f(4x4)";
    for (unsigned row = 0; row < 4; ++row) {
        text += "\n";
        for (unsigned column = 0; column < 4; ++column)
            text += CString(m[column * 4 + row]) + " ";
    }
    return text;
}

CString enabledText(GLenum capability) {
    return glIsEnabled(capability) ? "enabled" : "disabled";
}

// Maps a comparison function to its sign; GL_NEVER, GL_ALWAYS and any unknown value give an empty
// string.
const char* comparisonSign(GLint function) {
    switch (function) {
    case GL_LESS:
        return "<";
    case GL_EQUAL:
        return "=";
    case GL_LEQUAL:
        return "<=";
    case GL_GREATER:
        return ">";
    case GL_NOTEQUAL:
        return "!=";
    case GL_GEQUAL:
        return ">=";
    default:
        return "";
    }
}

// An integer state; 0 when the context does not know the query.
GLint integerState(GLenum name) {
    // An error already pending before the call also zeroes the result, so callers clear errors
    // first, as renderState does.
    GLint value = 0;
    glGetIntegerv(name, &value);
    if (glGetError() != GL_NO_ERROR)
        value = 0;
    return value;
}

} // namespace

// Describes one client-side vertex array, or returns "disabled" when its capability is off. A zero
// sizeQuery means the array has no size to read, and three components are reported; the normal
// array is called this way.
CString resolveArray(unsigned arrayCap, unsigned sizeQuery, unsigned strideQuery, unsigned typeQuery,
                     unsigned pointerQuery) {
    if (!glIsEnabled(arrayCap))
        return "disabled";
    GLint size = sizeQuery ? integerState(sizeQuery) : 3;
    GLint stride = integerState(strideQuery);
    GLint type = integerState(typeQuery);
    void* pointer = nullptr;
    glGetPointerv(pointerQuery, &pointer);
    return "(num: " + CString(size) + "; stride: " + CString(stride) +
           "; type: " + getTypeName(static_cast<unsigned>(type)) + "; pntr: 0x" + PointerToHex(pointer) + ")";
}

// Reads fixed-function state from the current context into a text. The leading glGetError discards
// errors left by earlier code, so integerState sees only errors from its own queries, and the
// trailing one discards errors raised during the dump.
CString CExtension::renderState() {
    glGetError();
    float projection[16], modelview[16], rasterPos[4], rasterColor[4], rasterCoords[4], color[4], normal[3];
    float rasterDistance = 0;
    GLboolean rasterValid = GL_FALSE;
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_CURRENT_RASTER_POSITION, rasterPos);
    glGetFloatv(GL_CURRENT_RASTER_COLOR, rasterColor);
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &rasterValid);
    glGetFloatv(GL_CURRENT_RASTER_DISTANCE, &rasterDistance);
    glGetFloatv(GL_CURRENT_RASTER_TEXTURE_COORDS, rasterCoords);
    glGetFloatv(GL_CURRENT_COLOR, color);
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    // 0 when the program-handle entry point is not loaded.
    const unsigned program =
        OpenGLExtPointer::glGetHandle ? OpenGLExtPointer::glGetHandle(GL_PROGRAM_OBJECT_ARB) : 0u;
    const GLint arrayBuffer = integerState(GL_ARRAY_BUFFER_BINDING);
    const GLint elementBuffer = integerState(GL_ELEMENT_ARRAY_BUFFER_BINDING);
    const GLint packBuffer = integerState(GL_PIXEL_PACK_BUFFER_BINDING);
    const GLint unpackBuffer = integerState(GL_PIXEL_UNPACK_BUFFER_BINDING);

    CString text = "OpenGL state:\n  Projection:\n" + matrixText(projection);
    text += "\n  Modelview:\n" + matrixText(modelview);
    text += "\n  Program:\n" + CString(program);
    // Only the first three of the four colour, raster-position, raster-colour and
    // raster-coordinate components are printed.
    text += "\n  Color: " + vectorText(color, 3);
    text += "\n  Normal: " + vectorText(normal, 3);
    text += "\n  RasterPos: " + vectorText(rasterPos, 3);
    text += "\n  RasterColor: " + vectorText(rasterColor, 3);
    text += "\n  RasterDistance: " + CString(rasterDistance);
    text += "\n  RasterCoords: " + vectorText(rasterCoords, 3);
    text += CString("\n  RasterValid: ") + (rasterValid ? "true" : "false");
    text += "\n  AlphaTest: ";
    if (glIsEnabled(GL_ALPHA_TEST)) {
        GLint function = 0;
        float reference = 0;
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &function);
        glGetFloatv(GL_ALPHA_TEST_REF, &reference);
        text += "enabled (" + CString(comparisonSign(function)) + " " + CString(reference) + ")";
    } else {
        text += "disabled";
    }
    text += "\n  DepthTest: " + enabledText(GL_DEPTH_TEST);
    text += "\n  FaceCull: " + enabledText(GL_CULL_FACE);
    text += "\n  Lighting: " + enabledText(GL_LIGHTING);
    text += "\n  Blend: " + enabledText(GL_BLEND);
    text += "\n  Array Buffer Binding: " + CString(arrayBuffer);
    text += "\n  Element Array Buffer Binding: " + CString(elementBuffer);
    text += "\n  Pixel Pack Buffer Binding: " + CString(packBuffer);
    text += "\n  Pixel Unpack Buffer Binding: " + CString(unpackBuffer);
    text += "\n  VertexArray: " + resolveArray(GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_STRIDE,
                                               GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_POINTER);
    text += "\n  ColorArray: " + resolveArray(GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_STRIDE,
                                              GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_POINTER);
    text += "\n  NormalArray: " +
            resolveArray(GL_NORMAL_ARRAY, 0, GL_NORMAL_ARRAY_STRIDE, GL_NORMAL_ARRAY_TYPE,
                         GL_NORMAL_ARRAY_POINTER) +
            "\n";

    // Per-unit texture state needs both unit selectors; without them the texture section is left
    // out.
    if (OpenGLExtPointer::glActiveTexture && OpenGLExtPointer::glClientActiveTexture) {
        for (int layer = 0; layer < maxTextureCoords; ++layer) {
            // Both selectors are switched: the texture matrix and current coordinates follow the
            // active unit, and the coordinate array follows the client active unit.
            OpenGLExtPointer::glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(layer));
            OpenGLExtPointer::glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(layer));
            float matrix[16], coords[4];
            glGetFloatv(GL_TEXTURE_MATRIX, matrix);
            glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
            // The first enabled target in the order 1D, 2D, 3D, cube map is reported; a unit with
            // none enabled is skipped and adds no lines.
            const char* target = glIsEnabled(GL_TEXTURE_1D)         ? "1D"
                                 : glIsEnabled(GL_TEXTURE_2D)       ? "2D"
                                 : glIsEnabled(GL_TEXTURE_3D)       ? "3D"
                                 : glIsEnabled(GL_TEXTURE_CUBE_MAP) ? "CUBE"
                                                                    : nullptr;
            if (!target)
                continue;
            text += "Layer " + CString(layer) + "/" + CString(maxTextureCoords) + "\n";
            text += CString("  Texture: ") + target + "\n";
            text += "  CoordArray: " +
                    resolveArray(GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE,
                                 GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_TYPE,
                                 GL_TEXTURE_COORD_ARRAY_POINTER) +
                    "\n";
            text += "  Coords: " + vectorText(coords, 4) + "\n";
            // The matrix is printed as its four stored columns of four values each.
            text += "  Matrix " + vectorText(matrix, 4) + "; " + vectorText(matrix + 4, 4) + "; " +
                    vectorText(matrix + 8, 4) + "; " + vectorText(matrix + 12, 4) + "\n";
        }
        // Afterwards unit 0 is active for both selectors, whatever was active before.
        OpenGLExtPointer::glActiveTexture(GL_TEXTURE0);
        OpenGLExtPointer::glClientActiveTexture(GL_TEXTURE0);
    }
    glGetError();
    return text;
}

namespace {

// Lays a listing out twice: once counting its bytes, once writing them into
// a text of exactly that size, so a listing costs what it writes.
class CListingWriter {
public:
    void put(const CString& text) { put(text.c_str(), text.Length()); }
    // With no target the call only counts bytes, which is the measuring pass.
    void put(const char* bytes, unsigned n) {
        if (target && n)
            std::memcpy(target + size, bytes, n);
        size += n;
    }
    void blanks(std::uint64_t n) {
        if (target && n)
            std::memset(target + size, ' ', std::size_t(n));
        size += n;
    }

    // Runs layout once to measure and once to write. A listing longer than a
    // text can hold comes back empty.
    template <typename Layout> static CString build(const Layout& layout) {
        // The layout must produce the same bytes in both passes, since the second pass writes into
        // a text sized by the first. Size is counted in 64 bits, so measuring cannot wrap before
        // the limit check.
        CListingWriter measure;
        layout(measure);
        CString text;
        // An empty listing also returns an empty text, with no second pass.
        if (measure.size == 0 || measure.size >= 0xFFFFFFFFull)
            return text;
        text.SetLength(static_cast<unsigned>(measure.size));
        CListingWriter write;
        write.target = text.c_str();
        layout(write);
        return text;
    }

private:
    // Null while measuring; the text's buffer while writing.
    char* target = nullptr;
    // Bytes counted or written so far, which is also the next write offset.
    std::uint64_t size = 0;
};

} // namespace

// Lays entries out down the columns. With 5 entries and 2 columns, rows is 3; column 0 holds
// entries 0 to 2 and column 1 holds entries 3 and 4, so the last row has only entry 2. Each column
// is padded to its longest entry plus two blanks, and every row starts with prefix and ends with a
// newline.
CString CExtCont::listColumns(const CString& prefix, unsigned char columns) const {
    const unsigned n = count();
    const unsigned columnCount = columns ? columns : 1; // no columns: one column
    // Rounded up; no entries give zero rows and an empty text.
    const unsigned rows = (n + columnCount - 1) / columnCount;
    if (!rows)
        return CString();
    // Wider than a byte, so that a name of 254 characters or more keeps its
    // column.
    std::vector<std::uint64_t> widths(columnCount, 0);
    for (unsigned k = 0; k < n; ++k) {
        // k / rows is the column that entry k falls in.
        std::uint64_t& width = widths[k / rows];
        width = std::max<std::uint64_t>(width, std::uint64_t((*this)[k].Length()) + 2);
    }
    return CListingWriter::build([&](CListingWriter& out) {
        for (unsigned row = 0; row < rows; ++row) {
            out.put(prefix);
            for (unsigned column = 0; column < columnCount; ++column) {
                const std::uint64_t k = std::uint64_t(column) * rows + row;
                if (k >= n)
                    break; // later columns end above this row too
                const CString& entry = (*this)[unsigned(k)];
                out.put(entry);
                // This is never negative, as each column's width is at least the length of each of
                // its entries plus two.
                out.blanks(widths[column] - entry.Length());
            }
            out.put("\n", 1);
        }
    });
}

// Joins entries with ", " and starts a new prefixed line before any entry that would take the
// running width past maxWidth; each entry counts its length plus two, and the prefix is not
// counted. With maxWidth 20 and names of 8 characters, two fit on a line (10, then 20) and the
// third wraps. A maxWidth of 0 never wraps.
CString CExtCont::listExtensions(const CString& prefix, unsigned maxWidth) const {
    return CListingWriter::build([&](CListingWriter& out) {
        out.put(prefix);
        std::uint64_t running = 0;
        for (unsigned i = 0; i < count(); ++i) {
            const unsigned length = (*this)[i].Length();
            if (maxWidth && running + length + 2 > maxWidth) {
                out.put("\n", 1);
                out.put(prefix);
                running = 0;
            }
            out.put((*this)[i]);
            // The separator follows every entry but the last, including an entry that ends a line.
            if (i + 1 < count())
                out.put(", ", 2);
            running += length + 2;
        }
    });
}

} // namespace Engine
