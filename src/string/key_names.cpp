/*
 * Maps numeric key codes to display names and back through one fixed table searched front to back,
 * and packs a name into an eight-byte field. resolveKeyName returns the name of the first row with
 * a matching code. convertToKey finds a row by name with Platform::asciiCompareNoCase and hands
 * back its code. to8ByteName truncates or space-pads a text to exactly eight bytes, and its long
 * long overload copies those bytes into an integer.
 */
#include "string/key_names.h"

#include "platform/ascii.h"

#include <cstring>

// Rows in search order. Several keys are those of a German layout that
// carry these characters.
const TKeyId K_ID[KeyIdCount] = {
    {0, "Undefined"},
    {65, "A"},
    {66, "B"},
    {67, "C"},
    {68, "D"},
    {69, "E"},
    {70, "F"},
    {71, "G"},
    {72, "H"},
    {73, "I"},
    {74, "J"},
    {75, "K"},
    {76, "L"},
    {77, "M"},
    {78, "N"},
    {79, "O"},
    {80, "P"},
    {81, "Q"},
    {82, "R"},
    {83, "S"},
    {84, "T"},
    {85, "U"},
    {86, "V"},
    {87, "W"},
    {88, "X"},
    {89, "Y"},
    {90, "Z"},
    {192, "\xC3\x96"}, // O umlaut
    {222, "\xC3\x84"}, // A umlaut
    {186, "\xC3\x9C"}, // U umlaut
    {219, "\xC3\x9F"}, // sharp s
    {16, "Shift"},
    {18, "Alt"},
    {17, "Ctrl"},
    {46, "Del"},
    {107, "PadPlus"},
    {109, "PadMinus"},
    {187, "Plus"},
    {189, "Minus"},
    {32, "Space"},
    {8, "BackSpace"},
    {13, "Return"},
    {220, "^"},
    {191, "#"},
    {188, ","},
    {190, "."},
    {48, "0"},
    {49, "1"},
    {50, "2"},
    {51, "3"},
    {52, "4"},
    {53, "5"},
    {54, "6"},
    {55, "7"},
    {56, "8"},
    {57, "9"},
    {38, "Up"},
    {40, "Down"},
    {37, "Left"},
    {39, "Right"},
    {33, "PageUp"},
    {34, "PageDown"},
    {36, "Home"},
    {35, "End"},
    {45, "Insert"},
    {256, "JoystickButton0"},
    {257, "JoystickButton1"},
    {258, "JoystickButton2"},
    {259, "JoystickButton3"},
    {260, "JoystickButton4"},
    {261, "JoystickButton5"},
    {262, "JoystickButton6"},
    {263, "JoystickButton7"},
    {264, "JoystickButton8"},
    {265, "JoystickButton9"},
    {266, "JoystickButton10"},
    {267, "JoystickButton11"},
    {268, "JoystickButton12"},
    {269, "JoystickButton13"},
    {270, "JoystickButton14"},
    {271, "JoystickButton15"},
    {272, "JoystickButton16"},
    {273, "JoystickButton17"},
    {274, "JoystickButton18"},
    {275, "JoystickButton19"},
    {276, "JoystickButton20"},
    {277, "JoystickButton21"},
    {278, "JoystickButton22"},
    {279, "JoystickButton23"},
    {280, "JoystickButton24"},
    {281, "JoystickButton25"},
    {282, "JoystickButton26"},
    {283, "JoystickButton27"},
    {284, "JoystickButton28"},
    {285, "JoystickButton29"},
    {286, "JoystickButton30"},
    {287, "JoystickButton31"},
};

// Returns the row's string literal, which never needs freeing; code 0 gives "Undefined" and a code
// found in no row gives "Unknown".
const char* resolveKeyName(Key::Name code) {
    for (const TKeyId& row : K_ID)
        if (row.code == code)
            return row.name;
    return "Unknown";
}

// Names match regardless of ASCII case, so "shift" yields 16. On no match key is left unchanged;
// "Unknown" is in no row and fails, while "Undefined" succeeds with 0.
bool convertToKey(const char* text, Key::Name& key) {
    for (const TKeyId& row : K_ID) {
        if (Platform::asciiCompareNoCase(text, row.name) == 0) {
            key = static_cast<Key::Name>(row.code);
            return true;
        }
    }
    return false;
}

bool convertToKey(const char* text, Key::Name* key) {
    return key && convertToKey(text, *key);
}

// Always writes eight bytes and no terminator past them: "Alt" becomes A, l, t, NUL and four
// spaces, while "JoystickButton0" keeps only "Joystick" with no NUL at all.
void to8ByteName(const char* text, char* out) {
    unsigned i = 0;
    for (; i < 8 && text[i]; ++i)
        out[i] = text[i];
    if (i < 8)
        out[i++] = 0;
    for (; i < 8; ++i)
        out[i] = ' ';
}

void to8ByteName(const char* text, long long& out) {
    char bytes[8];
    to8ByteName(text, bytes);
    // The integer takes the eight bytes in memory order, so its numeric value depends on the
    // platform's byte order.
    std::memcpy(&out, bytes, 8);
}
