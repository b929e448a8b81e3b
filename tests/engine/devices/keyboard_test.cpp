/*
 * Tests CKeyboard, which passes key down and up events to a CInputMap and, while enabled, runs
 * typed characters through a 256-entry translation table into a text buffer of at most 255
 * characters, or to a handler instead. Shift is read from the map's state, so tests set it there
 * directly. A stepped counter drives a CTimer, which lets the read-delay test move time by exact
 * tick counts. The last test sends keys and UTF-8 text through the fake window layer and a window
 * procedure into the keyboard.
 */
#include "engine/interface/keyboard.h"

#include "engine/input/handler_log.h"
#include "general/timer.h"
#include "platform/clock.h"
#include "platform/fake_window_backend.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Engine::CInputMap;
using Engine::CKeyboard;
using namespace InputTest;

namespace {

// A counter at 1000 ticks per second that moves only when told.
class SteppedCounter : public Platform::ICounterSource {
public:
    // Starts at 5000 and moves only when a test changes it; at 1000 ticks per second, 200 ticks
    // are 0.2 s.
    std::uint64_t count = 5000;
    bool queryFrequency(std::uint64_t& ticksPerSecond) const override {
        ticksPerSecond = 1000;
        return true;
    }
    bool queryCounter(std::uint64_t& value) const override {
        value = count;
        return true;
    }
};

class KeyboardTest : public testing::Test {
protected:
    void SetUp() override { calls().clear(); }

    // Returns the whole text, not just what this call added, so tests flush the text between cases
    // that compare it.
    std::string typed(const char* chars) {
        for (const char* c = chars; *c; ++c)
            keyboard.input(*c);
        return keyboard.getInput();
    }

    // Members are initialised in declaration order, so clock is built after the counter it reads
    // and keyboard after both the map and clock it refers to.
    std::unique_ptr<CInputMap> map = std::make_unique<CInputMap>();
    SteppedCounter counter;
    CTimer clock{counter};
    CKeyboard keyboard{*map, clock};
};

// Global so a plain function can serve as the handler; it outlives each test, so tests clear it
// before use.
std::string characters;
void collect(char c) {
    characters += c;
}

TEST_F(KeyboardTest, KeysReachTheInputMapWhetherTextInputIsOnOrNot) {
    Key::Name space = Key::Undefined;
    ASSERT_TRUE(convertToKey("space", space));
    map->bind(space, pressed, released);

    keyboard.keyDown(space);
    EXPECT_EQ(map->state[space], 1);
    // A second keyDown calls the pressed handler again, so auto-repeat is not filtered out.
    keyboard.keyDown(space); // auto-repeat: down again without an up
    keyboard.keyUp(space);
    EXPECT_EQ(map->state[space], 0);
    EXPECT_EQ(calls(), (std::vector<Call>{{"pressed", -1}, {"pressed", -1}, {"released", -1}}));
    // keyName finds the key by the handler bound to it.
    EXPECT_STREQ(map->keyName(Engine::TKeyPointer(pressed)), "Space");

    // Text input is off at start: characters change nothing and reach no handler.
    characters.clear();
    keyboard.handler = collect;
    EXPECT_EQ(typed("abc"), "");
    EXPECT_EQ(characters, "");
    keyboard.handler = nullptr;
    keyboard.enabled = true;
    EXPECT_EQ(typed("abc"), "abc");
}

TEST_F(KeyboardTest, DefaultTableKeepsItsCharactersAndFoldsGraveAndCircumflexVowels) {
    unsigned identity = 0, folded = 0;
    // Starts at 1, so entry 0 is not counted; entries that are neither identity nor folded are 0,
    // which means the character is dropped.
    for (unsigned c = 1; c < 256; ++c) {
        if (keyboard.translation[c] == c)
            ++identity;
        else if (keyboard.translation[c] != 0)
            ++folded;
    }
    EXPECT_EQ(identity, 96u);
    EXPECT_EQ(folded, 20u);

    // Windows-1252 bytes as typed, with and without Shift held in the map.
    struct Case {
        const char* typed;
        bool shift;
        const char* expected;
    };
    const Case cases[] = {
        {"aZ9 ", false, "aZ9 "},
        {"az", true, "AZ"},
        {"\xB0\xA7\xB4\"`\\", false, "\xB0\xA7\xB4\"`\\"}, // degree, section, acute
        {"\xE8\xE0\xF9\xC2\xD2", false, "eauAO"},          // grave and circumflex fold
        {"\xE8\xEA", true, "EE"},                          // folded, then upper-cased
        {"\xE4\xE9\xF1", false, ""},                       // umlaut, acute, tilde: dropped
        {"@^\t\r\x7F\x80", false, ""},
    };
    keyboard.enabled = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Shift is taken from the map's state, with no key event needed.
        map->state[Key::Shift] = c.shift ? 1 : 0;
        keyboard.flushInput();
        EXPECT_EQ(typed(c.typed), c.expected);
    }
    map->state[Key::Shift] = 1;
    // convertInput applies the same table and Shift rule without touching the text; 0 means the
    // character is rejected.
    EXPECT_EQ(keyboard.convertInput('q'), 'Q');
    EXPECT_EQ(keyboard.convertInput('\xE4'), 0);
}

