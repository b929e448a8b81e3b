// Contexts made for windows of the window layer: pixel-format choice from a
// frame-buffer request, context creation and set-up.

#include "engine/renderer/opengl.h"

#include "platform/wgl.h"
#include "platform/window.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>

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

// Chooses the pixel format for the request: through the extension choice
// when an earlier context loaded it (falling back to colour 24, depth 16,
// stencil 8 without samples, and clearing the request's samples), else by
// the plain choice, which cannot ask for samples and so marks a request
// with samples for a retry. 0 with error_code set when nothing fits.
int choosePixelFormat(TVisualConfig& request, int plainFailure, bool& retry) {
    retry = false;
    int format = 0;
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
                COpenGL::error_code = COpenGL::ERR_CONFIG_REJECTED;
                return 0;
            }
        }
        return format;
    }
    format = plainFormat(request);
    if (!format) {
        COpenGL::error_code = plainFailure;
        return 0;
    }
    retry = request.samples != 0;
    return format;
}

// The device and a current context for the window in the chosen format;
// false with error_code set, nothing left behind but the window. A window
// that gets no device reports deviceFailure.
bool makeWindowContext(Platform::Window window, int format, int deviceFailure, Platform::GLDevice& device,
                       Platform::GLContext& context) {
    Platform::GLPixelFormat chosen;
    if (!Platform::describePixelFormat(format, chosen)) {
        COpenGL::error_code = COpenGL::ERR_CONFIG_UNSUPPORTED;
        return false;
    }
    device = Platform::windowGLDevice(window, chosen);
    if (!device) {
        COpenGL::error_code = deviceFailure;
        return false;
    }
    context = Platform::createGLContext(device, nullptr);
    if (!context) {
        COpenGL::error_code = COpenGL::ERR_CONTEXT_CREATION_FAILED;
        return false;
    }
    if (!Platform::makeGLCurrent(device, context)) {
        Platform::deleteGLContext(context);
        context = nullptr;
        COpenGL::error_code = COpenGL::ERR_CONTEXT_BINDING_FAILED;
        return false;
    }
    return true;
}

} // namespace

bool COpenGL::createContext(Platform::Window target, TVisualConfig& request) {
    error_code = ERR_NO_ERROR;
    bool retry = false;
    int format = choosePixelFormat(request, ERR_CONFIG_UNSUPPORTED, retry);
    if (!format)
        return false;
    Platform::GLDevice device = nullptr;
    Platform::GLContext context = nullptr;
    // The window's format may be set already, as a pixel format can be.
    if (!makeWindowContext(target, format, ERR_PFD_SET_FAILED, device, context))
        return false;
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

Platform::Window COpenGL::createWindow(const CString& className, const CString& caption, int x, int y,
                                       unsigned width, unsigned height, bool borderless,
                                       TVisualConfig& request) {
    std::uint32_t style = Platform::WS_POPUP | Platform::WS_CLIPSIBLINGS | Platform::WS_CLIPCHILDREN;
    if (!borderless)
        style |= Platform::WS_CAPTION | Platform::WS_SYSMENU | Platform::WS_THICKFRAME |
                 Platform::WS_MINIMIZEBOX | Platform::WS_MAXIMIZEBOX;
    // A second attempt is made only when the first loaded the extension
    // choice that multisampling needs; it cannot ask for a third.
    for (int attempt = 0; attempt < 2; ++attempt) {
        window =
            Platform::createWindow(className.c_str(), caption.c_str(), style, x, y, static_cast<int>(width),
                                   static_cast<int>(height), nullptr, getInstance());
        if (!window) {
            error_code = ERR_WINDOW_CREATION_FAILED;
            return nullptr;
        }
        Platform::showWindow(window, Platform::SW_SHOW);
        Platform::setForegroundWindow(window);
        Platform::setFocus(window);

        bool retry = false;
        int format = choosePixelFormat(request, ERR_CONFIG_REJECTED, retry);
        Platform::GLDevice device = nullptr;
        Platform::GLContext context = nullptr;
        // A window of its own has no format yet: no device is no device
        // context.
        if (!format || !makeWindowContext(window, format, ERR_CONTEXT_CREATION_FAILED, device, context)) {
            Platform::destroyWindow(window); // takes its device along
            window = nullptr;
            return nullptr;
        }
        device_context = device;
        gl_context = context;
        gl_extensions.initialize(device_context);
        gl_extensions.init(0x2491);
        if (retry) {
            if (OpenGLExtPointer::wglChoosePixelFormat && attempt == 0) {
                Platform::Window used = window;
                destroyContext();
                Platform::destroyWindow(used);
                continue;
            }
            // The extension choice cannot appear: go on without samples.
            request.samples = 0;
        }
        if (OpenGLExtPointer::wglSwapInterval)
            OpenGLExtPointer::wglSwapInterval(request.swapInterval);
        glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        initDefaultExtensions();
        initGL();
        return window;
    }
    return nullptr;
}

} // namespace Engine
