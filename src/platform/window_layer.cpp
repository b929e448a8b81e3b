// The window layer's shared half: class table, window set, message queue
// and dispatch, focus and screen metrics. The backend behind it is the SDL
// one unless a test installed the scripted one.

#include "window_layer.h"

#include "platform/cursor.h"
#include "platform/last_error.h"
#include "platform/window_backend.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>

namespace Platform {

namespace {

// The state every function below shares; only the windows, the queue and the quit request are read
// and written under the lock, while the backend and the class table are used without it.
struct Layer {
    std::unique_ptr<WindowBackend> backend;
    // Keyed by class name; a window keeps its own copy of the name and procedure, so later class
    // changes do not reach existing windows.
    std::map<std::string, WindowClass> classes;
    // Guards what other threads may touch through postMessage: the queue,
    // the quit request and the window set.
    std::mutex lock;
    // A handle counts as a window only while it is listed here, which is what liveLocked and
    // isWindow test.
    std::vector<Window> windows;
    std::deque<Message> queue;
    // A quit request is not queued; takeMessage makes the WM_QUIT itself once no queued message
    // matches, so it always comes after what was already queued.
    bool quitPending = false;
    int quitCode = 0;
    // The zero of layerTime: message times are milliseconds since the layer was first built.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// Built on first use and never destroyed: globals of other files use the
// layer during static construction and destruction.
Layer& layer() {
    static Layer* instance = new Layer;
    return *instance;
}

// The caller must hold the lock; a null handle is never live.
bool liveLocked(Layer& state, Window window) {
    return window && std::find(state.windows.begin(), state.windows.end(), window) != state.windows.end();
}

// A null filter accepts any window and a range of 0 to 0 any message; otherwise the range is
// inclusive, so first = last = WM_CLOSE accepts WM_CLOSE alone.
bool matches(const Message& message, Window filter, unsigned first, unsigned last) {
    if (filter && message.window != filter)
        return false;
    if (first == 0 && last == 0)
        return true;
    return message.message >= first && message.message <= last;
}

// Takes the oldest matching message, leaving it in place when remove is false, so a peek without
// removal returns the same message again.
bool takeMessage(Message& out, Window filter, unsigned first, unsigned last, bool remove) {
    Layer& state = layer();
    std::lock_guard<std::mutex> hold(state.lock);
    for (auto it = state.queue.begin(); it != state.queue.end(); ++it) {
        if (!matches(*it, filter, first, last))
            continue;
        out = *it;
        if (remove)
            state.queue.erase(it);
        return true;
    }
    // A filtered call never sees the quit, so only an unfiltered loop can end on it.
    if (state.quitPending && !filter) {
        out = Message();
        out.message = WM_QUIT;
        out.wParam = static_cast<WParam>(state.quitCode);
        out.time = layerTime();
        if (remove)
            state.quitPending = false;
        return true;
    }
    return false;
}

// Sets the error text on failure, so callers can return at once.
Window checked(Window window) {
    if (isWindow(window))
        return window;
    setLastErrorText("not a window");
    return nullptr;
}

// The lock is held only to take the windows out, so the backend and GL calls below run without it;
// classes are cleared even when no backend was ever made.
void clearLayer(Layer& state) {
    if (state.backend) {
        // Windows go without messages: their procedures may belong to
        // objects of the backend's previous user.
        std::vector<Window> windows;
        {
            std::lock_guard<std::mutex> hold(state.lock);
            windows.swap(state.windows);
            state.queue.clear();
            state.quitPending = false;
        }
        for (Window window : windows) {
            // The GL device goes before the backend window it was made for.
            releaseWindowGLDevice(*window);
            state.backend->destroyWindow(*window);
            delete window;
        }
    }
    state.classes.clear();
}

} // namespace

void clearCursorState();
void clearHookChain();

// The SDL backend is made on first use unless one was installed before.
WindowBackend& activeBackend() {
    Layer& state = layer();
    if (!state.backend)
        state.backend = makeSdlBackend();
    return *state.backend;
}

// The old state is cleared while the old backend is still installed, because clearLayer destroys
// its windows through state.backend.
void activateBackend(std::unique_ptr<WindowBackend> backend) {
    Layer& state = layer();
    clearLayer(state);
    clearCursorState();
    clearHookChain();
    forgetRegistryMode();
    state.backend = std::move(backend);
}

const char* windowBackendName() {
    return activeBackend().name();
}

// Switching clears every window and class, so it happens only when another backend is active.
void useSdlWindowBackend() {
    if (std::string(windowBackendName()) != "sdl")
        activateBackend(makeSdlBackend());
}

// The 32-bit count wraps about every 49.7 days (2^32 ms).
std::uint32_t layerTime() {
    auto elapsed = std::chrono::steady_clock::now() - layer().start;
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

namespace {
void appendMessage(Window window, unsigned message, WParam wParam, LParam lParam, Point point) {
    Message entry;
    entry.window = window;
    entry.message = message;
    entry.wParam = wParam;
    entry.lParam = lParam;
    entry.time = layerTime();
    entry.point = point;
    Layer& state = layer();
    std::lock_guard<std::mutex> hold(state.lock);
    state.queue.push_back(entry);
}
} // namespace

// Stamps the message with the cursor position at queueing time; postMessage stamps 0,0 instead.
void queueMessage(Window window, unsigned message, WParam wParam, LParam lParam) {
    Point point{0, 0};
    activeBackend().cursorPosition(point);
    appendMessage(window, message, wParam, lParam, point);
}

std::vector<Window> liveWindows() {
    Layer& state = layer();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.windows;
}

// Fails without a name or procedure, or when the name is taken; an existing class is never
// replaced.
bool registerWindowClass(const WindowClass& windowClass) {
    if (windowClass.name.empty() || !windowClass.procedure) {
        setLastErrorText("window class without a name or a procedure");
        return false;
    }
    auto& classes = layer().classes;
    if (classes.count(windowClass.name)) {
        setLastErrorText("window class already registered");
        return false;
    }
    classes[windowClass.name] = windowClass;
    return true;
}

// Refuses while any live window still uses the class, checked on a copy of the window set.
bool unregisterWindowClass(const char* name, ModuleHandle) {
    auto& classes = layer().classes;
    auto found = name ? classes.find(name) : classes.end();
    if (found == classes.end()) {
        setLastErrorText("window class not registered");
        return false;
    }
    for (Window window : liveWindows())
        if (window->className == name) {
            setLastErrorText("a window of the class still exists");
            return false;
        }
    classes.erase(found);
    return true;
}

bool isWindowClass(const char* name) {
    return name && layer().classes.count(name) != 0;
}

// The record is owned by the unique_ptr until the backend has made the window, so a backend
// failure frees it; only then does it join the window set.
Window createWindow(const char* className, const char* caption, std::uint32_t style, int x, int y, int width,
                    int height, Window parent, ModuleHandle) {
    auto& classes = layer().classes;
    auto found = className ? classes.find(className) : classes.end();
    if (found == classes.end()) {
        setLastErrorText("window class not registered");
        return nullptr;
    }
    if (parent || (style & WS_CHILD)) {
        setLastErrorText("child windows are not supported");
        return nullptr;
    }
    if (width < 1 || height < 1) {
        setLastErrorText("window of zero size");
        return nullptr;
    }
    std::unique_ptr<WindowRecord> window(new WindowRecord);
    window->className = found->first;
    window->procedure = found->second.procedure;
    window->caption = caption ? caption : "";
    // WS_VISIBLE is kept out of the stored style so visibility lives only in the visible flag, set
    // by the showWindow call below.
    window->style = style & ~WS_VISIBLE;
    window->icon = found->second.icon;
    if (!activeBackend().createWindow(*window, Rect{x, y, x + width, y + height}))
        return nullptr;
    Window handle = window.release();
    {
        Layer& state = layer();
        std::lock_guard<std::mutex> hold(state.lock);
        state.windows.push_back(handle);
    }
    // The class cursor is applied only when no cursor is set yet.
    if (found->second.cursor && !currentCursor())
        setCursor(loadSystemCursor(found->second.cursor));
    if (style & WS_VISIBLE)
        showWindow(handle, SW_SHOW);
    return handle;
}

// The destroying flag stops a second destruction started from inside the WM_DESTROY procedure or
// from defaultWindowProcedure.
bool destroyWindow(Window window) {
    if (!checked(window))
        return false;
    if (window->destroying) {
        setLastErrorText("window is being destroyed");
        return false;
    }
    window->destroying = true;
    // The procedure gets WM_DESTROY while the handle is still live, so it can still use the
    // window.
    window->procedure(window, WM_DESTROY, 0, 0);
    if (captureWindow() == window)
        releaseCapture();
    releaseWindowGLDevice(*window);
    activeBackend().destroyWindow(*window);
    {
        Layer& state = layer();
        std::lock_guard<std::mutex> hold(state.lock);
        // Queued messages for the handle are dropped with it, so no later dispatch or peek returns
        // a deleted window.
        state.windows.erase(std::find(state.windows.begin(), state.windows.end(), window));
        auto stale = [window](const Message& message) { return message.window == window; };
        state.queue.erase(std::remove_if(state.queue.begin(), state.queue.end(), stale), state.queue.end());
    }
    delete window;
    return true;
}

bool isWindow(Window window) {
    Layer& state = layer();
    std::lock_guard<std::mutex> hold(state.lock);
    return liveLocked(state, window);
}

// Returns the visibility before the call; every command but SW_HIDE shows, and only the two
// minimize commands also minimize.
bool showWindow(Window window, int command) {
    if (!checked(window))
        return false;
    bool wasVisible = window->visible;
    bool show = command != SW_HIDE;
    bool minimize = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED;
    activeBackend().showWindow(*window, show, minimize);
    window->visible = show;
    return wasVisible;
}

bool isWindowVisible(Window window) {
    return isWindow(window) && window->visible;
}

bool setWindowPosition(Window window, int x, int y, int width, int height) {
    if (!checked(window))
        return false;
    if (width < 1 || height < 1) {
        setLastErrorText("window of zero size");
        return false;
    }
    return activeBackend().placeWindow(*window, Rect{x, y, x + width, y + height});
}

bool windowInfo(Window window, WindowInfo& info) {
    if (!checked(window))
        return false;
    Rect outer{}, client{};
    if (!activeBackend().windowRects(*window, outer, client))
        return false;
    info.window = outer;
    info.client = client;
    // Visibility is added back from the flag, since the stored style never holds WS_VISIBLE.
    info.style = window->style | (window->visible ? WS_VISIBLE : 0u);
    return true;
}

bool setWindowCaption(Window window, const char* caption) {
    if (!checked(window))
        return false;
    window->caption = caption ? caption : "";
    activeBackend().captionChanged(*window);
    return true;
}

std::string windowCaption(Window window) {
    return isWindow(window) ? window->caption : std::string();
}

bool setForegroundWindow(Window window) {
    if (!checked(window))
        return false;
    WindowBackend& backend = activeBackend();
    backend.raiseWindow(*window);
    return backend.focusWindow(*window);
}

Window foregroundWindow() {
    Window window = activeBackend().focusedWindow();
    return isWindow(window) ? window : nullptr;
}

// A null window only reports the current focus; a failed focus change returns null rather than the
// previous window.
Window setFocus(Window window) {
    Window previous = foregroundWindow();
    if (!window)
        return previous;
    if (!checked(window) || !activeBackend().focusWindow(*window))
        return nullptr;
    return previous;
}

Window focusWindow() {
    return foregroundWindow();
}

// The backend is pumped first so pending input is turned into queued messages before the queue is
// searched.
bool peekMessage(Message& message, Window filter, unsigned first, unsigned last, unsigned remove) {
    if (filter && !checked(filter))
        return false;
    activeBackend().pumpInput();
    return takeMessage(message, filter, first, last, (remove & PM_REMOVE) != 0);
}

// Returns 1 for a message, 0 for WM_QUIT and -1 for a bad filter or a failed wait; it loops until
// one of these.
int getMessage(Message& message, Window filter, unsigned first, unsigned last) {
    if (filter && !checked(filter))
        return -1;
    WindowBackend& backend = activeBackend();
    for (;;) {
        backend.pumpInput();
        if (takeMessage(message, filter, first, last, true))
            return message.message == WM_QUIT ? 0 : 1;
        if (!backend.waitForInput())
            return -1;
    }
}

// Queues nothing; it only reports whether the message is a key-down.
bool translateMessage(const Message& message) {
    return message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
}

// A null or destroyed window gets no call and yields 0.
LResult dispatchMessage(const Message& message) {
    if (!message.window || !isWindow(message.window))
        return 0;
    return message.window->procedure(message.window, message.message, message.wParam, message.lParam);
}

LResult sendMessage(Window window, unsigned message, WParam wParam, LParam lParam) {
    if (!checked(window))
        return 0;
    return window->procedure(window, message, wParam, lParam);
}

// A null window is accepted and queued as a message for no window; a named window must be live.
bool postMessage(Window window, unsigned message, WParam wParam, LParam lParam) {
    {
        Layer& state = layer();
        std::lock_guard<std::mutex> hold(state.lock);
        if (window && !liveLocked(state, window)) {
            setLastErrorText("not a window");
            return false;
        }
    }
    appendMessage(window, message, wParam, lParam, Point{0, 0});
    return true;
}

// Repeated calls keep only the last code and still give a single WM_QUIT.
void postQuitMessage(int exitCode) {
    Layer& state = layer();
    std::lock_guard<std::mutex> hold(state.lock);
    state.quitPending = true;
    state.quitCode = exitCode;
}

// Only WM_CLOSE does anything, destroying the window unless its destruction is already under way;
// every message returns 0.
LResult defaultWindowProcedure(Window window, unsigned message, WParam, LParam) {
    if (message == WM_CLOSE && isWindow(window) && !window->destroying)
        destroyWindow(window);
    return 0;
}

// Screen sizes come from the backend, with 0 if it cannot say; icon sizes are always 32 and every
// other index gives 0.
int screenMetric(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        int width = 0, height = 0;
        if (!activeBackend().screenSize(width, height))
            return 0;
        return index == SM_CXSCREEN ? width : height;
    }
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    default:
        return 0;
    }
}

} // namespace Platform
