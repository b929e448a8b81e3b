/*
 * Checks the engine's window context against the fake window platform: window creation with its
 * styles, rectangles and icon, the error codes and their texts, and how the window procedure turns
 * messages into key, mouse-button, wheel and focus state. It also covers the mouse hook that
 * catches releases outside the window, and closing, which also restores the display mode. The
 * tests work on the global Engine::context, and messages posted through the fake take effect only
 * when handleEvents runs. createWindow hands back a window the context already holds, so a test
 * that needs a second window closes the first and assigns a fresh CContext.
 */
#include "window_fixture.h"

#include "engine/timing.h"
#include "platform/display_modes.h"
#include "platform/window_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Engine::CContext;
using Engine::context;

// True while the context's window class is still registered; the tests use it to check that a
// failed creation, a close or destroyWindow unregisters the class.
bool classRegistered() {
    return Platform::isWindowClass(CContext::ClassName);
}

using ContextWindow = FakeWindowTest;

TEST_F(ContextWindow, CreatesFramedOrBorderlessWindowAtItsRectangle) {
    Platform::Window window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(context.lastError, 0);
    EXPECT_TRUE(Platform::isWindowVisible(window));
    Platform::WindowInfo info;
    ASSERT_TRUE(Platform::windowInfo(window, info));
    // A framed window carries caption, system menu and minimize box but, per the next check,
    // neither a sizing frame nor a maximize box, so the user cannot resize it.
    EXPECT_EQ(info.style & (Platform::WS_CAPTION | Platform::WS_SYSMENU | Platform::WS_MINIMIZEBOX),
              Platform::WS_CAPTION | Platform::WS_SYSMENU | Platform::WS_MINIMIZEBOX);
    EXPECT_EQ(info.style & (Platform::WS_THICKFRAME | Platform::WS_MAXIMIZEBOX), 0u);
    // The rectangles come from the window: outer as placed, client inside
    // the fake's frame (4 left, right, bottom; 24 top).
    const Platform::Rect outer = context.windowLocation(), client = context.windowClientArea();
    // Worked example: outer left 100 and bottom 350 give client left 100 + 4 = 104 and client
    // bottom 350 - 4 = 346; client top 74 and right 496 put the outer top at 50 and the outer
    // right at 500.
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.bottom, 350);
    EXPECT_EQ(client.left, 104);
    EXPECT_EQ(client.top, 74);
    EXPECT_EQ(client.right, 496);
    EXPECT_EQ(client.bottom, 346);
    // isFocused asks the platform at the moment of the call, while focused is the flag the focus
    // messages keep; right after creation both are true.
    EXPECT_TRUE(context.isFocused());
    EXPECT_TRUE(context.focused);
    EXPECT_NE(Engine::timing.ticksPerSecond, 0u);

    context.close();
    // Assigning a fresh CContext clears what close left behind, such as the closing flag, before
    // the borderless window is made at 1024 x 768.
    Engine::context = CContext();
    Engine::context.locateWindow(0, 0, 1024, 768);
    window = context.createWindow("full", true, "");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Platform::windowInfo(window, info));
    // With true the window has no caption, and its client area fills the whole located rectangle
    // with no frame taken off.
    EXPECT_EQ(info.style & Platform::WS_CAPTION, 0u);
    EXPECT_EQ(context.windowClientArea().right, 1024);
    EXPECT_EQ(context.windowClientArea().bottom, 768);
}

// A 1 x 1 icon: one 32-bit bitmap entry with its transparency mask.
std::string oneByOneIcon() {
    const unsigned char bytes[] = {
        0,  0, 1, 0, 1, 0,                                       // icon file, one entry
        1,  1, 0, 0, 1, 0, 32, 0, 48, 0, 0,   0,   22, 0, 0,  0, // 1 x 1, 32 bits, 48 bytes at 22
        40, 0, 0, 0, 1, 0, 0,  0, 2,  0, 0,   0,   1,  0, 32, 0, // header: 1 wide, 2 high (with mask)
        0,  0, 0, 0, 8, 0, 0,  0, 0,  0, 0,   0,   0,  0, 0,  0,
        0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 255, 255, // one red pixel (BGRA)
        0,  0, 0, 0};                              // mask row
    // Built from the array and its size, because the bytes contain zeros at which a C-string
    // constructor would stop.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(ContextWindow, IconComesFromTheFileOrTheSystem) {
    writeFile("icon.ico", oneByOneIcon());
    Platform::Window window = context.createWindow("iconed", false, "icon.ico");
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    // windowIcon reports whether the window got an icon of its own and that icon's size; false
    // means it shows the application icon.
    EXPECT_TRUE(Platform::Fake::windowIcon(window, width, height));
    EXPECT_EQ(width, 1);
    context.close();

    // A missing or damaged file is no error: the application icon.
    for (const char* file : {"missing.ico", "damaged.ico", ""}) {
        // Rewritten on each pass, cut to its first 30 bytes so the icon inside is incomplete.
        writeFile("damaged.ico", oneByOneIcon().substr(0, 30));
        // Each pass starts from a fresh context so the previous close does not carry over.
        Engine::context = CContext();
        window = context.createWindow("plain", false, file);
        ASSERT_NE(window, nullptr) << file;
        EXPECT_FALSE(Platform::Fake::windowIcon(window, width, height)) << file;
        EXPECT_EQ(context.lastError, 0);
        context.close();
    }
}

