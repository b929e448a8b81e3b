// The SDL backend on SDL's offscreen driver: windows with GL devices and
// contexts, and SDL events translated into window messages.

#include "platform/clipboard.h"
#include "platform/cursor.h"
#include "platform/gl_context.h"
#include "platform/last_error.h"
#include "platform/mouse_hook.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "platform/window_backend.h"

#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace Platform;

// Found by the checks through the type's own namespace.
namespace Platform {
// Compares both coordinates, so EXPECT_EQ and comparisons of whole Point vectors can be used on
// points in the checks below.
bool operator==(Point a, Point b) {
    return a.x == b.x && a.y == b.y;
}
// Lets gtest print a failing Point as "(x, y)" instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, Point point) {
    return out << "(" << point.x << ", " << point.y << ")";
}
} // namespace Platform

namespace {

// The window procedure for the test class hands every message to the default procedure, so the
// tests see the backend's behaviour and not handling of their own.
LResult passOn(Window window, unsigned message, WParam wParam, LParam lParam) {
    return defaultWindowProcedure(window, message, wParam, lParam);
}

// Copies the backend's last error text into a string for failure messages; the buffer and its size
// go together, so the text is limited to 256 bytes.
std::string lastError() {
    char text[256];
    lastErrorText(text, sizeof text);
    return text;
}

// Built on the GL fixture, which starts SDL on the offscreen driver and
// keeps the GL driver's own leaks out of the sanitizer's report.
class SdlWindowTest : public GLContextTest {
protected:
    // Runs once per suite: the base fixture's set-up comes first, and only then is the SDL backend
    // selected, so every window call in these tests goes through SDL.
    static void SetUpTestSuite() {
        GLContextTest::SetUpTestSuite();
        useSdlWindowBackend();
    }

    // Each test gets a freshly registered class and a 64 by 48 popup at (10, 20) with caption and
    // system menu; a failed ASSERT ends set-up early and reports the backend's last error.
    void SetUp() override {
        GLContextTest::SetUp();
        WindowClass windowClass;
        windowClass.name = "Test Window Class";
        windowClass.procedure = &passOn;
        ASSERT_TRUE(registerWindowClass(windowClass)) << lastError();
        window = createWindow("Test Window Class", "Quillmere test", WS_POPUP | WS_CAPTION | WS_SYSMENU, 10,
                              20, 64, 48, nullptr, programModule());
        ASSERT_NE(window, nullptr) << lastError();
    }

    // The window is destroyed only if it still exists, because a test may destroy it itself;
    // unregistering the class lets the next SetUp register the same name again.
    void TearDown() override {
        if (isWindow(window))
            destroyWindow(window);
        unregisterWindowClass("Test Window Class", programModule());
    }

    // Removes every queued message for any window (null window, no message range) and returns them
    // in queue order; tests use it both to throw away earlier messages and to collect what one
    // event produced.
    std::vector<Message> drain() {
        std::vector<Message> messages;
        Message message;
        while (peekMessage(message, nullptr, 0, 0, PM_REMOVE))
            messages.push_back(message);
        return messages;
    }

