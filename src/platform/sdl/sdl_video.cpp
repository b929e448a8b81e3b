// SDL video start-up and GL attribute requests.

#define SDL_MAIN_HANDLED
#include "sdl_video.h"

#include "platform/last_error.h"

#include <SDL.h>

#include <string>

namespace Platform {

void prepareSdl() {
    static const bool prepared = [] {
        // Our own main is the entry, not SDL's.
        SDL_SetMainReady();
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        return true;
    }();
    (void)prepared;
}

namespace {

// Drivers that draw where nobody can see it. SDL falls back to one of them
// when no display answers; a program then runs unseen for ever.
bool unseenDriver(const std::string& name) {
    for (const char* unseen : {"offscreen", "dummy", "evdev"})
        if (SDL_strcasecmp(name.c_str(), unseen) == 0)
            return true;
    return false;
}

// Whether SDL_VIDEODRIVER (a driver name or a comma-separated list) names
// the driver.
bool driverAskedFor(const std::string& name) {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!asked)
        return false;
    const std::string list = asked;
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (SDL_strcasecmp(list.substr(start, end - start).c_str(), name.c_str()) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool sdlVideoReady() {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // Without a display every try would go through all drivers again (and
    // some print on the way); the answer stays until the request changes.
    static std::string refusedRequest;
    static bool refused = false;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (refused && refusedRequest == (asked ? asked : "")) {
        setLastErrorText("no display to show a window on");
        return false;
    }
    prepareSdl();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        setLastErrorText(SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (unseenDriver(name) && !driverAskedFor(name)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        refused = true;
        refusedRequest = asked ? asked : "";
        setLastErrorText("no display to show a window on");
        return false;
    }
    return true;
}

void requestGLFormat(const GLPixelFormat& format) {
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

bool sameGLFormat(const GLPixelFormat& a, const GLPixelFormat& b) {
    return a.redBits == b.redBits && a.greenBits == b.greenBits && a.blueBits == b.blueBits &&
           a.alphaBits == b.alphaBits && a.depthBits == b.depthBits && a.stencilBits == b.stencilBits &&
           a.samples == b.samples && a.doubleBuffer == b.doubleBuffer;
}

} // namespace Platform
