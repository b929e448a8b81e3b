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
// - A window's surface can be current on one thread only. A context made
//   current on a device whose window another thread renders into renders
//   into a hidden window of its own with the device's size and buffers;
//   what it draws does not reach the device's window.
// - Every share group keeps one extra context on a hidden window of its own
//   (see createGLContext), so that a context can be made to share with one
//   that is current on another thread: SDL shares only with the context
//   current on the calling thread.
// - SDL's GL attributes are process-wide: creating windows on one thread
//   while another creates a context can mix up their buffer requests.

#include "platform/gl_context.h"
#include "platform/last_error.h"
#include "platform/wgl.h"

#include "../window_layer.h"
#include "sdl_video.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace Platform {

struct GLDeviceRecord {
    SDL_Window* window;
    GLPixelFormat format;
    Window owner; // the layer window it draws into; null for a device of its own
};

namespace {

// Contexts sharing objects. New members are made to share with the anchor,
// which is current nowhere except inside createGLContext, under the lock.
struct ShareGroupRecord {
    GLShareGroup number;
    SDL_Window* anchorWindow;
    SDL_GLContext anchor;
    int members;
};

} // namespace

struct GLContextRecord {
    SDL_GLContext context;
    GLDevice device; // the device it was created on; null once that is gone
    ShareGroupRecord* group;
    // Where it is current: the thread (null when nowhere), the device and
    // the window it renders into (null once the device is gone).
    const void* thread = nullptr;
    GLDevice boundDevice = nullptr;
    SDL_Window* boundWindow = nullptr;
    // Its own hidden window for a device whose window another thread uses.
    SDL_Window* standIn = nullptr;
    GLDevice standInDevice = nullptr;
};