TEST_F(ContextWindow, SecondCreateReturnsTheWindowUnchanged) {
    Platform::Window window = openWindow();
    ASSERT_NE(window, nullptr);
    Engine::timing.deltaTicks = 77; // a new frame-clock start would reset it
    // Although this call asks for a borderless window with another caption, it returns the first
    // window: the caption stays "test" and deltaTicks keeps 77, so neither the window nor the
    // clock was touched.
    EXPECT_EQ(context.createWindow("again", true, ""), window);
    EXPECT_EQ(Engine::timing.deltaTicks, 77u);
    EXPECT_EQ(Platform::windowCaption(window), "test");
}

TEST_F(ContextWindow, CreationFailuresLeaveErrorCodeAndNoWindow) {
    // The class name is taken: registration fails.
    Platform::WindowClass taken;
    taken.name = CContext::ClassName;
    taken.procedure = Platform::defaultWindowProcedure;
    // Registering the context's class name first makes the context's own registration fail with
    // code 1.
    ASSERT_TRUE(Platform::registerWindowClass(taken));
    EXPECT_EQ(context.createWindow("x", false, ""), nullptr);
    EXPECT_EQ(context.lastError, 1);
    EXPECT_STREQ(context.errorStr(), "ERR_CLASS_REGISTRATION_FAILED");
    // Freed again so that the next attempt gets past registration.
    ASSERT_TRUE(Platform::unregisterWindowClass(CContext::ClassName, nullptr));

    // Now registration succeeds but the fake refuses the window: code 2, the class is unregistered
    // again and no window is stored.
    Platform::Fake::failWindowCreation(true);
    EXPECT_EQ(context.createWindow("x", false, ""), nullptr);
    EXPECT_EQ(context.lastError, 2);
    EXPECT_STREQ(context.errorStr(), "ERR_WINDOW_CREATION_FAILED");
    EXPECT_FALSE(classRegistered());
    EXPECT_EQ(context.window, nullptr);

    // Child windows cannot be made on this platform.
    Platform::Fake::failWindowCreation(false);
    Platform::Window parent = openWindow();
    ASSERT_NE(parent, nullptr);
    context.close();
    Engine::context = CContext();
    // createChildWindow fails with code 2 even when given a real parent.
    EXPECT_EQ(context.createChildWindow(parent, true), nullptr);
    EXPECT_EQ(context.lastError, 2);

    // Codes 1 and 2 were checked above; 0 and 3 have fixed names, and codes outside that range,
    // above or below, read as the undefined-code text.
    const struct {
        int code;
        const char* text;
    } names[] = {{0, "ERR_NO_ERROR"},
                 {3, "ERR_X_CONNECTION_FAILED"},
                 {4, "ERR_UNDEFINED_ERROR_CODE"},
                 {-1, "ERR_UNDEFINED_ERROR_CODE"}};
    for (const auto& name : names) {
        context.lastError = name.code;
        EXPECT_STREQ(context.errorStr(), name.text) << name.code;
    }
}

