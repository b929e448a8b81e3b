// SDL events into window messages.
//
// Limitations:
// - Key messages carry no scan code (bits 16-23 of lParam are 0).
// - Letters follow the keyboard layout; every other key is taken by its
//   position on a US keyboard.
// - Characters come from SDL's text input, so dead keys and input methods
//   work, but a character arrives in its own WM_CHAR after the key-down
//   instead of being made by translateMessage. Backspace, Tab, Return and
//   Escape give their control characters as on Windows; Ctrl with a letter
//   gives none.
// - Only vertical wheel motion is reported.
// - SDL_QUIT (which the layer's hints leave only for the last window
//   closing, and which they turn off) is ignored: closing is WM_CLOSE.

#include "sdl_window_backend.h"

#include "platform/virtual_keys.h"

#include <cstdint>

namespace Platform {

namespace {

// The SDL event type of the backend's own notes; (Uint32)-1 when SDL has
// none left to give.
Uint32 noteEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

struct KeyEntry {
    SDL_Scancode scancode;
    int virtualKey;
    bool extended;
};

// Keys by position. Keypad digits and the keypad point depend on Num Lock
// (below).
const KeyEntry key_table[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, false},
    {SDL_SCANCODE_TAB, VK_TAB, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, true},
    {SDL_SCANCODE_HOME, VK_HOME, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, true},
    {SDL_SCANCODE_END, VK_END, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, true},
    {SDL_SCANCODE_UP, VK_UP, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
    {SDL_SCANCODE_KP_COMMA, VK_SEPARATOR, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, true},
    {SDL_SCANCODE_HELP, VK_HELP, false},
    {SDL_SCANCODE_SELECT, VK_SELECT, false},
    {SDL_SCANCODE_EXECUTE, VK_EXECUTE, false},
    {SDL_SCANCODE_CLEAR, VK_CLEAR, false},
    {SDL_SCANCODE_SLEEP, VK_SLEEP, false},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, false},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, true},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, false},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, false},
    {SDL_SCANCODE_LALT, VK_MENU, false},
    {SDL_SCANCODE_RALT, VK_MENU, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, true},
};

// Keypad keys 1..9, 0 and the point: with Num Lock the digit keys, without
// it the navigation keys printed on them.
struct KeypadEntry {
    SDL_Scancode scancode;
    int withNumLock;
    int withoutNumLock;
};
const KeypadEntry keypad_table[] = {
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END},     {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT},    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},   {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME},    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR},   {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
};

int virtualKeyOf(const SDL_Keysym& key, bool& extended) {
    extended = false;
    // Letters by the layout, as Windows does.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return 'A' + (key.sym - SDLK_a);
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return 'A' + (key.scancode - SDL_SCANCODE_A);
    // The digit row by position (layouts such as French put symbols there).
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return '1' + (key.scancode - SDL_SCANCODE_1);
    if (key.scancode == SDL_SCANCODE_0)
        return '0';
    if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F12)
        return VK_F1 + (key.scancode - SDL_SCANCODE_F1);
    if (key.scancode >= SDL_SCANCODE_F13 && key.scancode <= SDL_SCANCODE_F24)
        return VK_F1 + 12 + (key.scancode - SDL_SCANCODE_F13);
    for (const KeypadEntry& entry : keypad_table)
        if (entry.scancode == key.scancode)
            return (key.mod & KMOD_NUM) ? entry.withNumLock : entry.withoutNumLock;
    for (const KeyEntry& entry : key_table)
        if (entry.scancode == key.scancode) {
            extended = entry.extended;
            return entry.virtualKey;
        }
    return 0;
}

// The control character Windows types for a key, or 0.
int controlCharacterOf(int virtualKey) {
    switch (virtualKey) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        return virtualKey;
    default:
        return 0;
    }
}

} // namespace

unsigned SdlWindowBackend::mouseKeyFlags() const {
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    SDL_Keymod mod = SDL_GetModState();
    unsigned flags = 0;
    if (buttons & SDL_BUTTON_LMASK)
        flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        flags |= MK_MBUTTON;
    if (buttons & SDL_BUTTON_X1MASK)
        flags |= MK_XBUTTON1;
    if (buttons & SDL_BUTTON_X2MASK)
        flags |= MK_XBUTTON2;
    if (mod & KMOD_SHIFT)
        flags |= MK_SHIFT;
    if (mod & KMOD_CTRL)
        flags |= MK_CONTROL;
    return flags;
}

void SdlWindowBackend::translateKey(const SDL_KeyboardEvent& key) {
    // Keys of a window that is not the layer's (a bare GL device) are not
    // ours; keys without a window go to the focused one.
    Window window = key.windowID ? windowOf(key.windowID) : focused_;
    if (!window)
        return;
    bool extended = false;
    int virtualKey = virtualKeyOf(key.keysym, extended);
    if (virtualKey == 0)
        return;
    bool down = key.type == SDL_KEYDOWN;
    bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    // Auto-repeat is more key-downs, flagged as repeats, with no key-ups.
    queueMessage(window, keyMessage(down, virtualKey, alt, ctrl), static_cast<WParam>(virtualKey),
                 keyFlags(down, key.repeat != 0, extended, alt));
    int character = controlCharacterOf(virtualKey);
    if (down && character && !alt && !ctrl)
        queueMessage(window, WM_CHAR, static_cast<WParam>(character),
                     keyFlags(true, key.repeat != 0, extended, false));
}

