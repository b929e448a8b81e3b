// The clipboard as a store inside the process.
//
// Limitations: other programs neither see nor fill it; the display layer
// can replace it by the system clipboard.

#include "platform/clipboard.h"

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
    std::lock_guard<std::mutex> hold(clipboard_lock);
    clipboardStore() = text;
    clipboard_has_text = true;
    return true;
}

bool clipboardText(std::string& text) {
    std::lock_guard<std::mutex> hold(clipboard_lock);
    if (!clipboard_has_text)
        return false;
    text = clipboardStore();
    return true;
}

bool clipboardHasText() {
    std::lock_guard<std::mutex> hold(clipboard_lock);
    return clipboard_has_text;
}

} // namespace Platform
