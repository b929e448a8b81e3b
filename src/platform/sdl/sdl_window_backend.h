#pragma once
// The SDL backend of the window layer (window_backend.cpp: windows, cursor,
// modes, joysticks; window_events.cpp: SDL events into messages).

#include "../window_layer.h"

#include <SDL.h>

#include <map>

namespace Platform {

class SdlWindowBackend : public WindowBackend {
public:
    SdlWindowBackend();
    ~SdlWindowBackend() override;
    const char* name() const override { return "sdl"; }

    bool createWindow(WindowRecord& window, const Rect& outer) override;
    void destroyWindow(WindowRecord& window) override;
    void showWindow(WindowRecord& window, bool show, bool minimize) override;
    bool placeWindow(WindowRecord& window, const Rect& outer) override;
    bool windowRects(const WindowRecord& window, Rect& outer, Rect& client) override;
    void captionChanged(WindowRecord& window) override;
    bool raiseWindow(WindowRecord& window) override;
    bool focusWindow(WindowRecord& window) override;
    Window focusedWindow() override { return focused_; }
    void* glDrawable(WindowRecord& window, const GLPixelFormat& format) override;

    void pumpInput() override;
    bool waitForInput() override;

    bool cursorPosition(Point& point) override;
    bool warpCursor(Point point) override;
    void applyClip(const Rect* rect) override;
    void applyCursorVisible(bool visible) override;
    void applyCursorShape(int id) override;
    void applyCapture(Window window) override;

    bool screenSize(int& width, int& height) override;
    int modeCount() override;
    bool mode(int index, DisplayMode& mode) override;
    bool currentMode(DisplayMode& mode) override;
    bool desktopMode(DisplayMode& mode) override;
    long switchMode(const DisplayMode* mode) override;

    JoystickStatus joystick(unsigned id, JoystickReading& reading) override;

    // One SDL event into messages (window_events.cpp).
    void translate(const SDL_Event& event);

private:
    SDL_Window* sdlWindow(const WindowRecord& window) const {
        return static_cast<SDL_Window*>(window.native);
    }
    Window windowOf(Uint32 id) const;
    bool makeNative(WindowRecord& window, const Rect& client, const GLPixelFormat& format);
    void borders(SDL_Window* window, int& left, int& top, int& right, int& bottom) const;
    void applyCursor();
    // The screen position of a point in the SDL window's coordinates, with
    // the window where it was at the event being read; false for no window.
    bool screenPoint(Uint32 windowId, int x, int y, Point& point) const;
    // Records where a pointer event of the SDL window happened (window
    // coordinates) as the cursor's screen position.
    void notePointer(Uint32 windowId, int x, int y);
    // A change the layer made itself (a placement, a warp) takes its place
    // in SDL's queue behind every event that came before it: a note is
    // queued and takes effect when it is read. Without room for the note it
    // takes effect at once.
    enum class Note { Moved, Warped };
    void queueNote(Note note, Uint32 windowId, Point point);
    void readNote(const SDL_UserEvent& note);
    void applyNote(Note note, Uint32 windowId, Point point);
    // Notes the window's position after the layer has moved it.
    void noteOwnMove(WindowRecord& window);
    void changeFocus(Window window);
    void translateKey(const SDL_KeyboardEvent& key);
    void translateButton(const SDL_MouseButtonEvent& button);
    void translateWheel(const SDL_MouseWheelEvent& wheel);
    void translateWindowEvent(const SDL_WindowEvent& event);
    unsigned mouseKeyFlags() const;

    std::map<Uint32, Window> windows_;  // by SDL window id
    std::map<Window, Rect> placements_; // outer rectangle asked for last
    Window focused_ = nullptr;
    bool textInput_ = false;
    bool cursorShown_ = true;
    int cursorShape_ = 0;
    std::map<int, SDL_Cursor*> cursors_;
    bool joysticksStarted_ = false;
    bool joysticksFailed_ = false;
    SDL_Joystick* joysticks_[16] = {};
    Window fullscreen_ = nullptr; // the window a mode switch made full screen
    Point pointer_{0, 0};         // cursor position last seen by a window
    bool pointerSeen_ = false;
    // Client origin of each window (by SDL window id) in screen pixels, as
    // of the event being read: window moves are followed in queue order.
    std::map<Uint32, Point> origins_;
    // Tells this backend's notes from those a backend before it left in
    // SDL's queue.
    const Sint32 serial_;
};

} // namespace Platform
