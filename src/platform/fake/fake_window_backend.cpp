// The scripted window backend: windows, focus, cursor, modes, joysticks
// and input as a test scripts them, with no display.
//
// Limitations:
// - No GL: windowGLDevice fails on its windows.
// - Windows are never obscured: a point belongs to the newest visible
//   window whose client area holds it.
// - getMessage never waits: with nothing scripted it fails.
// - Key messages carry no scan code; the extended bit is not set.

#include "platform/fake_window_backend.h"

#include "platform/last_error.h"
#include "platform/mouse_hook.h"
#include "platform/virtual_keys.h"
#include "platform/window_backend.h"

#include "../window_layer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace Platform {

namespace {

// This is the backend data held in WindowRecord::native: only the outer rectangle, from which
// windowRects derives the client area.
struct FakeWindow {
    Rect outer;
};

DisplayMode makeMode(std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t rate) {
    DisplayMode mode;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    mode.dmDisplayFrequency = rate;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    return mode;
}

class FakeBackend;
// Names the one live FakeBackend. Its constructor sets it and its destructor clears it, and the
// Fake functions reach the backend through it.
FakeBackend* active_fake = nullptr;

class FakeBackend : public WindowBackend {
public:
    FakeBackend() { active_fake = this; }
    // The pointer is cleared only when it still names this instance, so destroying an older
    // backend after a newer one was built keeps the newer one reachable.
    ~FakeBackend() override {
        if (active_fake == this)
            active_fake = nullptr;
    }
    const char* name() const override { return "fake"; }

    bool createWindow(WindowRecord& window, const Rect& outer) override {
        if (failCreation) {
            setLastErrorText("window creation fails (scripted)");
            return false;
        }
        // The FakeWindow is owned through window.native and freed in destroyWindow.
        window.native = new FakeWindow{outer};
        return true;
    }
    void destroyWindow(WindowRecord& window) override {
        // Focus is dropped here without queueing WM_KILLFOCUS to the window being destroyed.
        if (focus == &window)
            focus = nullptr;
        delete static_cast<FakeWindow*>(window.native);
        window.native = nullptr;
    }
    void showWindow(WindowRecord&, bool, bool) override {}
    bool placeWindow(WindowRecord& window, const Rect& outer) override {
        static_cast<FakeWindow*>(window.native)->outer = outer;
        return true;
    }
    bool windowRects(const WindowRecord& window, Rect& outer, Rect& client) override {
        outer = static_cast<const FakeWindow*>(window.native)->outer;
        client = outer;
        // Only captioned windows lose a frame. For example, outer {0,0,640,480} with the default
        // frame {4,24,4,4} gives client {4,24,636,476}.
        if (window.style & WS_CAPTION) {
            client.left += frame.left;
            client.top += frame.top;
            client.right -= frame.right;
            client.bottom -= frame.bottom;
        }
        return true;
    }
    void captionChanged(WindowRecord&) override {}
    // Raising follows the same grant switch as focusing but changes nothing.
    bool raiseWindow(WindowRecord&) override { return grantFocus; }
    bool focusWindow(WindowRecord& window) override {
        if (!grantFocus) {
            setLastErrorText("focus request refused (scripted)");
            return false;
        }
        // A granted request moves focus at once and queues the focus messages.
        changeFocus(&window);
        return true;
    }
    Window focusedWindow() override { return focus; }
    void* glDrawable(WindowRecord&, const GLPixelFormat&) override {
        setLastErrorText("the scripted window backend has no GL");
        return nullptr;
    }

    void pumpInput() override {
        // Input scripted while delivering waits for the next pump.
        std::vector<std::function<void()>> arrived;
        // Swapping the queue out, instead of iterating input directly, keeps the loop valid when a
        // delivery calls push_back on input.
        arrived.swap(input);
        for (auto& deliver : arrived)
            deliver();
    }
    // This only reports whether anything is queued and never blocks, so waiting on an empty script
    // fails at once.
    bool waitForInput() override {
        if (input.empty()) {
            setLastErrorText("nothing scripted to deliver");
            return false;
        }
        return true;
    }

    bool cursorPosition(Point& point) override {
        point = cursor;
        return true;
    }
    bool warpCursor(Point point) override {
        cursor = inClip(point);
        return true;
    }
    void applyClip(const Rect* rect) override {
        clipped = rect != nullptr;
        if (rect)
            clip = *rect;
    }
    void applyCursorVisible(bool visible) override { cursorShown = visible; }
    void applyCursorShape(int) override {}
    void applyCapture(Window) override {}

