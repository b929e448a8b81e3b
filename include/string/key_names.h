#pragma once
// Key codes and their display names. One code space covers keyboard keys
// (Windows virtual-key numbers 0-255), joystick buttons (256 + n, n < 32)
// and mouse buttons (288 + n, n < 5).

#include <cstdint>

namespace Key {
enum Name : std::int32_t {
    Undefined = 0,
    FirstJoystickButton = 256,
    FirstMouseButton = 288,
    LastCode = 292,
};
constexpr int CodeCount = 293;
} // namespace Key

struct TKeyId {
    std::int32_t code;
    const char* name; // UTF-8
};

constexpr unsigned KeyIdCount = 97;
extern const TKeyId K_ID[KeyIdCount];

// The name of the first row with that code, or "Unknown".
const char* resolveKeyName(Key::Name code);

// The code of the first row whose name equals the text, ignoring the case
// of ASCII letters; false with the target untouched when none matches.
bool convertToKey(const char* text, Key::Name& key);
bool convertToKey(const char* text, Key::Name* key);

// Exactly eight bytes from the text: its characters, then (if it is
// shorter) its NUL and blanks; a longer text gives its first eight.
void to8ByteName(const char* text, char* out);
void to8ByteName(const char* text, long long& out);
