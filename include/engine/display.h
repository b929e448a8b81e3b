#pragma once
// The display: the renderer joined to the program's one window (the window
// context Engine::context) with the frame loop around the application's
// frame function. Only CDisplay<COpenGL> is used by programs; the renderer
// is a template parameter so the loop runs over any class offering the
// renderer's context, viewport, matrix and frame operations.
//
// Everything runs on the thread that owns the window. The display does not
// own the window context; it creates and closes the window through it.

#include "container/exception.h"
#include "engine/aspect.h"
#include "engine/context.h"
#include "engine/interface/mouse.h"
#include "engine/renderer/environment_matrix.h"
#include "engine/renderer/opengl.h"
#include "engine/renderer/visual_config.h"
#include "engine/timing.h"
#include "math/rect.h"
#include "platform/window_messages.h"
#include "string/str_class.h"

namespace Engine {

// The name a renderer gives itself in the display's error text.
template <class Renderer> struct TRendererName;
template <> struct TRendererName<COpenGL> { static constexpr const char* value = "OpenGL"; };

template <class Renderer> class CDisplay : public Renderer {
public:
    // The application's frame function; null until assign(). A false result
    // ends the loop after the current pass.
    bool (*frameFunction)();
    // Set by createEx: true when the window failed, false when the context
    // failed; chooses the text of errorStr().
    bool windowFailed;
    // When set, pick() leaves the viewport alone.
    bool fixedRegion;
    // Drawing goes to a frame-buffer object instead of the window.
    bool frameBufferBound;
    // Client width and height in pixels, as last taken from the context.
    int clientDims[2];
    CTextureResource<Renderer> textureResource;
    // The request createEx makes the GL context from; callers may change it
    // before creating the window.
    TVisualConfig bufferConfig;
    float pixelAspect;

    // Becomes the renderer's global instance.
    CDisplay()
        : frameFunction(nullptr), windowFailed(false), fixedRegion(false),
          frameBufferBound(false), clientDims{0, 0}, bufferConfig(default_buffer_config), pixelAspect(1.0f) {
        Renderer::global_instance = this;
    }
    // Leaves the window open; the renderer's global instance no longer
    // points here.
    ~CDisplay() {
        if (Renderer::global_instance == this)
            Renderer::global_instance = nullptr;
    }
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    bool create(const char* title, bool fullscreen) { return createEx(title, fullscreen, ""); }
    // A framed window with the icon read from iconFile.
    bool createIconed(const char* title, const char* iconFile) { return createEx(title, false, iconFile); }

    // Creates the window through the window context and the GL context on
    // it. A renderer asking for a retry (ERR_RETRY, code 1) gets a fresh
    // window, a bounded number of times. On failure no window and no
    // context remain and errorStr() tells which of the two failed.
    bool createEx(const char* title, bool fullscreen, const char* iconFile) {
        frameBufferBound = false;
        for (int attempt = 0;; ++attempt) {
            const Platform::Window window = context.createWindow(title, fullscreen, iconFile);
            if (!window) {
                windowFailed = true;
                return false;
            }
            if (Renderer::createContext(window, bufferConfig)) {
                // The first viewport covers the outer window; pick() sets
                // the client-sized one every frame.
                const Platform::Rect outer = context.windowLocation();
                Renderer::setRegion(Platform::Rect{0, outer.bottom - outer.top, outer.right - outer.left, 0});
                takeClientMetrics();
                return true;
            }
            context.destroyWindow();
            if (Renderer::getErrorCode() != RetryCode || attempt + 1 >= MaxAttempts) {
                windowFailed = false;
                return false;
            }
        }
    }

    void setSize(int width, int height) { resizeWindow(width, height); }
    // Resizes the outer window, origin kept. The client metrics follow
    // unless drawing goes to a frame-buffer object.
    void resizeWindow(int width, int height) {
        context.resizeWindow(width, height);
        if (!frameBufferBound)
            takeClientMetrics();
    }

    int clientWidth() const {
        const Platform::Rect client = context.windowClientArea();
        return client.right - client.left;
    }
    int clientHeight() const {
        const Platform::Rect client = context.windowClientArea();
        return client.bottom - client.top;
    }
    void getScreenSize(unsigned& width, unsigned& height) const { context.getScreenSize(width, height); }

    void assign(bool (*function)()) { frameFunction = function; }

    // The frame loop: per pass the focus poll (first pass and every fifth
    // after it, only while the mouse is locked), the frame clock, the
    // mouse, the frame function (not once the window is closing), all
    // queued messages, and the end of the frame (finish, swap, clear). Ends
    // after the pass whose frame function returned false or in which the
    // window was closing. Never blocks on the message queue. A retrieved
    // quit message throws "event-handling error" (or ends the process
    // quietly once the application is shutting down).
    void execute() {
        if (!frameFunction)
            return;
        bool keepRunning = true;
        unsigned pass = 1;
        do {
            if (--pass == 0) {
                pass = 5;
                if (mouse.isLocked())
                    context.checkFocus();
            }
            timing.update();
            mouse.update();
            keepRunning = context.closing ? false : frameFunction();
            Platform::Message message;
            while (Platform::peekMessage(message, nullptr, 0, 0, Platform::PM_NOREMOVE)) {
                const int retrieved = Platform::getMessage(message, nullptr, 0, 0);
                if (retrieved == 0)
                    guardedThrow(TCodeLocation("engine/display.tpl", "execute", 615), "event-handling error");
                // A failed retrieval holds no message; the rest waits for
                // the next pass.
                if (retrieved < 0)
                    break;
                Platform::translateMessage(message);
                process(message);
            }
            Renderer::nextFrame();
        } while (keepRunning);
    }

    // A close, destroy or quit message closes the display while the window
    // context is not closing yet; everything else goes to the window
    // procedure.
    void process(const Platform::Message& message) {
        const bool closeMessage = message.message == Platform::WM_CLOSE ||
                                  message.message == Platform::WM_DESTROY ||
                                  message.message == Platform::WM_QUIT;
        if (closeMessage && !context.closing) {
            close();
            return;
        }
        Platform::dispatchMessage(message);
    }

    // Activates an aspect for drawing: viewport (unless fixed), model-view
    // and projection matrices, depth test, and the rotation part of its
    // inverse model-view matrix for environment mapping.
    template <typename F> void pick(const CAspect<F>& aspect) {
        if (!fixedRegion)
            Renderer::setRegion(transform(aspect.region));
        Renderer::loadModelview(aspect.modelview);
        Renderer::loadProjection(aspect.projection);
        Renderer::setDepthTest(aspect.depthTest);
        for (int i = 0; i < 11; ++i)
            environment_matrix[i] = float(aspect.inverseModelview[i]);
    }

    // A rectangle in fractions of the client area to pixels, products
    // truncated toward zero; top holds the upper edge (y grows upwards).
    template <typename F> Platform::Rect transform(const Math::CRect<F>& rect) const {
        return Platform::Rect{int(F(clientDims[0]) * rect.x0), int(F(clientDims[1]) * rect.y1),
                              int(F(clientDims[0]) * rect.x1), int(F(clientDims[1]) * rect.y0)};
    }

    void unbindFrameBuffer() {
        if (!frameBufferBound)
            return;
        Renderer::unbindFrameBufferObject();
        takeClientMetrics();
        frameBufferBound = false;
    }

    // Frame buffer unbound, GL context destroyed, window context closed.
    // May be called again.
    void close() {
        unbindFrameBuffer();
        Renderer::destroyContext();
        context.close();
    }
    void terminate() { close(); }

    // "Context returns (2): ERR_WINDOW_CREATION_FAILED" after a window
    // failure, "System OpenGL returns (-5): ERR_CONTEXT_CREATION_FAILED"
    // after a context failure.
    CString errorStr() const {
        if (windowFailed)
            return CString("Context returns (") + CString(context.errorCode()) + "): " + context.errorStr();
        return CString("System ") + TRendererName<Renderer>::value + " returns (" +
               CString(Renderer::getErrorCode()) + "): " + Renderer::getErrorStr();
    }

private:
    static constexpr int RetryCode = 1;
    // The retry exists for one extension load; more attempts cannot help.
    static constexpr int MaxAttempts = 3;

    void takeClientMetrics() {
        pixelAspect = context.pixelAspectf();
        const Platform::Rect client = context.windowClientArea();
        clientDims[0] = client.right - client.left;
        clientDims[1] = client.bottom - client.top;
    }
};

} // namespace Engine
