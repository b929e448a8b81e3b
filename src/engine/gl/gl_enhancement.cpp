// Names of GL codes, texel sizes and the non-template drawing helpers.

#include "engine/gl/gl_enhancement.h"

#include "platform/message_box.h"

const char* glGetErrorName(unsigned code) {
    // Codes not listed give "Unknown Error".
    switch (code) {
    case GL_NO_ERROR:
        return "No Error";
    case GL_INVALID_ENUM:
        return "Invalid Enumeration";
    case GL_INVALID_VALUE:
        return "Invalid Value";
    case GL_INVALID_OPERATION:
        return "Invalid Operation";
    case GL_STACK_OVERFLOW:
        return "Stack-Overflow";
    case GL_STACK_UNDERFLOW:
        return "Stack-Underflow";
    case GL_OUT_OF_MEMORY:
        return "Out Of Memory";
    default:
        return "Unknown Error";
    }
}

void glPrintError() {
    // glGetError hands back one recorded error per call, so only the first is shown and any others
    // stay queued.
    GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return;
    Platform::messageBox(glGetErrorName(error), "GL_ERROR", Platform::MessageOk);
}

// Maps a GL data type to its constant's name, "GL_UNKNOWN" for any other value.
const char* getTypeName(unsigned type) {
    switch (type) {
    case GL_BYTE:
        return "GL_BYTE";
    case GL_UNSIGNED_BYTE:
        return "GL_UNSIGNED_BYTE";
    case GL_SHORT:
        return "GL_SHORT";
    case GL_UNSIGNED_SHORT:
        return "GL_UNSIGNED_SHORT";
    case GL_INT:
        return "GL_INT";
    case GL_UNSIGNED_INT:
        return "GL_UNSIGNED_INT";
    case GL_FLOAT:
        return "GL_FLOAT";
    case GL_DOUBLE:
        return "GL_DOUBLE";
    default:
        return "GL_UNKNOWN";
    }
}

// Bits per texel for sized internal formats, such as 16 for GL_RGB5_A1 and 15 for GL_RGB5; formats
// not listed give 0.
unsigned glFormatSize(unsigned internalFormat) {
    switch (internalFormat) {
    case GL_R3_G3_B2:
    case GL_ALPHA8:
    case GL_LUMINANCE8:
    case GL_LUMINANCE4_ALPHA4:
    case GL_LUMINANCE6_ALPHA2:
    case GL_INTENSITY:
    case GL_INTENSITY8:
    case GL_RGBA2:
        return 8;
    case GL_ALPHA4:
    case GL_LUMINANCE4:
    case GL_INTENSITY4:
        return 4;
    case GL_ALPHA12:
    case GL_LUMINANCE12:
    case GL_INTENSITY12:
    case GL_RGB4:
        return 12;
    case GL_ALPHA16:
    case GL_LUMINANCE16:
    case GL_LUMINANCE8_ALPHA8:
    case GL_LUMINANCE12_ALPHA4:
    case GL_INTENSITY16:
    case GL_RGBA4:
    case GL_RGB5_A1:
        return 16;
    case GL_LUMINANCE12_ALPHA12:
    case GL_RGB8:
        return 24;
    case GL_LUMINANCE16_ALPHA16:
    case GL_RGBA8:
    case GL_RGB10_A2:
        return 32;
    case GL_RGB5:
        return 15;
    case GL_RGB10:
        return 30;
    case GL_RGB12:
        return 36;
    case GL_RGB16:
    case GL_RGBA12:
        return 48;
    case GL_RGBA16:
        return 64;
    default:
        return 0;
    }
}

void glCross(float x, float y, float z, float size) {
    // The coordinates are packed into an array for the templated glCross.
    const float c[3] = {x, y, z};
    glCross<float>(c, size);
}

void glCross(float x, float y, float z, float from, float to) {
    const float c[3] = {x, y, z};
    glCross<float>(c, from, to);
}

void glBlack(float alpha) {
    // Opaque black when alpha is 1, transparent black at 0.
    glColor4f(0.f, 0.f, 0.f, alpha);
}
