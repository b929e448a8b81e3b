#pragma once
// The scripted window backend for tests (library quill_platform_fake).
//
//     Platform::Fake::install();            // fresh, empty layer; no display needed
//     Window w = createWindow(...);          // a fake window, client = outer minus the frame
//     Platform::Fake::setFocus(w);           // queues WM_KILLFOCUS/WM_SETFOCUS
//     Platform::Fake::mouseButton(WM_LBUTTONDOWN, {10, 10});
//     ... code under test drains the queue with peekMessage/getMessage ...
//     EXPECT_EQ(Platform::installedHookCount(), 1);
//     Platform::Fake::remove();              // back to the SDL backend
//
// Scripted input (keys, characters, mouse, close requests, injected
// messages) waits in the fake's input list and becomes queued messages at
// the next peekMessage/getMessage, like real input does; the mouse hook
// runs at that moment too. getMessage on an empty queue returns -1 instead
// of waiting. What the code did is read through the ordinary calls
// (cursorPosition, clipRectangle, showCursor's counter, captureWindow,
// currentCursor, installedHookCount, enumDisplaySettings(ENUM_CURRENT_...),
// windowInfo, isWindowVisible) and through the inspection calls below.
//
// Initial script after install(): screen 1024 x 768, one display mode
// 1024 x 768, 32 bits, 60 Hz, which is also the registry mode; cursor at
// (0, 0), not clipped, counter 0; no focus; frame of framed windows 4
// pixels left, right and bottom and 24 on top; no joystick.

#include "platform/display_modes.h"
#include "platform/joystick.h"
#include "platform/window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {
namespace Fake {

// Makes the scripted backend the active one, fresh (see window_backend.h:
// the previous backend's state is cleared). Calling it again starts over.
void install();
// Back to the SDL backend.
void remove();
bool installed();

// Screen and frames.
void setScreenSize(int width, int height);
// Frame widths of windows with WS_CAPTION; borderless windows have none.
void setFrame(int left, int top, int right, int bottom);
// The next window creations fail (createWindow returns null).
void failWindowCreation(bool fail);

// Display modes. The first mode of the list is the registry mode unless
// setRegistryMode names another; the current mode starts as the registry
// mode. failModeChanges makes every switch return DISP_CHANGE_FAILED;
// noDisplay makes every mode query fail, as without a display.
void setModes(const std::vector<DisplayMode>& modes);
void setRegistryMode(const DisplayMode& mode);
void failModeChanges(bool fail);
void noDisplay(bool absent);
// How many successful mode switches (CDS_TEST excluded) were made.
int modeChanges();

// Focus as the user changes it: queues WM_KILLFOCUS to the window that had
// the focus and WM_SETFOCUS to the new one; null gives it to another
// program. The window becomes the foreground window.
void setFocus(Window window);
// Whether focus requests of the code (setFocus/setForegroundWindow) are
// granted; they are by default.
void grantFocusRequests(bool grant);

// The user moves the cursor (kept inside the clip rectangle).
void moveCursor(Point point);
// Cursor visibility: the display counter is 0 or more.
bool cursorVisible();
// Whether the clip was applied to the backend at all, and which.
bool cursorClipped(Rect& rect);

// Input as the user gives it, delivered at the next peek/get:
// A key press (auto-repeats send more presses without a release), with the
// virtual-key code; Alt held makes them WM_SYSKEY* messages.
void keyDown(Window window, int virtualKey, bool repeat = false);
void keyUp(Window window, int virtualKey);
// Typed text in UTF-8: one WM_CHAR per character that Windows-1252 has.
void typeText(Window window, const char* utf8);
// A mouse button or wheel message (WM_LBUTTONDOWN ... WM_XBUTTONUP,
// WM_MOUSEWHEEL) at a screen point; for WM_XBUTTON* `data` is XBUTTON1 or
// XBUTTON2, for the wheel the signed delta. The cursor moves there first.
// The hook chain sees it; then it goes to the capture window, or else to
// the window whose client area holds the point, or nowhere (outside).
void mouseButton(unsigned message, Point screenPoint, int data = 0);
// The user closes the window from its frame: a WM_CLOSE.
void closeWindow(Window window);
// Any message, as if the backend had received it.
void inject(Window window, unsigned message, WParam wParam, LParam lParam);

// Joysticks: a device with `axes` axes (at most 6) and `buttons` buttons.
struct JoystickState {
    std::string name = "scripted joystick";
    int axes = 2;
    int buttons = 4;
    std::int16_t axis[6] = {0, 0, 0, 0, 0, 0}; // -32768 .. 32767, 0 at rest
    std::uint64_t pressed = 0;                 // bit n: button n down
};
void setJoystick(unsigned id, const JoystickState& state);
void unplugJoystick(unsigned id);

// The icon a window shows; false when it shows the application icon.
bool windowIcon(Window window, int& width, int& height);

} // namespace Fake
} // namespace Platform
