/*
 * Shows texts in a platform message box with an OK button through one helper that uses the
 * "message" caption for a null caption and empty text for null text. The overloads only choose the
 * caption and unwrap CString text. The file also keeps globals for checking whether a traced
 * string's buffer address has changed, and it wraps the console cursor.
 */
#include "string/message.h"

#include "platform/console_cursor.h"
#include "platform/message_box.h"

#include <cstdint>

// Set by the caller together with GLOBAL_TRACED_ORIGINAL_ADDR before checkTracedString, which
// reports a null address as an error instead of comparing.
CString* traced_string_address = nullptr;
const char* GLOBAL_TRACED_ORIGINAL_ADDR = nullptr;

namespace {

const char* const errorCaption = "error";
const char* const messageCaption = "message";

int show(const char* caption, const char* text) {
    return Platform::messageBox(caption ? caption : messageCaption, text ? text : "", Platform::MessageOk);
}

} // namespace

int ErrMessage(const char* text) {
    return show(errorCaption, text);
}

int ErrMessage(const CString& text) {
    return show(errorCaption, text.c_str());
}

int ShowMessage(const char* text) {
    return show(messageCaption, text);
}

int ShowMessage(const CString& text) {
    return show(messageCaption, text.c_str());
}

int ShowString(const CStringTemplate<char>& text) {
    return show(messageCaption, text.c_str());
}

int displayMessage(const char* caption, const char* text) {
    return show(caption, text);
}

int displayMessage(const char* caption, const CString& text) {
    return show(caption, text.c_str());
}

int displayMessage(const char* caption, const CStringTemplate<char>& text) {
    return show(caption, text.c_str());
}

int displayMessage(const CString& caption, const CString& text) {
    return show(caption.c_str(), text.c_str());
}

bool gotoxy(int x, int y) {
    return Platform::setConsoleCursorPosition(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

void checkTracedString(const char* context) {
    if (!traced_string_address) {
        show(errorCaption, "Checking non-created string");
        return;
    }
    // Compares buffer addresses, not contents: CString assignments and appends with a non-empty
    // result allocate a new block, so they count as modifications even when the text is unchanged.
    if (traced_string_address->c_str() != GLOBAL_TRACED_ORIGINAL_ADDR) {
        const CString text = CString("Traced string has been modified\n") + (context ? context : "");
        show(messageCaption, text.c_str());
    }
}

CString checkMemorySystem() {
    return CString("not supported");
}