    bool screenSize(int& width, int& height) override {
        if (absent)
            return false;
        width = screenWidth;
        height = screenHeight;
        return true;
    }
    // -1 signals that there is no display, and a loop up to modeCount then visits no index.
    int modeCount() override { return absent ? -1 : static_cast<int>(modes.size()); }
    bool mode(int index, DisplayMode& mode) override {
        if (absent || index < 0 || index >= static_cast<int>(modes.size()))
            return false;
        mode = modes[static_cast<std::size_t>(index)];
        return true;
    }
    bool currentMode(DisplayMode& mode) override {
        if (absent || !haveCurrent)
            return false;
        mode = current;
        return true;
    }
    bool desktopMode(DisplayMode& mode) override {
        if (absent || !haveRegistry)
            return false;
        mode = registry;
        return true;
    }
    long switchMode(const DisplayMode* mode) override {
        if (failModes) {
            setLastErrorText("mode switch fails (scripted)");
            return DISP_CHANGE_FAILED;
        }
        // A null mode returns to the registry mode. The current mode stays unknown only when
        // neither a mode nor a registry mode exists.
        current = mode ? *mode : registry;
        haveCurrent = mode || haveRegistry;
        // Only successful switches are counted; modeChanges reports this count.
        ++switches;
        return DISP_CHANGE_SUCCESSFUL;
    }

    JoystickStatus joystick(unsigned id, JoystickReading& reading) override {
        // An id that was never set, or that unplugJoystick removed, reads as unplugged.
        auto found = joysticks.find(id);
        if (found == joysticks.end())
            return JoystickStatus::Unplugged;
        const Fake::JoystickState& state = found->second;
        reading.name = state.name;
        reading.axes = state.axes;
        reading.buttons = state.buttons;
        std::copy(std::begin(state.axis), std::end(state.axis), std::begin(reading.axis));
        reading.pressed = state.pressed;
        return JoystickStatus::Present;
    }

    void changeFocus(Window window) {
        // Focusing the window that already has focus queues nothing.
        if (focus == window)
            return;
        Window previous = focus;
        focus = window;
        // A previous window that has since been destroyed gets no WM_KILLFOCUS. Each message's
        // wParam names the other window in the change.
        if (previous && isWindow(previous))
            queueMessage(previous, WM_KILLFOCUS, reinterpret_cast<WParam>(window), 0);
        if (window)
            queueMessage(window, WM_SETFOCUS, reinterpret_cast<WParam>(previous), 0);
    }

    // This clamps as cursor.cpp does, with right and bottom outside the clip: with clip
    // {0,0,100,100}, point (150,-3) becomes (99,0).
    Point inClip(Point point) const {
        if (!clipped)
            return point;
        point.x = std::max(clip.left, std::min(point.x, clip.right - 1));
        point.y = std::max(clip.top, std::min(point.y, clip.bottom - 1));
        return point;
    }

    void setModes(const std::vector<DisplayMode>& list) {
        modes = list;
        // A registry mode named by setRegistryMode survives new lists. Otherwise the first listed
        // mode becomes the registry mode, and an empty list leaves none.
        if (!registryNamed) {
            haveRegistry = !modes.empty();
            if (haveRegistry)
                registry = modes.front();
        }
        // The current mode resets to the registry mode, and the layer's saved copy is dropped so
        // the next query reads it again.
        current = registry;
        haveCurrent = haveRegistry;
        forgetRegistryMode();
    }

    // Which window a mouse event at the screen point goes to.
    Window target(unsigned message, Point point) {
        // Wheel messages go to the focused window wherever the pointer is. For other messages, a
        // held capture takes precedence over hit testing.
        if (message == WM_MOUSEWHEEL)
            return focus;
        if (Window capture = heldCapture())
            return capture;
        std::vector<Window> windows = liveWindows();
        // Hit testing uses client rectangles with right and bottom excluded, so a point on a
        // captioned window's frame reaches no window.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            Rect outer{}, client{};
            if (!(*it)->visible || !windowRects(**it, outer, client))
                continue;
            if (point.x >= client.left && point.x < client.right && point.y >= client.top &&
                point.y < client.bottom)
                return *it;
        }
        return nullptr;
    }

