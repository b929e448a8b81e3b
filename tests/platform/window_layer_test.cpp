// The window layer on the scripted backend: queue order and filters,
// dispatch and destruction, close handling, focus, the mouse hook, cursor
// clipping, display modes and joysticks. No display is needed.

#include "platform/cursor.h"
#include "platform/display_modes.h"
#include "platform/fake_window_backend.h"
#include "platform/joystick.h"
#include "platform/mouse_hook.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "platform/window_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Platform;

namespace {

// What the window procedure saw, in order.
struct Seen {
    Window window;
    unsigned message;
    WParam wParam;
};
// Filled by recordingProcedure and cleared in SetUp.
std::vector<Seen> seen;
// A window to destroy again from inside its own WM_DESTROY.
bool nested_destroy_result = true;
bool destroy_from_destroy = false;

// Records each call, tries a nested destroy inside WM_DESTROY when asked, and leaves the rest to
// the default procedure.
LResult recordingProcedure(Window window, unsigned message, WParam wParam, LParam lParam) {
    seen.push_back({window, message, wParam});
    if (message == WM_DESTROY && destroy_from_destroy)
        nested_destroy_result = destroyWindow(window);
    return defaultWindowProcedure(window, message, wParam, lParam);
}

class WindowLayerTest : public testing::Test {
protected:
    // A fresh scripted backend comes first, so the class must be registered again in every test.
    void SetUp() override {
        Fake::install();
        seen.clear();
        destroy_from_destroy = false;
        WindowClass windowClass;
        windowClass.name = "Display Class";
        windowClass.procedure = &recordingProcedure;
        ASSERT_TRUE(registerWindowClass(windowClass));
    }
    void TearDown() override { Fake::remove(); }

