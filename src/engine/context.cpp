/*
 * Runs the engine's single window: it registers a window class, creates and places the window,
 * keeps its window and client rectangles, switches and restores fullscreen display modes, and
 * drives a message loop that calls frameFunction once per pass. WndProc turns window messages into
 * keyboard, mouse and focus calls on the global context. A low-level mouse hook, shared through
 * the static hHook and hook_counter, is installed on left, middle and right presses so that their
 * releases are still seen after the pointer leaves the window. Each display-mode operation reads
 * the initial mode first so that resetScreen and close have a mode to return to.
 */
#include "engine/context.h"

#include "engine/interface/joystick.h"
#include "engine/interface/keyboard.h"
#include "engine/interface/mouse.h"
#include "engine/key_codes.h"
#include "engine/timing.h"
#include "platform/cursor.h"
#include "platform/icon.h"
#include "string/message.h"

#include <memory>
#include <string>

namespace Engine {

// The one context; the static WndProc and mouseHook get no object and reach it through this name.
CContext context;
CLog* log_file = nullptr;

void logOperations(CLog* log) {
    log_file = log;
}

// One hook for the whole program; hook_counter counts the tracked presses whose release is still
// awaited.
Platform::Hook CContext::hHook = nullptr;
int CContext::hook_counter = 0;

namespace {

// Own device context, and a redraw whenever the width or the height changes.
constexpr std::uint32_t ClassStyle = Platform::CS_OWNDC | Platform::CS_HREDRAW | Platform::CS_VREDRAW;
// The fields that mark width and height as set in a display mode.
constexpr std::uint32_t SizeFields = Platform::DM_PELSWIDTH | Platform::DM_PELSHEIGHT;

// True only on reported success; resetScreen passes null and 0 to return to the stored mode.
bool changeMode(const Platform::DisplayMode* mode, std::uint32_t flags) {
    return Platform::changeDisplaySettings(mode, flags) == Platform::DISP_CHANGE_SUCCESSFUL;
}

// The icon of the file, or null for the system's application icon (a
// missing or damaged file is not an error).
std::shared_ptr<const Platform::IconImage> loadIcon(const char* iconFile) {
    if (!iconFile || !*iconFile)
        return nullptr;
    auto icon = std::make_shared<Platform::IconImage>();
    std::string reason;
    // The failure reason is discarded, so a bad file quietly gives the default icon.
    if (!Platform::loadIconFile(iconFile, 0, *icon, reason))
        return nullptr;
    return icon;
}

} // namespace

// The 800x600 rectangles at the origin are what makeWindow uses when nothing was placed before it.
CContext::CContext()
    : frameFunction(nullptr), instance(nullptr), window(nullptr), classRegistered(false), lastError(0),
      modeChanged(false), focused(false), windowRect{0, 0, 800, 600}, clientRect{0, 0, 800, 600},
      closing(false) {}

void CContext::readInitialMode() {
    // Read at most once, on first need, so initialMode always holds the mode from before any
    // change made here.
    if (initialModeRead)
        return;
    initialModeRead = true;
    if (!Platform::enumDisplaySettings(Platform::ENUM_REGISTRY_SETTINGS, initialMode)) {
        ErrMessage("CContext_Error: unable to retrieve initial screen setting!");
        // Without registry settings, only width and height of 800x600 are marked as set.
        initialMode = Platform::DisplayMode();
        initialMode.dmPelsWidth = 800;
        initialMode.dmPelsHeight = 600;
        initialMode.dmFields = SizeFields;
    }
    currentMode = initialMode;
}

// ---- Window creation -------------------------------------------------------

bool CContext::registerClass(const char* iconFile) {
    // Every window of the class is served by WndProc; the icon pointer keeps the loaded image
    // alive inside the class description.
    Platform::WindowClass windowClass;
    windowClass.name = ClassName;
    windowClass.procedure = &CContext::WndProc;
    windowClass.style = ClassStyle;
    windowClass.icon = loadIcon(iconFile);
    windowClass.cursor = Platform::IDC_ARROW;
    windowClass.module = instance;
    return Platform::registerWindowClass(windowClass);
}

void CContext::unregisterClass() {
    Platform::unregisterWindowClass(ClassName, instance);
}

Platform::Window CContext::makeWindow(const char* title, std::uint32_t style, Platform::Window parent,
                                      const char* iconFile) {
    // Only one window per context: a second call returns the first window and ignores its
    // arguments.
    if (window)
        return window;
    readInitialMode();
    // Mouse focus stays off until the window reports WM_SETFOCUS.
    mouse.looseFocus();
    lastError = ERR_NO_ERROR;
    instance = Platform::programModule();
    if (!registerClass(iconFile)) {
        lastError = ERR_CLASS_REGISTRATION_FAILED;
        return nullptr;
    }
    // Width and height come from the stored rectangle, e.g. {0,0,800,600} gives 800 by 600.
    window = Platform::createWindow(ClassName, title, style, windowRect.left, windowRect.top,
                                    windowRect.right - windowRect.left, windowRect.bottom - windowRect.top,
                                    parent, instance);
    if (!window) {
        lastError = ERR_WINDOW_CREATION_FAILED;
        // Unregistering here lets a later call register the class again.
        unregisterClass();
        return nullptr;
    }
    Platform::showWindow(window, Platform::SW_SHOW);
    // Reapplies the rectangle and reads back the real window and client rectangles, which differ
    // by the frame.
    placeWindow();
    Platform::setForegroundWindow(window);
    Platform::setFocus(window);
    timing.initialize();
    // Static, so analog inputs are registered once per program even if windows are destroyed and
    // made again.
    static bool analogInputsRegistered = false;
    if (!analogInputsRegistered) {
        analogInputsRegistered = true;
        mouse.regAnalogInputs();
        joystick.regAnalogInputs();
    }
    mouse.cursorShown = true;
    return window;
}

Platform::Window CContext::createWindow(const char* title, bool fullscreen, const char* iconFile) {
    // Fullscreen windows are frameless popups; windowed ones add a caption, system menu and
    // minimise box.
    const std::uint32_t frame = fullscreen ? Platform::WS_POPUP
                                           : Platform::WS_POPUP | Platform::WS_CAPTION |
                                                 Platform::WS_SYSMENU | Platform::WS_MINIMIZEBOX;
    return makeWindow(title, frame | Platform::WS_CLIPSIBLINGS | Platform::WS_CLIPCHILDREN, nullptr,
                      iconFile);
}

// A child window gets no title and no icon.
Platform::Window CContext::createChildWindow(Platform::Window parent, bool enabled) {
    std::uint32_t style = Platform::WS_CHILD | Platform::WS_CLIPSIBLINGS | Platform::WS_CLIPCHILDREN;
    if (!enabled)
        style |= Platform::WS_DISABLED;
    return makeWindow("", style, parent, "");
}

CString CContext::createClass() {
    // classRegistered tracks only registrations made through this method and destroyClass.
    if (!classRegistered) {
        instance = Platform::programModule();
        if (!registerClass("")) {
            lastError = ERR_CLASS_REGISTRATION_FAILED;
            return CString();
        }
        classRegistered = true;
    }
    return CString(ClassName);
}

void CContext::destroyClass() {
    if (!classRegistered)
        return;
    instance = Platform::programModule();
    unregisterClass();
    classRegistered = false;
}

bool CContext::destroyWindow() {
    // Set before destruction so the WM_DESTROY sent back meanwhile takes the resetScreen branch in
    // WndProc rather than close().
    closing = true;
    if (!window)
        return false;
    Platform::destroyWindow(window);
    window = nullptr;
    const bool unregistered = Platform::unregisterWindowClass(ClassName, instance);
    closing = false;
    return unregistered;
}

// ---- Placement and queries ---------------------------------------------------

void CContext::refreshRectangles() {
    Platform::WindowInfo info;
    // Without a window, or when the query fails, the previous rectangles are kept.
    if (!window || !Platform::windowInfo(window, info))
        return;
    windowRect = info.window;
    clientRect = info.client;
    // The mouse is told the new client area so its coordinates follow the window.
    mouse.redefineWindow(clientRect);
}

void CContext::placeWindow() {
    if (!window)
        return;
    Platform::setWindowPosition(window, windowRect.left, windowRect.top, windowRect.right - windowRect.left,
                                windowRect.bottom - windowRect.top);
    refreshRectangles();
}

void CContext::resizeWindow(int width, int height) {
    // Keeps the top-left corner: {10,20,810,620} resized to 1024 by 768 becomes {10,20,1034,788}.
    windowRect.right = windowRect.left + width;
    windowRect.bottom = windowRect.top + height;
    placeWindow();
}

void CContext::locateWindow(int x, int y, int width, int height) {
    // Width and height become right and bottom edges, e.g. 100,50,640,480 gives {100,50,740,530}.
    windowRect = Platform::Rect{x, y, x + width, y + height};
    placeWindow();
}

void CContext::locateWindow(const Platform::Rect& rect) {
    windowRect = rect;
    placeWindow();
}

void CContext::locateWindow() {
    // Reapplies the stored rectangle unchanged.
    placeWindow();
}

void CContext::windowSize(int& width, int& height) const {
    width = windowRect.right - windowRect.left;
    height = windowRect.bottom - windowRect.top;
}

void CContext::clientSize(int& width, int& height) const {
    width = clientRect.right - clientRect.left;
    height = clientRect.bottom - clientRect.top;
}

// A client area or mode without height (a minimised window) has no aspect;
// 1 stands in for it rather than an infinity.
float CContext::windowAspectf() const {
    return float(windowAspectd());
}

double CContext::windowAspectd() const {
    int width, height;
    clientSize(width, height);
    // A client area of 800 by 600 gives 1.333.
    return height != 0 ? double(width) / double(height) : 1.0;
}

float CContext::pixelAspectf() {
    return float(pixelAspectd());
}

double CContext::pixelAspectd() {
    readInitialMode();
    int width, height;
    clientSize(width, height);
    const double modeWidth = currentMode.dmPelsWidth, modeHeight = currentMode.dmPelsHeight;
    if (height == 0 || modeWidth == 0 || modeHeight == 0)
        return 1.0;
    // With nonzero sizes this reduces to the client aspect: client 800x600 in a 1920x1080 mode
    // gives (0.4167/0.5556)*1.778 = 1.333.
    return ((width / modeWidth) / (height / modeHeight)) * modeWidth / modeHeight;
}

Platform::Rect CContext::transform(const Math::CRect<float>& rect) const {
    int width, height;
    clientSize(width, height);
    // Fractions become client pixels, with y1 as top and y0 as bottom: 800x600 and
    // {0.25,0.1,0.75,0.9} give {200,540,600,60}; int casts truncate.
    return Platform::Rect{int(float(width) * rect.x0), int(float(height) * rect.y1),
                          int(float(width) * rect.x1), int(float(height) * rect.y0)};
}

void CContext::getScreenSize(unsigned& width, unsigned& height) const {
    Platform::DisplayMode mode;
    if (!Platform::enumDisplaySettings(Platform::ENUM_CURRENT_SETTINGS, mode)) {
        // Both are 0 when the current settings cannot be read.
        width = height = 0;
        return;
    }
    width = mode.dmPelsWidth;
    height = mode.dmPelsHeight;
}

std::int16_t CContext::getRefreshRate() const {
    Platform::DisplayMode mode;
    if (!Platform::enumDisplaySettings(Platform::ENUM_CURRENT_SETTINGS, mode))
        return 0;
    // 0 when unreadable; the frequency is cut to 16 bits.
    return std::int16_t(mode.dmDisplayFrequency);
}

const char* CContext::errorStr() const {
    switch (lastError) {
    case ERR_NO_ERROR:
        return "ERR_NO_ERROR";
    case ERR_CLASS_REGISTRATION_FAILED:
        return "ERR_CLASS_REGISTRATION_FAILED";
    case ERR_WINDOW_CREATION_FAILED:
        return "ERR_WINDOW_CREATION_FAILED";
    case ERR_X_CONNECTION_FAILED:
        return "ERR_X_CONNECTION_FAILED";
    default:
        return "ERR_UNDEFINED_ERROR_CODE";
    }
}

// ---- Focus, cursor and the mouse hook ----------------------------------------

bool CContext::isFocused() const {
    // Judged by the foreground window, not by the focused flag that the messages keep.
    return window && Platform::foregroundWindow() == window;
}

void CContext::checkFocus() {
    mouse.setFocused(isFocused());
}

void CContext::restoreFocus() {
    focused = true;
    mouse.restoreFocus();
}

void CContext::looseFocus() {
    focused = false;
    mouse.looseFocus();
}

void CContext::hideCursor() {
    mouse.hideCursor();
}

void CContext::showCursor() {
    mouse.showCursor();
}

void CContext::installHook() {
    // The hook is set only once, but every call counts, including the one that sets it.
    if (!hHook)
        hHook = Platform::setWindowsHook(Platform::WH_MOUSE_LL, &CContext::mouseHook, instance, 0);
    ++hook_counter;
}

void CContext::removeHook() {
    if (!hHook)
        return;
    // Leaves hook_counter as it is; callers clear it when needed.
    Platform::unhookWindowsHook(hHook);
    hHook = nullptr;
}

void CContext::uninstallHook(bool all) {
    // Never below 0: an extra release must not keep the hook forever.
    if (all || hook_counter < 1)
        hook_counter = 0;
    else
        --hook_counter;
    if (hook_counter == 0)
        removeHook();
}

// ---- Display modes -------------------------------------------------------------

void CContext::setScreen(const Platform::DisplayMode& mode) {
    // Only records the mode; applyScreen or applyWindowScreen switch to it.
    requestedMode = mode;
}

void CContext::setScreen(const Platform::DisplayMode* mode) {
    if (mode)
        requestedMode = *mode;
}

void CContext::setScreen(const TDisplayMode& mode) {
    requestedMode = Platform::DisplayMode();
    requestedMode.dmPelsWidth = mode.width;
    requestedMode.dmPelsHeight = mode.height;
    requestedMode.dmFields = SizeFields;
    // A zero frequency leaves the refresh rate unmarked, so the platform chooses.
    if (mode.frequency != 0) {
        requestedMode.dmDisplayFrequency = std::uint32_t(mode.frequency);
        requestedMode.dmFields |= Platform::DM_DISPLAYFREQUENCY;
    }
}

// A failed switch leaves the display as it was: a mode this program set
// earlier is still in force, so modeChanged stays set and the mode is
// restored when the program ends.
bool CContext::applyScreen() {
    readInitialMode();
    if (!changeMode(&requestedMode, Platform::CDS_FULLSCREEN))
        return false;
    modeChanged = true;
    // Reads back the mode actually in force, which may differ from the request, and limits the
    // mouse to its size.
    Platform::enumDisplaySettings(Platform::ENUM_CURRENT_SETTINGS, currentMode);
    mouse.setRegion(int(currentMode.dmPelsWidth), int(currentMode.dmPelsHeight));
    return true;
}

bool CContext::applyWindowScreen(std::int16_t frequency) {
    if (!window)
        return false;
    readInitialMode();
    Platform::DisplayMode mode = requestedMode;
    // Right and bottom are taken as width and height; for a window at 0,0 with {0,0,1024,768} that
    // is a 1024x768 mode.
    mode.dmPelsWidth = std::uint32_t(windowRect.right);
    mode.dmPelsHeight = std::uint32_t(windowRect.bottom);
    mode.dmFields = SizeFields;
    if (frequency != 0) {
        mode.dmDisplayFrequency = std::uint32_t(frequency);
        mode.dmFields |= Platform::DM_DISPLAYFREQUENCY;
    }
    if (changeMode(&mode, Platform::CDS_FULLSCREEN)) {
        Platform::enumDisplaySettings(Platform::ENUM_CURRENT_SETTINGS, currentMode);
        mouse.setRegion(int(currentMode.dmPelsWidth), int(currentMode.dmPelsHeight));
        // Kept as the request, so a later failed switch falls back to this mode.
        requestedMode = currentMode;
        modeChanged = true;
        placeWindow();
        return true;
    }
    if (modeChanged) {
        // Failing too, this leaves the earlier mode in force, still to be
        // restored.
        if (changeMode(&requestedMode, Platform::CDS_FULLSCREEN)) {
            Platform::enumDisplaySettings(Platform::ENUM_CURRENT_SETTINGS, currentMode);
            mouse.setRegion(int(currentMode.dmPelsWidth), int(currentMode.dmPelsHeight));
        }
    } else {
        // No mode was set here, so the display is still in its initial mode and only the tracked
        // state is reset.
        mouse.resetRegion();
        currentMode = initialMode;
        modeChanged = false;
    }
    return false;
}

void CContext::resetScreen() {
    readInitialMode();
    // The platform is asked to restore only when a mode set here is in force; the tracked state is
    // reset either way.
    if (modeChanged)
        changeMode(nullptr, 0);
    mouse.resetRegion();
    currentMode = initialMode;
    modeChanged = false;
}

unsigned CContext::countScreenModes() const {
    Platform::DisplayMode mode;
    unsigned count = 0;
    // Enumerates from index 0 until the first failure, so each call queries every mode again.
    while (Platform::enumDisplaySettings(count, mode))
        ++count;
    return count;
}

Platform::DisplayMode* CContext::getScreen(unsigned index) const {
    Platform::DisplayMode mode;
    if (!Platform::enumDisplaySettings(index, mode))
        return nullptr;
    mode.dmFields = SizeFields | Platform::DM_DISPLAYFREQUENCY;
    // The caller owns the returned copy; null when the index is past the last mode.
    return new Platform::DisplayMode(mode);
}

bool CContext::getScreen(Platform::DisplayMode* mode) {
    readInitialMode();
    // Falls back to the tracked currentMode when the query fails; with a null argument only the
    // flag is returned.
    if (mode && !Platform::enumDisplaySettings(Platform::ENUM_CURRENT_SETTINGS, *mode))
        *mode = currentMode;
    return modeChanged;
}

bool CContext::getScreen(Platform::DisplayMode& mode) {
    return getScreen(&mode);
}

bool CContext::isCurrent(const Platform::DisplayMode& mode) {
    readInitialMode();
    // Compares width, height and frequency only; other fields such as colour depth are ignored.
    return mode.dmPelsWidth == currentMode.dmPelsWidth && mode.dmPelsHeight == currentMode.dmPelsHeight &&
           mode.dmDisplayFrequency == currentMode.dmDisplayFrequency;
}

// ---- The context's own loop and closing ----------------------------------------

void CContext::execute() {
    // Runs until WM_QUIT arrives, frameFunction returns false, or closing becomes set.
    if (!frameFunction || !window)
        return;
    int pass = 5;
    for (;;) {
        // Starting at 5, the check runs on the fifth pass and every fifth after it, only while the
        // mouse is locked.
        if (--pass == 0) {
            pass = 5;
            if (mouse.isLocked())
                mouse.setFocused(isFocused());
        }
        Platform::Message message;
        while (Platform::peekMessage(message, nullptr, 0, 0, Platform::PM_NOREMOVE)) {
            // Peeking leaves the message queued, and getMessage removes it: 0 means WM_QUIT ends
            // the loop, a negative result stops draining for this pass.
            const int retrieved = Platform::getMessage(message, nullptr, 0, 0);
            if (retrieved == 0)
                return;
            if (retrieved < 0)
                break;
            Platform::translateMessage(message);
            Platform::dispatchMessage(message);
        }
        // After the queue is drained, timing is updated and exactly one frame runs.
        timing.update();
        if (!frameFunction() || closing)
            return;
    }
}

void CContext::handleEvents() {
    Platform::Message message;
    while (Platform::peekMessage(message, nullptr, 0, 0, Platform::PM_REMOVE)) {
        // WM_QUIT is removed from the queue and the rest of the queue is left for later.
        if (message.message == Platform::WM_QUIT)
            return;
        Platform::translateMessage(message);
        Platform::dispatchMessage(message);
    }
}

void CContext::close() {
    resetScreen();
    if (window) {
        // Set before destruction so the nested WM_DESTROY only resets the screen instead of
        // closing again.
        closing = true;
        Platform::destroyWindow(window);
        window = nullptr;
        unregisterClass();
    }
    // Any outstanding presses are forgotten and the hook goes regardless of the count.
    hook_counter = 0;
    removeHook();
    // Stays set afterwards, which makes execute return after the current frame.
    closing = true;
}

void CContext::eventClose() {
    // The same choice WndProc makes for WM_CLOSE and WM_DESTROY.
    if (closing)
        resetScreen();
    else
        close();
}

// ---- Window procedure and hook -------------------------------------------------

namespace {

// The hook catches the releases of these three only, so only their presses
// keep it installed.
void countPress() {
    if (!CContext::hHook)
        context.installHook();
    else
        ++CContext::hook_counter;
}

unsigned char extraButton(Platform::WParam wParam) {
    // XBUTTON2 maps to button 4, any other extra button to 3.
    return Platform::highWord(wParam) == Platform::XBUTTON2 ? 4 : 3;
}

} // namespace

Platform::LResult CContext::WndProc(Platform::Window window, unsigned message, Platform::WParam wParam,
                                    Platform::LParam lParam) {
    switch (message) {
    case Platform::WM_KEYDOWN:
    case Platform::WM_SYSKEYDOWN:
        // The low byte of wParam is used as the key code.
        keyboard.keyDown(static_cast<Key::Name>(wParam & 0xFF));
        break;
    case Platform::WM_KEYUP:
    case Platform::WM_SYSKEYUP:
        keyboard.keyUp(static_cast<Key::Name>(wParam & 0xFF));
        break;
    case Platform::WM_CHAR:
        keyboard.input(static_cast<char>(wParam & 0xFF));
        break;
    case Platform::WM_LBUTTONDOWN:
        mouse.buttonDown(0, false);
        countPress();
        break;
    case Platform::WM_MBUTTONDOWN:
        mouse.buttonDown(1, false);
        countPress();
        break;
    case Platform::WM_RBUTTONDOWN:
        mouse.buttonDown(2, false);
        countPress();
        break;
    case Platform::WM_XBUTTONDOWN:
        // Extra buttons are not counted, since the hook does not catch their releases.
        mouse.buttonDown(extraButton(wParam), false);
        break;
    case Platform::WM_LBUTTONUP:
        mouse.buttonUp(0, false);
        break;
    case Platform::WM_MBUTTONUP:
        mouse.buttonUp(1, false);
        break;
    case Platform::WM_RBUTTONUP:
        mouse.buttonUp(2, false);
        break;
    case Platform::WM_XBUTTONUP:
        mouse.buttonUp(extraButton(wParam), false);
        break;
    case Platform::WM_MOUSEWHEEL:
        // The wheel handler is optional; the signed high word carries the wheel delta.
        if (mouse.wheel)
            mouse.wheel(Platform::signedHighWord(wParam));
        break;
    case Platform::WM_SETFOCUS:
        context.focused = true;
        mouse.restoreFocus();
        break;
    case Platform::WM_KILLFOCUS:
        context.focused = false;
        mouse.looseFocus();
        break;
    case Platform::WM_MOVE:
        context.refreshRectangles();
        break;
    case Platform::WM_CLOSE:
    case Platform::WM_DESTROY:
        // Destroying the window sends WM_DESTROY back in here; closing
        // keeps that nested call from closing twice.
        if (context.closing)
            context.resetScreen();
        else
            context.close();
        break;
    default:
        break;
    }
    // Every message, handled or not, also goes to the default procedure.
    return Platform::defaultWindowProcedure(window, message, wParam, lParam);
}

Platform::LResult CContext::mouseHook(int code, Platform::WParam wParam, Platform::LParam lParam) {
    // Non-action codes are passed on untouched.
    if (code != Platform::HC_ACTION)
        return Platform::callNextHook(hHook, code, wParam, lParam);
    // Stays -1 for events other than the three tracked releases.
    int button = -1;
    if (wParam == Platform::WM_LBUTTONUP)
        button = 0;
    else if (wParam == Platform::WM_MBUTTONUP)
        button = 1;
    else if (wParam == Platform::WM_RBUTTONUP)
        button = 2;
    if (button >= 0) {
        // The count stops at 0, and the release of the last awaited press removes the hook.
        if (hook_counter > 0)
            --hook_counter;
        if (hook_counter == 0)
            context.removeHook();
        // Reported even when the pointer is outside the window, so a press never stays stuck down.
        mouse.buttonUp(static_cast<unsigned char>(button), false);
    }
    return Platform::callNextHook(hHook, 0, wParam, lParam);
}

} // namespace Engine