    // The flags combine the held mouse buttons with MK_SHIFT and MK_CONTROL for keys held down.
    unsigned mouseKeyFlags() const {
        unsigned flags = buttons;
        if (keysDown.count(VK_SHIFT))
            flags |= MK_SHIFT;
        if (keysDown.count(VK_CONTROL))
            flags |= MK_CONTROL;
        return flags;
    }

    void deliverMouse(unsigned message, Point point, int data) {
        // The cursor moves even for messages that are then dropped, including message kinds this
        // switch does not handle.
        cursor = inClip(point);
        unsigned buttonBit = 0;
        switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            buttonBit = MK_LBUTTON;
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            buttonBit = MK_RBUTTON;
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            buttonBit = MK_MBUTTON;
            break;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
            // Any data other than XBUTTON2 counts as the first extra button.
            buttonBit = data == XBUTTON2 ? MK_XBUTTON2 : MK_XBUTTON1;
            break;
        case WM_MOUSEWHEEL:
            break;
        default:
            return;
        }
        bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
                    message == WM_XBUTTONDOWN;
        // An up message clears its button's bit. The wheel's bit is 0, so the wheel changes no
        // button state.
        if (down)
            buttons |= buttonBit;
        else
            buttons &= ~buttonBit;
        bool extra = message == WM_XBUTTONDOWN || message == WM_XBUTTONUP;
        // Only extra-button and wheel messages carry data, masked to 16 bits, so a wheel delta of
        // -120 becomes 0xFF88.
        unsigned high = (extra || message == WM_MOUSEWHEEL) ? static_cast<unsigned>(data) & 0xFFFFu : 0u;
        // Hooks see the message first, with the data in the high word, and a false result swallows
        // it.
        if (!runMouseHooks(message, cursor, high << 16))
            return;
        Window window = target(message, cursor);
        if (!window)
            return;
        if (message == WM_MOUSEWHEEL) {
            // Wheel messages keep screen coordinates, while button messages get client
            // coordinates: screen (100,50) with a client area starting at (4,24) gives (96,26).
            queueMessage(window, message, makeWParam(mouseKeyFlags(), high), makeLParam(cursor.x, cursor.y));
            return;
        }
        Rect outer{}, client{};
        windowRects(*window, outer, client);
        queueMessage(window, message, makeWParam(mouseKeyFlags(), high),
                     makeLParam(cursor.x - client.left, cursor.y - client.top));
    }

    void deliverKey(Window window, int virtualKey, bool down, bool repeat) {
        if (!isWindow(window))
            return;
        if (down)
            keysDown.insert(virtualKey);
        // Alt and Ctrl are sampled after a press is recorded and before a release is removed, so
        // releasing VK_MENU itself still reports alt.
        bool alt = keysDown.count(VK_MENU) != 0;
        bool ctrl = keysDown.count(VK_CONTROL) != 0;
        if (!down)
            keysDown.erase(virtualKey);
        queueMessage(window, keyMessage(down, virtualKey, alt, ctrl), static_cast<WParam>(virtualKey),
                     keyFlags(down, repeat, false, alt));
    }

    // Script.
    int screenWidth = 1024, screenHeight = 768;
    // These are the frame thicknesses (left, top, right, bottom) taken off the outer rectangle of
    // captioned windows.
    Rect frame{4, 24, 4, 4};
    bool failCreation = false;
    // By default one 1024x768, 32-bit, 60 Hz mode is listed, and it serves as both the registry
    // and the current mode.
    std::vector<DisplayMode> modes{makeMode(1024, 768, 32, 60)};
    DisplayMode registry = makeMode(1024, 768, 32, 60);
    DisplayMode current = registry;
    // registryNamed records that setRegistryMode chose the registry mode, so setModes keeps that
    // mode.
    bool haveRegistry = true, haveCurrent = true, registryNamed = false;
    bool failModes = false, absent = false;
    int switches = 0;
    Window focus = nullptr;
    bool grantFocus = true;
    Point cursor{0, 0};
    bool cursorShown = true;
    bool clipped = false;
    Rect clip{0, 0, 0, 0};
    unsigned buttons = 0;
    std::set<int> keysDown;
    // Scripted input is kept as closures that pumpInput runs in order. Each closure fetches the
    // backend through fake() again when it runs.
    std::vector<std::function<void()>> input;
    std::map<unsigned, Fake::JoystickState> joysticks;
};

