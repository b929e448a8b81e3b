#pragma once
// Which backend implements the window layer (window.h, cursor.h,
// mouse_hook.h, display_modes.h, joystick.h).
//
// The SDL backend is the default and is started on first use; it needs a
// video driver (X11, or SDL_VIDEODRIVER=offscreen for GL without a
// display). Tests replace it by the scripted backend of
// fake_window_backend.h (library quill_platform_fake), which needs no
// display at all.
//
// Switching backends closes the layer's state: every window is destroyed
// (without messages), classes, queued messages, hooks, capture, clip,
// cursor counter and shape are cleared. So each switch starts clean.

namespace Platform {

// "sdl" or "fake".
const char* windowBackendName();
// Back to the SDL backend (cleared as above). Does nothing when it is
// already the active one.
void useSdlWindowBackend();
// True when the SDL backend is active, its video driver is running and a
// window of the layer exists (the clipboard then uses the system's).
bool sdlDisplayOpen();

} // namespace Platform
