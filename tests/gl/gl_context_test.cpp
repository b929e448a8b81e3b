// The GL half of the platform layer: contexts, sharing, swap interval,
// entry-point lookup and the window-system functions it implements itself.

#include "platform/wgl.h"
#include "support/gl_context.h"

#include <GL/gl.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>

using namespace Platform;

using GLPlatformTest = GLContextTest;

// A fixture context must accept fixed-function matrix calls without error and be the one reported
// current, together with its device.
TEST_F(GLPlatformTest, ContextIsCompatibilityProfile) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Fixed-function calls work only in a compatibility context.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << version;
    EXPECT_EQ(currentGLContext(), context);
    EXPECT_EQ(currentGLDevice(), device);
}

TEST_F(GLPlatformTest, SharedContextSeesTexturesOfTheFirst) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Binding after generating makes the name a real texture, given a 1 by 1 image, that a second
    // context can look for.
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char pixel[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);

    // Creating a context makes it current on this thread, so the glIsTexture check runs in the
    // shared context.
    GLContext shared = createGLContext(device, context);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(currentGLContext(), shared);
    EXPECT_TRUE(glIsTexture(texture));
    deleteGLContext(shared);
    // Deleting the current context leaves nothing current.
    EXPECT_EQ(currentGLContext(), nullptr);

    // A context made with no share partner sees none of the first context's textures.
    GLContext separate = createGLContext(device, nullptr);
    ASSERT_NE(separate, nullptr);
    EXPECT_FALSE(glIsTexture(texture));
    deleteGLContext(separate);

    // The fixture context is made current again before the texture is deleted, since nothing is
    // current after the last delete.
    ASSERT_TRUE(makeGLCurrent(device, context));
    glDeleteTextures(1, &texture);
}

// A worker thread makes a context sharing with the one the main thread keeps
// current: what either makes, the other sees, and neither binding moves.
TEST_F(GLPlatformTest, ContextsAreCurrentPerThreadAndShareAcrossThreads) {
    GLuint mine = 0;
    glGenTextures(1, &mine);
    // Binding once turns the generated name into a texture object that glIsTexture recognises;
    // glFinish completes that creation before another thread looks for it.
    glBindTexture(GL_TEXTURE_2D, mine);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();

    // Results the worker fills in and the main thread checks after join; tookMainContext starts
    // true so that only a real refusal reads false.
    struct {
        GLContext atStart = nullptr;
        GLDevice deviceAtStart = nullptr;
        bool tookMainContext = true;
        GLContext clone = nullptr;
        bool cloneCurrent = false;
        bool seesMine = false;
        GLuint theirs = 0;
    } worker;
    // cloneMade lets the main thread look while the worker's context and texture still exist;
    // mainLooked holds the worker back from deleting them until that look is done.
    std::promise<void> cloneMade, mainLooked;
    std::thread thread([&] {
        worker.atStart = currentGLContext();
        worker.deviceAtStart = currentGLDevice();
        // The main thread keeps context current, so taking it here is expected to fail.
        worker.tookMainContext = makeGLCurrent(device, context);
        worker.clone = createGLContext(device, context);
        if (worker.clone) {
            worker.cloneCurrent = currentGLContext() == worker.clone && currentGLDevice() == device;
            worker.seesMine = glIsTexture(mine) == GL_TRUE;
            glGenTextures(1, &worker.theirs);
            // The same bind-and-finish as on the main thread, so the main thread can find this
            // texture through its own context.
            glBindTexture(GL_TEXTURE_2D, worker.theirs);
            glBindTexture(GL_TEXTURE_2D, 0);
            glFinish();
        }
        cloneMade.set_value();
        mainLooked.get_future().wait();
        if (worker.clone) {
            glDeleteTextures(1, &worker.theirs);
            deleteGLContext(worker.clone);
        }
    });
    cloneMade.get_future().wait();
    EXPECT_EQ(currentGLContext(), context) << "the worker moved the main thread's binding";
    EXPECT_EQ(currentGLDevice(), device);
    // worker.theirs is read before join; the wait on cloneMade orders this read after the worker
    // wrote it.
    const bool mainSeesTheirs = worker.theirs != 0 && glIsTexture(worker.theirs) == GL_TRUE;
    mainLooked.set_value();
    thread.join();

    EXPECT_EQ(worker.atStart, nullptr) << "a new thread has nothing current";
    EXPECT_EQ(worker.deviceAtStart, nullptr);
    EXPECT_FALSE(worker.tookMainContext) << "a context is current on one thread at a time";
    ASSERT_NE(worker.clone, nullptr);
    EXPECT_TRUE(worker.cloneCurrent);
    EXPECT_TRUE(worker.seesMine);
    EXPECT_TRUE(mainSeesTheirs);
    EXPECT_EQ(currentGLContext(), context);
    glDeleteTextures(1, &mine);
}

