// Diagnostic texts: the fixed-function state dump and extension listings.

#include "engine/gl/extensions.h"
#include "engine/gl/gl_enhancement.h"
#include "string/number_format.h"

#include <vector>

namespace Engine {

namespace {

CString vectorText(const float* values, unsigned count) {
    CString text = "f(";
    for (unsigned i = 0; i < count; ++i) {
        if (i)
            text += ", ";
        text += CString(values[i]);
    }
    return text + ")";
}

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
    GLint value = 0;
    glGetIntegerv(name, &value);
    if (glGetError() != GL_NO_ERROR)
        value = 0;
    return value;
}

} // namespace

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
    const unsigned program =
        OpenGLExtPointer::glGetHandle ? OpenGLExtPointer::glGetHandle(GL_PROGRAM_OBJECT_ARB) : 0u;
    const GLint arrayBuffer = integerState(GL_ARRAY_BUFFER_BINDING);
    const GLint elementBuffer = integerState(GL_ELEMENT_ARRAY_BUFFER_BINDING);
    const GLint packBuffer = integerState(GL_PIXEL_PACK_BUFFER_BINDING);
    const GLint unpackBuffer = integerState(GL_PIXEL_UNPACK_BUFFER_BINDING);

    CString text = "OpenGL state:\n  Projection:\n" + matrixText(projection);
    text += "\n  Modelview:\n" + matrixText(modelview);
    text += "\n  Program:\n" + CString(program);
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

    if (OpenGLExtPointer::glActiveTexture && OpenGLExtPointer::glClientActiveTexture) {
        for (int layer = 0; layer < maxTextureCoords; ++layer) {
            OpenGLExtPointer::glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(layer));
            OpenGLExtPointer::glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(layer));
            float matrix[16], coords[4];
            glGetFloatv(GL_TEXTURE_MATRIX, matrix);
            glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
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
            text += "  Matrix " + vectorText(matrix, 4) + "; " + vectorText(matrix + 4, 4) + "; " +
                    vectorText(matrix + 8, 4) + "; " + vectorText(matrix + 12, 4) + "\n";
        }
        OpenGLExtPointer::glActiveTexture(GL_TEXTURE0);
        OpenGLExtPointer::glClientActiveTexture(GL_TEXTURE0);
    }
    glGetError();
    return text;
}

CString CExtCont::listColumns(const CString& prefix, unsigned char columns) const {
    const unsigned n = count();
    const unsigned columnCount = columns ? columns : 1; // no columns: one column
    const unsigned rows = (n + columnCount - 1) / columnCount;
    CString text;
    if (!rows)
        return text;
    std::vector<unsigned> widths(columnCount, 0);
    for (unsigned k = 0; k < n; ++k) {
        unsigned& width = widths[k / rows];
        if ((*this)[k].Length() + 2 > width)
            width = (*this)[k].Length() + 2;
    }
    for (unsigned row = 0; row < rows; ++row) {
        text += prefix;
        for (unsigned column = 0; column < columnCount; ++column) {
            const unsigned k = column * rows + row;
            if (k >= n)
                continue;
            text += (*this)[k];
            for (unsigned pad = (*this)[k].Length(); pad < widths[column]; ++pad)
                text += ' ';
        }
        text += "\n";
    }
    return text;
}

CString CExtCont::listExtensions(const CString& prefix, unsigned maxWidth) const {
    CString text = prefix;
    unsigned running = 0;
    for (unsigned i = 0; i < count(); ++i) {
        const unsigned length = (*this)[i].Length();
        if (maxWidth && running + length + 2 > maxWidth) {
            text += "\n" + prefix;
            running = 0;
        }
        text += (*this)[i];
        if (i + 1 < count())
            text += ", ";
        running += length + 2;
    }
    return text;
}

} // namespace Engine
