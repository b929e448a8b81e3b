// GL devices and contexts over SDL's OpenGL windows.
//
// Limitations:
// - A device is a window; there is no device context separate from it.
// - Sharing is fixed when a context is created (no later list sharing).
// - The pixel format is chosen by SDL from the requested buffer sizes; there
//   is no enumeration of the driver's own formats.
// - Entry points for GL names come from SDL_GL_GetProcAddress, which on Mesa
//   returns a pointer for any name.

#include "platform/gl_context.h"
#include "platform/last_error.h"
#include "platform/wgl.h"

#include <SDL.h>

#include <atomic>
#include <cstring>

namespace Platform {

struct GLDeviceRecord {
    SDL_Window* window;
    GLPixelFormat format;
};

struct GLContextRecord {
    SDL_GLContext context;
    GLDevice device; // the device it was created on
};

namespace {

GLDevice current_device = nullptr;
GLContext current_context = nullptr;
std::atomic<GLProcResolver> proc_resolver{nullptr};

bool videoReady() {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        setLastErrorText(SDL_GetError());
        return false;
    }
    return true;
}

void requestFormat(const GLPixelFormat& format) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, format.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, format.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, format.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, format.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, format.samples > 0 ? format.samples : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

struct WglEntry {
    const char* name;
    void* function;
};

void* wglFunction(const char* name) {
    static const WglEntry table[] = {
        {"wglGetExtensionsStringARB", reinterpret_cast<void*>(&wglGetExtensionsString)},
        {"wglSwapIntervalEXT", reinterpret_cast<void*>(&wglSwapInterval)},
        {"wglGetSwapIntervalEXT", reinterpret_cast<void*>(&wglGetSwapInterval)},
        {"wglChoosePixelFormatARB", reinterpret_cast<void*>(&wglChoosePixelFormat)},
        {"wglGetPixelFormatAttribivARB", reinterpret_cast<void*>(&wglGetPixelFormatAttribiv)},
        {"wglGetPixelFormatAttribfvARB", reinterpret_cast<void*>(&wglGetPixelFormatAttribfv)},
    };
    for (const WglEntry& entry : table)
        if (std::strcmp(entry.name, name) == 0)
            return entry.function;
    return nullptr;
}

} // namespace

GLDevice createGLDevice(const GLPixelFormat& format, int width, int height, bool visible) {
    if (width <= 0 || height <= 0) {
        setLastErrorText("GL device of zero size");
        return nullptr;
    }
    if (!videoReady())
        return nullptr;
    requestFormat(format);
    Uint32 flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    SDL_Window* window =
        SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (!window) {
        setLastErrorText(SDL_GetError());
        return nullptr;
    }
    return new GLDeviceRecord{window, format};
}

void destroyGLDevice(GLDevice device) {
    if (!device)
        return;
    if (current_device == device) {
        SDL_GL_MakeCurrent(device->window, nullptr);
        current_device = nullptr;
        current_context = nullptr;
    }
    SDL_DestroyWindow(device->window);
    delete device;
}

GLPixelFormat glDeviceFormat(GLDevice device) {
    return device ? device->format : GLPixelFormat();
}

void* glDeviceWindow(GLDevice device) {
    return device ? device->window : nullptr;
}

GLContext createGLContext(GLDevice device, GLContext share) {
    if (!device) {
        setLastErrorText("no GL device");
        return nullptr;
    }
    GLDevice previousDevice = current_device;
    GLContext previousContext = current_context;
    requestFormat(device->format);
    if (share) {
        if (!makeGLCurrent(share->device, share))
            return nullptr;
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    }
    SDL_GLContext context = SDL_GL_CreateContext(device->window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!context) {
        setLastErrorText(SDL_GetError());
        makeGLCurrent(previousDevice, previousContext);
        return nullptr;
    }
    GLContext record = new GLContextRecord{context, device};
    current_device = device;
    current_context = record;
    return record;
}

void deleteGLContext(GLContext context) {
    if (!context)
        return;
    if (current_context == context) {
        SDL_GL_MakeCurrent(context->device->window, nullptr);
        current_context = nullptr;
        current_device = nullptr;
    }
    SDL_GL_DeleteContext(context->context);
    delete context;
}

bool makeGLCurrent(GLDevice device, GLContext context) {
    if (!context) {
        if (current_device)
            SDL_GL_MakeCurrent(current_device->window, nullptr);
        current_device = nullptr;
        current_context = nullptr;
        return true;
    }
    if (!device) {
        setLastErrorText("no GL device");
        return false;
    }
    if (SDL_GL_MakeCurrent(device->window, context->context) != 0) {
        setLastErrorText(SDL_GetError());
        return false;
    }
    current_device = device;
    current_context = context;
    return true;
}

GLContext currentGLContext() {
    return current_context;
}

GLDevice currentGLDevice() {
    return current_device;
}

void swapGLBuffers(GLDevice device) {
    if (device)
        SDL_GL_SwapWindow(device->window);
}

bool setGLSwapInterval(int interval) {
    if (!current_context) {
        setLastErrorText("no current GL context");
        return false;
    }
    if (SDL_GL_SetSwapInterval(interval) != 0) {
        setLastErrorText(SDL_GetError());
        return false;
    }
    return true;
}

int glSwapInterval() {
    return current_context ? SDL_GL_GetSwapInterval() : 0;
}

void* defaultGLProcResolver(const char* name) {
    if (!name)
        return nullptr;
    // Never ask the driver for window-system names: it would hand out a
    // stub that does nothing.
    if (std::strncmp(name, "wgl", 3) == 0)
        return wglFunction(name);
    if (!videoReady())
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}

void* glProcAddress(const char* name) {
    GLProcResolver resolver = proc_resolver.load();
    return resolver ? resolver(name) : defaultGLProcResolver(name);
}

GLProcResolver setGLProcResolver(GLProcResolver resolver) {
    GLProcResolver previous = proc_resolver.exchange(resolver);
    return previous ? previous : &defaultGLProcResolver;
}

} // namespace Platform
