#pragma once
// The window-system GL extension functions the library asks for by name,
// implemented by the platform layer itself. glProcAddress returns these for
// the names "wglGetExtensionsStringARB", "wglSwapIntervalEXT",
// "wglGetSwapIntervalEXT", "wglChoosePixelFormatARB",
// "wglGetPixelFormatAttribivARB" and "wglGetPixelFormatAttribfvARB"; every
// other WGL name resolves to null (pixel buffers, render-to-texture and
// separate read drawables are not supported).

#include "platform/gl_context.h"

namespace Platform {

// Attribute names and values of pixel-format queries, with the numbers the
// callers pass.
enum WglAttribute : int {
    WGL_NUMBER_PIXEL_FORMATS_ARB = 0x2000,
    WGL_DRAW_TO_WINDOW_ARB = 0x2001,
    WGL_DRAW_TO_BITMAP_ARB = 0x2002,
    WGL_ACCELERATION_ARB = 0x2003,
    WGL_SUPPORT_GDI_ARB = 0x200F,
    WGL_SUPPORT_OPENGL_ARB = 0x2010,
    WGL_DOUBLE_BUFFER_ARB = 0x2011,
    WGL_STEREO_ARB = 0x2012,
    WGL_PIXEL_TYPE_ARB = 0x2013,
    WGL_COLOR_BITS_ARB = 0x2014,
    WGL_RED_BITS_ARB = 0x2015,
    WGL_GREEN_BITS_ARB = 0x2017,
    WGL_BLUE_BITS_ARB = 0x2019,
    WGL_ALPHA_BITS_ARB = 0x201B,
    WGL_DEPTH_BITS_ARB = 0x2022,
    WGL_STENCIL_BITS_ARB = 0x2023,
    WGL_DRAW_TO_PBUFFER_ARB = 0x202D,
    WGL_BIND_TO_TEXTURE_RGB_ARB = 0x2070,
    WGL_BIND_TO_TEXTURE_RGBA_ARB = 0x2071,
    WGL_BIND_TO_TEXTURE_DEPTH_NV = 0x20A3,
    WGL_SAMPLE_BUFFERS_ARB = 0x2041,
    WGL_SAMPLES_ARB = 0x2042,
    WGL_PBUFFER_WIDTH_ARB = 0x2034,
    WGL_PBUFFER_HEIGHT_ARB = 0x2035,
    WGL_TEXTURE_FORMAT_ARB = 0x2072,
    WGL_TEXTURE_TARGET_ARB = 0x2073,
};
enum WglValue : int {
    WGL_NO_ACCELERATION_ARB = 0x2025,
    WGL_FULL_ACCELERATION_ARB = 0x2027,
    WGL_TYPE_RGBA_ARB = 0x202B,
    WGL_TEXTURE_RGB_ARB = 0x2075,
    WGL_TEXTURE_RGBA_ARB = 0x2076,
    WGL_TEXTURE_DEPTH_NV = 0x20A5,
    WGL_TEXTURE_CUBE_MAP_ARB = 0x2078,
    WGL_TEXTURE_2D_ARB = 0x207A,
};

// The extensions implemented here, blank-separated; empty when no context
// is current (the extension string belongs to a context's device).
const char* wglGetExtensionsString(GLDevice device);
// Swap interval of the current context; nonzero on success.
int wglSwapInterval(int interval);
int wglGetSwapInterval();

// Pixel formats are numbered from 1 and fixed by the layer; each describes a
// GLPixelFormat that createGLDevice can be given. Integer attribute lists
// are (name, value) pairs ended by 0: booleans and types must match, bit
// counts are minimums. A float list is ignored. Writes up to maxFormats
// matches, best first, and their count; nonzero on success, zero for an
// unknown attribute name.
int wglChoosePixelFormat(GLDevice device, const int* attributes, const float* floatAttributes,
                         unsigned maxFormats, int* formats, unsigned* count);
// Reads attributes of a format; zero for an unknown format or attribute.
int wglGetPixelFormatAttribiv(GLDevice device, int format, int layer, unsigned count, const int* attributes,
                              int* values);
int wglGetPixelFormatAttribfv(GLDevice device, int format, int layer, unsigned count, const int* attributes,
                              float* values);
// The buffers of a format; false for an unknown number.
bool describePixelFormat(int format, GLPixelFormat& out);

} // namespace Platform
