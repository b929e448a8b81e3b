// Drives the viewer program on a real X server (Xvfb in the tests):
//   viewer_e2e_driver <quillmere> <data folder> [--screenshot <file.png>]
// Copies the viewer's four input files from the data folder into a fresh
// temporary folder, starts the viewer there, waits until its window is
// mapped and frames keep changing it, presses C (clusters) and H (all controls) through XTest and waits for
// the picture to answer, optionally saves the window as PNG, then holds
// Escape until the viewer ends. Exit status 0 when the viewer ended with 0,
// left its inputs as they were and wrote nothing but stringfile.log (and
// opengl.log); otherwise the failing step is printed and the status is 1.

#include "image/image.h"
#include "image/magic.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Generous bounds for a loaded machine; every wait ends as soon as its
// state is reached.
constexpr auto start_limit = std::chrono::seconds(60);
constexpr auto answer_limit = std::chrono::seconds(60);
constexpr auto exit_limit = std::chrono::seconds(30);

pid_t viewer = -1;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "viewer e2e: %s\n", what.c_str());
    if (viewer > 0) {
        kill(viewer, SIGKILL);
        waitpid(viewer, nullptr, 0);
    }
    std::exit(1);
}

template <typename Predicate> bool waitFor(std::chrono::seconds limit, Predicate reached) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (reached())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return reached();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Windows of the viewer can go at any moment between two requests (the
// window is remade once when its pixel format is set): a request about a
// window that is gone fails, and the search or capture is tried again.
int ignoreVanishedWindows(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch)
        return 0;
    char text[256];
    std::snprintf(text, sizeof text, "X error %d (request %d)", error->error_code, error->request_code);
    fail(text);
    return 0;
}

Window findWindow(Display* x, Window root, const char* title) {
    Window rootReturn, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, root, &rootReturn, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(x, children[i], &name) && name) {
            XWindowAttributes attributes;
            if (std::strcmp(name, title) == 0 && XGetWindowAttributes(x, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = findWindow(x, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

struct Capture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // top row first
    bool operator==(const Capture& o) const { return rgb == o.rgb; }
    bool uniform() const {
        for (std::size_t i = 3; i < rgb.size(); ++i)
            if (rgb[i] != rgb[i % 3])
                return false;
        return true;
    }
};

bool capture(Display* x, Window window, Capture& out) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, window, &attributes))
        return false;
    XImage* image = XGetImage(x, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    out.width = attributes.width;
    out.height = attributes.height;
    out.rgb.resize(std::size_t(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
        for (int px = 0; px < out.width; ++px) {
            const unsigned long pixel = XGetPixel(image, px, y);
            unsigned char* rgb = &out.rgb[(std::size_t(y) * out.width + px) * 3];
            rgb[0] = (unsigned char)((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            rgb[1] = (unsigned char)((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            rgb[2] = (unsigned char)((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
    XDestroyImage(image);
    return true;
}

void saveCapture(const Capture& shot, const std::string& fileName) {
    CImage image(unsigned(shot.width), unsigned(shot.height), 3, CImage::Color);
    // Our images store the bottom row first.
    for (int y = 0; y < shot.height; ++y)
        std::memcpy(image.getData() + std::size_t(shot.height - 1 - y) * shot.width * 3,
                    &shot.rgb[std::size_t(y) * shot.width * 3], std::size_t(shot.width) * 3);
    CString error;
    if (!Magic::saveToFile(image, fileName.c_str(), &error))
        fail("cannot save the screenshot: " + std::string(error.c_str()));
}

// Waits until the window shows something and then changes between two
// captures: frames are being drawn.
Capture waitForFrames(Display* x, Window window, const Capture* before, const char* what) {
    Capture previous, current;
    const bool ok = waitFor(answer_limit, [&] {
        if (!capture(x, window, current))
            return false;
        const bool drawn = !current.uniform() && !(before && current == *before) && !previous.rgb.empty() &&
                           !(current == previous);
        previous = current;
        return drawn;
    });
    if (!ok)
        fail(what);
    return current;
}

void tapKey(Display* x, KeySym key) {
    const KeyCode code = XKeysymToKeycode(x, key);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XSync(x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XSync(x, False);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--screenshot") == 0)) {
        std::fprintf(stderr,
                     "usage: viewer_e2e_driver <quillmere> <data folder> [--screenshot <file.png>]\n");
        return 2;
    }
    const fs::path program = fs::absolute(argv[1]);
    const fs::path data = argv[2];
    const std::string screenshot = argc == 5 ? argv[4] : "";

    char folderTemplate[] = "/tmp/quillmere-e2e-XXXXXX";
    if (!mkdtemp(folderTemplate))
        fail("cannot make a temporary folder");
    const fs::path folder = folderTemplate;
    // The viewer's inputs only: logs of an earlier run in the data folder
    // stay behind.
    const std::set<std::string> inputs = {"config.ini", "SkillTree.xml", "marker.png", "icon.ico"};
    for (const std::string& name : inputs)
        fs::copy_file(data / name, folder / name);

    Display* x = XOpenDisplay(nullptr);
    if (!x)
        fail("no X display (run under xvfb-run -a)");
    int event, error, major, minor;
    XSetErrorHandler(ignoreVanishedWindows);
    if (!XTestQueryExtension(x, &event, &error, &major, &minor))
        fail("the X server has no XTest extension");

    viewer = fork();
    if (viewer < 0)
        fail("cannot start the viewer");
    if (viewer == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    Window window = 0;
    if (!waitFor(start_limit, [&] {
            int status;
            if (waitpid(viewer, &status, WNOHANG) == viewer) {
                viewer = -1;
                fail("the viewer ended before its window appeared");
            }
            window = findWindow(x, DefaultRootWindow(x), "Quillmere");
            return window != 0;
        }))
        fail("the viewer's window was not mapped");

    const Capture first = waitForFrames(x, window, nullptr, "the viewer drew no frames");
    // Keys go to the focused window; without a window manager nobody else
    // gives it the focus.
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XSync(x, False);
    tapKey(x, XK_c);
    tapKey(x, XK_h);
    const Capture answered = waitForFrames(x, window, &first, "the viewer stopped drawing after C and H");
    (void)answered;
    if (!screenshot.empty()) {
        // Let the layout settle a little for the picture.
        Capture shot;
        for (int i = 0; i < 120; ++i)
            shot = waitForFrames(x, window, nullptr, "the viewer stopped drawing");
        saveCapture(shot, screenshot);
    }

    // Escape is read as a held key by the frame, so it stays down until the
    // viewer has ended.
    const KeyCode escape = XKeysymToKeycode(x, XK_Escape);
    XTestFakeKeyEvent(x, escape, True, CurrentTime);
    XSync(x, False);
    int status = 0;
    const bool ended = waitFor(exit_limit, [&] { return waitpid(viewer, &status, WNOHANG) == viewer; });
    XTestFakeKeyEvent(x, escape, False, CurrentTime);
    XSync(x, False);
    XCloseDisplay(x);
    if (!ended)
        fail("the viewer did not end on Escape");
    viewer = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the viewer's exit status was " +
             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));

    for (const std::string& name : inputs)
        if (readFile(folder / name) != readFile(data / name))
            fail("the viewer changed its input " + name);
    bool logWritten = false;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "stringfile.log")
            logWritten = true;
        else if (!inputs.count(name) && name != "opengl.log")
            fail("the viewer wrote an unexpected file " + name);
    }
    if (!logWritten)
        fail("the viewer wrote no stringfile.log");
    fs::remove_all(folder);
    return 0;
}