    // Null until SetUp creates it; checked with isWindow in TearDown.
    Window window = nullptr;
};

using GLClearColor = void (*)(float, float, float, float);
using GLClear = void (*)(unsigned);
using GLReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
using GLGetIntegerv = void (*)(unsigned, int*);

TEST_F(SdlWindowTest, WindowGetsAGLDeviceAndAContextThatDraws) {
    GLPixelFormat format;
    // The first request fixes the window's pixel format and creates its device; asking again with
    // an equal format must return that same device.
    GLDevice device = windowGLDevice(window, format);
    ASSERT_NE(device, nullptr) << lastError();
    EXPECT_EQ(windowGLDevice(window, format), device) << "the same format gives the same device";
    GLPixelFormat other = format;
    other.depthBits = 16;
    // Changing only the depth bits after the first request is refused with null rather than
    // remaking the device.
    EXPECT_EQ(windowGLDevice(window, other), nullptr) << "the format of a window is fixed";

    GLContext context = createGLContext(device, nullptr);
    ASSERT_NE(context, nullptr) << lastError();
    // Entry points are looked up at run time and cast to the pointer types above, so each type
    // must match the GL function's real signature.
    auto clearColor = reinterpret_cast<GLClearColor>(glProcAddress("glClearColor"));
    auto clear = reinterpret_cast<GLClear>(glProcAddress("glClear"));
    auto readPixels = reinterpret_cast<GLReadPixels>(glProcAddress("glReadPixels"));
    ASSERT_TRUE(clearColor && clear && readPixels);
    clearColor(0.0f, 1.0f, 0.0f, 1.0f);
    clear(0x00004000); // colour buffer
    unsigned char pixel[4] = {0, 0, 0, 0};
    // Reads one pixel at (5, 5), inside the 64 by 48 surface; the clear colour (0, 1, 0) becomes
    // bytes 0, 255, 0, and alpha is not checked.
    readPixels(5, 5, 1, 1, 0x1908 /* RGBA */, 0x1401 /* unsigned byte */, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);

    deleteGLContext(context);
    // Destroying the window takes its device with it.
    EXPECT_TRUE(destroyWindow(window));
    // With the context deleted and the window gone, no device is left current.
    EXPECT_EQ(currentGLDevice(), nullptr);
}

TEST_F(SdlWindowTest, ADifferentFirstFormatRemakesTheWindowBehindTheSameHandle) {
    GLPixelFormat format;
    // A format that differs from the default in depth, stencil and alpha on the first request is
    // the case the test name describes: the native window is remade while the handle stays valid.
    format.depthBits = 16;
    format.stencilBits = 0;
    format.alphaBits = 0;
    GLDevice device = windowGLDevice(window, format);
    ASSERT_NE(device, nullptr) << lastError();
    EXPECT_TRUE(isWindow(window));
    auto* native = static_cast<SDL_Window*>(glDeviceWindow(device));
    ASSERT_NE(native, nullptr);
    // The remade native window keeps the title given at createWindow.
    EXPECT_STREQ(SDL_GetWindowTitle(native), "Quillmere test");
    EXPECT_EQ(glDeviceFormat(device).depthBits, 16);

    GLContext context = createGLContext(device, nullptr);
    ASSERT_NE(context, nullptr) << lastError();
    auto getIntegerv = reinterpret_cast<GLGetIntegerv>(glProcAddress("glGetIntegerv"));
    int depthBits = 0;
    getIntegerv(0x0D56 /* depth bits */, &depthBits);
    // At least 16, since the driver may give more depth bits than asked for.
    EXPECT_GE(depthBits, 16);
    deleteGLContext(context);

    // Released, the device can be had again only with the fixed format.
    destroyGLDevice(device);
    EXPECT_TRUE(isWindow(window));
    // After release the default format is refused and the 16-bit format is accepted again, because
    // the window's format stays fixed.
    EXPECT_EQ(windowGLDevice(window, GLPixelFormat()), nullptr);
    EXPECT_NE(windowGLDevice(window, format), nullptr);
}

// One SDL event and the messages it must become (message, wParam, and the
// lParam bits that matter).
struct Translation {
    // Shown with each failure so a failing table entry can be found.
    const char* name;
    SDL_Event event;
    std::vector<Message> expected;
    // Only lParam bits set here are compared: 0 ignores lParam, -1 compares all of it, and the key
    // entries use the key flag mask.
    LParam lParamMask;
};

// The window id is left at 0 here; the test loop fills it in before pushing. The state follows the
// type: pressed only for key-down.
SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, bool repeat) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

