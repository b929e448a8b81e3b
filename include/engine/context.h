#pragma once
// The window context: the program's one top-level window and what the
// system ties to it. It registers the window class "Engine Display Class"
// with its window procedure, keeps the outer and client rectangles (screen
// pixels, y down), follows the window's focus, runs the low-level mouse
// hook that catches button releases outside the window, and keeps the
// display mode: the desktop ("registry") mode, a requested one, and whether
// the program changed it and must restore it. The window procedure feeds
// the keyboard, the mouse and the mouse's wheel handler.
//
// One instance, Engine::context; the window procedure and the hook work on
// it. GUI thread only: the procedures run inside message retrieval and
// dispatch, and re-entrantly inside window destruction, where `closing`
// keeps a nested close from destroying twice.
//
// The desktop mode is read at the first operation that needs it, not when
// the global is built, so no program touches the display during static
// start-up. When it cannot be read, "CContext_Error: unable to retrieve
// initial screen setting!" is shown and 800 x 600 is assumed.

#include "engine/screen.h"
#include "io/log.h"
#include "math/rect.h"
#include "platform/display_modes.h"
#include "platform/mouse_hook.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "string/str_class.h"

#include <cstdint>

namespace Engine {

class CContext {
public:
    // Window-creation results of lastError.
    enum Error {
        ERR_NO_ERROR = 0,
        ERR_CLASS_REGISTRATION_FAILED = 1,
        ERR_WINDOW_CREATION_FAILED = 2,
        ERR_X_CONNECTION_FAILED = 3,
    };

    static constexpr const char* ClassName = "Engine Display Class";

    // Frame function of the context's own loop (assign, execute).
    bool (*frameFunction)();
    Platform::ModuleHandle instance;
    Platform::Window window;
    // Set by createClass.
    bool classRegistered;
    int lastError;
    // The mode the context believes current, the desktop mode, and the mode
    // to switch to.
    Platform::DisplayMode currentMode;
    Platform::DisplayMode initialMode;
    Platform::DisplayMode requestedMode;
    // The program changed the display mode and must restore it.
    bool modeChanged;
    // Follows the focus messages.
    bool focused;
    // Outer window and client rectangle, screen coordinates.
    Platform::Rect windowRect;
    Platform::Rect clientRect;
    // The window is being or has been closed. Set by every close path; only
    // a destroyWindow that destroyed a window clears it.
    bool closing;

    // The low-level mouse hook, null when none, and the number of button
    // presses in the window whose release is still awaited.
    static Platform::Hook hHook;
    static int hook_counter;

    CContext();

    // Creates the window at windowRect (outer size), registers the class
    // (icon from iconFile when not empty), shows, places and focuses it and
    // starts the frame clock. fullscreen: a borderless pop-up; otherwise a
    // caption with system menu and minimise box, no sizing border. Never
    // changes the display mode. An existing window is returned unchanged.
    // Null on failure, with lastError 1 (class) or 2 (window; the class is
    // unregistered again).
    Platform::Window createWindow(const char* title, bool fullscreen, const char* iconFile);
    // The same as a child of parent (disabled unless enabled).
    Platform::Window createChildWindow(Platform::Window parent, bool enabled);
    // Registers the class when not yet registered; the class name, or ""
    // with lastError 1 when registration failed.
    CString createClass();
    void destroyClass();
    // Destroys the window and unregisters the class; the unregistration's
    // result, false without a window (closing then stays set).
    bool destroyWindow();
    void setWindow(Platform::Window handle) { window = handle; }
    Platform::Window getWindow() const { return window; }

    // Placement; each refreshes the rectangles when a window exists.
    void resizeWindow(int width, int height);
    void locateWindow(int x, int y, int width, int height);
    void locateWindow(const Platform::Rect& rect);
    void locateWindow();

