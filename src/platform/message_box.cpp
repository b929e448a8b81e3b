// Message boxes: capture sink, standard-error sink and SDL dialog sink.
//
// Limitations:
// - The dialog has only an OK button and always returns MessageResultOk.
// - Without a display (no DISPLAY or WAYLAND_DISPLAY) the text goes to
//   standard error instead of a dialog.

#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

struct CaptureState {
    std::mutex mutex;
    bool installed = false;
    std::vector<CapturedMessage> messages;
};

CaptureState& captureState() {
    static CaptureState* state = new CaptureState; // never destroyed: usable during exit
    return *state;
}

bool displayPresent() {
    const char* forced = std::getenv("QUILLMERE_MESSAGES");
    if (forced && std::strcmp(forced, "stderr") == 0)
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void writeToStandardError(const char* caption, const char* text) {
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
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

int messageBox(const char* caption, const char* text, unsigned style) {
    CaptureState& state = captureState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.installed) {
            state.messages.push_back({caption ? caption : "", text ? text : "", style});
            return MessageResultOk;
        }
    }
    if (!displayPresent() ||
        SDL_ShowSimpleMessageBox(sdlFlags(style), caption ? caption : "", text ? text : "", nullptr) != 0)
        writeToStandardError(caption, text);
    return MessageResultOk;
}

void installMessageCapture() {
    std::lock_guard<std::mutex> lock(captureState().mutex);
    captureState().installed = true;
}

void removeMessageCapture() {
    std::lock_guard<std::mutex> lock(captureState().mutex);
    captureState().installed = false;
}

bool messageCaptureInstalled() {
    std::lock_guard<std::mutex> lock(captureState().mutex);
    return captureState().installed;
}

std::vector<CapturedMessage> capturedMessages() {
    std::lock_guard<std::mutex> lock(captureState().mutex);
    return captureState().messages;
}

void clearCapturedMessages() {
    std::lock_guard<std::mutex> lock(captureState().mutex);
    captureState().messages.clear();
}

} // namespace Platform
