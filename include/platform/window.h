#pragma once
// The window layer: window classes, top-level windows, the message queue
// and the window procedure, focus and screen metrics. It is shaped like the
// Windows window manager because the display code above is written against
// that shape: messages keep their Windows numbers (window_messages.h,
// virtual_keys.h), a window's procedure receives every message dispatched
// to it, and a closed window is a WM_CLOSE to its procedure, never WM_QUIT.
//
// Everything here belongs to the one thread that runs the display (the GUI
// thread); only postMessage and postQuitMessage may be called from other
// threads. Failures return the documented failure result and leave their
// reason for lastErrorText() (platform/last_error.h).
//
// Two backends implement the layer (platform/window_backend.h): the SDL
// backend, used by default, and a scripted one that tests install
// (platform/fake_window_backend.h). Cursor, mouse hook, display modes,
// joystick and icons have headers of their own beside this one.

#include "platform/window_messages.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Platform {

// A top-level window of the window layer (a window handle). Null is no
// window. Valid from its creation until it is destroyed; every call checks
// the handle, so a destroyed window is reported as "not a window" instead
// of being used.
struct WindowRecord;
using Window = WindowRecord*;

// A rectangle of integer coordinates in the order left, top, right, bottom.
struct Rect {
    int left;
    int top;
    int right;
    int bottom;
};

// The program's own module handle: an opaque, non-null value that stands for
// the running program in class registration and window creation.
using ModuleHandle = const void*;
ModuleHandle programModule();

struct IconImage; // platform/icon.h

// The procedure every message of a window of the class goes to. What it
// does not handle it passes to defaultWindowProcedure and returns that.
using WindowProcedure = LResult (*)(Window window, unsigned message, WParam wParam, LParam lParam);

// A window class: a name that windows are created with and what they share.
struct WindowClass {
    std::string name;
    WindowProcedure procedure = nullptr;
    std::uint32_t style = 0;               // CS_* bits; recorded, they change nothing here
    std::shared_ptr<const IconImage> icon; // window icon; null: the system's application icon
    int cursor = 32512;                    // system cursor over the windows (IDC_*, cursor.h); 0 none
    ModuleHandle module = nullptr;
};

// Registers the class. False when the name is empty or already registered,
// or the procedure is null.
bool registerWindowClass(const WindowClass& windowClass);
// Removes the class. False when no class of that name is registered or a
// window of the class still exists. The module is not checked.
bool unregisterWindowClass(const char* name, ModuleHandle module);
bool isWindowClass(const char* name);

// Creates a hidden top-level window of the class with the caption and the
// style bits (WS_*). x, y, width and height are the OUTER rectangle in
// screen pixels, frame included; the client area is what remains inside the
// frame. WS_POPUP without WS_CAPTION is borderless; WS_CAPTION gives a
// framed window that cannot be resized or maximised. Null when the class is
// unknown, a child window is asked for (WS_CHILD or a parent: not
// supported), or the backend cannot make the window. WS_VISIBLE shows it
// at once. No message is sent during creation.
Window createWindow(const char* className, const char* caption, std::uint32_t style, int x, int y, int width,
                    int height, Window parent, ModuleHandle module);
// Sends WM_DESTROY to the window's procedure (synchronously, before the
// window goes), then destroys the window, its GL device and its queued
// messages. A nested call for the same window from inside that WM_DESTROY,
// or a call for something that is not a window, returns false.
bool destroyWindow(Window window);
bool isWindow(Window window);

// Shows or hides the window (SW_*). Returns whether it was visible before.
bool showWindow(Window window, int command);
bool isWindowVisible(Window window);
// Places the window with its outer rectangle at (x, y) with that size and
// raises it. False for a bad handle or a size below 1.
bool setWindowPosition(Window window, int x, int y, int width, int height);

// The window's rectangles in screen coordinates (y down) and its style.
struct WindowInfo {
    Rect window; // outer rectangle, frame included
    Rect client; // client area
    std::uint32_t style;
};
bool windowInfo(Window window, WindowInfo& info);
bool setWindowCaption(Window window, const char* caption);
std::string windowCaption(Window window);

// Focus. The foreground window is the one that has the keyboard focus
// (the layer's windows are all top-level). setForegroundWindow raises the
// window and asks for the focus; setFocus gives it the keyboard focus (on
// X without a window manager the window takes it itself) and returns the
// window that had it (null when none, or on failure); setFocus(null)
// changes nothing and returns the focused window. The focus change itself arrives as
// WM_KILLFOCUS / WM_SETFOCUS messages in the queue.
bool setForegroundWindow(Window window);
Window foregroundWindow();
Window setFocus(Window window);
Window focusWindow();

// The message queue. Before looking, peekMessage and getMessage translate
// everything the backend has received into queued messages, in arrival
// order. A filter window of null takes messages of every window and thread
// messages; otherwise only that window's. first/last limit the message
// numbers (0, 0: all). WM_QUIT is delivered once every other matching
// message has been taken, whatever the range.
//
// peekMessage: true and the first matching message, removed with
// PM_REMOVE, left in place with PM_NOREMOVE; false when there is none.
bool peekMessage(Message& message, Window filter, unsigned first, unsigned last, unsigned remove);
// getMessage: removes the first matching message, waiting for one when
// there is none. Returns 0 for WM_QUIT, -1 on failure (a filter that is
// not a window; the scripted backend when it has nothing to deliver, so a
// test cannot hang), otherwise a positive value.
int getMessage(Message& message, Window filter, unsigned first, unsigned last);
// Characters (WM_CHAR) come from the backend's text input and are queued
// right behind the key-down that typed them, so there is nothing to add
// here. True for a key-down message, the messages that may have characters.
bool translateMessage(const Message& message);
// Calls the procedure of the message's window and returns its result; 0
// for thread messages and windows that no longer exist.
LResult dispatchMessage(const Message& message);
// Calls the window's procedure at once (not queued). 0 for a bad handle.
LResult sendMessage(Window window, unsigned message, WParam wParam, LParam lParam);
// Appends a message to the queue. Null window: a thread message. False
// for a window that does not exist. Safe from any thread.
bool postMessage(Window window, unsigned message, WParam wParam, LParam lParam);
// Asks for WM_QUIT with the exit code as wParam. Safe from any thread.
void postQuitMessage(int exitCode);
// What a window does with a message its procedure does not handle.
// WM_CLOSE destroys the window; everything else is ignored. Returns 0.
// Never posts WM_QUIT.
LResult defaultWindowProcedure(Window window, unsigned message, WParam wParam, LParam lParam);

// Screen metrics: SM_CXSCREEN/SM_CYSCREEN the primary display's size in
// pixels, SM_CXICON/SM_CYICON the default icon size (32). 0 for an index
// that is not known or when there is no display.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
int screenMetric(int index);

} // namespace Platform
