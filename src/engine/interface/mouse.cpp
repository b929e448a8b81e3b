/*
 * Tracks the cursor against a window as a normalised position in 0..1, with y increasing upward.
 * While locked and focused, it measures per-update deltas from a centre point and moves the cursor
 * back there each update. Locking clips the cursor to a rectangle widened from the region. Focus
 * changes put back the cursor position and visibility that the platform should show. Button
 * changes go to the input map as mouse-button key codes, and cursor shapes are loaded from system
 * cursors on first use.
 */
#include "engine/interface/mouse.h"

#include <algorithm>
#include <climits>

namespace Engine {

namespace {

// Integer midpoint: {0, 0, 801, 601} gives (400, 300).
Platform::Point middleOf(const Platform::Rect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

int clampToInt(long long value) {
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

// The rectangle widened on every side by ten times its width or height.
// Any rectangle the caller passes must widen without overflow.
Platform::Rect widened(const Platform::Rect& r) {
    // Sizes are taken in long long so the tenfold widening cannot overflow before clamping. {0, 0,
    // 800, 600} becomes {-8000, -6000, 8800, 6600}.
    const long long w = static_cast<long long>(r.right) - r.left;
    const long long h = static_cast<long long>(r.bottom) - r.top;
    return {clampToInt(r.left - 10 * w), clampToInt(r.top - 10 * h), clampToInt(r.right + 10 * w),
            clampToInt(r.bottom + 10 * h)};
}

// Extent of one axis as a divisor; 0 when it has none.
float extent(int low, int high) {
    // An empty or inverted axis gives 0, which callers test before dividing.
    const long long size = static_cast<long long>(high) - low;
    return size > 0 ? static_cast<float>(size) : 0.0f;
}

// System cursors of the shapes from Arrow on.
const int SystemCursorIds[] = {
    Platform::IDC_ARROW,    Platform::IDC_IBEAM,    Platform::IDC_WAIT,     Platform::IDC_APPSTARTING,
    Platform::IDC_CROSS,    Platform::IDC_HAND,     Platform::IDC_HELP,     Platform::IDC_NO,
    Platform::IDC_SIZEALL,  Platform::IDC_SIZEWE,   Platform::IDC_SIZEWE,   Platform::IDC_SIZENS,
    Platform::IDC_SIZENS,   Platform::IDC_SIZENWSE, Platform::IDC_SIZENWSE, Platform::IDC_SIZENESW,
    Platform::IDC_SIZENESW,
};
// loadCursors indexes this table by type minus Arrow, so its length must equal the number of
// shapes from Arrow on.
static_assert(sizeof SystemCursorIds / sizeof SystemCursorIds[0] ==
                  CMouse::CursorType::Count - CMouse::CursorType::Arrow,
              "one system cursor per shape");

} // namespace

CMouse mouse(input);

CMouse::CMouse(CInputMap& inputMap) : inputMap(inputMap) {
    // Without a display there is no clip rectangle: everything stays empty,
    // and positions are not computed until a window is known.
    if (!Platform::clipRectangle(initialClip))
        initialClip = {0, 0, 0, 0};
    // The window and region both start as the initial clip, and the centre as its middle.
    region = initialClip;
    window = initialClip;
    centre = middleOf(initialClip);
    lockClip = widened(region);
}

// The cursor is read even when the window has no size, so freeMouse and looseFocus still have a
// place to return to. Example: window {0, 0, 800, 600} and cursor (200, 150) give position (0.25,
// 0.75).
void CMouse::readPosition() {
    Platform::cursorPosition(cursor);
    // A minimised or empty window has no scale: keep the last position
    // instead of producing inf or NaN.
    const float width = extent(window.left, window.right);
    const float height = extent(window.top, window.bottom);
    if (width > 0)
        position[0] = static_cast<float>(cursor.x - window.left) / width;
    if (height > 0)
        position[1] = 1.0f - static_cast<float>(cursor.y - window.top) / height;
}

// The previous values are saved before anything is read, and deltas are zero unless locked and
// focused. In locked mode, the offset from the centre is scaled by sensitivity over the region
// size. For example, region width 800, centre.x 400, p.x 440 and sensitivity 1 give delta 0.05. A
// failed position read leaves the deltas at 0.
void CMouse::update() {
    delta[0] = delta[1] = 0;
    previous[0] = position[0];
    previous[1] = position[1];
    previousCursor = cursor;

    if (locked && focused) {
        Platform::Point p;
        if (!Platform::cursorPosition(p))
            return;
        Platform::setCursorPosition(centre.x, centre.y);
        const float width = extent(region.left, region.right);
        const float height = extent(region.top, region.bottom);
        if (width > 0)
            delta[0] = static_cast<float>(p.x - centre.x) * sensitivity[0] / width;
        if (height > 0)
            delta[1] = static_cast<float>(centre.y - p.y) * sensitivity[1] / height;
        // Locked updates never call readPosition, so position and cursor keep their values from
        // when the lock began.
        return;
    }

    readPosition();
    // The shape is reapplied on every unlocked update to keep it in force.
    if (currentCursor)
        Platform::setCursor(currentCursor);
}

// A press of a button already down is ignored and returns false. With refresh, position is updated
// before the handler runs; the result is keyDown's.
bool CMouse::buttonDown(std::uint8_t button, bool refresh) {
    if (button >= ButtonCount || buttons[button])
        return false;
    lastButton = button;
    buttons[button] = 1;
    anyButton = true;
    if (refresh)
        update();
    return inputMap.keyDown(Key::mouseButton(button));
}

bool CMouse::buttonUp(std::uint8_t button, bool refresh) {
    if (button >= ButtonCount || !buttons[button])
        return false;
    lastButton = button;
    buttons[button] = 0;
    // Recomputed from all buttons, since another button may still be held.
    anyButton = std::any_of(buttons, buttons + ButtonCount, [](std::uint8_t b) { return b != 0; });
    if (refresh)
        update();
    return inputMap.keyUp(Key::mouseButton(button));
}

// Locks with the cursor where it is, taking that point as the centre. catchMouse differs only in
// moving the cursor to the window's middle first.
void CMouse::lock() {
    if (locked)
        return;
    readPosition();
    centre = cursor;
    locked = true;
    Platform::clipCursor(&lockClip);
}

void CMouse::catchMouse() {
    if (locked)
        return;
    readPosition();
    centre = middleOf(window);
    Platform::setCursorPosition(centre.x, centre.y);
    locked = true;
    Platform::clipCursor(&lockClip);
}

// Unlike freeMouse, this runs even when not locked and leaves the cursor where it is.
void CMouse::unlock() {
    locked = false;
    Platform::clipCursor(nullptr);
}

void CMouse::freeMouse() {
    if (!locked)
        return;
    // Released first, so that a clip set since the lock began cannot hold
    // the cursor away from its old place.
    locked = false;
    Platform::clipCursor(nullptr);
    // cursor still holds where the lock began, because locked updates do not read it.
    Platform::setCursorPosition(cursor.x, cursor.y);
}

// The centre moves to the region's middle even during a lock. The clip is applied only while
// locked and released otherwise.
void CMouse::setRegionCommon() {
    centre = middleOf(region);
    lockClip = widened(region);
    Platform::clipCursor(locked ? &lockClip : nullptr);
}

void CMouse::setRegion(int width, int height) {
    region = {0, 0, width, height};
    setRegionCommon();
}

void CMouse::setRegion(Platform::Rect r) {
    region = r;
    setRegionCommon();
}

void CMouse::resetRegion() {
    region = initialClip;
    setRegionCommon();
}

// Recomputes the lock rectangle without applying it; the next lock or regained focus applies it.
void CMouse::updateNoClip() {
    lockClip = widened(region);
}

// Changes only the window and centre; the region and lock rectangle stay as they were.
void CMouse::redefineWindow(Platform::Rect client) {
    window = client;
    centre = middleOf(client);
}

// While locked, regaining focus reapplies the clip and recentres the cursor. A cursor hidden by
// hideCursor is hidden again here.
void CMouse::restoreFocus() {
    if (focused)
        return;
    readPosition();
    if (locked) {
        Platform::clipCursor(&lockClip);
        Platform::setCursorPosition(centre.x, centre.y);
    }
    if (!cursorShown)
        Platform::showCursor(false);
    focused = true;
}

// While locked, the cursor goes back to where the lock began. A hidden cursor is shown again so it
// is visible outside the window.
void CMouse::looseFocus() {
    if (!focused)
        return;
    if (locked)
        Platform::setCursorPosition(cursor.x, cursor.y);
    if (!cursorShown)
        Platform::showCursor(true);
    focused = false;
}

void CMouse::setFocused(bool focus) {
    if (focus)
        restoreFocus();
    else
        looseFocus();
}

// The platform is told only while focused; otherwise restoreFocus or looseFocus applies visibility
// at the next focus change.
void CMouse::showCursor() {
    if (cursorShown)
        return;
    cursorShown = true;
    if (focused)
        Platform::showCursor(true);
}

void CMouse::hideCursor() {
    if (!cursorShown)
        return;
    cursorShown = false;
    if (focused)
        Platform::showCursor(false);
}

void CMouse::loadCursors() {
    for (unsigned type = CursorType::Arrow; type < CursorType::Count; ++type)
        cursors[type] = Platform::loadSystemCursor(SystemCursorIds[type - CursorType::Arrow]);
}

// None and out-of-range types are ignored, and Hidden only hides the cursor. Shapes are loaded on
// first use, and the platform is called only when the shape changes.
void CMouse::setCursor(CursorType::eCursor type) {
    if (type == CursorType::None || static_cast<unsigned>(type) >= CursorType::Count)
        return;
    if (type == CursorType::Hidden) {
        hideCursor();
        return;
    }
    showCursor();
    if (!cursors[CursorType::Arrow])
        loadCursors();
    Platform::Cursor shape = cursors[type];
    if (shape != currentCursor) {
        Platform::setCursor(shape);
        currentCursor = shape;
    }
}

// Bounds are inclusive, in the normalised coordinates where y increases upward.
bool CMouse::in(float x0, float y0, float x1, float y1) const {
    return x0 <= position[0] && position[0] <= x1 && y0 <= position[1] && position[1] <= y1;
}

// The map keeps pointers into position, so it reads the current values after each unlocked update.
void CMouse::regAnalogInputs() {
    inputMap.regAnalog("MouseX", position[0], 0.0f, 1.0f);
    inputMap.regAnalog("MouseY", position[1], 0.0f, 1.0f);
}

} // namespace Engine
