#include "gl_context.h"

#include "platform/last_error.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

// The GL driver's own allocations that it never frees (compiler caches,
// dispatch tables) are not ours to fix; only its libraries are named.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libEGL_mesa.so\n"
           "leak:libglapi.so\n";
}

namespace {

// Keeps the driver libraries mapped until the process ends: the EGL loader
// unloads them at exit, and a leak report from an unloaded library cannot
// name it.
void pinDriverLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") ||
                         std::strstr(name, "libLLVM") || std::strstr(name, "libEGL_mesa") ||
                         std::strstr(name, "libglapi")))
                dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace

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
    pinDriverLibraries();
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

bool linkedProgram(unsigned name) {
    using IsProgram = unsigned char (*)(unsigned);
    using GetProgram = void (*)(unsigned, unsigned, int*);
    auto isProgram = reinterpret_cast<IsProgram>(Platform::glProcAddress("glIsProgram"));
    auto getProgram = reinterpret_cast<GetProgram>(Platform::glProcAddress("glGetProgramiv"));
    if (!isProgram || !getProgram || !isProgram(name))
        return false;
    const unsigned linkStatus = 0x8B82; // GL_LINK_STATUS
    int linked = 0;
    getProgram(name, linkStatus, &linked);
    return linked != 0;
}