TEST_F(ContextWindow, WindowProcedureFeedsKeyboardMouseAndWheel) {
    Platform::Window window = openWindow();
    ASSERT_NE(window, nullptr);
    // Static because the lambda below captures nothing and can still reach a static local.
    static int wheelDelta = 0;
    Platform::Fake::keyDown(window, 'A');
    Platform::Fake::mouseButton(Platform::WM_MOUSEWHEEL, {200, 200}, -120); // no handler: ignored
    context.handleEvents();
    EXPECT_TRUE(down('A'));

    // With a handler set, the wheel delta reaches it exactly as posted, sign included.
    Engine::mouse.wheel = [](short delta) { wheelDelta = delta; };
    Platform::Fake::keyUp(window, 'A');
    Platform::Fake::mouseButton(Platform::WM_MOUSEWHEEL, {200, 200}, -240);
    context.handleEvents();
    EXPECT_FALSE(down('A'));
    EXPECT_EQ(wheelDelta, -240);

    // First extra button is 3 (code 291), the second 4 (292), both ways.
    Platform::Fake::mouseButton(Platform::WM_XBUTTONDOWN, {200, 200}, Platform::XBUTTON1);
    Platform::Fake::mouseButton(Platform::WM_XBUTTONDOWN, {200, 200}, Platform::XBUTTON2);
    context.handleEvents();
    EXPECT_TRUE(down(291));
    EXPECT_TRUE(down(292));
    // Releasing one extra button leaves the other held: each has its own state.
    Platform::Fake::mouseButton(Platform::WM_XBUTTONUP, {200, 200}, Platform::XBUTTON2);
    context.handleEvents();
    EXPECT_TRUE(down(291));
    EXPECT_FALSE(down(292));
    Platform::Fake::mouseButton(Platform::WM_XBUTTONUP, {200, 200}, Platform::XBUTTON1);
    context.handleEvents();
    EXPECT_FALSE(down(291));
}

TEST_F(ContextWindow, FocusFollowsTheFocusMessages) {
    Platform::Window window = openWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(context.focused);
    Platform::Fake::setFocus(nullptr);
    EXPECT_FALSE(context.isFocused());
    EXPECT_TRUE(context.focused); // until the message arrives
    context.handleEvents();
    // Taking the focus-loss message clears both the context's flag and the mouse's focus;
    // regaining focus sets both again.
    EXPECT_FALSE(context.focused);
    EXPECT_FALSE(Engine::mouse.isFocused());
    Platform::Fake::setFocus(window);
    context.handleEvents();
    EXPECT_TRUE(context.focused);
    EXPECT_TRUE(Engine::mouse.isFocused());
}

TEST_F(ContextWindow, HookCatchesReleasesOutsideTheWindow) {
    ASSERT_NE(openWindow(), nullptr);
    const Platform::Point inside{200, 200}, outside{900, 700};

    // Left pressed inside, released outside: the hook reports the release
    // and goes once nothing is awaited.
    Platform::Fake::mouseButton(Platform::WM_LBUTTONDOWN, inside);
    context.handleEvents();
    EXPECT_TRUE(down(288));
    // A left press inside installs the hook and counts one awaited release.
    EXPECT_EQ(CContext::hook_counter, 1);
    EXPECT_EQ(Platform::installedHookCount(), 1);
    // Released outside the window, where the window itself gets no message; the hook still reports
    // it, the count drops to 0, the hook is removed and its handle cleared.
    Platform::Fake::mouseButton(Platform::WM_LBUTTONUP, outside);
    context.handleEvents();
    EXPECT_FALSE(down(288));
    EXPECT_EQ(CContext::hook_counter, 0);
    EXPECT_EQ(Platform::installedHookCount(), 0);
    EXPECT_EQ(CContext::hHook, nullptr);

    // Two pressed, one released: the hook stays for the second.
    Platform::Fake::mouseButton(Platform::WM_LBUTTONDOWN, inside);
    Platform::Fake::mouseButton(Platform::WM_RBUTTONDOWN, inside);
    context.handleEvents();
    // Each press adds one to the count, but the platform holds a single hook.
    EXPECT_EQ(CContext::hook_counter, 2);
    Platform::Fake::mouseButton(Platform::WM_RBUTTONUP, outside);
    context.handleEvents();
    // Right released outside: the count falls to 1 and the hook is kept.
    EXPECT_EQ(Platform::installedHookCount(), 1);
    EXPECT_FALSE(down(290));
    // A release inside also counts down, so at 0 the hook goes.
    Platform::Fake::mouseButton(Platform::WM_LBUTTONUP, inside);
    context.handleEvents();
    EXPECT_EQ(Platform::installedHookCount(), 0);
    EXPECT_FALSE(down(288));

    // Extra buttons' releases never reach the hook, so their presses do not
    // install it: a click of one leaves nothing behind.
    Platform::Fake::mouseButton(Platform::WM_XBUTTONDOWN, inside, Platform::XBUTTON1);
    Platform::Fake::mouseButton(Platform::WM_XBUTTONUP, inside, Platform::XBUTTON1);
    context.handleEvents();
    EXPECT_EQ(CContext::hook_counter, 0);
    EXPECT_EQ(Platform::installedHookCount(), 0);
    // Likewise the middle button installs no hook; after its release outside, the test expects it
    // not held.
    Platform::Fake::mouseButton(Platform::WM_MBUTTONDOWN, inside);
    context.handleEvents();
    Platform::Fake::mouseButton(Platform::WM_MBUTTONUP, outside);
    context.handleEvents();
    EXPECT_EQ(Platform::installedHookCount(), 0);
    EXPECT_FALSE(down(289));
}