// A refused clone leaves the calling thread bound as before: to nothing on a
// thread that had nothing current, so that the GL calls there reach no
// context and other threads can still clone; to its own context otherwise.
TEST_F(GLPlatformTest, RefusedCloneLeavesTheThreadsBindingAsItWas) {
    struct {
        GLContext refused = nullptr;
        bool nothingCurrent = false;
        bool glReachesNoContext = false;
    } worker;
    std::promise<void> workerChecked, mainCloned;
    std::thread thread([&] {
        // Refusal is on for one create call only and off again before anything else runs on the
        // worker.
        refuseGLContextCreation(true);
        worker.refused = createGLContext(device, context);
        refuseGLContextCreation(false);
        worker.nothingCurrent = currentGLContext() == nullptr;
        // With no context current, glGetString returns null.
        worker.glReachesNoContext = glGetString(GL_VERSION) == nullptr;
        // The thread stays alive while the main thread clones.
        workerChecked.set_value();
        mainCloned.get_future().wait();
    });
    // The main thread clones only after the worker has made its checks and while it is still
    // alive.
    workerChecked.get_future().wait();
    GLContext clone = createGLContext(device, context);
    // Guarded so a null clone is not compared with the current context.
    const bool cloneCurrent = clone && currentGLContext() == clone;
    deleteGLContext(clone);
    mainCloned.set_value();
    thread.join();
    EXPECT_EQ(worker.refused, nullptr);
    EXPECT_TRUE(worker.nothingCurrent);
    EXPECT_TRUE(worker.glReachesNoContext) << "a context of the group is current on the worker";
    EXPECT_NE(clone, nullptr) << "no clone while the worker lives";
    EXPECT_TRUE(cloneCurrent);

    // With its own context current, the thread keeps it and its state.
    ASSERT_TRUE(makeGLCurrent(device, context));
    // A distinct clear colour marks this context's state, so the reads below can tell it survived
    // the refused creations.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    refuseGLContextCreation(true);
    // Both a shared and an unshared request are refused while refusal is on.
    EXPECT_EQ(createGLContext(device, context), nullptr);
    EXPECT_EQ(createGLContext(device, nullptr), nullptr);
    refuseGLContextCreation(false);
    EXPECT_EQ(currentGLContext(), context);
    EXPECT_EQ(currentGLDevice(), device);
    GLfloat clearColour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    EXPECT_EQ(clearColour[0], 0.25f);
    EXPECT_EQ(clearColour[2], 0.75f);
    // A zero clear colour is put back so later tests in this context don't inherit the marker.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(GLPlatformTest, ReleasingTheContextLeavesNoneCurrent) {
    // Releasing with a null device and context succeeds; with nothing current, setting the swap
    // interval fails and the extension string is empty, and the fixture context is made current
    // again at the end.
    EXPECT_TRUE(makeGLCurrent(nullptr, nullptr));
    EXPECT_EQ(currentGLContext(), nullptr);
    EXPECT_FALSE(setGLSwapInterval(0));
    EXPECT_STREQ(wglGetExtensionsString(device), "");
    EXPECT_TRUE(makeGLCurrent(device, context));
}

TEST_F(GLPlatformTest, SwapIntervalThroughItsWindowSystemName) {
    // The swap-interval functions are found by their window-system names and called through plain
    // function pointers; setting 0 returns 1 for success and the getter then reads 0.
    auto swapInterval = reinterpret_cast<int (*)(int)>(glProcAddress("wglSwapIntervalEXT"));
    auto getSwapInterval = reinterpret_cast<int (*)()>(glProcAddress("wglGetSwapIntervalEXT"));
    ASSERT_NE(swapInterval, nullptr);
    ASSERT_NE(getSwapInterval, nullptr);
    EXPECT_EQ(swapInterval(0), 1);
    EXPECT_EQ(getSwapInterval(), 0);
}

