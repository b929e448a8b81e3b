// The window layer over SDL2: windows, focus, cursor, display modes and
// joysticks. Events become messages in window_events.cpp.
//
// Limitations:
// - Child windows cannot be made (SDL cannot parent to a foreign window).
// - The frame of a framed window is known only once a window manager has
//   drawn it; until then (and always under X without a window manager)
//   outer and client rectangles are the same.
// - The cursor can only be confined inside the focused window: a clip
//   rectangle is cut to the window's client area, and one that covers the
//   whole screen is no confinement.
// - A mode switch needs a window of the layer: it makes that window full
//   screen in the new mode; restoring the registry mode takes it out of
//   full screen again. Xvfb refuses switches to modes it does not list.
// - The system's application icon is whatever the window manager shows
//   for a window without an icon.
// - Signals keep their default action: an interrupted program ends without
//   restoring a switched display mode.
// - Joystick button and axis numbering is SDL's; at most six axes and 32
//   buttons are reported.
// - The cursor position is the one the layer's windows last saw (pointer
//   motion and button events, and the layer's own warps): outside them it
//   is where the pointer left, held at the window's edge, until it comes
//   back or a button is held (the mouse is captured then). A warp of the
//   layer's own holds until the next pointer event after it. Before the
//   first pointer event it is asked of the system.

#include "sdl_window_backend.h"

#include "platform/cursor.h"
#include "platform/last_error.h"
#include "platform/window_backend.h"
#include "sdl_video.h"

#include <algorithm>
#include <string>

namespace Platform {

std::unique_ptr<WindowBackend> makeSdlBackend() {
    return std::unique_ptr<WindowBackend>(new SdlWindowBackend);
}

namespace {

Sint32 nextBackendSerial() {
    static Sint32 serial = 0;
    return ++serial;
}

} // namespace

SdlWindowBackend::SdlWindowBackend() : serial_(nextBackendSerial()) {}

SdlWindowBackend::~SdlWindowBackend() {
    for (auto& cursor : cursors_)
        SDL_FreeCursor(cursor.second);
    for (SDL_Joystick* joystick : joysticks_)
        if (joystick)
            SDL_JoystickClose(joystick);
}

Window SdlWindowBackend::windowOf(Uint32 id) const {
    auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second;
}

void SdlWindowBackend::borders(SDL_Window* window, int& left, int& top, int& right, int& bottom) const {
    left = top = right = bottom = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
        left = top = right = bottom = 0;
}

bool SdlWindowBackend::makeNative(WindowRecord& window, const Rect& client, const GLPixelFormat& format) {
    requestGLFormat(format);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (!(window.style & WS_CAPTION))
        flags |= SDL_WINDOW_BORDERLESS;
    if (window.style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* native = SDL_CreateWindow(window.caption.c_str(), client.left, client.top,
                                          std::max(1, client.right - client.left),
                                          std::max(1, client.bottom - client.top), flags);
    if (!native) {
        setLastErrorText(SDL_GetError());
        return false;
    }
    if (window.icon && window.icon->width > 0 && window.icon->height > 0) {
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(window.icon->rgba.data()), window.icon->width, window.icon->height, 32,
            window.icon->width * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(native, icon);
            SDL_FreeSurface(icon);
        }
    }
    window.native = native;
    window.nativeId = SDL_GetWindowID(native);
    window.nativeFormat = format;
    windows_[window.nativeId] = &window;
    int x = 0, y = 0;
    SDL_GetWindowPosition(native, &x, &y);
    origins_[window.nativeId] = Point{x, y};
    return true;
}

bool SdlWindowBackend::createWindow(WindowRecord& window, const Rect& outer) {
    if (!sdlVideoReady())
        return false;
    // The frame is not known before the window is shown; the client area
    // starts as the whole outer rectangle and is fitted when shown.
    if (!makeNative(window, outer, GLPixelFormat()))
        return false;
    placements_[&window] = outer;
    if (!textInput_) {
        SDL_StartTextInput();
        textInput_ = true;
    }
    return true;
}

void SdlWindowBackend::destroyWindow(WindowRecord& window) {
    if (focused_ == &window)
        focused_ = nullptr;
    if (fullscreen_ == &window)
        fullscreen_ = nullptr;
    placements_.erase(&window);
    windows_.erase(window.nativeId);
    origins_.erase(window.nativeId);
    if (window.native)
        SDL_DestroyWindow(sdlWindow(window));
    window.native = nullptr;
}

void SdlWindowBackend::showWindow(WindowRecord& window, bool show, bool minimize) {
    SDL_Window* native = sdlWindow(window);
    if (!show) {
        SDL_HideWindow(native);
        return;
    }
    SDL_ShowWindow(native);
    if (minimize) {
        SDL_MinimizeWindow(native);
        return;
    }
    auto placement = placements_.find(&window);
    if (placement != placements_.end())
        placeWindow(window, placement->second);
}

bool SdlWindowBackend::placeWindow(WindowRecord& window, const Rect& outer) {
    SDL_Window* native = sdlWindow(window);
    placements_[&window] = outer;
    int left, top, right, bottom;
    borders(native, left, top, right, bottom);
    SDL_SetWindowPosition(native, outer.left + left, outer.top + top);
    SDL_SetWindowSize(native, std::max(1, outer.right - outer.left - left - right),
                      std::max(1, outer.bottom - outer.top - top - bottom));
    if (window.visible)
        SDL_RaiseWindow(native);
    noteOwnMove(window);
    return true;
}

void SdlWindowBackend::noteOwnMove(WindowRecord& window) {
    // Whatever the system has sent so far happened before the move.
    SDL_PumpEvents();
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdlWindow(window), &x, &y);
    queueNote(Note::Moved, window.nativeId, Point{x, y});
}