TEST_F(ContextWindow, UninstallHookCountsDownOrRemovesAll) {
    // installHook counts each call but installs the platform hook only once.
    context.installHook();
    context.installHook();
    EXPECT_EQ(Platform::installedHookCount(), 1);
    // false counts down by one; the hook stays while the count is above 0.
    context.uninstallHook(false);
    EXPECT_EQ(CContext::hook_counter, 1);
    EXPECT_EQ(Platform::installedHookCount(), 1);
    context.installHook();
    // true drops the count (2 here) straight to 0 and removes the hook.
    context.uninstallHook(true);
    EXPECT_EQ(CContext::hook_counter, 0);
    EXPECT_EQ(Platform::installedHookCount(), 0);
    // An unmatched count-down stays at 0, so the next press and release
    // still remove the hook.
    context.uninstallHook(false);
    EXPECT_EQ(CContext::hook_counter, 0);
    context.installHook();
    context.uninstallHook(false);
    EXPECT_EQ(Platform::installedHookCount(), 0);
}

TEST_F(ContextWindow, CloseButtonClosesOnceAndRestoresTheMode) {
    Platform::DisplayMode small;
    small.dmPelsWidth = 800;
    small.dmPelsHeight = 600;
    small.dmDisplayFrequency = 60;
    small.dmFields = Platform::DM_PELSWIDTH | Platform::DM_PELSHEIGHT | Platform::DM_DISPLAYFREQUENCY;
    Platform::DisplayMode large = small;
    large.dmPelsWidth = 1024;
    large.dmPelsHeight = 768;
    // The fake's mode list; 1024 x 768 is what closing restores, per the checks below.
    Platform::Fake::setModes({large, small});

    Platform::Window window = openWindow();
    ASSERT_NE(window, nullptr);
    // Switching to 800 x 600 marks the mode as changed, so closing has something to restore.
    context.setScreen(small);
    ASSERT_TRUE(context.applyScreen());
    EXPECT_EQ(context.currentMode.dmPelsWidth, 800u);
    // A held left button installs the hook, so the close must also remove it.
    Platform::Fake::mouseButton(Platform::WM_LBUTTONDOWN, {200, 200});
    context.handleEvents();
    ASSERT_EQ(Platform::installedHookCount(), 1);

    // The close button's message, taken by handleEvents, destroys the window, unregisters the
    // class, removes the hook and zeroes its count, restores the desktop mode and sets closing.
    Platform::Fake::closeWindow(window);
    context.handleEvents();
    EXPECT_FALSE(Platform::isWindow(window));
    EXPECT_EQ(context.window, nullptr);
    EXPECT_FALSE(classRegistered());
    EXPECT_EQ(Platform::installedHookCount(), 0);
    EXPECT_EQ(CContext::hook_counter, 0);
    EXPECT_TRUE(context.closing);
    EXPECT_FALSE(context.modeChanged);
    EXPECT_EQ(context.currentMode.dmPelsWidth, 1024u);
    EXPECT_EQ(Platform::Fake::modeChanges(), 2); // the switch and one restore
    Platform::Message message;
    // No quit message is left in the queue after the close.
    EXPECT_FALSE(
        Platform::peekMessage(message, nullptr, Platform::WM_QUIT, Platform::WM_QUIT, Platform::PM_NOREMOVE));

    // Closing again finds nothing to do.
    context.close();
    EXPECT_EQ(Platform::Fake::modeChanges(), 2);
    EXPECT_TRUE(context.closing);
}

TEST_F(ContextWindow, DestroyWindowWithoutWindowKeepsClosing) {
    // Without a window destroyWindow returns false and sets closing; with one it returns true,
    // unregisters the class and leaves closing false.
    EXPECT_FALSE(context.destroyWindow());
    EXPECT_TRUE(context.closing);

    Engine::context = CContext();
    ASSERT_NE(openWindow(), nullptr);
    EXPECT_TRUE(context.destroyWindow());
    EXPECT_FALSE(context.closing);
    EXPECT_FALSE(classRegistered());
}

} // namespace