// strncpy copies at most one byte less than the buffer, and the zeroed event keeps the last byte
// as a terminator, so overlong text is cut but still ends.
SDL_Event textEvent(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

// Coordinates are relative to the window, as in SDL's own button events; clicks is 1, so each
// event is a single click.
SDL_Event buttonEvent(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// y is the number of notches; direction says whether SDL reports them flipped.
SDL_Event wheelEvent(int y, Uint32 direction) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    event.wheel.direction = direction;
    return event;
}

SDL_Event windowEvent(Uint8 kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    return event;
}

// Only message, wParam and lParam are set; the loop compares the window against the fixture's
// window, not this entry's.
Message expect(unsigned message, WParam wParam, LParam lParam = 0) {
    Message entry;
    entry.message = message;
    entry.wParam = wParam;
    entry.lParam = lParam;
    return entry;
}

// Globals, because a hook procedure is a plain function pointer with no user data; tests clear
// them before each check.
std::vector<MouseHookEvent> hook_events;
std::vector<unsigned> hook_messages;
// Records the mouse message number from wParam and copies the event lParam points to, then passes
// it on so later hooks still run.
LResult recordHook(int code, WParam wParam, LParam lParam) {
    hook_messages.push_back(static_cast<unsigned>(wParam));
    hook_events.push_back(*reinterpret_cast<const MouseHookEvent*>(lParam));
    return callNextHook(nullptr, code, wParam, lParam);
}

TEST_F(SdlWindowTest, EventsBecomeWindowsMessages) {
    GLDevice device = windowGLDevice(window, GLPixelFormat());
    ASSERT_NE(device, nullptr) << lastError();
    // Pushed events carry this id so that SDL events reach the fixture's window.
    Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(glDeviceWindow(device)));
    // The two bits a key-up sets in lParam besides the repeat count.
    const LParam up = KF_REPEAT_BIT | KF_UP_BIT;
    // For key entries the comparison covers the low 16 bits, which hold the repeat count (1 in
    // every entry), plus the repeat, up and alt bits; other lParam bits are ignored.
    const LParam flags = KF_REPEAT_BIT | KF_UP_BIT | KF_ALTDOWN_BIT | 0xFFFF;
    // The high word of wParam, where the wheel delta and X button number sit.
    const WParam high = WParam(0xFFFF) << 16;

    std::vector<Translation> table = {
        {"letter down",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, 0, false),
         {expect(WM_KEYDOWN, 'A', 1)},
         flags},
        {"auto-repeat is another key-down",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, 0, true),
         {expect(WM_KEYDOWN, 'A', 1 | KF_REPEAT_BIT)},
         flags},
        {"letter up",
         keyEvent(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a, 0, false),
         {expect(WM_KEYUP, 'A', 1 | up)},
         flags},
        {"digit row by position",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_1, SDLK_AMPERSAND, 0, false),
         {expect(WM_KEYDOWN, '1', 1)},
         flags},
        {"right shift is shift",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, false),
         {expect(WM_KEYDOWN, VK_SHIFT, 1)},
         flags},
        {"alt alone is a system key",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, false),
         {expect(WM_SYSKEYDOWN, VK_MENU, 1 | KF_ALTDOWN_BIT)},
         flags},
        {"F10 is a system key",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F10, SDLK_F10, 0, false),
         {expect(WM_SYSKEYDOWN, VK_F1 + 9, 1)},
         flags},
        {"escape types its character",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, false),
         {expect(WM_KEYDOWN, VK_ESCAPE, 1), expect(WM_CHAR, 27, 1)},
         flags},
        {"keypad without num lock",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_7, SDLK_KP_7, 0, false),
         {expect(WM_KEYDOWN, VK_HOME, 1)},
         flags},
        {"keypad with num lock",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, false),
         {expect(WM_KEYDOWN, VK_NUMPAD0 + 7, 1)},
         flags},
        {"keypad comma is the separator",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_COMMA, SDLK_KP_COMMA, 0, false),
         {expect(WM_KEYDOWN, VK_SEPARATOR, 1)},
         flags},
        {"text in Windows-1252",
         textEvent("a\xC3\xA9\xE2\x82\xAC"),
         {expect(WM_CHAR, 'a', 1), expect(WM_CHAR, 0xE9, 1), expect(WM_CHAR, 0x80, 1)},
         0},
        {"characters Windows-1252 lacks are dropped", textEvent("\xE6\x97\xA5"), {}, 0},
        {"wheel: 120 per notch",
         wheelEvent(2, SDL_MOUSEWHEEL_NORMAL),
         {expect(WM_MOUSEWHEEL, WParam(240) << 16)},
         0},
        {"flipped wheel",
         wheelEvent(1, SDL_MOUSEWHEEL_FLIPPED),
         {expect(WM_MOUSEWHEEL, WParam(0xFF88) << 16)},
         0},
        {"left press in the window",
         buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 4),
         {expect(WM_LBUTTONDOWN, 0, makeLParam(3, 4))},
         -1},
        {"first extra button",
         buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1),
         {expect(WM_XBUTTONDOWN, WParam(XBUTTON1) << 16, makeLParam(1, 1))},
         -1},
        {"second extra button",
         buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2, 1, 1),
         {expect(WM_XBUTTONUP, WParam(XBUTTON2) << 16, makeLParam(1, 1))},
         -1},
        {"release outside goes to the hook only",
         buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, -5, 70),
         {},
         0},
        {"close is WM_CLOSE", windowEvent(SDL_WINDOWEVENT_CLOSE), {expect(WM_CLOSE, 0)}, 0},
    };
    // Pushed without a window id, a quit request must add no message to the queue at all.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    table.push_back({"a quit request is not WM_QUIT", quit, {}, 0});

    // One low-level mouse hook for the whole loop, so each mouse entry can be checked to reach it
    // exactly once.
    Hook hook = setWindowsHook(WH_MOUSE_LL, &recordHook, programModule(), 0);
    ASSERT_NE(hook, nullptr);
    for (Translation& entry : table) {
        // Emptied before each entry, so leftovers from the previous event are not counted against
        // this one.
        drain();
        hook_messages.clear();
        hook_events.clear();
        // A copy, so the table keeps id 0. The id is set in the member of the event's own kind,
        // because each SDL event struct holds windowID in a different place; quit has none.
        SDL_Event event = entry.event;
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            event.key.windowID = id;
        else if (event.type == SDL_TEXTINPUT)
            event.text.windowID = id;
        else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
            event.button.windowID = id;
        else if (event.type == SDL_MOUSEWHEEL)
            event.wheel.windowID = id;
        else if (event.type == SDL_WINDOWEVENT)
            event.window.windowID = id;
        // SDL_PushEvent returns 1 when the event was queued; 0 would mean it was filtered out.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << entry.name;
        std::vector<Message> got;
        // Move, size and focus messages are dropped, since they may show up around any event and
        // are not what the entry checks.
        for (const Message& message : drain())
            if (message.message != WM_MOVE && message.message != WM_SIZE && message.message != WM_SETFOCUS &&
                message.message != WM_KILLFOCUS)
                got.push_back(message);
        ASSERT_EQ(got.size(), entry.expected.size()) << entry.name;
        for (std::size_t index = 0; index < got.size(); ++index) {
            // For wheel, X button and left button messages only the high word is compared, because
            // the low word carries button and key state. Example: one flipped notch is -120, which
            // is 0xFF88 in 16 bits.
            const WParam wMask =
                got[index].message == WM_MOUSEWHEEL || got[index].message == WM_XBUTTONDOWN ||
                        got[index].message == WM_XBUTTONUP || got[index].message == WM_LBUTTONDOWN
                    ? high
                    : ~WParam(0);
            EXPECT_EQ(got[index].window, window) << entry.name;
            EXPECT_EQ(got[index].message, entry.expected[index].message) << entry.name;
            EXPECT_EQ(got[index].wParam & wMask, entry.expected[index].wParam & wMask) << entry.name;
            EXPECT_EQ(got[index].lParam & entry.lParamMask, entry.expected[index].lParam & entry.lParamMask)
                << entry.name;
        }
        // Every mouse event reaches the hook once, including the release at (-5, 70), outside the
        // 64 by 48 client, which gives no window message.
        if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
            event.type == SDL_MOUSEWHEEL) {
            EXPECT_EQ(hook_messages.size(), 1u) << entry.name << ": the hook sees every mouse event";
        }
    }
    EXPECT_TRUE(unhookWindowsHook(hook));
    // WM_CLOSE was only queued and drained, never dispatched, so the window must still exist.
    EXPECT_TRUE(isWindow(window)) << "a close request leaves closing to the window procedure";
}

