// Cursor state kept by the window layer: the display counter, the clip
// rectangle, the shape and mouse capture. The backend applies them.

#include "platform/cursor.h"

#include "platform/last_error.h"
#include "window_layer.h"

#include <algorithm>

namespace Platform {

// loadSystemCursor hands out pointers to the entries of system_cursors, which live for the whole
// run. setCursor and systemCursorId read the id back through the handle.
struct CursorRecord {
    int id;
};

namespace {

struct CursorState {
    // The cursor counts as visible while this is zero or more. It starts at 0, so one
    // showCursor(false) hides it and a matching showCursor(true) shows it again.
    int displayCount = 0;
    bool clipped = false;
    Rect clip{0, 0, 0, 0};
    Cursor shape = nullptr;
    Window capture = nullptr;
};

CursorState& state() {
    // The state is allocated once and never deleted, so it stays usable even while other static
    // objects are being destroyed at exit.
    static CursorState* instance = new CursorState;
    return *instance;
}

const CursorRecord system_cursors[] = {
    {IDC_ARROW},  {IDC_IBEAM},  {IDC_WAIT},    {IDC_CROSS}, {IDC_UPARROW}, {IDC_SIZENWSE},    {IDC_SIZENESW},
    {IDC_SIZEWE}, {IDC_SIZENS}, {IDC_SIZEALL}, {IDC_NO},    {IDC_HAND},    {IDC_APPSTARTING}, {IDC_HELP},
};

// For example, with clip {10,10,20,20}, point (25,5) becomes (19,10).
Point clamped(Point point, const Rect& clip) {
    // The clip's right and bottom edges are outside it, as in a Rect.
    point.x = std::max(clip.left, std::min(point.x, clip.right - 1));
    point.y = std::max(clip.top, std::min(point.y, clip.bottom - 1));
    return point;
}

} // namespace

void clearCursorState() {
    // Only this layer's record is reset. The backend is not told, so a clip, capture or hidden
    // cursor already applied there stays until it is set again.
    state() = CursorState();
}

bool heldClip(Rect& rect) {
    if (!state().clipped)
        return false;
    rect = state().clip;
    return true;
}

Window heldCapture() {
    return state().capture;
}

bool cursorPosition(Point& point) {
    return activeBackend().cursorPosition(point);
}

bool setCursorPosition(int x, int y) {
    Point point{x, y};
    // The requested position is pulled inside the held clip before the backend warps the cursor,
    // so a warp cannot leave the clip.
    if (state().clipped)
        point = clamped(point, state().clip);
    return activeBackend().warpCursor(point);
}

bool clipCursor(const Rect* rect) {
    WindowBackend& backend = activeBackend();
    if (!rect) {
        state().clipped = false;
        backend.applyClip(nullptr);
        return true;
    }
    Rect clip = *rect;
    int width = 0, height = 0;
    // When the screen size is known, the rectangle is first cut to the screen; otherwise it is
    // used as given.
    if (backend.screenSize(width, height)) {
        clip.left = std::max(clip.left, 0);
        clip.top = std::max(clip.top, 0);
        clip.right = std::min(clip.right, width);
        clip.bottom = std::min(clip.bottom, height);
    }
    // For example, {-50,-50,-10,-10} on a 1024x768 screen cuts to {0,0,-10,-10}, which is empty.
    // The call then fails and the previous clip stays in force.
    if (clip.right <= clip.left || clip.bottom <= clip.top) {
        setLastErrorText("clip rectangle is empty or off the screen");
        return false;
    }
    state().clipped = true;
    state().clip = clip;
    backend.applyClip(&clip);
    // A cursor already outside the new clip is moved to the nearest point inside it. The warp is
    // issued only when clamping changed the position.
    Point point{0, 0};
    if (backend.cursorPosition(point)) {
        Point inside = clamped(point, clip);
        if (inside.x != point.x || inside.y != point.y)
            backend.warpCursor(inside);
    }
    return true;
}

bool clipRectangle(Rect& rect) {
    if (state().clipped) {
        rect = state().clip;
        return true;
    }
    int width = 0, height = 0;
    // With no clip held and no screen size known, there is no rectangle to report.
    if (!activeBackend().screenSize(width, height))
        return false;
    rect = Rect{0, 0, width, height};
    return true;
}

int showCursor(bool show) {
    CursorState& cursor = state();
    // The backend hears only when the count crosses between -1 and 0, so nested show and hide
    // calls do nothing there until visibility changes.
    bool wasVisible = cursor.displayCount >= 0;
    cursor.displayCount += show ? 1 : -1;
    bool visible = cursor.displayCount >= 0;
    if (visible != wasVisible)
        activeBackend().applyCursorVisible(visible);
    return cursor.displayCount;
}

Cursor loadSystemCursor(int id) {
    for (const CursorRecord& cursor : system_cursors)
        if (cursor.id == id)
            return &cursor;
    setLastErrorText("no such system cursor");
    return nullptr;
}

Cursor setCursor(Cursor cursor) {
    Cursor previous = state().shape;
    state().shape = cursor;
    // Setting the same handle again skips the backend, and a null handle is sent as shape id 0.
    if (cursor != previous)
        activeBackend().applyCursorShape(cursor ? cursor->id : 0);
    return previous;
}

Cursor currentCursor() {
    return state().shape;
}

int systemCursorId(Cursor cursor) {
    return cursor ? cursor->id : 0;
}

Window setCapture(Window window) {
    // A handle that is not a window fails without touching the held capture.
    if (!isWindow(window)) {
        setLastErrorText("not a window");
        return nullptr;
    }
    Window previous = state().capture;
    state().capture = window;
    activeBackend().applyCapture(window);
    return previous;
}

bool releaseCapture() {
    state().capture = nullptr;
    activeBackend().applyCapture(nullptr);
    return true;
}

Window captureWindow() {
    Window window = state().capture;
    // The capture is kept after its window is destroyed, and this returns null in that case
    // instead of the stale handle.
    return isWindow(window) ? window : nullptr;
}

} // namespace Platform