namespace {

// The calling thread's current context. A thread that ends with one
// current lets go of it, so that it can be deleted or made current again.
// SDL keeps per-thread data (current window and context, error text) that
// it frees only for threads it started itself: a thread of ours frees it
// when it ends.
struct ThreadBinding {
    GLContext context = nullptr;
    bool usedSdl = false;
    ~ThreadBinding();
};
thread_local ThreadBinding calling_thread;

const void* threadToken() {
    return &calling_thread;
}

// Guards every record and the lists below; SDL's GL calls that change what
// is current run under it too, so that checks and bindings agree.
std::mutex& layerLock() {
    static std::mutex lock;
    return lock;
}

// Every context alive, so that a device that goes can let go of them.
std::vector<GLContext>& liveContexts() {
    static std::vector<GLContext> contexts;
    return contexts;
}

std::vector<GLShareGroupEndHandler>& endHandlers() {
    static std::vector<GLShareGroupEndHandler> handlers;
    return handlers;
}

GLShareGroup next_group = 0;
std::atomic<GLProcResolver> proc_resolver{nullptr};
std::atomic<bool> creation_refused{false};

bool videoReady() {
    return sdlVideoReady();
}

void requestFormat(const GLPixelFormat& format) {
    requestGLFormat(format);
}

SDL_GLContext driverContext(SDL_Window* window) {
    if (creation_refused.load()) {
        SDL_SetError("GL context creation refused");
        return nullptr;
    }
    return SDL_GL_CreateContext(window);
}

void unbind(GLContext context) {
    context->thread = nullptr;
    context->boundDevice = nullptr;
    context->boundWindow = nullptr;
}

void bindHere(GLContext context, GLDevice device, SDL_Window* window) {
    GLContext previous = calling_thread.context;
    if (previous && previous != context)
        unbind(previous);
    context->thread = threadToken();
    context->boundDevice = device;
    context->boundWindow = window;
    calling_thread.context = context;
}

// Releases the calling thread's current context, if any.
void releaseHere() {
    if (!calling_thread.context)
        return;
    SDL_GL_MakeCurrent(nullptr, nullptr);
    unbind(calling_thread.context);
    calling_thread.context = nullptr;
}

ThreadBinding::~ThreadBinding() {
    if (context) {
        std::lock_guard<std::mutex> lock(layerLock());
        releaseHere();
    }
    // The main thread's data stays reachable until the process ends.
    if (usedSdl && gettid() != getpid())
        SDL_TLSCleanup();
}

bool takenByAnotherThread(SDL_Window* window) {
    for (GLContext context : liveContexts())
        if (context->boundWindow == window && context->thread && context->thread != threadToken())
            return true;
    return false;
}

SDL_Window* hiddenWindow(const GLPixelFormat& format, int width, int height) {
    requestFormat(format);
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        setLastErrorText(SDL_GetError());
    return window;
}

// The window the calling thread renders into for the device: the device's
// own, unless another thread renders into it; then the stand-in, made (or
// made again for another device) when needed. Null when it cannot be made.
SDL_Window* drawableFor(GLDevice device, SDL_Window*& standIn, GLDevice& standInDevice) {
    if (!takenByAnotherThread(device->window))
        return device->window;
    if (standIn && standInDevice == device)
        return standIn;
    if (standIn)
        SDL_DestroyWindow(standIn);
    int width = 1, height = 1;
    SDL_GetWindowSize(device->window, &width, &height);
    standIn = hiddenWindow(device->format, std::max(width, 1), std::max(height, 1));
    standInDevice = standIn ? device : nullptr;
    return standIn;
}

void forgetDevice(GLDevice device) {
    std::lock_guard<std::mutex> lock(layerLock());
    for (GLContext context : liveContexts()) {
        if (context->device == device)
            context->device = nullptr;
        if (context->standInDevice == device)
            context->standInDevice = nullptr;
        if (context->boundDevice != device)
            continue;
        if (context->thread == threadToken()) {
            releaseHere();
        } else {
            // Still current on its thread, which keeps it; it has no device.
            context->boundDevice = nullptr;
            if (context->boundWindow == device->window)
                context->boundWindow = nullptr;
        }
    }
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
    calling_thread.usedSdl = true;
    if (!device) {
        setLastErrorText("no GL device");
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(layerLock());
    if (share && !share->group) {
        setLastErrorText("not a GL context");
        return nullptr;
    }
    GLContext previous = calling_thread.context;
    SDL_Window* standIn = nullptr;
    GLDevice standInDevice = nullptr;
    SDL_Window* target = drawableFor(device, standIn, standInDevice);
    if (!target)
        return nullptr;

    std::string failure;
    SDL_GLContext context = nullptr;
    SDL_Window* anchorWindow = nullptr;
    SDL_GLContext anchor = nullptr;
    if (share) {
        // SDL shares with the context current on the calling thread. The
        // group's anchor is free on every thread, unlike share itself.
        if (SDL_GL_MakeCurrent(share->group->anchorWindow, share->group->anchor) == 0) {
            requestFormat(device->format);
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
            context = driverContext(target);
            SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        }
        if (!context)
            failure = SDL_GetError();
    } else {
        requestFormat(device->format);
        context = driverContext(target);
        if (context) {
            // A new group: its anchor shares with the context just made.
            anchorWindow = hiddenWindow(device->format, 1, 1);
            if (anchorWindow) {
                SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
                anchor = driverContext(anchorWindow);
                SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
            }
            if (!anchor || SDL_GL_MakeCurrent(target, context) != 0) {
                failure = SDL_GetError();
                SDL_GL_DeleteContext(context);
                context = nullptr;
            }
        } else {
            failure = SDL_GetError();
        }
    }
    if (!context) {
        if (anchor)
            SDL_GL_DeleteContext(anchor);
        if (anchorWindow)
            SDL_DestroyWindow(anchorWindow);
        if (standIn)
            SDL_DestroyWindow(standIn);
        // What was current on this thread before stays current. When
        // nothing was, nothing is: the share path left the group's anchor
        // current in SDL, which releaseHere() alone does not know of.
        if (previous && previous->boundWindow) {
            SDL_GL_MakeCurrent(previous->boundWindow, previous->context);
        } else {
            SDL_GL_MakeCurrent(nullptr, nullptr);
            releaseHere();
        }
        setLastErrorText(failure.c_str());
        return nullptr;
    }

    ShareGroupRecord* group =
        share ? share->group : new ShareGroupRecord{++next_group, anchorWindow, anchor, 0};
    ++group->members;
    GLContext record = new GLContextRecord{context, device, group};
    record->standIn = standIn;
    record->standInDevice = standInDevice;
    liveContexts().push_back(record);
    bindHere(record, device, target);
    return record;
}

bool refuseGLContextCreation(bool refused) {
    return creation_refused.exchange(refused);
}

bool deleteGLContext(GLContext context) {
    if (!context)
        return true;
    calling_thread.usedSdl = true;
    GLShareGroup ended = 0;
    std::vector<GLShareGroupEndHandler> handlers;
    {
        std::lock_guard<std::mutex> lock(layerLock());
        if (context->thread && context->thread != threadToken()) {
            setLastErrorText("the GL context is current on another thread");
            return false;
        }
        if (context->thread)
            releaseHere();
        auto& live = liveContexts();
        live.erase(std::remove(live.begin(), live.end(), context), live.end());
        SDL_GL_DeleteContext(context->context);
        if (context->standIn)
            SDL_DestroyWindow(context->standIn);
        ShareGroupRecord* group = context->group;
        delete context;
        if (--group->members == 0) {
            SDL_GL_DeleteContext(group->anchor);
            SDL_DestroyWindow(group->anchorWindow);
            ended = group->number;
            delete group;
            handlers = endHandlers();
        }
    }
    // The group's objects are gone with it: let their keepers forget them.
    for (GLShareGroupEndHandler handler : handlers)
        handler(ended);
    return true;
}

bool makeGLCurrent(GLDevice device, GLContext context) {
    calling_thread.usedSdl = true;
    std::lock_guard<std::mutex> lock(layerLock());
    if (!context) {
        releaseHere();
        return true;
    }
    if (!device) {
        setLastErrorText("no GL device");
        return false;
    }
    if (context->thread && context->thread != threadToken()) {
        setLastErrorText("the GL context is current on another thread");
        return false;
    }
    SDL_Window* target = drawableFor(device, context->standIn, context->standInDevice);
    if (!target)
        return false;
    if (SDL_GL_MakeCurrent(target, context->context) != 0) {
        setLastErrorText(SDL_GetError());
        return false;
    }
    bindHere(context, device, target);
    return true;
}

GLContext currentGLContext() {
    return calling_thread.context;
}

GLDevice currentGLDevice() {
    std::lock_guard<std::mutex> lock(layerLock());
    return calling_thread.context ? calling_thread.context->boundDevice : nullptr;
}

void swapGLBuffers(GLDevice device) {
    calling_thread.usedSdl = true;
    if (!device)
        return;
    SDL_Window* window = device->window;
    {
        // A thread rendering into a stand-in swaps that, never a window
        // another thread renders into.
        std::lock_guard<std::mutex> lock(layerLock());
        GLContext current = calling_thread.context;
        if (current && current->boundDevice == device && current->boundWindow)
            window = current->boundWindow;
    }
    SDL_GL_SwapWindow(window);
}

GLShareGroup glShareGroup(GLContext context) {
    return context ? context->group->number : 0;
}

void addGLShareGroupEndHandler(GLShareGroupEndHandler handler) {
    if (!handler)
        return;
    std::lock_guard<std::mutex> lock(layerLock());
    endHandlers().push_back(handler);
}

bool setGLSwapInterval(int interval) {
    if (!calling_thread.context) {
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
    return calling_thread.context ? SDL_GL_GetSwapInterval() : 0;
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
