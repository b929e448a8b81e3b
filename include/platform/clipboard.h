#pragma once
// Text on the clipboard. This backend keeps it inside the process; the
// display layer can put the system clipboard behind the same calls.

#include <string>

namespace Platform {

// Replaces the clipboard's contents by the text. False when it cannot.
bool setClipboardText(const char* text);
// True and the text when the clipboard holds text.
bool clipboardText(std::string& text);
bool clipboardHasText();

} // namespace Platform