// x and y are relative to the window; no relative motion or button state is set.
SDL_Event motionEvent(Uint32 id, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = id;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

Point offset(Point origin, int x, int y) {
    return Point{origin.x + x, origin.y + y};
}

// Screen position of the client's top-left corner. A failure is recorded with EXPECT, and the test
// goes on with whatever info holds.
Point clientOrigin(Window window) {
    WindowInfo info{};
    EXPECT_TRUE(windowInfo(window, info));
    return Point{info.client.left, info.client.top};
}

Point cursorNow() {
    // Starts at (-1, -1), so a failed call that leaves point unwritten shows up as that value.
    Point point{-1, -1};
    EXPECT_TRUE(cursorPosition(point));
    return point;
}

TEST_F(SdlWindowTest, CursorIsWhereTheWindowLastSawThePointer) {
    GLDevice device = windowGLDevice(window, GLPixelFormat());
    ASSERT_NE(device, nullptr) << lastError();
    showWindow(window, SW_SHOW);
    // Drained after showing, so messages from showing do not mix with the checks that follow.
    drain();
    const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(glDeviceWindow(device)));
    const Point origin = clientOrigin(window);

    // A pointer put somewhere without device motion (a warp by another
    // program) is known only through the window's own events, in window
    // coordinates; the cursor position is in screen coordinates.
    SDL_Event motion = motionEvent(id, 17, 9);
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    drain();
    // Window coordinates (17, 9) are turned into screen coordinates by adding the client origin.
    EXPECT_EQ(cursorNow(), offset(origin, 17, 9));

    const struct {
        Uint32 type;
        unsigned message;
        int x, y;
    } buttons[] = {{SDL_MOUSEBUTTONDOWN, WM_RBUTTONDOWN, 30, 40}, {SDL_MOUSEBUTTONUP, WM_RBUTTONUP, 31, 42}};
    for (const auto& entry : buttons) {
        SDL_Event button = buttonEvent(entry.type, SDL_BUTTON_RIGHT, entry.x, entry.y);
        button.button.windowID = id;
        ASSERT_EQ(SDL_PushEvent(&button), 1);
        std::vector<Message> messages = drain();
        EXPECT_EQ(cursorNow(), offset(origin, entry.x, entry.y));
        // Searched for rather than taken first, because the same drain may hold other messages.
        auto found = std::find_if(messages.begin(), messages.end(),
                                  [&](const Message& message) { return message.message == entry.message; });
        ASSERT_NE(found, messages.end()) << "button message " << entry.message;
        EXPECT_EQ(found->point, offset(origin, entry.x, entry.y))
            << "a button message carries where it happened";
    }
}

