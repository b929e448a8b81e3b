#pragma once
// The mouse cursor: position, visibility, clipping, shape and mouse
// capture. Coordinates are screen pixels with y growing downwards. GUI
// thread only; failures leave their reason for lastErrorText().

#include "platform/window.h"

namespace Platform {

// The cursor position. False when there is no display.
bool cursorPosition(Point& point);
// Moves the cursor (kept inside the clip rectangle when one is set).
bool setCursorPosition(int x, int y);

// Keeps the cursor inside the rectangle; null releases the clip. The clip
// is kept as given (clipRectangle returns it) and applied to the backend as
// far as it can: the SDL backend confines the cursor to the part of the
// rectangle that lies in the focused window, and a rectangle that covers
// the whole screen is no confinement at all.
bool clipCursor(const Rect* rect);
// The clip rectangle, or the whole screen when the cursor is not clipped.
bool clipRectangle(Rect& rect);

// Adds one to (show true) or takes one from (false) the display counter
// and returns the new count. The cursor is shown while the count is 0 or
// more; it starts at 0.
int showCursor(bool show);

// System cursor shapes, by their Windows numbers.
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_UPARROW = 32516;
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;
constexpr int IDC_SIZEALL = 32646;
constexpr int IDC_NO = 32648;
constexpr int IDC_HAND = 32649;
constexpr int IDC_APPSTARTING = 32650;
constexpr int IDC_HELP = 32651;

// A cursor shape. The layer owns it; it stays valid for the whole run.
struct CursorRecord;
using Cursor = const CursorRecord*;
// The system cursor of that number; null for a number not listed above.
// Loading the same number twice gives the same handle.
Cursor loadSystemCursor(int id);
// Makes the shape the cursor over the layer's windows; null hides it as a
// shape (the display counter is separate). Returns the previous shape.
Cursor setCursor(Cursor cursor);
Cursor currentCursor();
// The IDC_* number of a shape, 0 for null.
int systemCursorId(Cursor cursor);

// Mouse capture: while a window holds it, mouse input goes to that window
// even when the cursor leaves it. setCapture returns the previous holder.
Window setCapture(Window window);
bool releaseCapture();
Window captureWindow();

} // namespace Platform
