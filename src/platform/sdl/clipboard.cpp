// The clipboard: the system's (through SDL) while a display is open, a
// store inside the process otherwise.
//
// Limitations: without a display other programs neither see nor fill the
// clipboard; text stored before a display opened is not carried over to
// the system clipboard.

#include "platform/clipboard.h"

#include "platform/window_backend.h"

#include <SDL.h>

#include <mutex>

namespace Platform {

namespace {
std::mutex clipboard_lock;
bool clipboard_has_text = false;
std::string& clipboardStore() {
    static std::string* text = new std::string; // outlives every static user
    return *text;
}
} // namespace

bool setClipboardText(const char* text) {
    if (!text)
        return false;
    if (sdlDisplayOpen() && SDL_SetClipboardText(text) == 0)
        return true;
    std::lock_guard<std::mutex> hold(clipboard_lock);
    clipboardStore() = text;
    clipboard_has_text = true;
    return true;
}

bool clipboardText(std::string& text) {
    if (sdlDisplayOpen()) {
        if (!SDL_HasClipboardText())
            return false;
        char* system = SDL_GetClipboardText();
        if (system) {
            text = system;
            SDL_free(system);
            return true;
        }
    }
    std::lock_guard<std::mutex> hold(clipboard_lock);
    if (!clipboard_has_text)
        return false;
    text = clipboardStore();
    return true;
}

bool clipboardHasText() {
    if (sdlDisplayOpen())
        return SDL_HasClipboardText() == SDL_TRUE;
    std::lock_guard<std::mutex> hold(clipboard_lock);
    return clipboard_has_text;
}

} // namespace Platform
