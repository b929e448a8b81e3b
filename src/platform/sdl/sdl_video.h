#pragma once
// SDL start-up shared by the window and GL halves of the SDL backend.

#include "platform/gl_context.h"

namespace Platform {

// Sets the hints below once; every SDL start-up of the layer goes through
// it first (any subsystem installs signal handlers unless told not to).
void prepareSdl();
// Starts SDL's video subsystem once, with the hints the layer relies on:
// no signal handlers (a signal never turns into a quit request), the last
// closed window does not quit, the mouse is captured while a button is
// down. False with lastErrorText set when there is no video driver, and
// when the only one that starts is one that nobody sees (offscreen, dummy)
// unless SDL_VIDEODRIVER asks for it: without a reachable display a window
// cannot be made, instead of being made where it is never shown.
bool sdlVideoReady();
// Sets SDL's GL attributes for the buffers of the format; SDL takes them
// when it makes the next OpenGL window or context.
void requestGLFormat(const GLPixelFormat& format);
bool sameGLFormat(const GLPixelFormat& a, const GLPixelFormat& b);

} // namespace Platform