TEST(GLProcAddress, WindowSystemNamesResolveOnlyToTheLayersFunctions) {
    // ARB-named lookups return the layer's own implementations; names it does not implement,
    // pixel-buffer ones and an invented one among them, resolve to null.
    EXPECT_EQ(glProcAddress("wglGetExtensionsStringARB"), reinterpret_cast<void*>(&wglGetExtensionsString));
    EXPECT_EQ(glProcAddress("wglChoosePixelFormatARB"), reinterpret_cast<void*>(&wglChoosePixelFormat));
    for (const char* absent : {"wglCreatePbufferARB", "wglBindTexImageARB", "wglMakeContextCurrentARB",
                               "wglSwapIntervalARB", "wglInventedName"})
        EXPECT_EQ(glProcAddress(absent), nullptr) << absent;
}

TEST(GLProcAddress, ReplacedResolverIsUsedUntilRestored) {
    // A static is used so the lambda needs no capture and converts to the plain resolver pointer.
    static std::string asked;
    GLProcResolver previous = setGLProcResolver([](const char* name) -> void* {
        asked = name;
        return nullptr;
    });
    // While replaced, every lookup goes to the new resolver, which records the name asked for.
    EXPECT_EQ(glProcAddress("glGenBuffersARB"), nullptr);
    EXPECT_EQ(asked, "glGenBuffersARB");
    // When the resolver replaced was the default one, nullptr is passed back; either way the
    // window-system name resolves again afterwards.
    setGLProcResolver(previous == &defaultGLProcResolver ? nullptr : previous);
    EXPECT_NE(glProcAddress("wglSwapIntervalEXT"), nullptr);
}

TEST(GLPixelFormats, ChooseFiltersByAttributesAndDescribesTheMatch) {
    // Zero-terminated name-value pairs: window drawing with GL support, single buffered, at least
    // 20 depth bits, 8 stencil bits and at least 2 samples.
    const int request[] = {WGL_DRAW_TO_WINDOW_ARB,
                           1,
                           WGL_SUPPORT_OPENGL_ARB,
                           1,
                           WGL_DOUBLE_BUFFER_ARB,
                           0,
                           WGL_DEPTH_BITS_ARB,
                           20,
                           WGL_STENCIL_BITS_ARB,
                           8,
                           WGL_SAMPLES_ARB,
                           2,
                           0};
    int formats[4] = {};
    unsigned count = 0;
    // Matching formats come best first, so formats[0] is the one described and must meet every
    // request.
    ASSERT_TRUE(wglChoosePixelFormat(nullptr, request, nullptr, 4, formats, &count));
    ASSERT_GE(count, 1u);
    GLPixelFormat best;
    ASSERT_TRUE(describePixelFormat(formats[0], best));
    EXPECT_FALSE(best.doubleBuffer);
    EXPECT_GE(best.depthBits, 20);
    EXPECT_EQ(best.stencilBits, 8);
    EXPECT_GE(best.samples, 2);

    const int names[] = {WGL_DOUBLE_BUFFER_ARB, WGL_DEPTH_BITS_ARB, WGL_SAMPLE_BUFFERS_ARB};
    int values[3] = {};
    // Querying the same format by attribute names agrees with the description, and with 2 or more
    // samples it has one sample buffer.
    ASSERT_TRUE(wglGetPixelFormatAttribiv(nullptr, formats[0], 0, 3, names, values));
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], best.depthBits);
    EXPECT_EQ(values[2], 1);

    // Pixel buffers are not offered; an unknown attribute is refused.
    const int pbuffer[] = {WGL_DRAW_TO_PBUFFER_ARB, 1, 0};
    // A request for pixel-buffer drawing still succeeds but matches no format.
    ASSERT_TRUE(wglChoosePixelFormat(nullptr, pbuffer, nullptr, 4, formats, &count));
    EXPECT_EQ(count, 0u);
    const int unknown[] = {0x7777, 1, 0};
    EXPECT_FALSE(wglChoosePixelFormat(nullptr, unknown, nullptr, 4, formats, &count));
    // Format 0 is refused by the attribute query.
    EXPECT_FALSE(wglGetPixelFormatAttribiv(nullptr, 0, 0, 1, names, values));
}

TEST(GLDevice, ZeroSizeIsRefused) {
    // A zero size argument makes device creation return null.
    EXPECT_EQ(createGLDevice(GLPixelFormat(), 0, 64, false), nullptr);
}