FakeBackend& fake() {
    // Any Fake call installs a scripted backend when none is active, so a test needs no explicit
    // install.
    if (!active_fake)
        Fake::install();
    return *active_fake;
}

} // namespace

namespace Fake {

void install() {
    // activateBackend receives ownership; the constructor has already pointed active_fake at the
    // new instance.
    activateBackend(std::unique_ptr<WindowBackend>(new FakeBackend));
}

void remove() {
    // This does nothing unless a scripted backend is active.
    if (active_fake)
        useSdlWindowBackend();
}

bool installed() {
    return active_fake != nullptr;
}

void setScreenSize(int width, int height) {
    fake().screenWidth = width;
    fake().screenHeight = height;
}

void setFrame(int left, int top, int right, int bottom) {
    fake().frame = Rect{left, top, right, bottom};
}

void failWindowCreation(bool fail) {
    fake().failCreation = fail;
}

void setModes(const std::vector<DisplayMode>& modes) {
    fake().setModes(modes);
}

void setRegistryMode(const DisplayMode& mode) {
    FakeBackend& backend = fake();
    backend.registry = mode;
    backend.haveRegistry = true;
    backend.registryNamed = true;
    backend.current = mode;
    backend.haveCurrent = true;
    // The layer's saved desktop mode is dropped, so enumeration reads the new one.
    forgetRegistryMode();
}

void failModeChanges(bool fail) {
    fake().failModes = fail;
}

void noDisplay(bool absent) {
    fake().absent = absent;
    // The saved mode is forgotten both when the display goes away and when it returns, so the next
    // query always asks the backend again.
    forgetRegistryMode();
}

int modeChanges() {
    return fake().switches;
}

void setFocus(Window window) {
    // A handle that is not a live window clears focus instead.
    fake().changeFocus(isWindow(window) ? window : nullptr);
}

void grantFocusRequests(bool grant) {
    fake().grantFocus = grant;
}

void moveCursor(Point point) {
    FakeBackend& backend = fake();
    // This moves the pointer, held inside any clip, without queueing any message.
    backend.cursor = backend.inClip(point);
}

bool cursorVisible() {
    return fake().cursorShown;
}

bool cursorClipped(Rect& rect) {
    if (!fake().clipped)
        return false;
    rect = fake().clip;
    return true;
}

void keyDown(Window window, int virtualKey, bool repeat) {
    // Key, text and mouse input is queued instead of delivered, so nothing arrives until the layer
    // pumps input.
    fake().input.push_back([=] { fake().deliverKey(window, virtualKey, true, repeat); });
}

void keyUp(Window window, int virtualKey) {
    fake().input.push_back([=] { fake().deliverKey(window, virtualKey, false, false); });
}

void typeText(Window window, const char* utf8) {
    // The text is converted once, when it is scripted. Each resulting byte becomes one WM_CHAR
    // with lParam 1, with no key messages around it.
    std::string bytes = windows1252FromUtf8(utf8);
    fake().input.push_back([=] {
        if (!isWindow(window))
            return;
        for (char byte : bytes)
            queueMessage(window, WM_CHAR, static_cast<WParam>(static_cast<unsigned char>(byte)), 1);
    });
}

void mouseButton(unsigned message, Point screenPoint, int data) {
    fake().input.push_back([=] { fake().deliverMouse(message, screenPoint, data); });
}

void closeWindow(Window window) {
    inject(window, WM_CLOSE, 0, 0);
}

void inject(Window window, unsigned message, WParam wParam, LParam lParam) {
    // A message to a null window is queued as is, while one to a destroyed window is dropped at
    // delivery.
    fake().input.push_back([=] {
        if (!window || isWindow(window))
            queueMessage(window, message, wParam, lParam);
    });
}

void setJoystick(unsigned id, const JoystickState& state) {
    fake().joysticks[id] = state;
}

void unplugJoystick(unsigned id) {
    fake().joysticks.erase(id);
}

bool windowIcon(Window window, int& width, int& height) {
    // This fails for handles that are not windows and for windows without an icon.
    if (!isWindow(window) || !window->icon)
        return false;
    width = window->icon->width;
    height = window->icon->height;
    return true;
}

} // namespace Fake
} // namespace Platform