bool SdlWindowBackend::windowRects(const WindowRecord& window, Rect& outer, Rect& client) {
    SDL_Window* native = sdlWindow(window);
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(native, &x, &y);
    SDL_GetWindowSize(native, &width, &height);
    int left, top, right, bottom;
    borders(native, left, top, right, bottom);
    client = Rect{x, y, x + width, y + height};
    outer = Rect{x - left, y - top, x + width + right, y + height + bottom};
    return true;
}

void SdlWindowBackend::captionChanged(WindowRecord& window) {
    SDL_SetWindowTitle(sdlWindow(window), window.caption.c_str());
}

bool SdlWindowBackend::raiseWindow(WindowRecord& window) {
    SDL_RaiseWindow(sdlWindow(window));
    return true;
}

void SdlWindowBackend::changeFocus(Window window) {
    if (focused_ == window)
        return;
    Window previous = focused_;
    focused_ = window;
    if (previous && isWindow(previous))
        queueMessage(previous, WM_KILLFOCUS, reinterpret_cast<WParam>(window), 0);
    if (window)
        queueMessage(window, WM_SETFOCUS, reinterpret_cast<WParam>(previous), 0);
}

bool SdlWindowBackend::focusWindow(WindowRecord& window) {
    // On X the focus follows as an event; without a window manager nobody
    // else gives it, so the window takes it itself here.
    if (SDL_SetWindowInputFocus(sdlWindow(window)) == 0)
        return true;
    // Drivers without input focus (offscreen) have no one to contest it.
    changeFocus(&window);
    return true;
}

void* SdlWindowBackend::glDrawable(WindowRecord& window, const GLPixelFormat& format) {
    if (sameGLFormat(window.nativeFormat, format))
        return window.native;
    // SDL chooses the GL buffers when it makes the window, so a window with
    // other buffers is made again in place of the first.
    SDL_Window* old = sdlWindow(window);
    Rect outer{}, client{};
    windowRects(window, outer, client);
    Uint32 oldId = window.nativeId;
    if (!makeNative(window, client, format)) {
        window.native = old;
        return nullptr;
    }
    windows_.erase(oldId);
    origins_.erase(oldId);
    SDL_DestroyWindow(old);
    if (window.visible) {
        SDL_ShowWindow(sdlWindow(window));
        placeWindow(window, placements_[&window]);
    }
    if (focused_ == &window)
        SDL_SetWindowInputFocus(sdlWindow(window));
    return window.native;
}

void SdlWindowBackend::pumpInput() {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_PumpEvents();
    SDL_Event events[32];
    for (;;) {
        int count = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (count <= 0)
            break;
        for (int index = 0; index < count; ++index)
            translate(events[index]);
    }
}

bool SdlWindowBackend::waitForInput() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        setLastErrorText("no display to wait for");
        return false;
    }
    // A timeout, because messages posted from other threads do not wake SDL.
    SDL_WaitEventTimeout(nullptr, 50);
    return true;
}

bool SdlWindowBackend::cursorPosition(Point& point) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !sdlVideoReady())
        return false;
    if (pointerSeen_) {
        point = pointer_;
        return true;
    }
    // SDL's global position is refreshed only by device events (under X a
    // warped pointer keeps its old place there), so it serves only until
    // the windows have seen the pointer.
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    point = Point{x, y};
    return true;
}

bool SdlWindowBackend::screenPoint(Uint32 windowId, int x, int y, Point& point) const {
    Point origin{0, 0};
    auto known = origins_.find(windowId);
    if (known != origins_.end()) {
        origin = known->second;
    } else {
        // Not a window of the layer: where it is now is all there is.
        SDL_Window* native = SDL_GetWindowFromID(windowId);
        if (!native)
            return false;
        SDL_GetWindowPosition(native, &origin.x, &origin.y);
    }
    point = Point{origin.x + x, origin.y + y};
    return true;
}

