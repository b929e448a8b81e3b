// GL devices and contexts over SDL's OpenGL windows.
//
// Limitations:
// - A device is a window; there is no device context separate from it.
// - Sharing is fixed when a context is created (no later list sharing).
// - The pixel format is chosen by SDL from the requested buffer sizes; there
//   is no enumeration of the driver's own formats.
// - Entry points for GL names come from SDL_GL_GetProcAddress, which on Mesa
//   returns a pointer for any name.
// - SDL fixes a window's GL buffers when it makes the window: the device of
//   a layer window with other buffers than the window was made with gets a
//   new SDL window behind the same window handle.
// - Only windows of the SDL window backend can have a device.

#include "platform/gl_context.h"
#include "platform/last_error.h"
#include "platform/wgl.h"

#include "../window_layer.h"
#include "sdl_video.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace Platform {

struct GLDeviceRecord {
    SDL_Window* window;
    GLPixelFormat format;
    Window owner; // the layer window it draws into; null for a device of its own
};

struct GLContextRecord {
    SDL_GLContext context;
    GLDevice device; // the device it was created on; null once that is gone
};

namespace {

GLDevice current_device = nullptr;
GLContext current_context = nullptr;
std::atomic<GLProcResolver> proc_resolver{nullptr};
// Every context alive, so that a device that goes can let go of them.
std::vector<GLContext> live_contexts;

bool videoReady() {
    return sdlVideoReady();
}

void requestFormat(const GLPixelFormat& format) {
    requestGLFormat(format);
}

void forgetDevice(GLDevice device) {
    if (current_device == device) {
        SDL_GL_MakeCurrent(device->window, nullptr);
        current_device = nullptr;
        current_context = nullptr;
    }
    for (GLContext context : live_contexts)
        if (context->device == device)
            context->device = nullptr;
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
    return new GLDeviceRecord{window, format, nullptr};
}

void destroyGLDevice(GLDevice device) {
    if (!device)
        return;
    forgetDevice(device);
    if (device->owner) {
        // The window stays; only its device goes.
        device->owner->device = nullptr;
    } else {
        SDL_DestroyWindow(device->window);
    }
    delete device;
}

void releaseWindowGLDevice(WindowRecord& window) {
    if (window.device)
        destroyGLDevice(window.device);
}

GLDevice windowGLDevice(Window window, const GLPixelFormat& format) {
    if (!isWindow(window)) {
        setLastErrorText("not a window");
        return nullptr;
    }
    if (window->device) {
        if (sameGLFormat(window->device->format, format))
            return window->device;
        setLastErrorText("the window's pixel format is already set");
        return nullptr;
    }
    if (window->formatFixed && !sameGLFormat(window->fixedFormat, format)) {
        setLastErrorText("the window's pixel format is already set");
        return nullptr;
    }
    void* drawable = activeBackend().glDrawable(*window, format);
    if (!drawable)
        return nullptr;
    window->formatFixed = true;
    window->fixedFormat = format;
    window->device = new GLDeviceRecord{static_cast<SDL_Window*>(drawable), format, window};
    return window->device;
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
        // A context whose device is gone can still be shared through this one.
        if (!makeGLCurrent(share->device ? share->device : device, share))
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
    live_contexts.push_back(record);
    current_device = device;
    current_context = record;
    return record;
}

void deleteGLContext(GLContext context) {
    if (!context)
        return;
    if (current_context == context) {
        SDL_GL_MakeCurrent(current_device->window, nullptr);
        current_context = nullptr;
        current_device = nullptr;
    }
    live_contexts.erase(std::remove(live_contexts.begin(), live_contexts.end(), context),
                        live_contexts.end());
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
