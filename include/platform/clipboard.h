#pragma once
// Text on the clipboard. While the SDL window backend has a window open
// (sdlDisplayOpen, window_backend.h) this is the system's clipboard;
// otherwise a store inside the process. Safe from any thread without a
// display; with one, from the display's thread.

#include <string>

namespace Platform {

// Replaces the clipboard's contents by the text. False when it cannot.
bool setClipboardText(const char* text);
// True and the text when the clipboard holds text.
bool clipboardText(std::string& text);
bool clipboardHasText();

} // namespace Platform
