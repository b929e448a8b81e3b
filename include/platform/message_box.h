#pragma once
// Modal message boxes. The style and result numbers are the ones the
// library's callers pass and compare, so they keep their Windows values.

#include <string>
#include <vector>

namespace Platform {

enum MessageStyle : unsigned {
    MessageOk = 0x00000000u,
    MessageIconError = 0x00000010u,
    MessageIconQuestion = 0x00000020u,
    MessageIconWarning = 0x00000030u,
    MessageIconInformation = 0x00000040u,
};

constexpr int MessageResultOk = 1;

// Shows a message and returns when it is dismissed. Goes to one of three
// sinks: the capture sink when tests installed it; standard error when there
// is no display or QUILLMERE_MESSAGES=stderr; otherwise a real dialog.
// Never blocks without a display.
int messageBox(const char* caption, const char* text, unsigned style);

struct CapturedMessage {
    std::string caption;
    std::string text;
    unsigned style;
};

// The capture sink: while installed, messages are recorded instead of shown.
void installMessageCapture();
void removeMessageCapture();
bool messageCaptureInstalled();
std::vector<CapturedMessage> capturedMessages();
void clearCapturedMessages();

} // namespace Platform
