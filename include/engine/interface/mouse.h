#pragma once
// The mouse: the cursor as the application sees it. `position` is the
// cursor normalised to the window's client area (x 0 at the left edge to 1
// at the right, y 0 at the bottom to 1 at the top, not clamped); five
// buttons reach the input map as codes 288-292; a wheel handler; and a
// locked mode for relative motion, in which the cursor is clipped and put
// back to `centre` every frame so that only the per-frame motion counts
// (`delta`, scaled so that a motion across the whole region is
// `sensitivity`). The mouse also keeps the cursor shape, and restores
// visibility, clip and position when the window loses and regains focus.
//
// Rectangles and points are screen pixels, y growing downwards. A window or
// region of zero width or height gives no new position or delta on that
// axis: the previous value is kept.
//
// Runs on the thread that receives the window messages; nothing is locked.

#include "engine/interface/input_map.h"
#include "platform/cursor.h"
#include "platform/window.h"

#include <cstdint>

namespace Engine {

class CMouse {
public:
    struct CursorType {
        enum eCursor {
            None = 0,   // ignored by setCursor
            Hidden = 1, // hides the cursor
            Arrow,
            Text,
            Wait,
            Busy,
            Cross,
            Hand,
            Help,
            Forbidden,
            Move,
            SizeLeft,
            SizeRight,
            SizeTop,
            SizeBottom,
            SizeTopLeft,
            SizeBottomRight,
            SizeTopRight,
            SizeBottomLeft,
            Count
        };
    };
    static constexpr unsigned ButtonCount = 5; // 0 left, 1 middle, 2 right, 3 and 4 extra

    Platform::Rect initialClip; // clip rectangle found at construction
    Platform::Rect lockClip;    // region widened by ten times its size on every side
    bool locked = false;
    bool focused = true;
    bool cursorShown = true; // what the caller asked for
    Platform::Point centre;  // where the locked cursor is put back to
    Platform::Rect region;   // area whose size scales the locked delta
    Platform::Rect window;   // client area that position is relative to
    std::uint8_t lastButton = 0;
    void (*wheel)(std::int16_t) = nullptr; // called with each wheel delta (120 per notch)
    float sensitivity[2] = {100, 100};
    float delta[2] = {0, 0};         // locked motion of the last update
    float position[2] = {0, 0};      // meaningful after the first update
    Platform::Point cursor = {0, 0}; // last read; where a lock ends
    float previous[2] = {0, 0};      // position before the last update
    Platform::Point previousCursor = {0, 0};
    std::uint8_t buttons[ButtonCount] = {};
    bool anyButton = false;
    CInputMap& inputMap;
    Platform::Cursor cursors[CursorType::Count] = {}; // loaded on first setCursor
    Platform::Cursor currentCursor = nullptr;

    // Takes the current clip rectangle as initial clip, region and window.
    // Keeps a reference to the map without using it.
    explicit CMouse(CInputMap& inputMap);
    CMouse(const CMouse&) = delete;
    CMouse& operator=(const CMouse&) = delete;

    // Once per frame: reads the cursor into position (or, locked and
    // focused, into delta, putting the cursor back to centre).
    void update();

    // A button change; false for a button above 4 or no change, else the
    // input map's result. refresh runs update first.
    bool buttonDown(std::uint8_t button, bool refresh);
    bool buttonUp(std::uint8_t button, bool refresh);
    std::uint8_t getButton() const { return lastButton; }
    void bindWheel(void (*handler)(std::int16_t)) { wheel = handler; }

    // lock keeps the cursor where it is; catchMouse moves it to the middle
    // of the window. unlock leaves it where it is; freeMouse puts it back to
    // where the lock began.
    void lock();
    void catchMouse();
    void unlock();
    void freeMouse();
    bool isLocked() const { return locked; }

    // Region of the display: (0, 0, width, height), a rectangle, or the
    // initial clip. Each re-centres, recomputes lockClip and clips to it
    // while locked, or releases the clip.
    void setRegion(int width, int height);
    void setRegion(Platform::Rect r);
    void resetRegion();
    void updateNoClip();
    // The window's client area moved or changed size.
    void redefineWindow(Platform::Rect client);

    void restoreFocus();
    void looseFocus();
    void setFocused(bool focused);
    bool isFocused() const { return focused; }

    // The system cursor is shown or hidden only while focused; without the
    // focus the wish takes effect in restoreFocus.
    void showCursor();
    void hideCursor();
    void setCursor(CursorType::eCursor type);
    void loadCursors();

    // position within the bounds, inclusive.
    bool in(float x0, float y0, float x1, float y1) const;
    // "MouseX" and "MouseY", range 0 to 1.
    void regAnalogInputs();

private:
    void readPosition();
    void setRegionCommon();
};

// The program's mouse, feeding Engine::input.
extern CMouse mouse;

} // namespace Engine
