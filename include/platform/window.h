#pragma once
// Handles and plain records shared by the window layer, the GL layer and
// the renderer. The window layer itself (classes, windows, the message
// queue, input devices) is declared beside this header.

namespace Platform {

// A top-level window of the window layer (a window handle). Null is no
// window. Valid from its creation until it is destroyed.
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

} // namespace Platform