    const Platform::Rect& windowLocation() const { return windowRect; }
    const Platform::Rect& windowClientArea() const { return clientRect; }
    void windowSize(int& width, int& height) const;
    void clientSize(int& width, int& height) const;
    // Client width / client height.
    float windowAspectf() const;
    double windowAspectd() const;
    // The pixel aspect under the current mode (equals the window aspect).
    float pixelAspectf();
    double pixelAspectd();
    // A rectangle in fractions of the client area to pixels (as the
    // display's transform, with the client rectangle's size).
    Platform::Rect transform(const Math::CRect<float>& rect) const;
    // The current display mode as the system reports it.
    void getScreenSize(unsigned& width, unsigned& height) const;
    std::int16_t getRefreshRate() const;
    int errorCode() const { return lastError; }
    const char* errorStr() const;

    // The window exists and is the foreground window.
    bool isFocused() const;
    // Hands isFocused() to the mouse.
    void checkFocus();
    void restoreFocus();
    void looseFocus();
    void hideCursor();
    void showCursor();

    // Installs the hook when none is installed and counts one either way.
    void installHook();
    // Counts one down (all: to 0); removes the hook at 0.
    void uninstallHook(bool all);

    // Display modes. Switching never happens unless asked for.
    void setScreen(const Platform::DisplayMode& mode);
    void setScreen(const Platform::DisplayMode* mode);
    void setScreen(const TDisplayMode& mode);
    // Switches to requestedMode; returns whether that succeeded. A failed
    // switch changes nothing: modeChanged stays set while a mode this
    // program set earlier is in force, so that closing restores it.
    bool applyScreen();
    // Switches to a mode the size of windowRect's right and bottom edges
    // (and frequency unless 0); on failure goes back to the previous
    // requested mode (modeChanged staying set) or to the desktop mode.
    // False without a window.
    bool applyWindowScreen(std::int16_t frequency);
    // Restores the desktop mode when changed; resets the mouse region.
    void resetScreen();
    // The number of display modes.
    unsigned countScreenModes() const;
    // The mode of that enumeration index, owned by the caller; null past
    // the last mode.
    Platform::DisplayMode* getScreen(unsigned index) const;
    // Fills mode with the current mode; returns modeChanged.
    bool getScreen(Platform::DisplayMode* mode);
    bool getScreen(Platform::DisplayMode& mode);
    // Width, height and frequency equal those of currentMode.
    bool isCurrent(const Platform::DisplayMode& mode);
    // Fills the lists with the modes at or above the minimums; frequencies
    // may be null. Throws when a listed rate is missing from frequencies.
    void queryScreen(CResolutionList* resolutions, CFrequencyList* frequencies, unsigned long minWidth,
                     unsigned long minHeight, unsigned long minFrequency);

    // The context's own frame loop, for programs without a renderer.
    void assign(bool (*function)()) { frameFunction = function; }
    void execute();
    // Dispatches every queued message; returns at an empty queue or a quit
    // message.
    void handleEvents();

    // Restores the mode, destroys the window, removes the hook; the context
    // stays closing afterwards.
    void close();
    // As close, or only the mode restore while already closing.
    void eventClose();

    static Platform::LResult WndProc(Platform::Window window, unsigned message, Platform::WParam wParam,
                                     Platform::LParam lParam);
    static Platform::LResult mouseHook(int code, Platform::WParam wParam, Platform::LParam lParam);

private:
    bool initialModeRead = false;

    // Reads the desktop mode on first use.
    void readInitialMode();
    Platform::Window makeWindow(const char* title, std::uint32_t style, Platform::Window parent,
                                const char* iconFile);
    void refreshRectangles();
    void placeWindow();
    bool registerClass(const char* iconFile);
    void unregisterClass();
    void removeHook();
    void fullClose();
};

extern CContext context;

// Stored for callers that want operations logged; nothing else uses it.
extern CLog* log_file;
void logOperations(CLog* log);

} // namespace Engine