void SdlWindowBackend::notePointer(Uint32 windowId, int x, int y) {
    if (screenPoint(windowId, x, y, pointer_))
        pointerSeen_ = true;
}

bool SdlWindowBackend::warpCursor(Point point) {
    if (!sdlVideoReady())
        return false;
    if (SDL_WarpMouseGlobal(point.x, point.y) != 0) {
        if (!focused_)
            return false;
        int x = 0, y = 0;
        SDL_GetWindowPosition(sdlWindow(*focused_), &x, &y);
        SDL_WarpMouseInWindow(sdlWindow(*focused_), point.x - x, point.y - y);
    }
    // Read back at once, as the system's cursor is, not only once the
    // motion event has come. The events queued before the warp, and those
    // the warp makes itself (outside the windows: a motion held at the
    // window's edge), come before the note and do not undo it.
    pointer_ = point;
    pointerSeen_ = true;
    SDL_PumpEvents();
    queueNote(Note::Warped, 0, point);
    return true;
}

void SdlWindowBackend::applyClip(const Rect* rect) {
    int width = 0, height = 0;
    bool wholeScreen = !rect || (screenSize(width, height) && rect->left <= 0 && rect->top <= 0 &&
                                 rect->right >= width && rect->bottom >= height);
    for (auto& entry : windows_) {
        SDL_Window* native = sdlWindow(*entry.second);
        if (wholeScreen || entry.second != focused_) {
            SDL_SetWindowMouseRect(native, nullptr);
            continue;
        }
        Rect outer{}, client{};
        windowRects(*entry.second, outer, client);
        SDL_Rect inside;
        inside.x = std::max(rect->left, client.left) - client.left;
        inside.y = std::max(rect->top, client.top) - client.top;
        inside.w = std::min(rect->right, client.right) - client.left - inside.x;
        inside.h = std::min(rect->bottom, client.bottom) - client.top - inside.y;
        SDL_SetWindowMouseRect(native, inside.w > 0 && inside.h > 0 ? &inside : nullptr);
    }
}

