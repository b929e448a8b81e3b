#pragma once
// The keyboard: key messages go to the input map unchanged (codes 0-255),
// and character messages feed an optional text input. A typed character
// (a Windows-1252 byte) is translated through a 256-entry table, where 0
// drops it, upper-cased while Shift (code 16) is down in the input map, and
// then handed to `handler` or appended to `text` (at most 255 characters).
//
// Runs on the thread that receives the window messages; nothing is locked.

#include "engine/interface/input_map.h"
#include "string/str_class.h"

#include <cstdint>

class CTimer;

namespace Engine {

class CKeyboard {
public:
    static constexpr unsigned Capacity = 255;

    char text[Capacity + 1] = {};  // not NUL-terminated except by getInput
    std::uint8_t translation[256]; // what a typed byte becomes; 0 drops it
    bool delayActive = false;
    std::uint64_t delayStart = 0; // timer count at delayRead
    float delay = 0;              // seconds
    std::uint8_t length = 0;      // characters in text
    CInputMap& inputMap;
    bool enabled = false;            // text input on; set by the caller
    void (*handler)(char) = nullptr; // takes characters instead of text

    // Keeps a reference to the map without using it, so the keyboard may be
    // built before the map. Characters are timed by the application's
    // timer, or by clock when given (it must outlive the keyboard).
    explicit CKeyboard(CInputMap& inputMap);
    CKeyboard(CInputMap& inputMap, CTimer& clock);
    CKeyboard(const CKeyboard&) = delete;
    CKeyboard& operator=(const CKeyboard&) = delete;
    virtual ~CKeyboard() = default;

    void keyDown(Key::Name key) { inputMap.keyDown(static_cast<unsigned>(key)); }
    void keyUp(Key::Name key) { inputMap.keyUp(static_cast<unsigned>(key)); }

    // One typed character; ignored while text input is off.
    void input(char c);
    // c as input would store it (0 when dropped), ignoring the delay.
    char convertInput(char c) const;

    // The text, NUL-terminated; valid until the next change.
    const char* getInput();
    std::uint8_t getInputLen() const { return length; }
    void dropLastCharacter();
    void truncateIfLonger(std::uint8_t n);
    // The first 255 characters of s, untranslated.
    void fillInput(const CString& s);
    void fillInput(const char* s);
    // Replaces count characters from the 0-based start with s; a start past
    // the end appends. The text stays within 255 characters: s is cut
    // first, then the remaining tail.
    void replaceInputSection(std::uint8_t start, std::uint8_t count, const CString& s);
    void replaceInputSection(std::uint8_t start, std::uint8_t count, const char* s);
    void flushInput() { length = 0; }

    // Characters arriving within seconds from now are dropped; the delay
    // ends at the first character after it.
    void delayRead(float seconds);

    // Translation table edits. Characters are taken as bytes.
    void filter(const char* chars);                   // identity for exactly these, 0 for all others
    void allow(const char* chars);                    // identity for these
    void disallow(const char* chars);                 // 0 for these
    void translate(const char* from, const char* to); // pairwise, as far as both reach
    void resetTranslation();

private:
    void replaceSection(unsigned start, unsigned count, const char* s, unsigned n);
    void assign(const char* s, unsigned n);
    CTimer& clock() const;

    CTimer* ownClock = nullptr; // null: the application's timer
};

// The program's keyboard, feeding Engine::input.
extern CKeyboard keyboard;

} // namespace Engine