// The system moves a window and says so in the queue; the program's own
// placement takes effect where it is made. Either way a pointer event is
// read with the window where it was when the event happened, so a pointer
// that stays put while the window moves stays put on the screen.
TEST_F(SdlWindowTest, PointerEventsAreReadWithTheWindowWhereItWasThen) {
    GLDevice device = windowGLDevice(window, GLPixelFormat());
    ASSERT_NE(device, nullptr) << lastError();
    showWindow(window, SW_SHOW);
    drain();
    auto* native = static_cast<SDL_Window*>(glDeviceWindow(device));
    const Uint32 id = SDL_GetWindowID(native);

    using Move = void (*)(Window, SDL_Window*, Point);
    const struct {
        const char* name;
        Move move;
    } movers[] = {
        {"moved by the system",
         [](Window, SDL_Window* native, Point to) {
             // Moves the native window and then queues the MOVED event carrying the new position,
             // as when the system moves a window and says so in the queue.
             SDL_SetWindowPosition(native, to.x, to.y);
             SDL_Event moved = windowEvent(SDL_WINDOWEVENT_MOVED);
             moved.window.windowID = SDL_GetWindowID(native);
             moved.window.data1 = to.x;
             moved.window.data2 = to.y;
             ASSERT_EQ(SDL_PushEvent(&moved), 1);
         }},
        {"placed by the program",
         [](Window window, SDL_Window*, Point to) {
             // No frame on this driver: the outer rectangle is the client's.
             ASSERT_TRUE(setWindowPosition(window, to.x, to.y, 64, 48));
         }},
    };
    Hook hook = setWindowsHook(WH_MOUSE_LL, &recordHook, programModule(), 0);
    ASSERT_NE(hook, nullptr);
    for (const auto& mover : movers) {
        SCOPED_TRACE(mover.name);
        // Each mover starts from wherever the last iteration left the window and moves it 100
        // right and 50 down.
        const Point from = clientOrigin(window);
        const Point to = offset(from, 100, 50);

        SDL_Event motion = motionEvent(id, 17, 9);
        ASSERT_EQ(SDL_PushEvent(&motion), 1);
        mover.move(window, native, to);
        drain();
        // The motion was queued before the move, so it is read against the old origin. With from
        // at (10, 20) and to at (110, 70), the cursor stays at (27, 29).
        ASSERT_EQ(clientOrigin(window), to);
        EXPECT_EQ(cursorNow(), offset(from, 17, 9)) << "the pointer did not move, the window did";

        // A press before a move and a release after it, in one queue.
        hook_events.clear();
        SDL_Event press = buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6);
        press.button.windowID = id;
        ASSERT_EQ(SDL_PushEvent(&press), 1);
        // The window moves back while the press is still queued: the press must be read at to plus
        // (5, 6), and the release at from plus (7, 8).
        mover.move(window, native, from);
        SDL_Event release = buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 7, 8);
        release.button.windowID = id;
        ASSERT_EQ(SDL_PushEvent(&release), 1);
        std::vector<Point> points;
        for (const Message& message : drain())
            if (message.message == WM_RBUTTONDOWN || message.message == WM_RBUTTONUP)
                points.push_back(message.point);
        EXPECT_EQ(points, (std::vector<Point>{offset(to, 5, 6), offset(from, 7, 8)}));
        ASSERT_EQ(hook_events.size(), 2u);
        EXPECT_EQ(hook_events[0].point, offset(to, 5, 6)) << "the hook sees the press where it happened";
        EXPECT_EQ(hook_events[1].point, offset(from, 7, 8));
        // The cursor ends where the last pointer event, the release, put it.
        EXPECT_EQ(cursorNow(), offset(from, 7, 8));
    }
    EXPECT_TRUE(unhookWindowsHook(hook));
}

