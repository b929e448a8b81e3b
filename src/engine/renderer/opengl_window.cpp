// Contexts made for windows of the window layer: pixel-format choice from a
// frame-buffer request, context creation and set-up.

#include "engine/renderer/opengl.h"

#include "platform/wgl.h"

#include <GL/gl.h>

#include <algorithm>

namespace Engine {

namespace {

// The extension choice's attribute list; ends after the stencil pair when
// no samples are asked for.
void extensionAttributes(const TVisualConfig& request, int* list) {
    using namespace Platform;
    int i = 0;
    auto pair = [&](int name, int value) {
        list[i++] = name;
        list[i++] = value;
    };
    pair(WGL_DRAW_TO_WINDOW_ARB, 1);
    pair(WGL_SUPPORT_OPENGL_ARB, 1);
    pair(WGL_DOUBLE_BUFFER_ARB, 1);
    pair(WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB);
    pair(WGL_STEREO_ARB, 0);
    pair(WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB);
    pair(WGL_COLOR_BITS_ARB, request.colorBits);
    pair(WGL_ALPHA_BITS_ARB, request.alphaBits);
    pair(WGL_DEPTH_BITS_ARB, request.depthBits);
    pair(WGL_STENCIL_BITS_ARB, request.stencilBits);
    if (request.samples) {
        pair(WGL_SAMPLES_ARB, request.samples);
        pair(WGL_SAMPLE_BUFFERS_ARB, 1);
    }
    pair(0, 0);
}

// The format the plain choice gives: the closest the layer offers, so bit
// counts beyond what any format has are lowered rather than refused.
// Accumulation and auxiliary buffers are not offered and are dropped.
int plainFormat(const TVisualConfig& request) {
    using namespace Platform;
    const int list[] = {WGL_DRAW_TO_WINDOW_ARB,
                        1,
                        WGL_SUPPORT_OPENGL_ARB,
                        1,
                        WGL_DOUBLE_BUFFER_ARB,
                        1,
                        WGL_PIXEL_TYPE_ARB,
                        WGL_TYPE_RGBA_ARB,
                        WGL_COLOR_BITS_ARB,
                        std::min<int>(request.colorBits, 24),
                        WGL_ALPHA_BITS_ARB,
                        std::min<int>(request.alphaBits, 8),
                        WGL_DEPTH_BITS_ARB,
                        std::min<int>(request.depthBits, 24),
                        WGL_STENCIL_BITS_ARB,
                        std::min<int>(request.stencilBits, 8),
                        0,
                        0};
    int format = 0;
    unsigned found = 0;
    if (!wglChoosePixelFormat(nullptr, list, nullptr, 1, &format, &found) || found == 0)
        return 0;
    return format;
}

} // namespace

bool COpenGL::createContext(Platform::Window target, TVisualConfig& request) {
    error_code = ERR_NO_ERROR;
    int format = 0;
    bool retry = false;
    if (OpenGLExtPointer::wglChoosePixelFormat) {
        int list[32];
        unsigned found = 0;
        extensionAttributes(request, list);
        if (!OpenGLExtPointer::wglChoosePixelFormat(nullptr, list, nullptr, 1, &format, &found) ||
            found == 0) {
            TVisualConfig fallback = request;
            fallback.colorBits = 24;
            fallback.depthBits = 16;
            fallback.stencilBits = 8;
            fallback.samples = 0;
            request.samples = 0;
            extensionAttributes(fallback, list);
            found = 0;
            if (!OpenGLExtPointer::wglChoosePixelFormat(nullptr, list, nullptr, 1, &format, &found) ||
                found == 0) {
                error_code = ERR_CONFIG_REJECTED;
                return false;
            }
        }
    } else {
        format = plainFormat(request);
        if (!format) {
            error_code = ERR_CONFIG_UNSUPPORTED;
            return false;
        }
        retry = request.samples != 0;
    }
    Platform::GLPixelFormat chosen;
    if (!Platform::describePixelFormat(format, chosen)) {
        error_code = ERR_CONFIG_UNSUPPORTED;
        return false;
    }
    Platform::GLDevice device = Platform::windowGLDevice(target, chosen);
    if (!device) {
        error_code = ERR_PFD_SET_FAILED;
        return false;
    }
    Platform::GLContext context = Platform::createGLContext(device, nullptr);
    if (!context) {
        error_code = ERR_CONTEXT_CREATION_FAILED;
        return false;
    }
    if (!Platform::makeGLCurrent(device, context)) {
        Platform::deleteGLContext(context);
        error_code = ERR_CONTEXT_BINDING_FAILED;
        return false;
    }
    device_context = device;
    gl_context = context;
    window = target;
    setUpContext(0x64D5, request);

    if (retry) {
        if (OpenGLExtPointer::wglChoosePixelFormat) {
            // The next attempt, on a fresh window, can ask for samples. This
            // context is of no further use: release it rather than leak it.
            error_code = ERR_RETRY;
            destroyContext();
            return false;
        }
        // The extension choice cannot appear, so a retry would never end:
        // go on without multisampling.
        request.samples = 0;
    }
    return error_code == ERR_NO_ERROR;
}

} // namespace Engine