    // Adds WS_VISIBLE and turns the rectangle into position and size. {100,50,500,350} becomes 400
    // wide and 300 high.
    Window makeWindow(std::uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
                      Rect r = {100, 50, 500, 350}) {
        Window window = createWindow("Display Class", "caption", style | WS_VISIBLE, r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, nullptr, programModule());
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Removes every queued message, for one window if a filter is given, and returns the message
    // numbers in order.
    static std::vector<unsigned> drainNumbers(Window filter = nullptr) {
        std::vector<unsigned> numbers;
        Message message;
        while (peekMessage(message, filter, 0, 0, PM_REMOVE))
            numbers.push_back(message.message);
        return numbers;
    }
};

TEST_F(WindowLayerTest, QueueKeepsOrderAndFilters) {
    Window first = makeWindow();
    Window second = makeWindow();
    ASSERT_TRUE(postMessage(first, WM_USER + 1, 1, 0));
    ASSERT_TRUE(postMessage(second, WM_USER + 2, 2, 0));
    ASSERT_TRUE(postMessage(first, WM_CHAR, 'x', 0));
    // A null window posts a message that belongs to no window.
    ASSERT_TRUE(postMessage(nullptr, WM_USER + 3, 3, 0));
    postQuitMessage(7);

    Message message;
    // Looking does not take.
    ASSERT_TRUE(peekMessage(message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER + 1);
    ASSERT_TRUE(peekMessage(message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER + 1);
    // A range takes a later message out of turn and leaves the rest.
    ASSERT_TRUE(peekMessage(message, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(message.wParam, WParam('x'));
    // A window filter sees only that window's messages, and no quit.
    EXPECT_EQ(drainNumbers(second), (std::vector<unsigned>{WM_USER + 2}));
    // The quit request comes last, after every other message.
    ASSERT_EQ(getMessage(message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, WM_USER + 1);
    ASSERT_EQ(getMessage(message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.window, nullptr);
    EXPECT_EQ(getMessage(message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 7u);
    // Empty: the scripted backend fails instead of waiting forever.
    EXPECT_EQ(getMessage(message, nullptr, 0, 0), -1);
    EXPECT_FALSE(peekMessage(message, first, 0, 0, PM_REMOVE));
}

TEST_F(WindowLayerTest, DispatchReachesTheProcedureOfLiveWindowsOnly) {
    Window window = makeWindow();
    ASSERT_TRUE(postMessage(window, WM_USER, 42, 0));
    Message message;
    ASSERT_TRUE(peekMessage(message, nullptr, 0, 0, PM_REMOVE));
    dispatchMessage(message);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, window);
    EXPECT_EQ(seen[0].wParam, 42u);

    // Destruction sends WM_DESTROY first, refuses a nested destruction and
    // drops the window's queued messages.
    ASSERT_TRUE(postMessage(window, WM_USER, 1, 0));
    seen.clear();
    destroy_from_destroy = true;
    EXPECT_TRUE(destroyWindow(window));
    // The destroy attempted from inside WM_DESTROY returned false.
    EXPECT_FALSE(nested_destroy_result);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_DESTROY);
    EXPECT_FALSE(isWindow(window));
    EXPECT_TRUE(drainNumbers().empty());
    // A message kept from before reaches nothing.
    seen.clear();
    // message still names the destroyed window. Dispatch returns 0 without calling the procedure.
    EXPECT_EQ(dispatchMessage(message), 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(destroyWindow(window));
    EXPECT_FALSE(postMessage(window, WM_USER, 0, 0));
}

TEST_F(WindowLayerTest, ClosingIsAMessageToTheWindowNeverAQuit) {
    Window window = makeWindow();
    // Acts as if the user closed the window, which queues a WM_CLOSE.
    Fake::closeWindow(window);
    Message message;
    ASSERT_EQ(getMessage(message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, WM_CLOSE);
    EXPECT_EQ(message.window, window);
    // Passed to the default procedure, the close destroys the window.
    dispatchMessage(message);
    EXPECT_FALSE(isWindow(window));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_CLOSE);
    EXPECT_EQ(seen[1].message, WM_DESTROY);
    EXPECT_FALSE(peekMessage(message, nullptr, 0, 0, PM_REMOVE)) << "no quit follows a close";
}

TEST_F(WindowLayerTest, ClassesAndCreationFailures) {
    WindowClass again;
    again.name = "Display Class";
    again.procedure = &recordingProcedure;
    EXPECT_FALSE(registerWindowClass(again));
    Window window = makeWindow();
    // Unregistering fails while a window of the class still exists.
    EXPECT_FALSE(unregisterWindowClass("Display Class", programModule())) << "a window of it exists";
    // Creation fails for an unknown class, for WS_CHILD, for zero width and when the backend is
    // told to fail.
    EXPECT_EQ(createWindow("Other Class", "", WS_POPUP, 0, 0, 10, 10, nullptr, programModule()), nullptr);
    EXPECT_EQ(createWindow("Display Class", "", WS_CHILD, 0, 0, 10, 10, window, programModule()), nullptr);
    EXPECT_EQ(createWindow("Display Class", "", WS_POPUP, 0, 0, 0, 10, nullptr, programModule()), nullptr);
    Fake::failWindowCreation(true);
    EXPECT_EQ(createWindow("Display Class", "", WS_POPUP, 0, 0, 10, 10, nullptr, programModule()), nullptr);
    EXPECT_TRUE(destroyWindow(window));
    EXPECT_TRUE(unregisterWindowClass("Display Class", programModule()));
    EXPECT_FALSE(unregisterWindowClass("Display Class", programModule()));
}

TEST_F(WindowLayerTest, OuterAndClientRectangles) {
    // With frame sizes of left 3, top 20, right 3 and bottom 3, the client of {100,50,500,350} is
    // {103,70,497,347}.
    Fake::setFrame(3, 20, 3, 3);
    Window framed = makeWindow(WS_POPUP | WS_CAPTION, {100, 50, 500, 350});
    Window borderless = makeWindow(WS_POPUP, {0, 0, 1024, 768});
    WindowInfo info;
    ASSERT_TRUE(windowInfo(framed, info));
    EXPECT_EQ(info.window.left, 100);
    EXPECT_EQ(info.window.bottom, 350);
    EXPECT_EQ(info.client.left, 103);
    EXPECT_EQ(info.client.top, 70);
    EXPECT_EQ(info.client.right, 497);
    EXPECT_EQ(info.client.bottom, 347);
    EXPECT_TRUE(info.style & WS_VISIBLE);
    // Moved to x 10 with width 200, the client right is 10 + 200 - 3 = 207.
    ASSERT_TRUE(setWindowPosition(framed, 10, 10, 200, 100));
    ASSERT_TRUE(windowInfo(framed, info));
    EXPECT_EQ(info.client.right, 207);
    // Zero width is refused.
    EXPECT_FALSE(setWindowPosition(framed, 10, 10, 0, 100));
    ASSERT_TRUE(windowInfo(borderless, info));
    // Without a caption the client rectangle equals the outer one.
    EXPECT_EQ(info.client.right, 1024);
    EXPECT_EQ(info.client.top, 0);
}

TEST_F(WindowLayerTest, FocusChangesArriveAsMessages) {
    Window first = makeWindow();
    Window second = makeWindow();
    EXPECT_EQ(foregroundWindow(), nullptr);
    ASSERT_TRUE(setForegroundWindow(first));
    EXPECT_EQ(foregroundWindow(), first);
    // setFocus returns the window that had focus before.
    EXPECT_EQ(setFocus(second), first);
    Message message;
    std::vector<std::pair<Window, unsigned>> order;
    while (peekMessage(message, nullptr, 0, 0, PM_REMOVE))
        order.emplace_back(message.window, message.message);
    // Setting the foreground gives first a WM_SETFOCUS. Moving focus then sends WM_KILLFOCUS to
    // first and WM_SETFOCUS to second.
    EXPECT_EQ(order, (std::vector<std::pair<Window, unsigned>>{
                         {first, WM_SETFOCUS}, {first, WM_KILLFOCUS}, {second, WM_SETFOCUS}}));
    Fake::setFocus(nullptr); // another program takes it
    EXPECT_EQ(foregroundWindow(), nullptr);
    // From here the backend refuses focus requests, so setForegroundWindow fails and nothing
    // changes.
    Fake::grantFocusRequests(false);
    EXPECT_FALSE(setForegroundWindow(first));
    EXPECT_EQ(foregroundWindow(), nullptr);
}

// A hook procedure like the display's: counts releases and removes itself.
std::vector<unsigned> hooked;
Hook self_removing = nullptr;
// Records every wParam, unhooks itself on the first left release, and passes each event on.
LResult countingHook(int code, WParam wParam, LParam lParam) {
    hooked.push_back(static_cast<unsigned>(wParam));
    if (code == HC_ACTION && wParam == WM_LBUTTONUP && self_removing) {
        unhookWindowsHook(self_removing);
        self_removing = nullptr;
    }
    return callNextHook(nullptr, code, wParam, lParam);
}
std::vector<unsigned> older_hooked;
LResult olderHook(int code, WParam wParam, LParam lParam) {
    older_hooked.push_back(static_cast<unsigned>(wParam));
    return callNextHook(nullptr, code, wParam, lParam);
}
// Returns non-zero without calling the next hook.
LResult swallowingHook(int, WParam, LParam) {
    return 1;
}

TEST_F(WindowLayerTest, HookSeesReleasesOutsideTheWindowAndMayRemoveItself) {
    Window window = makeWindow(WS_POPUP, {100, 100, 300, 300});
    hooked.clear();
    older_hooked.clear();
    Hook older = setWindowsHook(WH_MOUSE_LL, &olderHook, programModule(), 0);
    self_removing = setWindowsHook(WH_MOUSE_LL, &countingHook, programModule(), 0);
    ASSERT_TRUE(older && self_removing);
    EXPECT_EQ(installedHookCount(), 2);
    EXPECT_EQ(setWindowsHook(2, &olderHook, programModule(), 0), nullptr) << "only the low-level mouse hook";

    Fake::mouseButton(WM_LBUTTONDOWN, {150, 160});
    // (900,700) is outside the window spanning 100 to 300, so only the hooks see this release. The
    // window queue gets just the press.
    Fake::mouseButton(WM_LBUTTONUP, {900, 700}); // outside the window
    EXPECT_EQ(drainNumbers(), (std::vector<unsigned>{WM_LBUTTONDOWN}));
    EXPECT_EQ(hooked, (std::vector<unsigned>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    // The hook that removed itself still passed the release on.
    EXPECT_EQ(older_hooked, (std::vector<unsigned>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(installedHookCount(), 1);

    // Inside, the window gets the release too, with client coordinates.
    Fake::mouseButton(WM_RBUTTONUP, {110, 120});
    Message message;
    ASSERT_TRUE(peekMessage(message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_RBUTTONUP);
    // Screen (110,120) minus the window origin (100,100) gives client (10,20).
    EXPECT_EQ(pointX(message.lParam), 10);
    EXPECT_EQ(pointY(message.lParam), 20);

    // A hook that returns non-zero keeps the event from the window.
    Hook swallow = setWindowsHook(WH_MOUSE_LL, &swallowingHook, programModule(), 0);
    Fake::mouseButton(WM_LBUTTONDOWN, {150, 160});
    EXPECT_TRUE(drainNumbers().empty());
    EXPECT_TRUE(unhookWindowsHook(swallow));
    // A second unhook of the same handle fails.
    EXPECT_FALSE(unhookWindowsHook(swallow));
    EXPECT_TRUE(unhookWindowsHook(older));
    EXPECT_EQ(installedHookCount(), 0);

    // Capture brings releases outside to the window.
    setCapture(window);
    EXPECT_EQ(captureWindow(), window);
    // The extra button, XBUTTON2, goes in the high word of wParam.
    Fake::mouseButton(WM_XBUTTONUP, {900, 700}, XBUTTON2);
    ASSERT_TRUE(peekMessage(message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_XBUTTONUP);
    EXPECT_EQ(highWord(message.wParam), XBUTTON2);
    releaseCapture();
    EXPECT_EQ(captureWindow(), nullptr);
}

TEST_F(WindowLayerTest, KeysAndTextOnTheScriptedBackend) {
    Window window = makeWindow();
    Fake::keyDown(window, 'Q');
    // true marks this key-down as an auto-repeat.
    Fake::keyDown(window, 'Q', true);
    // While Alt is held, key-downs become WM_SYSKEYDOWN and Alt's own release is WM_SYSKEYUP. The
    // 'Q' release after that is a plain WM_KEYUP.
    Fake::keyDown(window, VK_MENU);
    Fake::keyDown(window, VK_F1 + 3);
    Fake::keyUp(window, VK_MENU);
    Fake::keyUp(window, 'Q');
    // Typed text arrives as character messages queued after the key messages.
    Fake::typeText(window, "\xC3\xA4\xE2\x84\xA2\xF0\x9F\x98\x80");
    std::vector<Message> got;
    Message message;
    while (peekMessage(message, nullptr, 0, 0, PM_REMOVE))
        got.push_back(message);
    // Six key messages plus two character messages.
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0].message, WM_KEYDOWN);
    EXPECT_FALSE(got[0].lParam & KF_REPEAT_BIT);
    EXPECT_EQ(got[1].message, WM_KEYDOWN) << "auto-repeat: another key-down";
    EXPECT_TRUE(got[1].lParam & KF_REPEAT_BIT);
    EXPECT_EQ(got[2].message, WM_SYSKEYDOWN);
    EXPECT_EQ(got[3].message, WM_SYSKEYDOWN) << "a key while Alt is held";
    EXPECT_EQ(got[4].message, WM_SYSKEYUP);
    EXPECT_EQ(got[5].message, WM_KEYUP);
    EXPECT_TRUE(got[5].lParam & KF_UP_BIT);
    EXPECT_EQ(got[6].wParam, 0xE4u);
    EXPECT_EQ(got[7].wParam, 0x99u) << "trade mark sign; the emoji has no byte";
}

TEST_F(WindowLayerTest, CursorClipAndDisplayCounter) {
    Rect rect;
    ASSERT_TRUE(clipRectangle(rect));
    EXPECT_EQ(rect.right, 1024) << "unclipped is the whole screen";
    Fake::moveCursor({900, 700});
    Rect clip{100, 100, 200, 150};
    // The clip's right and bottom are exclusive, so a cursor at (900,700) lands on (199,149).
    ASSERT_TRUE(clipCursor(&clip));
    Point point;
    ASSERT_TRUE(cursorPosition(point));
    EXPECT_EQ(point.x, 199) << "a clip pulls the cursor inside";
    EXPECT_EQ(point.y, 149);
    Fake::moveCursor({0, 0});
    ASSERT_TRUE(cursorPosition(point));
    EXPECT_EQ(point.x, 100);
    // x 500 is pulled back to 199, while y 120 is already inside and kept.
    ASSERT_TRUE(setCursorPosition(500, 120));
    ASSERT_TRUE(cursorPosition(point));
    EXPECT_EQ(point.x, 199);
    EXPECT_EQ(point.y, 120);
    // A rectangle larger than the screen is clipped to it.
    Rect wide{-5000, -5000, 5000, 5000};
    ASSERT_TRUE(clipCursor(&wide));
    ASSERT_TRUE(clipRectangle(rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.bottom, 768);
    Rect off{2000, 2000, 2100, 2100};
    // A clip lying wholly off the 1024 by 768 screen is refused.
    EXPECT_FALSE(clipCursor(&off));
    ASSERT_TRUE(clipCursor(nullptr));
    // Passing null removes the clip.
    EXPECT_FALSE(Fake::cursorClipped(rect));

    // The display counter starts at 0, and the cursor is shown only at 0. It is hidden at -1 and
    // -2 and shown again once the counter is back to 0.
    EXPECT_EQ(showCursor(false), -1);
    EXPECT_FALSE(Fake::cursorVisible());
    EXPECT_EQ(showCursor(false), -2);
    EXPECT_EQ(showCursor(true), -1);
    EXPECT_FALSE(Fake::cursorVisible());
    EXPECT_EQ(showCursor(true), 0);
    EXPECT_TRUE(Fake::cursorVisible());

    Cursor hand = loadSystemCursor(IDC_HAND);
    ASSERT_NE(hand, nullptr);
    // Loading the same system cursor twice gives the same handle. An unknown id gives null.
    EXPECT_EQ(loadSystemCursor(IDC_HAND), hand);
    EXPECT_EQ(loadSystemCursor(12345), nullptr);
    setCursor(hand);
    EXPECT_EQ(systemCursorId(currentCursor()), IDC_HAND);
}

// A 32-bit mode with width, height, depth and rate all marked as set in dmFields.
DisplayMode mode(std::uint32_t width, std::uint32_t height, std::uint32_t rate) {
    DisplayMode result;
    result.dmPelsWidth = width;
    result.dmPelsHeight = height;
    result.dmBitsPerPel = 32;
    result.dmDisplayFrequency = rate;
    result.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
    return result;
}

TEST_F(WindowLayerTest, DisplayModesAreListedSwitchedAndRestored) {
    Fake::setModes({mode(1920, 1080, 60), mode(1280, 1024, 75), mode(1280, 1024, 60), mode(800, 600, 60)});
    DisplayMode found;
    int count = 0;
    while (enumDisplaySettings(static_cast<std::uint32_t>(count), found))
        ++count;
    EXPECT_EQ(count, 4);
    // The registry mode is the first listed mode, 1920 by 1080.
    ASSERT_TRUE(enumDisplaySettings(ENUM_REGISTRY_SETTINGS, found));
    EXPECT_EQ(found.dmPelsWidth, 1920u);

    DisplayMode request;
    request.dmPelsWidth = 1280;
    request.dmPelsHeight = 1024;
    request.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    // Without a rate, 1280 by 1024 matches two modes. CDS_TEST only checks and switches nothing.
    EXPECT_EQ(changeDisplaySettings(&request, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(Fake::modeChanges(), 0);
    request.dmDisplayFrequency = 60;
    request.dmFields |= DM_DISPLAYFREQUENCY;
    // With rate 60 the request matches exactly one mode, which becomes current.
    EXPECT_EQ(changeDisplaySettings(&request, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    ASSERT_TRUE(enumDisplaySettings(ENUM_CURRENT_SETTINGS, found));
    EXPECT_EQ(found.dmPelsWidth, 1280u);
    EXPECT_EQ(found.dmDisplayFrequency, 60u);
    // The registry mode is still the desktop as it was.
    ASSERT_TRUE(enumDisplaySettings(ENUM_REGISTRY_SETTINGS, found));
    EXPECT_EQ(found.dmPelsWidth, 1920u);

    request.dmPelsWidth = 1000;
    // 1000 by 1024 is not among the listed modes.
    EXPECT_EQ(changeDisplaySettings(&request, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    // A null mode goes back to the registry mode.
    EXPECT_EQ(changeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    ASSERT_TRUE(enumDisplaySettings(ENUM_CURRENT_SETTINGS, found));
    EXPECT_EQ(found.dmPelsWidth, 1920u);
    Fake::failModeChanges(true);
    DisplayMode small = mode(800, 600, 60);
    EXPECT_EQ(changeDisplaySettings(&small, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    // With no display, enumeration fails and screen metrics read 0.
    Fake::noDisplay(true);
    EXPECT_FALSE(enumDisplaySettings(ENUM_REGISTRY_SETTINGS, found));
    EXPECT_FALSE(enumDisplaySettings(0, found));
    EXPECT_EQ(screenMetric(SM_CXSCREEN), 0);
}

TEST_F(WindowLayerTest, JoystickRangesAndButtons) {
    JoystickCaps caps;
    JoystickPosition position;
    // Slot 0 is empty, so it reports unplugged. The slot count itself is one past the last slot,
    // so it reports bad parameters.
    EXPECT_EQ(joystickCaps(0, caps), JOYERR_UNPLUGGED);
    EXPECT_EQ(joystickPosition(joystickSlots(), position), JOYERR_PARMS);

    Fake::JoystickState stick;
    stick.axes = 2;
    stick.buttons = 40;
    // Axis values from -32768 to 32767 are reported shifted to 0 to 65535.
    stick.axis[0] = -32768;
    stick.axis[1] = 32767;
    stick.pressed = (std::uint64_t(1) << 3) | (std::uint64_t(1) << 35);
    Fake::setJoystick(0, stick);
    ASSERT_EQ(joystickCaps(0, caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.xMax, 65535u);
    // 40 buttons are reported as 32.
    EXPECT_EQ(caps.buttonCount, 32u);
    // Missing axes have the empty range that callers must skip.
    EXPECT_EQ(caps.zMin, caps.zMax);
    EXPECT_EQ(caps.rMin, caps.rMax);
    EXPECT_EQ(caps.caps & (JOYCAPS_HASZ | JOYCAPS_HASR), 0u);
    ASSERT_EQ(joystickPosition(0, position), JOYERR_NOERROR);
    EXPECT_EQ(position.x, 0u);
    EXPECT_EQ(position.y, 65535u);
    EXPECT_EQ(position.z, 0u);
    EXPECT_EQ(position.buttons, 1u << 3) << "buttons past 32 are not reported";

    stick.axes = 4;
    stick.axis[2] = 0;
    Fake::setJoystick(0, stick);
    ASSERT_EQ(joystickCaps(0, caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.caps & (JOYCAPS_HASZ | JOYCAPS_HASR), JOYCAPS_HASZ | JOYCAPS_HASR);
    ASSERT_EQ(joystickPosition(0, position), JOYERR_NOERROR);
    // An axis value of 0 maps to the middle, 0 + 32768.
    EXPECT_EQ(position.z, 32768u);
    Fake::unplugJoystick(0);
    EXPECT_EQ(joystickPosition(0, position), JOYERR_UNPLUGGED);
}

TEST_F(WindowLayerTest, SwitchingBackendsStartsClean) {
    makeWindow();
    setWindowsHook(WH_MOUSE_LL, &olderHook, programModule(), 0);
    postQuitMessage(0);
    // Installing again discards the window, the hook, the class and the queued quit.
    Fake::install();
    EXPECT_EQ(installedHookCount(), 0);
    EXPECT_FALSE(isWindowClass("Display Class"));
    Message message;
    EXPECT_FALSE(peekMessage(message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_STREQ(windowBackendName(), "fake");
}

} // namespace
