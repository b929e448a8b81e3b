// Message boxes: the capture sink and the standard-error sink, and the
// choice between them and the display backend's dialog (message_dialog.h).
// QUILLMERE_MESSAGES=stderr sends every message to standard error.

#include "platform/message_box.h"

#include "message_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

// State shared by all message calls; mutex guards both fields.
struct CaptureState {
    std::mutex mutex;
    bool installed = false;
    std::vector<CapturedMessage> messages;
};

CaptureState& captureState() {
    // The state is never destroyed, so it stays usable during exit.
    static CaptureState* state = new CaptureState; // never destroyed: usable during exit
    return *state;
}

// The variable is read on every call, so changing it takes effect at once.
bool standardErrorForced() {
    const char* forced = std::getenv("QUILLMERE_MESSAGES");
    return forced && std::strcmp(forced, "stderr") == 0;
}

void writeToStandardError(const char* caption, const char* text) {
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
}

} // namespace

// While capture is installed, messages are only recorded, with null texts stored as empty.
// Otherwise a dialog is shown, or standard error is used when that is forced or the dialog fails.
// Ok is returned in every case.
int messageBox(const char* caption, const char* text, unsigned style) {
    CaptureState& state = captureState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.installed) {
            state.messages.push_back({caption ? caption : "", text ? text : "", style});
            return MessageResultOk;
        }
    }
    if (standardErrorForced() || !showMessageDialog(caption ? caption : "", text ? text : "", style))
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

// Returns a copy, so callers can read it without holding the lock.
std::vector<CapturedMessage> capturedMessages() {
    std::lock_guard<std::mutex> lock(captureState().mutex);
    return captureState().messages;
}

void clearCapturedMessages() {
    std::lock_guard<std::mutex> lock(captureState().mutex);
    captureState().messages.clear();
}

} // namespace Platform