TEST_F(KeyboardTest, TableEditsFilterAllowDisallowAndTranslate) {
    keyboard.enabled = true;
    // filter keeps only the listed characters, so letters and the space are dropped; allow and
    // disallow then add and remove single entries.
    keyboard.filter("0123456789");
    EXPECT_EQ(typed("a1b2 c3"), "123");

    keyboard.flushInput();
    keyboard.allow("x");
    keyboard.disallow("2");
    EXPECT_EQ(typed("x123y"), "x13");

    // Only as many entries change as the shorter string has.
    keyboard.flushInput();
    keyboard.resetTranslation();
    keyboard.translate("abc", "X");
    EXPECT_EQ(typed("abc"), "Xbc");

    keyboard.translate(nullptr, "y"); // no table change, no crash
    keyboard.filter(nullptr);
    EXPECT_EQ(keyboard.convertInput('a'), 0);
}

TEST_F(KeyboardTest, HandlerTakesTranslatedCharactersInsteadOfTheText) {
    characters.clear();
    keyboard.enabled = true;
    keyboard.handler = collect;
    map->state[Key::Shift] = 1;
    // The handler receives each accepted character and the text stays empty: 'a' becomes 'A', the
    // umlaut is dropped, and e-grave folds to 'e' and is upper-cased.
    EXPECT_EQ(typed("a\xE4\xE8"), "");
    EXPECT_EQ(characters, "AE");
}

TEST_F(KeyboardTest, TextHoldsAtMost255Characters) {
    const std::string long300(300, 'k');
    // fillInput cuts the 300 characters to 255, and input at the limit drops 'z'.
    keyboard.fillInput(long300.c_str());
    EXPECT_EQ(keyboard.getInputLen(), 255);
    keyboard.enabled = true;
    keyboard.input('z');
    EXPECT_EQ(std::string(keyboard.getInput()), std::string(255, 'k'));

    // fillInput stores bytes as given, without the table, so the umlaut byte stays even though
    // input would drop it.
    keyboard.fillInput(CString("ab\xE4")); // untranslated
    EXPECT_STREQ(keyboard.getInput(), "ab\xE4");
    keyboard.dropLastCharacter();
    // The text is "ab" after the drop, so truncating to 5 changes nothing; later drops on an empty
    // text leave the length at 0.
    keyboard.truncateIfLonger(5);
    EXPECT_STREQ(keyboard.getInput(), "ab");
    keyboard.truncateIfLonger(1);
    keyboard.dropLastCharacter();
    keyboard.dropLastCharacter();
    EXPECT_EQ(keyboard.getInputLen(), 0);
    keyboard.fillInput(static_cast<const char*>(nullptr));
    EXPECT_STREQ(keyboard.getInput(), "");
}

TEST_F(KeyboardTest, ReplaceInputSection) {
    struct Case {
        std::string before;
        unsigned start, count;
        std::string with, expected;
    };
    const std::string a255(255, 'a');
    // Worked example: 250 'a' with 10 'b' at 250 leaves room for 5 'b'; 255 'a' with "XYZ" at 10
    // keeps 10 + 3 + 242 = 255, dropping three characters of the tail.
    const Case cases[] = {
        {"0123456789", 2, 3, "X", "01X56789"},
        {"0123456789", 200, 3, "XY", "0123456789XY"}, // start past the end appends
        {"0123456789", 8, 50, "XY", "01234567XY"},    // section cut at the end
        {"0123456789", 0, 0, "XY", "XY0123456789"},
        {"0123456789", 3, 2, "", "01256789"},
        // The new text is cut first, then the tail.
        {std::string(250, 'a'), 250, 0, std::string(10, 'b'), std::string(250, 'a') + "bbbbb"},
        {a255, 10, 0, "XYZ", std::string(10, 'a') + "XYZ" + std::string(242, 'a')},
        {a255, 254, 255, std::string(300, 'b'), std::string(254, 'a') + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.substr(0, 12) + " @" + std::to_string(c.start));
        keyboard.fillInput(c.before.c_str());
        // Start and count are passed as single bytes, so neither can exceed 255; each case runs
        // with a plain pointer and again with a CString.
        keyboard.replaceInputSection(std::uint8_t(c.start), std::uint8_t(c.count), c.with.c_str());
        EXPECT_EQ(std::string(keyboard.getInput()), c.expected);
        keyboard.fillInput(c.before.c_str());
        keyboard.replaceInputSection(std::uint8_t(c.start), std::uint8_t(c.count), CString(c.with.c_str()));
        EXPECT_EQ(std::string(keyboard.getInput()), c.expected);
    }

    // The text itself as the replacement.
    keyboard.fillInput("0123456789");
    // The replacement is the text itself: all ten characters go in at 5, giving a 20-character
    // result.
    keyboard.replaceInputSection(5, 0, keyboard.getInput());
    EXPECT_STREQ(keyboard.getInput(), "01234012345678956789");
    // Refilling from a pointer into the text's own storage, two characters in.
    keyboard.fillInput(keyboard.getInput() + 2);
    EXPECT_STREQ(keyboard.getInput(), "234012345678956789");
}