// The program's own warp is read back at once and holds, also outside the
// window (where the window's events would put the pointer at its edge),
// until a pointer event that comes after it.
TEST_F(SdlWindowTest, OwnWarpHoldsUntilTheNextPointerEvent) {
    GLDevice device = windowGLDevice(window, GLPixelFormat());
    ASSERT_NE(device, nullptr) << lastError();
    showWindow(window, SW_SHOW);
    // This driver warps only inside the focused window.
    ASSERT_TRUE(setForegroundWindow(window));
    drain();
    const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(glDeviceWindow(device)));
    WindowInfo info{};
    ASSERT_TRUE(windowInfo(window, info));
    const Point origin{info.client.left, info.client.top};
    const Point inside = offset(origin, 10, 12);
    // 40 to the right of and 30 below the client's bottom-right corner, where window events could
    // only place the pointer at the edge.
    const Point outside{info.client.right + 40, info.client.bottom + 30};

    ASSERT_TRUE(setCursorPosition(inside.x, inside.y)) << lastError();
    // Read back before pumping and again after it; the drain must not undo the warp.
    EXPECT_EQ(cursorNow(), inside);
    drain();
    EXPECT_EQ(cursorNow(), inside);

    // A motion from before the warp, still queued, is older than the warp.
    SDL_Event before = motionEvent(id, 17, 9);
    // Queued before the second warp, this motion is older than it and must not move the pointer
    // back inside.
    ASSERT_EQ(SDL_PushEvent(&before), 1);
    ASSERT_TRUE(setCursorPosition(outside.x, outside.y)) << lastError();
    EXPECT_EQ(cursorNow(), outside) << "read back at once";
    // Two pumps, so the warp is shown to hold across more than a single drain.
    for (int pump = 0; pump < 2; ++pump) {
        drain();
        EXPECT_EQ(cursorNow(), outside) << "after pump " << pump;
    }

    SDL_Event after = motionEvent(id, 3, 4);
    ASSERT_EQ(SDL_PushEvent(&after), 1);
    drain();
    // A motion pushed after the warp replaces it: origin plus (3, 4).
    EXPECT_EQ(cursorNow(), offset(origin, 3, 4)) << "the next pointer event is where the pointer is";
}

