/*
 * Checks the renderer's static helpers and its context handling: error-code names, default buffer
 * settings and module instance, initial GL state and per-frame operations, and the cloning and
 * adoption of contexts across renderer objects and threads. Static values such as
 * COpenGL::error_code and the instance handle are global, so tests that change them put them back.
 * The context tests rely on a clone sharing objects with the fixture's context, so a texture made
 * on one is valid on the other.
 */
#include "opengl_fixture.h"

#include "platform/gl_context.h"

#include <GL/glext.h>

#include <cstring>
#include <future>
#include <thread>

using Engine::COpenGL;

TEST(OpenGLErrors, EveryCodeHasItsName) {
    const struct {
        int code;
        const char* name;
    } cases[] = {{0, "ERR_NO_ERROR"},
                 {1, "ERR_RETRY"},
                 {10, "ERR_TABLE_ENTRY"},
                 {-1, "ERR_GENERAL_FAULT"},
                 {-2, "ERR_CONFIG_UNSUPPORTED"},
                 {-3, "ERR_CONFIG_REJECTED"},
                 {-4, "ERR_PFD_SET_FAILED"},
                 {-5, "ERR_CONTEXT_CREATION_FAILED"},
                 {-6, "ERR_CONTEXT_BINDING_FAILED"},
                 {-7, "ERR_BAD_IMAGE"},
                 {-8, "undefined gl-error"},
                 {99, "undefined gl-error"}};
    // error_code is static and shared by every test, so it is saved and restored around the loop.
    int saved = COpenGL::error_code;
    for (const auto& c : cases) {
        COpenGL::error_code = c.code;
        // Codes without an entry, here -8 and 99, map to the same fallback name.
        EXPECT_STREQ(COpenGL::getErrorStr(), c.name) << c.code;
        EXPECT_EQ(COpenGL::getErrorCode(), c.code);
    }
    COpenGL::error_code = saved;
}

TEST(OpenGLStatics, DefaultsBeforeAnyContext) {
    const Engine::TVisualConfig& d = Engine::default_buffer_config;
    EXPECT_EQ(d.colorBits, 24);
    EXPECT_EQ(d.depthBits, 16);
    EXPECT_EQ(d.alphaBits, 0);
    EXPECT_EQ(d.accumBits, 0);
    EXPECT_EQ(d.stencilBits, 4);
    EXPECT_EQ(d.auxBuffers, 0);
    EXPECT_EQ(d.samples, 0);
    EXPECT_EQ(d.swapInterval, 0);
    EXPECT_STREQ(COpenGL::name(), "OpenGL");
    // getInstance returns the same handle on each call until setInstance replaces it; the old one
    // is put back for later tests.
    Platform::ModuleHandle own = COpenGL::getInstance();
    EXPECT_NE(own, nullptr);
    EXPECT_EQ(COpenGL::getInstance(), own);
    int other = 0;
    COpenGL::setInstance(&other);
    EXPECT_EQ(COpenGL::getInstance(), &other);
    COpenGL::setInstance(own);
    Platform::Rect r = Engine::rect(1, 2, 3, 4);
    // Weights 1, 10, 100 and 1000 show the fields in order: left 1, top 2, right 3, bottom 4.
    EXPECT_EQ(r.left + r.top * 10 + r.right * 100 + r.bottom * 1000, 4321);
}

TEST_F(OpenGLTest, InitialStateAndFrameOperations) {
    COpenGL::initGL();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &value);
    EXPECT_EQ(value, GL_ONE) << "separate alpha function";
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_PACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(gl.render_state.dot3Available);

    // Left 10, top 110, right 210, bottom 10: the viewport starts at (10, 10) and is 200 wide and
    // 100 high, so top is the larger y.
    COpenGL::setRegion(Engine::rect(10, 110, 210, 10));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 10);
    EXPECT_EQ(viewport[1], 10);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 100);
    glViewport(0, 0, 64, 64);

    COpenGL::setDepthTest(Engine::VisualEnum::DepthTestGreater);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_GREATER);
    // With a value cast from 3, depth testing stays on and the function stays GL_GREATER from the
    // previous call.
    COpenGL::setDepthTest(static_cast<Engine::VisualEnum::eDepthTest>(3));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_GREATER);
    COpenGL::setDepthTest(Engine::VisualEnum::DepthTestOff);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    COpenGL::setFlareBlendFunc();
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE);
    COpenGL::setDefaultBlendFunc();
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);

    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // enterSubSystem puts the matrix on the modelview and exitSubSystem returns it to identity,
    // while the projection keeps its scale of 2.
    COpenGL::loadProjection(scale);
    COpenGL::enterSubSystem(scale);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[0], 2.f);
    COpenGL::exitSubSystem();
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[0], 1.f);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_EQ(m[5], 2.f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    // nextFrame clears after the swap.
    glClearColor(0, 0, 0, 0);
    glColor4f(1, 1, 1, 1);
    // White fills the window; nextFrame must clear it after the swap, leaving transparent black.
    glRectf(-1, -1, 1, 1);
    gl.nextFrame();
    EXPECT_EQ(pixel(32, 32), (std::array<int, 4>{0, 0, 0, 0}));
    gl.nextFrameNoClr();
    EXPECT_GT(gl.renderState().Length(), 0u);
}

