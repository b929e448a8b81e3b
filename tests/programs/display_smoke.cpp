// Opens the display for real (an X server, Xvfb in the tests): a framed
// window with a GL context, a few frames that clear to a colour and read
// it back, then a close message, which must end the loop without a quit.
// Exit status 0 when all of that held; the failing step otherwise.

#include "engine/context.h"
#include "engine/display.h"
#include "engine/entry.h"
#include "engine/renderer/opengl.h"
#include "platform/window.h"
#include "platform/window_messages.h"

#include <GL/gl.h>

#include <cstdio>

namespace {

Engine::CDisplay<Engine::COpenGL> display;
int frames = 0;
bool pixelsRight = true;

bool frame() {
    ++frames;
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    if (pixel[0] != 0 || pixel[1] != 255 || pixel[2] != 0)
        pixelsRight = false;
    // As the window manager's close button does.
    if (frames == 3)
        Platform::postMessage(Engine::context.window, Platform::WM_CLOSE, 0, 0);
    return true;
}

int fail(int status, const char* what) {
    std::fprintf(stderr, "display smoke test: %s\n", what);
    return status;
}

} // namespace

int Main() {
    display.setSize(320, 240);
    if (!display.create("Quillmere smoke test", false))
        return fail(2, display.errorStr().c_str());
    if (display.clientWidth() <= 0 || display.clientHeight() <= 0)
        return fail(3, "no client area");
    display.assign(frame);
    display.execute();
    if (frames != 3)
        return fail(4, "the frame function ran after the close");
    if (!pixelsRight)
        return fail(5, "the frames did not draw");
    if (!Engine::context.closing || Engine::context.window || display.gl_context)
        return fail(6, "the close left the window or the context");
    display.terminate();
    return 0;
}
