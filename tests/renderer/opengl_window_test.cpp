// Contexts on real windows of the window layer (SDL's offscreen driver).

#include "engine/renderer/opengl.h"
#include "platform/fake_window_backend.h"
#include "platform/gl_context.h"
#include "platform/window.h"
#include "support/gl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

using Engine::COpenGL;
using Engine::TVisualConfig;

namespace {

// One class name serves every window in these tests. It is checked and registered again whenever
// the window backend is swapped, since the new backend may not know it.
const char* const windowClass = "Renderer Test Window";

// Hides the extension choice's entry point from the loader, as a driver
// without it would.
void* withoutExtensionChoice(const char* name) {
    // Only this one name is hidden; every other name still goes to the default resolver, so the
    // rest of GL loading goes ahead.
    if (std::strcmp(name, "wglChoosePixelFormatARB") == 0)
        return nullptr;
    return Platform::defaultGLProcResolver(name);
}

// Built on the context fixture for its driver set-up (offscreen driver,
// driver libraries kept loaded for the leak check); the tests make contexts
// of their own.
class OpenGLWindowTest : public GLContextTest {
protected:
    static void SetUpTestSuite() {
        // The base fixture prepares the driver before any class is registered on it.
        GLContextTest::SetUpTestSuite();
        registerWindowClass();
    }

    static void registerWindowClass() {
        // Registering only when the class is missing makes this safe to call again after a backend
        // switch.
        if (!Platform::isWindowClass(windowClass)) {
            Platform::WindowClass c;
            c.name = windowClass;
            c.procedure = Platform::defaultWindowProcedure;
            c.module = Platform::programModule();
            Platform::registerWindowClass(c);
        }
    }

    void TearDown() override {
        // The context is destroyed before the windows it was made on.
        gl.destroyContext();
        for (Platform::Window w : windows)
            if (Platform::isWindow(w))
                Platform::destroyWindow(w);
        // The saved pointer is put back only when the test left it null. If a test reloaded it,
        // the reloaded one stays, so later tests start with the choice loaded either way.
        if (OpenGLExtPointer::wglChoosePixelFormat == nullptr && savedChoice)
            OpenGLExtPointer::wglChoosePixelFormat = savedChoice;
        Platform::setGLProcResolver(nullptr);
    }

    Platform::Window newWindow() {
        Platform::Window w = Platform::createWindow(windowClass, "renderer", Platform::WS_POPUP, 0, 0, 96, 64,
                                                    nullptr, Platform::programModule());
        // Each window is recorded so TearDown destroys it, even when an assertion ends the test
        // early.
        windows.push_back(w);
        return w;
    }

    // Makes the next createContext take the plain choice, as the first
    // context of a process does.
    void forgetExtensionChoice() {
        // Only a non-null pointer is saved, so a second call keeps the earlier saved value.
        if (OpenGLExtPointer::wglChoosePixelFormat)
            savedChoice = OpenGLExtPointer::wglChoosePixelFormat;
        OpenGLExtPointer::wglChoosePixelFormat = nullptr;
    }

    COpenGL gl;
    std::vector<Platform::Window> windows;
    // Holds the pointer cleared by forgetExtensionChoice until TearDown.
    decltype(OpenGLExtPointer::wglChoosePixelFormat) savedChoice = nullptr;
};

} // namespace

TEST_F(OpenGLWindowTest, ContextWithTheRequestedBuffersDrawsAndSwaps) {
    TVisualConfig request = Engine::default_buffer_config;
    Platform::Window w = newWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(gl.createContext(w, request)) << COpenGL::getErrorStr();
    EXPECT_EQ(COpenGL::getErrorCode(), 0);
    EXPECT_EQ(Platform::currentGLContext(), gl.getGLContext());
    EXPECT_EQ(gl.window, w);
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    // The default request must give at least 16 depth bits and 4 stencil bits.
    EXPECT_GE(depth, 16);
    EXPECT_GE(stencil, 4);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // The renderer sizes its light table to the driver's maxLights.
    EXPECT_EQ(gl.render_state.setup.lights.length(), static_cast<unsigned>(Engine::gl_extensions.maxLights));

    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // After the frame is cleared to blue, the clear colour goes back to black. A blue channel of 0
    // afterwards shows that nextFrame swapped and then cleared with the later colour.
    glClearColor(0, 0, 0, 0);
    gl.nextFrame();
    // The buffer starts at 9 so a read that writes nothing cannot pass.
    unsigned char rgba[4] = {9, 9, 9, 9};
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[2], 0) << "cleared after the swap";

    // A clone shares the renderer's objects.
    GLuint texture = 0;
    // The texture is made in the renderer's context. Seeing it from the clone, which becomes
    // current, shows that the two share objects.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    Platform::GLContext clone = gl.linkContextClone();
    EXPECT_EQ(Platform::currentGLContext(), clone);
    EXPECT_TRUE(glIsTexture(texture));
    Platform::deleteGLContext(clone);
    // The clone is deleted, so the renderer's context is made current again before the texture is
    // deleted in it.
    ASSERT_TRUE(gl.linkCallingThread());
    glDeleteTextures(1, &texture);

    // Destroying twice, and frames afterwards, do nothing harmful.
    gl.destroyContext();
    gl.destroyContext();
    gl.nextFrame();
    EXPECT_EQ(gl.getGLContext(), nullptr);
    EXPECT_TRUE(Platform::isWindow(w)) << "the window is the caller's";
}

