// The message dialog on SDL.
//
// Limitations:
// - The dialog has only an OK button; every message box returns
//   MessageResultOk.
// - Without a display (no DISPLAY or WAYLAND_DISPLAY) no dialog is tried.

#include "../message_dialog.h"

#include "platform/message_box.h"

#include <SDL.h>

#include <cstdlib>

namespace Platform {

namespace {

bool displayPresent() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

Uint32 sdlFlags(unsigned style) {
    switch (style & 0xF0u) {
    case MessageIconError:
        return SDL_MESSAGEBOX_ERROR;
    case MessageIconWarning:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

} // namespace

bool showMessageDialog(const char* caption, const char* text, unsigned style) {
    return displayPresent() && SDL_ShowSimpleMessageBox(sdlFlags(style), caption, text, nullptr) == 0;
}

} // namespace Platform
