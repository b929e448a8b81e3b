#include "gl_context.h"

#include "platform/last_error.h"

#include <cstdlib>

Platform::GLDevice GLContextTest::device = nullptr;
Platform::GLContext GLContextTest::context = nullptr;
std::string GLContextTest::failure;

void GLContextTest::SetUpTestSuite() {
    // Tests never open a window on a real display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    failure.clear();
    device = Platform::createGLDevice(Platform::GLPixelFormat(), 64, 64, false);
    if (device)
        context = Platform::createGLContext(device, nullptr);
    if (!context) {
        char reason[512];
        Platform::lastErrorText(reason, sizeof reason);
        failure = reason;
    }
}

void GLContextTest::TearDownTestSuite() {
    Platform::deleteGLContext(context);
    Platform::destroyGLDevice(device);
    context = nullptr;
    device = nullptr;
}

void GLContextTest::SetUp() {
    ASSERT_NE(context, nullptr) << "no GL context: " << failure;
    ASSERT_TRUE(Platform::makeGLCurrent(device, context));
    // Looked up, so the support library needs no GL library of its own.
    using GetError = unsigned (*)();
    auto getError = reinterpret_cast<GetError>(Platform::glProcAddress("glGetError"));
    ASSERT_NE(getError, nullptr);
    while (getError() != 0) {
    }
}