void SdlWindowBackend::translateButton(const SDL_MouseButtonEvent& button) {
    Window window = windowOf(button.windowID);
    if (!window)
        return;
    bool down = button.type == SDL_MOUSEBUTTONDOWN;
    unsigned message = 0;
    unsigned extra = 0;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_X1:
        message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        extra = XBUTTON1;
        break;
    case SDL_BUTTON_X2:
        message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        extra = XBUTTON2;
        break;
    default:
        return;
    }
    Rect outer{}, client{};
    windowRects(*window, outer, client);
    Point screen{0, 0};
    screenPoint(button.windowID, button.x, button.y, screen);
    if (!runMouseHooks(message, screen, extra << 16))
        return;
    // A release outside the window belongs to the window only while it
    // holds capture; otherwise only the hook saw it, as on Windows.
    bool inside = button.x >= 0 && button.y >= 0 && button.x < client.right - client.left &&
                  button.y < client.bottom - client.top;
    if (!down && !inside && heldCapture() != window)
        return;
    queueMessage(window, message, makeWParam(mouseKeyFlags(), extra), makeLParam(button.x, button.y));
}

void SdlWindowBackend::translateWheel(const SDL_MouseWheelEvent& wheel) {
    Window window = windowOf(wheel.windowID);
    if (!window || wheel.y == 0)
        return;
    int notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    int delta = notches * WHEEL_DELTA;
    delta = delta > 32767 ? 32767 : delta < -32768 ? -32768 : delta;
    Point screen{0, 0};
    cursorPosition(screen);
    if (!runMouseHooks(WM_MOUSEWHEEL, screen, static_cast<std::uint32_t>(delta & 0xFFFF) << 16))
        return;
    queueMessage(window, WM_MOUSEWHEEL, makeWParam(mouseKeyFlags(), static_cast<unsigned>(delta & 0xFFFF)),
                 makeLParam(screen.x, screen.y));
}

void SdlWindowBackend::translateWindowEvent(const SDL_WindowEvent& event) {
    Window window = windowOf(event.windowID);
    if (!window)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        changeFocus(window);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (focused_ == window)
            changeFocus(nullptr);
        break;
    case SDL_WINDOWEVENT_MOVED:
        origins_[event.windowID] = Point{event.data1, event.data2};
        queueMessage(window, WM_MOVE, 0, makeLParam(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        queueMessage(window, WM_SIZE, 0, makeLParam(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_CLOSE:
        queueMessage(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void SdlWindowBackend::translate(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        translateKey(event.key);
        break;
    case SDL_TEXTINPUT: {
        Window window = event.text.windowID ? windowOf(event.text.windowID) : focused_;
        if (!window)
            break;
        for (char byte : windows1252FromUtf8(event.text.text))
            queueMessage(window, WM_CHAR, static_cast<WParam>(static_cast<unsigned char>(byte)), 1);
        break;
    }
    case SDL_MOUSEMOTION:
        notePointer(event.motion.windowID, event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        notePointer(event.button.windowID, event.button.x, event.button.y);
        translateButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        translateWheel(event.wheel);
        break;
    case SDL_WINDOWEVENT:
        translateWindowEvent(event.window);
        break;
    default:
        if (event.type == noteEventType())
            readNote(event.user);
        break;
    }
}

void SdlWindowBackend::queueNote(Note note, Uint32 windowId, Point point) {
    SDL_Event event{};
    event.type = noteEventType();
    event.user.windowID = windowId;
    // The backend that queued it and what it says.
    event.user.code = serial_ * 2 + (note == Note::Warped ? 1 : 0);
    event.user.data1 = reinterpret_cast<void*>(static_cast<std::intptr_t>(point.x));
    event.user.data2 = reinterpret_cast<void*>(static_cast<std::intptr_t>(point.y));
    if (event.type == static_cast<Uint32>(-1) || SDL_PushEvent(&event) != 1)
        applyNote(note, windowId, point);
}

void SdlWindowBackend::readNote(const SDL_UserEvent& event) {
    // A note a backend before this one left is not this one's.
    if (event.code / 2 != serial_)
        return;
    Point point{static_cast<int>(reinterpret_cast<std::intptr_t>(event.data1)),
                static_cast<int>(reinterpret_cast<std::intptr_t>(event.data2))};
    applyNote(event.code % 2 ? Note::Warped : Note::Moved, event.windowID, point);
}

void SdlWindowBackend::applyNote(Note note, Uint32 windowId, Point point) {
    if (note == Note::Warped) {
        pointer_ = point;
        pointerSeen_ = true;
        return;
    }
    auto known = origins_.find(windowId);
    if (known != origins_.end())
        known->second = point;
}

} // namespace Platform
