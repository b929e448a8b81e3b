#pragma once
// Window messages as the window layer queues and dispatches them. Message
// numbers, flag bits and the packing of wParam/lParam keep their Windows
// values, because the input map, the key-name table and the configuration
// files use those numbers.

#include <cstdint>

namespace Platform {

struct WindowRecord;
using Window = WindowRecord*;

// The two message parameters and a window procedure's result. Wide enough
// for a pointer (the low-level mouse hook passes one in LParam).
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// A point in pixels; screen points have y growing downwards.
struct Point {
    int x;
    int y;
};

// One queued message. `window` is null for thread messages (WM_QUIT);
// `time` is milliseconds since the layer started; `point` is the cursor
// position in screen coordinates when the backend queued the message
// ((0, 0) for posted messages).
struct Message {
    Window window = nullptr;
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    std::uint32_t time = 0;
    Point point = {0, 0};
};

// Messages the layer produces or delivers.
constexpr unsigned WM_NULL = 0x0000;
constexpr unsigned WM_CREATE = 0x0001;
constexpr unsigned WM_DESTROY = 0x0002;
constexpr unsigned WM_MOVE = 0x0003; // lParam: client origin in screen pixels (x low, y high word)
constexpr unsigned WM_SIZE = 0x0005; // lParam: client width (low) and height (high word)
constexpr unsigned WM_SETFOCUS = 0x0007;
constexpr unsigned WM_KILLFOCUS = 0x0008;
constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_QUIT = 0x0012;    // wParam: the exit code given to postQuitMessage
constexpr unsigned WM_KEYDOWN = 0x0100; // wParam: virtual-key code; lParam: key flags (below)
constexpr unsigned WM_KEYUP = 0x0101;
constexpr unsigned WM_CHAR = 0x0102; // wParam: one Windows-1252 character byte
constexpr unsigned WM_SYSKEYDOWN = 0x0104;
constexpr unsigned WM_SYSKEYUP = 0x0105;
constexpr unsigned WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201; // wParam: MK_* flags; lParam: client point
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;
constexpr unsigned WM_MBUTTONDOWN = 0x0207;
constexpr unsigned WM_MBUTTONUP = 0x0208;
constexpr unsigned WM_MOUSEWHEEL = 0x020A;  // high word of wParam: signed delta, 120 per notch, + away
constexpr unsigned WM_XBUTTONDOWN = 0x020B; // high word of wParam: XBUTTON1 or XBUTTON2
constexpr unsigned WM_XBUTTONUP = 0x020C;
constexpr unsigned WM_USER = 0x0400;

// Key flags in lParam of the key messages: repeat count in bits 0-15
// (always 1), bits 16-23 for the scan code (0 here: there is no Windows
// scan code to give), the extended-key bit 24, the
// context bit 29 (Alt held), the previous-state bit 30 (set for an
// auto-repeated key-down and for every key-up) and the transition bit 31
// (set for key-ups).
constexpr LParam KF_EXTENDED_BIT = LParam(1) << 24;
constexpr LParam KF_ALTDOWN_BIT = LParam(1) << 29;
constexpr LParam KF_REPEAT_BIT = LParam(1) << 30;
constexpr LParam KF_UP_BIT = LParam(1) << 31;

// Mouse-key flags in wParam of the button and wheel messages.
constexpr unsigned MK_LBUTTON = 0x0001;
constexpr unsigned MK_RBUTTON = 0x0002;
constexpr unsigned MK_SHIFT = 0x0004;
constexpr unsigned MK_CONTROL = 0x0008;
constexpr unsigned MK_MBUTTON = 0x0010;
constexpr unsigned MK_XBUTTON1 = 0x0020;
constexpr unsigned MK_XBUTTON2 = 0x0040;
// Which extra button, in the high word of wParam of WM_XBUTTON*.
constexpr unsigned XBUTTON1 = 0x0001;
constexpr unsigned XBUTTON2 = 0x0002;
constexpr int WHEEL_DELTA = 120;

// peekMessage removal flags.
constexpr unsigned PM_NOREMOVE = 0x0000;
constexpr unsigned PM_REMOVE = 0x0001;

// showWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// Window style bits.
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_DISABLED = 0x08000000u;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;
constexpr std::uint32_t WS_CAPTION = 0x00C00000u; // title bar and border
constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000u; // sizing border
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000u;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000u;

// Window class style bits (kept for callers; they change nothing here).
constexpr std::uint32_t CS_VREDRAW = 0x0001;
constexpr std::uint32_t CS_HREDRAW = 0x0002;
constexpr std::uint32_t CS_OWNDC = 0x0020;

// Packing of the message parameters.
constexpr std::uint16_t lowWord(std::uintptr_t value) {
    return static_cast<std::uint16_t>(value & 0xFFFFu);
}
constexpr std::uint16_t highWord(std::uintptr_t value) {
    return static_cast<std::uint16_t>((value >> 16) & 0xFFFFu);
}
// The high word as a signed 16-bit value (the wheel delta).
constexpr std::int16_t signedHighWord(std::uintptr_t value) {
    return static_cast<std::int16_t>(highWord(value));
}
// Two 16-bit halves into one parameter; coordinates are kept as signed
// 16-bit values, as pointX/pointY read them back.
constexpr LParam makeLParam(int low, int high) {
    return static_cast<LParam>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) |
                               static_cast<std::uint32_t>(low & 0xFFFF));
}
constexpr WParam makeWParam(unsigned low, unsigned high) {
    return static_cast<WParam>(((high & 0xFFFFu) << 16) | (low & 0xFFFFu));
}
constexpr int pointX(LParam lParam) {
    return static_cast<std::int16_t>(lowWord(static_cast<std::uintptr_t>(lParam)));
}
constexpr int pointY(LParam lParam) {
    return static_cast<std::int16_t>(highWord(static_cast<std::uintptr_t>(lParam)));
}

} // namespace Platform
