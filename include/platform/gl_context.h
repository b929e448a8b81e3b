#pragma once
// OpenGL devices and rendering contexts: the stand-in for a window's device
// context with its pixel format, for GL contexts and for entry-point lookup.
// Contexts are always compatibility-profile contexts (the renderers above
// use the fixed-function pipeline). Devices and windows belong to the thread
// that owns the display. A current context is a thread's own: each thread
// has at most one, and a context is current on at most one thread, so
// contexts may be made, made current and deleted from any thread. A failed
// call leaves its reason for lastErrorText().

#include "platform/window.h"

#include <cstdint>

namespace Platform {

struct GLDeviceRecord;
struct GLContextRecord;
// A drawable that GL contexts render into (a window, hidden or shown).
using GLDevice = GLDeviceRecord*;
using GLContext = GLContextRecord*;

// The buffers a device is created with. Bit counts are minimums the driver
// may exceed; samples 0 asks for no multisampling.
struct GLPixelFormat {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
    int samples = 0;
    bool doubleBuffer = true;
};

// Creates a device of width x height pixels with that pixel format. Without
// a display set SDL_VIDEODRIVER=offscreen first. Null on failure. The caller
// destroys it after deleting the contexts made on it.
GLDevice createGLDevice(const GLPixelFormat& format, int width, int height, bool visible);
void destroyGLDevice(GLDevice device);
// The device of a window of the window layer (its device context). The
// first call for a window fixes its pixel format, as setting a window's
// pixel format does; a later call with another format fails (null), one
// with the same format returns the same device. Null when the window
// cannot render with that format. The device is released by
// destroyGLDevice or with its window; the window stays.
GLDevice windowGLDevice(Window window, const GLPixelFormat& format);
GLPixelFormat glDeviceFormat(GLDevice device);
// The SDL window behind the device, for the window layer (an SDL_Window*).
void* glDeviceWindow(GLDevice device);

// Creates a compatibility-profile context on the device. With share set, the
// new context shares textures, buffers, programs and display lists with it
// (sharing can only be asked for at creation), also while share is current
// on another thread. On success the new context is current on the device on
// the calling thread; on failure (null) the thread's previous binding stays,
// and nothing is current there when nothing was.
GLContext createGLContext(GLDevice device, GLContext share);
// For tests of the failure path: while refused is set, the driver is not
// asked for contexts and every creation fails as a refusal by the driver
// does. Returns the previous setting.
bool refuseGLContextCreation(bool refused);
// Deletes the context; when it was current on the calling thread, nothing
// is current there afterwards. False, and nothing deleted, while it is
// current on another thread.
bool deleteGLContext(GLContext context);
// Makes the context current on the device on the calling thread; a null
// context releases the thread's current one. False on failure, also while
// the context is current on another thread.
bool makeGLCurrent(GLDevice device, GLContext context);
// The calling thread's current context; null when none is current.
GLContext currentGLContext();
// The device the calling thread's current context renders to; null when
// none is current.
GLDevice currentGLDevice();
void swapGLBuffers(GLDevice device);

// Contexts that share objects form a share group: a context made without
// share starts one, a context made with share joins share's group. The
// group's textures, buffers, programs and lists end with its last context.
// Groups are numbered from 1 and a number is never used twice in a process.
using GLShareGroup = std::uint64_t;
// The group of the context; 0 for null.
GLShareGroup glShareGroup(GLContext context);
// Handlers are called when the last context of a group has been deleted,
// on the thread that deleted it, outside the layer's lock. Added for the
// life of the process.
using GLShareGroupEndHandler = void (*)(GLShareGroup group);
void addGLShareGroupEndHandler(GLShareGroupEndHandler handler);

// Swap interval of the current context: 0 off, 1 vertical sync, -1
// adaptive. False when the driver refuses it or no context is current.
bool setGLSwapInterval(int interval);
int glSwapInterval();

// Entry-point lookup. GL names go to the driver (which may hand out a
// pointer for any name: whether an extension exists is read from the
// extension strings, never from a non-null pointer). WGL names resolve to
// the layer's own functions (include/platform/wgl.h), or null when the
// layer does not implement them.
using GLProcResolver = void* (*)(const char* name);
void* glProcAddress(const char* name);
void* defaultGLProcResolver(const char* name);
// Replaces the resolver glProcAddress uses (tests simulate missing entry
// points); null restores the default. Returns the previous resolver.
GLProcResolver setGLProcResolver(GLProcResolver resolver);

} // namespace Platform