TEST_F(SdlWindowTest, FocusIsTakenWhereNoOneGivesItAndFollowsFocusEvents) {
    GLDevice device = windowGLDevice(window, GLPixelFormat());
    ASSERT_NE(device, nullptr) << lastError();
    // Drained before showing, so the list below holds only what showing and taking the foreground
    // produced.
    drain();
    showWindow(window, SW_SHOW);
    ASSERT_TRUE(setForegroundWindow(window));
    std::vector<unsigned> numbers;
    for (const Message& message : drain())
        numbers.push_back(message.message);
    // Focus was given without any focus event from SDL, so the backend takes it itself when the
    // window is brought to the foreground.
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), WM_SETFOCUS), numbers.end());
    EXPECT_EQ(foregroundWindow(), window);

    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    lost.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(glDeviceWindow(device)));
    // A focus-lost event for this window must give exactly one WM_KILLFOCUS and leave no
    // foreground window.
    ASSERT_EQ(SDL_PushEvent(&lost), 1);
    numbers.clear();
    for (const Message& message : drain())
        numbers.push_back(message.message);
    EXPECT_EQ(numbers, std::vector<unsigned>{WM_KILLFOCUS});
    EXPECT_EQ(foregroundWindow(), nullptr);
}

TEST_F(SdlWindowTest, ClipboardIsTheSystemsWhileADisplayIsOpen) {
    // The clipboard is shared with SDL only while a display is open, so the test stops here if
    // none is.
    ASSERT_TRUE(sdlDisplayOpen());
    ASSERT_TRUE(setClipboardText("copied text"));
    char* system = SDL_GetClipboardText();
    ASSERT_NE(system, nullptr);
    EXPECT_STREQ(system, "copied text");
    // SDL_GetClipboardText returns an allocated copy, which the caller frees with SDL_free.
    SDL_free(system);
    // Text set through SDL must be what the platform call reads back, so the clipboard is SDL's in
    // both directions.
    SDL_SetClipboardText("from elsewhere");
    std::string text;
    ASSERT_TRUE(clipboardText(text));
    EXPECT_EQ(text, "from elsewhere");
}

} // namespace
