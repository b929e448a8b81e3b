#pragma once
// Inside the window layer: the window record, the interface a backend
// implements and the calls a backend makes back into the layer. The layer
// (window_layer.cpp and its siblings) keeps everything both backends share:
// class table, window set, message queue, hook chain, cursor state, mode
// bookkeeping. A backend only does what needs the real or scripted system.

#include "platform/display_modes.h"
#include "platform/gl_context.h"
#include "platform/icon.h"
#include "platform/window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

struct WindowRecord {
    std::string className;
    WindowProcedure procedure = nullptr;
    std::string caption;
    std::uint32_t style = 0;
    std::shared_ptr<const IconImage> icon;
    bool visible = false;
    bool destroying = false; // inside destroyWindow: no second destruction
    void* native = nullptr;  // the backend's window (SDL_Window* for SDL)
    std::uint32_t nativeId = 0;
    GLPixelFormat nativeFormat;       // GL buffers the native window was made with
    bool formatFixed = false;         // windowGLDevice chose a format
    GLPixelFormat fixedFormat;        // ... this one
    GLDeviceRecord* device = nullptr; // the window's GL device, when made
};

// What one poll of a joystick gives, before the layer maps it.
struct JoystickReading {
    std::string name;
    int axes = 0;
    int buttons = 0;
    std::int16_t axis[6] = {0, 0, 0, 0, 0, 0};
    std::uint64_t pressed = 0;
};

enum class JoystickStatus { Present, Unplugged, NoDriver };

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual const char* name() const = 0;

    // Windows. createWindow makes the native window for the record (hidden)
    // with that outer rectangle; false with lastErrorText set.
    virtual bool createWindow(WindowRecord& window, const Rect& outer) = 0;
    virtual void destroyWindow(WindowRecord& window) = 0;
    virtual void showWindow(WindowRecord& window, bool show, bool minimize) = 0;
    virtual bool placeWindow(WindowRecord& window, const Rect& outer) = 0;
    virtual bool windowRects(const WindowRecord& window, Rect& outer, Rect& client) = 0;
    virtual void captionChanged(WindowRecord& window) = 0;
    virtual bool raiseWindow(WindowRecord& window) = 0;
    virtual bool focusWindow(WindowRecord& window) = 0;
    virtual Window focusedWindow() = 0;
    // The native GL drawable of the window with the buffers of the format
    // (the native window is made again when its buffers differ). Null with
    // lastErrorText set when the backend has no GL.
    virtual void* glDrawable(WindowRecord& window, const GLPixelFormat& format) = 0;

    // Input: turns whatever has arrived into queued messages (through the
    // calls at the end of this file). waitForInput blocks until something
    // may have arrived; false when nothing ever will.
    virtual void pumpInput() = 0;
    virtual bool waitForInput() = 0;

    // Cursor.
    virtual bool cursorPosition(Point& point) = 0;
    virtual bool warpCursor(Point point) = 0;
    virtual void applyClip(const Rect* rect) = 0;
    virtual void applyCursorVisible(bool visible) = 0;
    virtual void applyCursorShape(int id) = 0;
    virtual void applyCapture(Window window) = 0;

    // Screen and display modes. modeCount is -1 without a display.
    virtual bool screenSize(int& width, int& height) = 0;
    virtual int modeCount() = 0;
    virtual bool mode(int index, DisplayMode& mode) = 0;
    virtual bool currentMode(DisplayMode& mode) = 0;
    virtual bool desktopMode(DisplayMode& mode) = 0;
    // Switches to a listed mode; null goes back to the desktop mode.
    virtual long switchMode(const DisplayMode* mode) = 0;

    virtual JoystickStatus joystick(unsigned id, JoystickReading& reading) = 0;
};

// The active backend; the SDL backend is made on first use.
WindowBackend& activeBackend();
// Clears the layer's state and makes the backend the active one.
void activateBackend(std::unique_ptr<WindowBackend> backend);
std::unique_ptr<WindowBackend> makeSdlBackend();

// Calls of a backend into the layer.
// Queues a message for the window (null: a thread message).
void queueMessage(Window window, unsigned message, WParam wParam, LParam lParam);
// Runs the mouse hook chain for a mouse event; false when a hook swallowed
// it (the window message must not be queued).
bool runMouseHooks(unsigned message, Point screenPoint, std::uint32_t mouseData);
// The layer's live windows, oldest first.
std::vector<Window> liveWindows();
// The clip rectangle the layer holds; false when the cursor is not clipped.
bool heldClip(Rect& rect);
// The window holding mouse capture, or null.
Window heldCapture();
// Milliseconds since the layer started.
std::uint32_t layerTime();
// The registry mode is taken again at its next use.
void forgetRegistryMode();

// The GL layer releases a window's device when the window goes.
void releaseWindowGLDevice(WindowRecord& window);

// The key message a key change makes: WM_SYSKEY* while Alt is held
// without Ctrl, for Alt itself and for F10; WM_KEY* otherwise.
unsigned keyMessage(bool down, int virtualKey, bool altHeld, bool ctrlHeld);
// Its lParam: repeat count 1, no scan code, the extended, Alt, previous
// state and transition bits.
LParam keyFlags(bool down, bool repeat, bool extended, bool altHeld);

// Windows-1252 byte of a Unicode code point; -1 when it has none. Control
// characters below 0x20 map to themselves.
int windows1252FromCodePoint(std::uint32_t codePoint);
// The characters of the UTF-8 text that Windows-1252 has, as its bytes, in
// order; others and malformed sequences are left out.
std::string windows1252FromUtf8(const char* utf8);

} // namespace Platform
