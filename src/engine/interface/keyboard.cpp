/*
 * Collects typed characters into a fixed buffer of Capacity bytes. Each byte passes through a
 * 256-entry translation table, where 0 drops the byte and any other value replaces it; Shift then
 * uppercases a–z. When a handler is set, characters go to it instead of the buffer. delayRead
 * discards input for a number of seconds measured on the keyboard's clock. The other members edit
 * the buffer in place, and getInput terminates it.
 */
#include "engine/interface/keyboard.h"

#include "general/timer.h"

#include <algorithm>
#include <cstring>

namespace Engine {

namespace {

// The characters typed text may hold by default, as Windows-1252 bytes:
// letters, digits and the punctuation of a common keyboard layout.
const char* const DefaultCharacters = "abcdefghijklmnopqrstuvwxyz"
                                      "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                      "0123456789"
                                      "\xB0!\xA7$%&/()=?\xB4{[]}#+'*~-_.:,;|<>\"`\\ ";

// Vowels with circumflex or grave accent, folded to the plain vowel.
struct TFold {
    std::uint8_t from;
    char to;
};
const TFold Folds[] = {
    {0xE2, 'a'}, {0xE0, 'a'}, {0xEA, 'e'}, {0xE8, 'e'}, {0xEE, 'i'}, {0xEC, 'i'}, {0xF4, 'o'},
    {0xF2, 'o'}, {0xFB, 'u'}, {0xF9, 'u'}, {0xC2, 'A'}, {0xC0, 'A'}, {0xCA, 'E'}, {0xC8, 'E'},
    {0xCE, 'I'}, {0xCC, 'I'}, {0xD4, 'O'}, {0xD2, 'O'}, {0xDB, 'U'}, {0xD9, 'U'},
};

std::uint8_t byteOf(char c) {
    return static_cast<std::uint8_t>(c);
}

// A null string counts as empty.
unsigned textLength(const char* s) {
    return s ? static_cast<unsigned>(std::strlen(s)) : 0;
}

} // namespace

CKeyboard keyboard(input);

CKeyboard::CKeyboard(CInputMap& inputMap) : inputMap(inputMap) {
    resetTranslation();
}

// Timing for delayRead then uses this clock instead of the application timer.
CKeyboard::CKeyboard(CInputMap& inputMap, CTimer& clock) : inputMap(inputMap), ownClock(&clock) {
    resetTranslation();
}

CTimer& CKeyboard::clock() const {
    // The application's timer is made on first use, so the keyboard can be
    // built before it.
    return ownClock ? *ownClock : timer();
}

// Shift applies after translation, so a character translated to a lowercase letter is also raised.
// For example, 'q' maps to itself and becomes 'Q' with Shift held.
char CKeyboard::convertInput(char c) const {
    std::uint8_t t = translation[byteOf(c)];
    if (inputMap.state[Key::Shift] && t >= 'a' && t <= 'z')
        t = static_cast<std::uint8_t>(t - 'a' + 'A');
    return static_cast<char>(t);
}

void CKeyboard::input(char c) {
    if (!enabled)
        return;
    if (delayActive) {
        CTimer& t = clock();
        // Characters that arrive within the delay are discarded, not queued. The first one after
        // it clears the flag and is processed.
        if (t.toSecondsf(t.now() - delayStart) <= delay)
            return;
        delayActive = false;
    }
    const char t = convertInput(c);
    // A zero translation means the character is not allowed.
    if (t == 0)
        return;
    if (handler) {
        handler(t);
        return;
    }
    // Once the buffer is full, further characters are dropped silently.
    if (length < Capacity)
        text[length++] = t;
}

const char* CKeyboard::getInput() {
    // The terminator goes straight after the text, so the returned pointer is valid text until the
    // next edit.
    text[length] = 0;
    return text;
}

void CKeyboard::dropLastCharacter() {
    if (length > 0)
        --length;
}

// Only shortens; a larger n leaves the text as it is.
void CKeyboard::truncateIfLonger(std::uint8_t n) {
    if (length > n)
        length = n;
}

// Text longer than Capacity is cut to its first Capacity bytes.
void CKeyboard::assign(const char* s, unsigned n) {
    length = static_cast<std::uint8_t>(std::min(n, Capacity));
    if (length)
        std::memmove(text, s, length); // s may be getInput() itself
}

void CKeyboard::fillInput(const CString& s) {
    assign(s.c_str(), s.length);
}

void CKeyboard::fillInput(const char* s) {
    assign(s, textLength(s));
}

// Replaces count characters at start with n bytes of s. Start and end are clamped to the current
// length; the tail is saved before s is written, and whatever no longer fits in Capacity is
// dropped. Example: "hello", start 1, count 3, s "EY" → begin 1, end 4, tail "o", newEnd 3, giving
// "hEYo" with length 4.
void CKeyboard::replaceSection(unsigned start, unsigned count, const char* s, unsigned n) {
    const unsigned oldLength = length;
    const unsigned begin = std::min(start, oldLength);
    const unsigned end = std::min(begin + count, oldLength);

    char tail[Capacity];
    const unsigned tailLength = oldLength - end;
    std::memcpy(tail, text + end, tailLength);

    const unsigned copied = std::min(n, Capacity - begin);
    if (copied)
        std::memmove(text + begin, s, copied); // s may point into text
    const unsigned newEnd = begin + copied;

    const unsigned keptTail = std::min(tailLength, Capacity - newEnd);
    std::memcpy(text + newEnd, tail, keptTail);
    length = static_cast<std::uint8_t>(newEnd + keptTail);
}

void CKeyboard::replaceInputSection(std::uint8_t start, std::uint8_t count, const CString& s) {
    replaceSection(start, count, s.c_str(), s.length);
}

void CKeyboard::replaceInputSection(std::uint8_t start, std::uint8_t count, const char* s) {
    replaceSection(start, count, s, textLength(s));
}

void CKeyboard::delayRead(float seconds) {
    delayStart = clock().now();
    delay = seconds;
    delayActive = true;
}

// Afterwards only the listed characters pass, each mapped to itself.
void CKeyboard::filter(const char* chars) {
    std::memset(translation, 0, sizeof translation);
    allow(chars);
}

void CKeyboard::allow(const char* chars) {
    for (const char* c = chars; c && *c; ++c)
        translation[byteOf(*c)] = byteOf(*c);
}

void CKeyboard::disallow(const char* chars) {
    for (const char* c = chars; c && *c; ++c)
        translation[byteOf(*c)] = 0;
}

// Pairs characters only up to the end of the shorter string; a later pair for the same byte
// overrides an earlier one.
void CKeyboard::translate(const char* from, const char* to) {
    if (!from || !to)
        return;
    for (; *from && *to; ++from, ++to)
        translation[byteOf(*from)] = byteOf(*to);
}

// Restores the default character set and then the accent folds.
void CKeyboard::resetTranslation() {
    std::memset(translation, 0, sizeof translation);
    allow(DefaultCharacters);
    for (const TFold& fold : Folds)
        translation[fold.from] = byteOf(fold.to);
}

} // namespace Engine
