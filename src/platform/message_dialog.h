#pragma once
// The display backend's modal message dialog, used by the message-box sinks
// in message_box.cpp when no capture sink is installed.

namespace Platform {

// Shows the text in a dialog on the display and waits until it is closed.
// False when there is no display or the dialog cannot be shown; the caller
// then writes the text to standard error.
bool showMessageDialog(const char* caption, const char* text, unsigned style);

} // namespace Platform