TEST_F(KeyboardTest, ReadDelayDropsCharactersUntilItHasRunOut) {
    keyboard.enabled = true;
    // The delay is measured from count 5000; at exactly 0.5 s 'b' is still dropped, so the limit
    // is inclusive.
    keyboard.delayRead(0.5f);
    counter.count += 200;
    keyboard.input('a'); // 0.2 s: dropped
    counter.count += 300;
    keyboard.input('b'); // exactly 0.5 s: still inside
    EXPECT_TRUE(keyboard.delayActive);
    counter.count += 100;
    keyboard.input('c'); // 0.6 s: taken, the delay ends
    EXPECT_FALSE(keyboard.delayActive);
    // Moving the counter back shows that once the delay has ended, time is no longer checked.
    counter.count -= 600;
    keyboard.input('d'); // no delay any more
    EXPECT_STREQ(keyboard.getInput(), "cd");
}

// Global so the window procedure, a plain function, can reach the fixture's keyboard; it is set
// before any message is dispatched.
CKeyboard* windowKeyboard = nullptr;
Platform::LResult forwardToKeyboard(Platform::Window window, unsigned message, Platform::WParam wParam,
                                    Platform::LParam lParam) {
    // Only the low byte of wParam is used, as the key name or as the character.
    if (message == Platform::WM_KEYDOWN)
        windowKeyboard->keyDown(Key::Name(wParam & 0xFF));
    else if (message == Platform::WM_KEYUP)
        windowKeyboard->keyUp(Key::Name(wParam & 0xFF));
    else if (message == Platform::WM_CHAR)
        windowKeyboard->input(static_cast<char>(wParam & 0xFF));
    // Every message, handled or not, is also passed to the default procedure.
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

// Typed UTF-8 reaches the keyboard as Windows-1252 bytes, so the table's
// accented entries apply to what the user typed.
TEST_F(KeyboardTest, TypedTextArrivesThroughTheWindowLayerAsWindows1252) {
    Platform::Fake::install();
    Platform::WindowClass windowClass;
    windowClass.name = "keyboard test";
    windowClass.procedure = forwardToKeyboard;
    ASSERT_TRUE(Platform::registerWindowClass(windowClass));
    Platform::Window window = Platform::createWindow("keyboard test", "", Platform::WS_POPUP, 0, 0, 100, 100,
                                                     nullptr, Platform::programModule());
    ASSERT_NE(window, nullptr);
    windowKeyboard = &keyboard;
    keyboard.enabled = true;

    Platform::Fake::keyDown(window, 16); // Shift
    Platform::Fake::typeText(window, "a\u00e8\u00e9\u00b0\u00a7z\u20ac");
    Platform::Fake::keyUp(window, 16);
    Platform::Fake::typeText(window, "\u00ea!");
    Platform::Message message;
    // Drains the queue so each posted key and character message runs through forwardToKeyboard
    // before the check.
    while (Platform::peekMessage(message, nullptr, 0, 0, Platform::PM_REMOVE))
        Platform::dispatchMessage(message);
    // e-grave folds and is upper-cased, e-acute and the euro sign are dropped.
    EXPECT_STREQ(keyboard.getInput(), "AE\xB0\xA7Ze!");
    // The Shift key-up reached the map through keyUp, so its state is 0 again.
    EXPECT_EQ(map->state[Key::Shift], 0);

    Platform::destroyWindow(window);
    Platform::unregisterWindowClass("keyboard test", Platform::programModule());
    Platform::Fake::remove();
}

} // namespace