void SdlWindowBackend::applyCursor() {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_ShowCursor(cursorShown_ && cursorShape_ != 0 ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindowBackend::applyCursorVisible(bool visible) {
    cursorShown_ = visible;
    applyCursor();
}

void SdlWindowBackend::applyCursorShape(int id) {
    cursorShape_ = id;
    if (id != 0 && SDL_WasInit(SDL_INIT_VIDEO)) {
        static const struct {
            int id;
            SDL_SystemCursor shape;
        } shapes[] = {
            {IDC_ARROW, SDL_SYSTEM_CURSOR_ARROW},
            {IDC_IBEAM, SDL_SYSTEM_CURSOR_IBEAM},
            {IDC_WAIT, SDL_SYSTEM_CURSOR_WAIT},
            {IDC_CROSS, SDL_SYSTEM_CURSOR_CROSSHAIR},
            {IDC_UPARROW, SDL_SYSTEM_CURSOR_ARROW},
            {IDC_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
            {IDC_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW},
            {IDC_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},
            {IDC_SIZENS, SDL_SYSTEM_CURSOR_SIZENS},
            {IDC_SIZEALL, SDL_SYSTEM_CURSOR_SIZEALL},
            {IDC_NO, SDL_SYSTEM_CURSOR_NO},
            {IDC_HAND, SDL_SYSTEM_CURSOR_HAND},
            {IDC_APPSTARTING, SDL_SYSTEM_CURSOR_WAITARROW},
            {IDC_HELP, SDL_SYSTEM_CURSOR_ARROW},
        };
        SDL_Cursor*& cursor = cursors_[id];
        for (const auto& entry : shapes)
            if (!cursor && entry.id == id)
                cursor = SDL_CreateSystemCursor(entry.shape);
        if (cursor)
            SDL_SetCursor(cursor);
    }
    applyCursor();
}

void SdlWindowBackend::applyCapture(Window window) {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_CaptureMouse(window ? SDL_TRUE : SDL_FALSE);
}

namespace {

void modeFromSdl(const SDL_DisplayMode& sdl, DisplayMode& mode) {
    mode.dmPelsWidth = static_cast<std::uint32_t>(sdl.w);
    mode.dmPelsHeight = static_cast<std::uint32_t>(sdl.h);
    mode.dmDisplayFrequency = static_cast<std::uint32_t>(std::max(0, sdl.refresh_rate));
    mode.dmBitsPerPel = SDL_BYTESPERPIXEL(sdl.format) * 8u;
}

} // namespace

bool SdlWindowBackend::screenSize(int& width, int& height) {
    SDL_DisplayMode current;
    if (!sdlVideoReady() || SDL_GetCurrentDisplayMode(0, &current) != 0)
        return false;
    width = current.w;
    height = current.h;
    return true;
}

int SdlWindowBackend::modeCount() {
    return sdlVideoReady() ? SDL_GetNumDisplayModes(0) : -1;
}

bool SdlWindowBackend::mode(int index, DisplayMode& mode) {
    SDL_DisplayMode sdl;
    if (!sdlVideoReady() || SDL_GetDisplayMode(0, index, &sdl) != 0)
        return false;
    modeFromSdl(sdl, mode);
    return true;
}

bool SdlWindowBackend::currentMode(DisplayMode& mode) {
    SDL_DisplayMode sdl;
    if (!sdlVideoReady() || SDL_GetCurrentDisplayMode(0, &sdl) != 0)
        return false;
    modeFromSdl(sdl, mode);
    return true;
}

bool SdlWindowBackend::desktopMode(DisplayMode& mode) {
    SDL_DisplayMode sdl;
    if (!sdlVideoReady() || SDL_GetDesktopDisplayMode(0, &sdl) != 0)
        return false;
    modeFromSdl(sdl, mode);
    return true;
}

long SdlWindowBackend::switchMode(const DisplayMode* mode) {
    if (!mode) {
        if (fullscreen_ && isWindow(fullscreen_)) {
            if (SDL_SetWindowFullscreen(sdlWindow(*fullscreen_), 0) != 0) {
                setLastErrorText(SDL_GetError());
                return DISP_CHANGE_FAILED;
            }
            noteOwnMove(*fullscreen_);
        }
        fullscreen_ = nullptr;
        return DISP_CHANGE_SUCCESSFUL;
    }
    Window window = focused_ ? focused_ : nullptr;
    if (!window) {
        std::vector<Window> windows = liveWindows();
        if (!windows.empty())
            window = windows.front();
    }
    if (!window) {
        setLastErrorText("a display mode is switched through a window; there is none");
        return DISP_CHANGE_FAILED;
    }
    SDL_DisplayMode sdl{};
    sdl.w = static_cast<int>(mode->dmPelsWidth);
    sdl.h = static_cast<int>(mode->dmPelsHeight);
    sdl.refresh_rate = static_cast<int>(mode->dmDisplayFrequency);
    if (SDL_SetWindowDisplayMode(sdlWindow(*window), &sdl) != 0 ||
        SDL_SetWindowFullscreen(sdlWindow(*window), SDL_WINDOW_FULLSCREEN) != 0) {
        setLastErrorText(SDL_GetError());
        return DISP_CHANGE_FAILED;
    }
    fullscreen_ = window;
    noteOwnMove(*window);
    return DISP_CHANGE_SUCCESSFUL;
}

JoystickStatus SdlWindowBackend::joystick(unsigned id, JoystickReading& reading) {
    if (!joysticksStarted_ && !joysticksFailed_) {
        prepareSdl();
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
            joysticksFailed_ = true;
            setLastErrorText(SDL_GetError());
        } else {
            joysticksStarted_ = true;
            // Polled, never queued.
            SDL_JoystickEventState(SDL_IGNORE);
        }
    }
    if (!joysticksStarted_)
        return JoystickStatus::NoDriver;
    SDL_JoystickUpdate();
    SDL_Joystick*& joystick = joysticks_[id];
    if (joystick && !SDL_JoystickGetAttached(joystick)) {
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    if (!joystick) {
        if (static_cast<int>(id) >= SDL_NumJoysticks())
            return JoystickStatus::Unplugged;
        joystick = SDL_JoystickOpen(static_cast<int>(id));
        if (!joystick)
            return JoystickStatus::Unplugged;
        SDL_JoystickUpdate();
    }
    const char* name = SDL_JoystickName(joystick);
    reading.name = name ? name : "";
    reading.axes = std::min(6, std::max(0, SDL_JoystickNumAxes(joystick)));
    reading.buttons = std::min(64, std::max(0, SDL_JoystickNumButtons(joystick)));
    for (int axis = 0; axis < reading.axes; ++axis)
        reading.axis[axis] = SDL_JoystickGetAxis(joystick, axis);
    reading.pressed = 0;
    for (int button = 0; button < reading.buttons; ++button)
        if (SDL_JoystickGetButton(joystick, button))
            reading.pressed |= std::uint64_t(1) << button;
    return JoystickStatus::Present;
}

} // namespace Platform

namespace Platform {

bool sdlDisplayOpen() {
    return std::string(windowBackendName()) == "sdl" && SDL_WasInit(SDL_INIT_VIDEO) && !liveWindows().empty();
}

} // namespace Platform
