#pragma once
// The low-level mouse hook: a procedure that sees mouse button and wheel
// input before any window does, releases outside the windows included.
// X11 has no such hook; the layer calls the installed procedures itself
// for every mouse event it receives, before it queues the window message.
// Because the SDL backend holds mouse capture while a button is down (the
// X server's implicit grab), a button pressed in a window is released to
// the hook even when the cursor is outside every window.
//
// GUI thread only. The procedures run inside peekMessage/getMessage.

#include "platform/window.h"

namespace Platform {

constexpr int WH_MOUSE_LL = 14;
constexpr int HC_ACTION = 0;

// What the hook receives for code HC_ACTION: wParam is the message number
// (WM_LBUTTONDOWN ... WM_XBUTTONUP, WM_MOUSEWHEEL) and lParam the address
// of this record, valid during the call.
struct MouseHookEvent {
    Point point;             // cursor position, screen pixels
    std::uint32_t mouseData; // high word: wheel delta or XBUTTON1/XBUTTON2
    std::uint32_t flags;     // 0
    std::uint32_t time;      // as Message::time
};

// A hook procedure. A non-zero result swallows the event: the window
// message is not queued. A procedure should end with callNextHook.
using HookProcedure = LResult (*)(int code, WParam wParam, LParam lParam);

struct HookRecord;
using Hook = HookRecord*;

// Installs the procedure at the head of the chain. Only WH_MOUSE_LL is
// supported (null for any other kind or a null procedure). The module and
// thread are accepted and not used: the hook belongs to the calling thread.
Hook setWindowsHook(int kind, HookProcedure procedure, ModuleHandle module, unsigned threadId);
// Removes the hook; false when it is not installed. A procedure may remove
// its own hook while it runs.
bool unhookWindowsHook(Hook hook);
// Passes the event on to the next procedure of the chain that is running,
// whatever hook handle is given (it may already be removed, or null), and
// returns its result; 0 at the end of the chain or outside a hook call.
LResult callNextHook(Hook hook, int code, WParam wParam, LParam lParam);
// How many hooks are installed.
int installedHookCount();

} // namespace Platform