TEST_F(OpenGLTest, CloneSharesObjectsAndDestroyingTwiceIsHarmless) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindTexture(GL_TEXTURE_2D, 0);

    // The clone becomes current on the calling thread, and the texture made on the fixture's
    // context is visible on it.
    Platform::GLContext clone = gl.linkContextClone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Platform::currentGLContext(), clone);
    EXPECT_TRUE(glIsTexture(texture));

    // A renderer that owns the clone: destroying ends it once, then nothing.
    COpenGL owner;
    // adoptCurrentContext takes the current context and device, here the clone.
    owner.adoptCurrentContext();
    EXPECT_EQ(owner.getGLContext(), clone);
    EXPECT_EQ(owner.getDC(), device);
    owner.destroyContext();
    EXPECT_EQ(owner.getGLContext(), nullptr);
    EXPECT_EQ(owner.getDC(), nullptr);
    // A second destroy and frame calls without a context do nothing harmful, and no context is
    // current afterwards.
    owner.destroyContext();
    owner.nextFrame();
    owner.nextFrameNoClr();
    EXPECT_EQ(Platform::currentGLContext(), nullptr);

    // Makes the fixture's context current again; the texture outlived the clone.
    ASSERT_TRUE(gl.linkCallingThread());
    EXPECT_EQ(Platform::currentGLContext(), context);
    EXPECT_TRUE(glIsTexture(texture));
    glDeleteTextures(1, &texture);
}

// A worker clones the renderer's context while the GUI thread keeps it
// current; textures made on either are valid on the other.
TEST_F(OpenGLTest, AWorkerThreadClonesTheContextWhileTheGuiThreadKeepsItsOwn) {
    CImage guiImage(2, 2, 4, CImage::Color), workerImage(2, 2, 4, CImage::Color);
    std::memset(guiImage.getData(), 31, guiImage.size());
    std::memset(workerImage.getData(), 47, workerImage.size());
    Engine::CGLTextureObject fromGui, fromWorker;
    ASSERT_TRUE(gl.textureObject(fromGui, guiImage, Engine::VisualEnum::FilterTrilinear, 1));

    struct {
        bool adoptedNothing = false;
        Platform::GLContext clone = nullptr;
        bool adoptedClone = false;
        bool guiTextureValid = false;
        bool uploaded = false;
    } worker;
    std::promise<void> uploaded, guiLooked;
    // The new thread starts with no current context, so the first adopt takes nothing.
    std::thread thread([&] {
        COpenGL renderer;
        renderer.adoptCurrentContext();
        worker.adoptedNothing = renderer.getGLContext() == nullptr && renderer.getDC() == nullptr;
        worker.clone = gl.linkContextClone();
        renderer.adoptCurrentContext();
        worker.adoptedClone = renderer.getGLContext() == worker.clone && renderer.getDC() == device;
        worker.guiTextureValid = !fromGui.isEmpty() && COpenGL::isValid(fromGui);
        worker.uploaded =
            renderer.textureObject(fromWorker, workerImage, Engine::VisualEnum::FilterTrilinear, 1);
        // glFinish before signalling so the upload is complete when the GUI thread checks the
        // texture.
        glFinish();
        uploaded.set_value();
        // Keeps the clone alive until the GUI thread has looked, then deletes it.
        guiLooked.get_future().wait();
        Platform::deleteGLContext(worker.clone);
    });
    uploaded.get_future().wait();
    EXPECT_EQ(Platform::currentGLContext(), context) << "the GUI thread's context moved";
    const bool workerTextureValid = !fromWorker.isEmpty() && COpenGL::isValid(fromWorker);
    guiLooked.set_value();
    // join orders the worker's writes to the struct before the checks below.
    thread.join();

    EXPECT_TRUE(worker.adoptedNothing) << "a thread without a context adopts nothing";
    EXPECT_NE(worker.clone, nullptr);
    EXPECT_TRUE(worker.adoptedClone);
    EXPECT_TRUE(worker.guiTextureValid);
    EXPECT_TRUE(worker.uploaded);
    EXPECT_TRUE(workerTextureValid);
    EXPECT_TRUE(COpenGL::isValid(fromWorker)) << "the clone's end leaves the shared textures";
    gl.discardObject(fromGui);
    gl.discardObject(fromWorker);
}

TEST_F(OpenGLTest, StatusCountsDistinctTextures) {
    CImage a(2, 2, 3, CImage::Color), b(2, 2, 3, CImage::Color);
    std::memset(a.getData(), 1, a.size());
    std::memset(b.getData(), 2, b.size());
    Engine::CGLTextureObject t[3];
    ASSERT_TRUE(gl.textureObject(t[0], a, Engine::VisualEnum::FilterTrilinear, 1));
    ASSERT_TRUE(gl.textureObject(t[1], a, Engine::VisualEnum::FilterTrilinear, 1));
    ASSERT_TRUE(gl.textureObject(t[2], b, Engine::VisualEnum::FilterTrilinear, 1));
    // t[0] and t[1] come from the same image a, so only two distinct textures are counted.
    EXPECT_STREQ(COpenGL::status().c_str(), "2 textures loaded");
    for (auto& texture : t)
        gl.discardObject(texture);
}
