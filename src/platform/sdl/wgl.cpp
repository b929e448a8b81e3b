// The window-system GL extension functions, implemented over SDL.
//
// Limitations:
// - Pixel formats are a fixed table of buffer layouts the layer can ask SDL
//   for, not the driver's own list; all are RGBA, accelerated and windowed.
// - No pixel buffers, render-to-texture or separate read drawables: those
//   extensions are not listed and their names resolve to null.

#include "platform/wgl.h"

#include <vector>

namespace Platform {

namespace {

// Built once, on the first call, by the nested loops; the outermost loop changes slowest, so the
// first 24 entries have no samples. This order is what puts the best formats first, and each
// entry's index plus one is its pixel format number. For example, format 1 is double-buffered with
// alpha 8, depth 24 and stencil 8, and format 2 is the same with stencil 0.
const std::vector<GLPixelFormat>& formatTable() {
    // Best first: double-buffered, alpha, deep depth, stencil, no samples.
    static const std::vector<GLPixelFormat> table = [] {
        std::vector<GLPixelFormat> formats;
        for (int samples : {0, 4})
            for (bool doubleBuffer : {true, false})
                for (int alpha : {8, 0})
                    for (int depth : {24, 16, 0})
                        for (int stencil : {8, 0}) {
                            GLPixelFormat format;
                            format.alphaBits = alpha;
                            format.depthBits = depth;
                            format.stencilBits = stencil;
                            format.doubleBuffer = doubleBuffer;
                            format.samples = samples;
                            formats.push_back(format);
                        }
        return formats;
    }();
    return table;
}

// Value of one attribute of a format; false for an unknown name.
bool attributeOf(const GLPixelFormat& format, int name, int& value) {
    // Attributes that every table entry shares get fixed answers, and the rest are read from the
    // format. WGL_NUMBER_PIXEL_FORMATS_ARB gives the table size whatever the format is.
    switch (name) {
    case WGL_NUMBER_PIXEL_FORMATS_ARB:
        value = static_cast<int>(formatTable().size());
        return true;
    case WGL_DRAW_TO_WINDOW_ARB:
    case WGL_SUPPORT_OPENGL_ARB:
        value = 1;
        return true;
    case WGL_DRAW_TO_BITMAP_ARB:
    case WGL_SUPPORT_GDI_ARB:
    case WGL_STEREO_ARB:
    case WGL_DRAW_TO_PBUFFER_ARB:
    case WGL_BIND_TO_TEXTURE_RGB_ARB:
    case WGL_BIND_TO_TEXTURE_RGBA_ARB:
    case WGL_BIND_TO_TEXTURE_DEPTH_NV:
        value = 0;
        return true;
    case WGL_ACCELERATION_ARB:
        value = WGL_FULL_ACCELERATION_ARB;
        return true;
    case WGL_DOUBLE_BUFFER_ARB:
        value = format.doubleBuffer ? 1 : 0;
        return true;
    case WGL_PIXEL_TYPE_ARB:
        value = WGL_TYPE_RGBA_ARB;
        return true;
    case WGL_COLOR_BITS_ARB:
        // Counts red, green and blue only; alpha is reported on its own.
        value = format.redBits + format.greenBits + format.blueBits;
        return true;
    case WGL_RED_BITS_ARB:
        value = format.redBits;
        return true;
    case WGL_GREEN_BITS_ARB:
        value = format.greenBits;
        return true;
    case WGL_BLUE_BITS_ARB:
        value = format.blueBits;
        return true;
    case WGL_ALPHA_BITS_ARB:
        value = format.alphaBits;
        return true;
    case WGL_DEPTH_BITS_ARB:
        value = format.depthBits;
        return true;
    case WGL_STENCIL_BITS_ARB:
        value = format.stencilBits;
        return true;
    case WGL_SAMPLE_BUFFERS_ARB:
        value = format.samples > 0 ? 1 : 0;
        return true;
    case WGL_SAMPLES_ARB:
        value = format.samples;
        return true;
    default:
        return false;
    }
}

// Attributes for which wglChoosePixelFormat asks a minimum rather than an exact value.
bool isBitCount(int name) {
    switch (name) {
    case WGL_COLOR_BITS_ARB:
    case WGL_RED_BITS_ARB:
    case WGL_GREEN_BITS_ARB:
    case WGL_BLUE_BITS_ARB:
    case WGL_ALPHA_BITS_ARB:
    case WGL_DEPTH_BITS_ARB:
    case WGL_STENCIL_BITS_ARB:
    case WGL_SAMPLES_ARB:
        return true;
    default:
        return false;
    }
}

} // namespace

// Without a current context the list is empty. The names given are the extensions these functions
// answer for.
const char* wglGetExtensionsString(GLDevice) {
    if (!currentGLContext())
        return "";
    return "WGL_ARB_extensions_string WGL_ARB_multisample WGL_ARB_pixel_format WGL_EXT_swap_control";
}

// Gives 1 when the interval was set and 0 when it was not.
int wglSwapInterval(int interval) {
    return setGLSwapInterval(interval) ? 1 : 0;
}

int wglGetSwapInterval() {
    return glSwapInterval();
}

bool describePixelFormat(int format, GLPixelFormat& out) {
    const auto& table = formatTable();
    // Format numbers start at 1, so 0, negatives and anything past the table size are refused.
    if (format < 1 || static_cast<std::size_t>(format) > table.size())
        return false;
    out = table[static_cast<std::size_t>(format - 1)];
    return true;
}

int wglChoosePixelFormat(GLDevice, const int* attributes, const float*, unsigned maxFormats, int* formats,
                         unsigned* count) {
    const auto& table = formatTable();
    unsigned found = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        bool match = true;
        // The attributes are name and value pairs ended by a zero name; a null list matches every
        // format. The float attributes are ignored.
        for (const int* a = attributes; a && a[0] != 0; a += 2) {
            int value = 0;
            // An unknown name reached while checking any entry fails the whole call with a count
            // of 0.
            if (!attributeOf(table[i], a[0], value)) {
                if (count)
                    *count = 0;
                return 0;
            }
            // For example, a depth request of 16 matches entries with depth 24 or 16 but not those
            // with depth 0, while a double-buffer request of 1 must match exactly.
            if (isBitCount(a[0]) ? value < a[1] : value != a[1]) {
                match = false;
                break;
            }
        }
        if (!match)
            continue;
        // Matches keep table order, so the best come first. Only the first maxFormats are written,
        // and a null array still gets them counted.
        if (found < maxFormats && formats)
            formats[found] = static_cast<int>(i + 1);
        ++found;
    }
    if (count)
        *count = found < maxFormats ? found : maxFormats;
    return 1;
}

// The layer is ignored. The number of formats is answered even for an invalid format number; any
// other attribute fails the call for an unknown format or name, leaving earlier values written.
int wglGetPixelFormatAttribiv(GLDevice, int format, int, unsigned count, const int* attributes, int* values) {
    GLPixelFormat description;
    bool known = describePixelFormat(format, description);
    for (unsigned i = 0; i < count; ++i) {
        if (attributes[i] == WGL_NUMBER_PIXEL_FORMATS_ARB) {
            values[i] = static_cast<int>(formatTable().size());
            continue;
        }
        if (!known || !attributeOf(description, attributes[i], values[i]))
            return 0;
    }
    return 1;
}

int wglGetPixelFormatAttribfv(GLDevice device, int format, int layer, unsigned count, const int* attributes,
                              float* values) {
    // Goes through the integer version, so the float values are written only when every attribute
    // succeeded.
    std::vector<int> numbers(count);
    if (!wglGetPixelFormatAttribiv(device, format, layer, count, attributes, numbers.data()))
        return 0;
    for (unsigned i = 0; i < count; ++i)
        values[i] = static_cast<float>(numbers[i]);
    return 1;
}

} // namespace Platform