TEST_F(OpenGLWindowTest, MultisamplingFirstAsksForARetryThenGetsItsSamples) {
    // With the choice forgotten, asking for 4 samples fails with code 1 and "ERR_RETRY". That
    // attempt loads the choice, so the second attempt on a new window gets its 4 samples.
    forgetExtensionChoice();
    TVisualConfig request = Engine::default_buffer_config;
    request.samples = 4;
    ASSERT_FALSE(gl.createContext(newWindow(), request));
    EXPECT_EQ(COpenGL::getErrorCode(), 1);
    EXPECT_STREQ(COpenGL::getErrorStr(), "ERR_RETRY");
    EXPECT_NE(OpenGLExtPointer::wglChoosePixelFormat, nullptr) << "the failed attempt loaded the choice";
    EXPECT_EQ(gl.getGLContext(), nullptr) << "the spent context is not left behind";

    ASSERT_TRUE(gl.createContext(newWindow(), request)) << COpenGL::getErrorStr();
    // A request that is met is left as it was.
    EXPECT_EQ(request.samples, 4);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
}

TEST_F(OpenGLWindowTest, MultisamplingWithoutTheExtensionChoiceGoesOnWithoutSamples) {
    forgetExtensionChoice();
    // With the entry point hidden, the choice cannot load, so createContext goes on without
    // samples. It sets request.samples to 0 and reports no error, rather than asking for a retry.
    Platform::setGLProcResolver(withoutExtensionChoice);
    TVisualConfig request = Engine::default_buffer_config;
    request.samples = 4;
    ASSERT_TRUE(gl.createContext(newWindow(), request)) << COpenGL::getErrorStr();
    EXPECT_EQ(request.samples, 0);
    EXPECT_EQ(COpenGL::getErrorCode(), 0);

    gl.destroyContext();
    request.samples = 4;
    // createWindow follows the same fallback and also sets the request's samples to 0.
    Platform::Window w = gl.createWindow(windowClass, "own", 0, 0, 80, 60, true, request);
    windows.push_back(w);
    ASSERT_NE(w, nullptr) << COpenGL::getErrorStr();
    EXPECT_EQ(request.samples, 0);
}

TEST_F(OpenGLWindowTest, ARequestTheChoiceCannotMeetFallsBackWithoutSamples) {
    TVisualConfig warmUp = Engine::default_buffer_config;
    // A first context loads the extension choice, so the next request goes through it.
    ASSERT_TRUE(gl.createContext(newWindow(), warmUp));
    ASSERT_NE(OpenGLExtPointer::wglChoosePixelFormat, nullptr);
    gl.destroyContext();

    TVisualConfig request = Engine::default_buffer_config;
    // The choice cannot meet this request. The context is still made with samples set to 0, and
    // depth stays at 16 bits or more.
    request.colorBits = 32;
    request.depthBits = 24;
    request.samples = 4;
    ASSERT_TRUE(gl.createContext(newWindow(), request)) << COpenGL::getErrorStr();
    EXPECT_EQ(request.samples, 0);
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_GE(depth, 16);
}

TEST_F(OpenGLWindowTest, OwnWindowGetsAContextAndAViewportOfItsSize) {
    TVisualConfig request = Engine::default_buffer_config;
    // With false as the flag the window is shown, and the viewport matches its 120 by 90 size.
    Platform::Window w = gl.createWindow(windowClass, "caption", 10, 20, 120, 90, false, request);
    windows.push_back(w);
    ASSERT_NE(w, nullptr) << COpenGL::getErrorStr();
    EXPECT_TRUE(Platform::isWindowVisible(w));
    EXPECT_EQ(Platform::windowCaption(w), "caption");
    EXPECT_EQ(Platform::currentGLContext(), gl.getGLContext());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 120);
    EXPECT_EQ(viewport[3], 90);
    gl.destroyContext();

    // A separate renderer keeps this failure away from the fixture's gl. An unknown class gives a
    // null window, code -8 and "undefined gl-error".
    COpenGL other;
    EXPECT_EQ(other.createWindow("No Such Class", "x", 0, 0, 10, 10, true, request), nullptr);
    EXPECT_EQ(COpenGL::getErrorCode(), -8);
    EXPECT_STREQ(COpenGL::getErrorStr(), "undefined gl-error");
}

TEST_F(OpenGLWindowTest, OwnWindowRetriesOnceOnAFreshWindowForSamples) {
    forgetExtensionChoice();
    TVisualConfig request = Engine::default_buffer_config;
    request.samples = 4;
    // One createWindow call succeeds with 4 samples after the choice was forgotten, so the retry
    // happens inside it.
    Platform::Window w = gl.createWindow(windowClass, "retry", 0, 0, 64, 64, true, request);
    windows.push_back(w);
    ASSERT_NE(w, nullptr) << COpenGL::getErrorStr();
    EXPECT_EQ(request.samples, 4);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
}

// The scripted window backend gives windows but no GL device: the window is
// made, its device context is not.
TEST_F(OpenGLWindowTest, OwnWindowWithoutADeviceReportsContextCreationFailure) {
    // The class is registered for the scripted backend. The error code is read before that backend
    // is removed, and the class is registered again on the real backend for later tests.
    Platform::Fake::install();
    registerWindowClass();
    TVisualConfig request = Engine::default_buffer_config;
    Platform::Window w = gl.createWindow(windowClass, "no device", 0, 0, 64, 64, true, request);
    const int code = COpenGL::getErrorCode();
    Platform::Fake::remove();
    registerWindowClass();
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(code, COpenGL::ERR_CONTEXT_CREATION_FAILED);
    // The failed call leaves no window on the renderer.
    EXPECT_EQ(gl.window, nullptr);
}
