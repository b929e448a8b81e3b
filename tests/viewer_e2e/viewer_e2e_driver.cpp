// Drives the viewer program on a real X server (Xvfb in the tests):
//   viewer_e2e_driver <quillmere> <data folder> [--screenshot <file.png>]
// Copies the viewer's four input files from the data folder into a fresh
// temporary folder, starts the viewer there and waits until its window is
// mapped and frames keep changing it. With the layout paused (Space) it
// clicks on a skill it finds on the screen after moving the pointer there
// through XTest, and checks that this skill was selected (its sprite alone
// stays opaque and the camera glides to it); it deselects it, clicks on it
// again after warping the pointer there (no device motion) and checks that
// the same skill (the same name) was selected; then it presses the right
// button after a warp and checks that the camera did not turn. It resumes
// the layout, presses C (clusters) and H (all controls) and waits for
// the picture to answer, optionally saves the window as PNG, then holds
// Escape until the viewer ends. Exit status 0 when the viewer ended with 0,
// left its inputs as they were and wrote nothing but stringfile.log (and
// opengl.log); otherwise the failing step is printed and the status is 1.
// Prints how long the viewer took from its start to its first frame.

#include "image/image.h"
#include "image/magic.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <chrono>
#include <cmath>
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
fs::path run_folder; // the viewer's working folder under the temporary folder

// The viewer's files of a failed run are kept here, in the driver's working
// folder, as the temporary folder must hold nothing once the driver ends.
const char* const kept_folder = "viewer_e2e_failure";

// Moves what the viewer wrote (its logs, the failure picture) out of the
// run folder, which is then removed.
void keepRunFiles() {
    std::error_code error;
    fs::remove_all(kept_folder, error);
    fs::copy(run_folder, kept_folder, fs::copy_options::recursive, error);
    if (error)
        std::fprintf(stderr, "viewer e2e: cannot keep the run's files: %s\n", error.message().c_str());
    else
        std::fprintf(stderr, "viewer e2e: the run's files are in %s\n", fs::absolute(kept_folder).c_str());
    fs::remove_all(run_folder, error);
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "viewer e2e: %s\n", what.c_str());
    if (viewer > 0) {
        kill(viewer, SIGKILL);
        waitpid(viewer, nullptr, 0);
    }
    if (!run_folder.empty())
        keepRunFiles();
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
    // The usual true-colour layout is read directly: pixel by pixel through
    // XGetPixel a capture takes long enough to miss what it is watching.
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
        image->green_mask == 0xFF00 && image->blue_mask == 0xFF) {
        for (int y = 0; y < out.height; ++y) {
            const unsigned char* row = reinterpret_cast<const unsigned char*>(image->data) +
                                       std::size_t(y) * std::size_t(image->bytes_per_line);
            unsigned char* rgb = &out.rgb[std::size_t(y) * out.width * 3];
            for (int px = 0; px < out.width; ++px, row += 4, rgb += 3) {
                rgb[0] = row[2];
                rgb[1] = row[1];
                rgb[2] = row[0];
            }
        }
        XDestroyImage(image);
        return true;
    }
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

// Fails, keeping the picture that showed the failure beside the viewer's
// files.
[[noreturn]] void failShowing(const std::string& what, const Capture& shot) {
    const fs::path picture = run_folder / "failure.png";
    if (!shot.rgb.empty())
        saveCapture(shot, picture.string());
    fail(what + " (picture: " + (fs::path(kept_folder) / "failure.png").string() + ")");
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

// The top right corner holds the frame-rate graph, which changes every
// half second whatever the scene does; scene comparisons leave it out.
bool inGraphCorner(const Capture& shot, int px, int py) {
    return px >= shot.width * 7 / 10 && py < shot.height / 5;
}

// Pixels outside the graph corner that differ between two captures.
std::size_t sceneDifference(const Capture& a, const Capture& b) {
    if (a.width != b.width || a.height != b.height)
        return std::size_t(-1);
    std::size_t count = 0;
    for (int py = 0; py < a.height; ++py)
        for (int px = 0; px < a.width; ++px) {
            const std::size_t at = (std::size_t(py) * a.width + px) * 3;
            if (!inGraphCorner(a, px, py) &&
                (a.rgb[at] != b.rgb[at] || a.rgb[at + 1] != b.rgb[at + 1] || a.rgb[at + 2] != b.rgb[at + 2]))
                ++count;
        }
    return count;
}

// Small changes a still scene may show (a float step of the settling camera
// that tips a few pixels).
bool sameScene(const Capture& a, const Capture& b) {
    return sceneDifference(a, b) <= std::size_t(a.width) * a.height / 10000;
}

// Waits until the scene stands still: a new frame (the graph corner
// changed) shows the same scene as the capture before it.
Capture waitUntilStill(Display* x, Window window, const char* what) {
    Capture previous, current;
    const bool ok = waitFor(answer_limit, [&] {
        if (!capture(x, window, current))
            return false;
        const bool still = !previous.rgb.empty() && !(current == previous) && sameScene(current, previous);
        previous = current;
        return still;
    });
    if (!ok)
        fail(what);
    return current;
}

// The viewer's group colours on the light background. A node sprite is
// white in its middle, so there it shows its group's colour exactly, and
// only while it is drawn opaque: every sprite when nothing is selected,
// only the selected one otherwise (the others are half transparent).
const float group_colours[16][3] = {
    {0.8f, 0, 0},     {0.7f, 0.7f, 0},  {0, 0.8f, 0},     {0, 0.8f, 0.8f},  {0, 0, 0.8f}, {0.8f, 0.4f, 0},
    {0, 0.7f, 0.35f}, {0, 0.35f, 0.5f}, {0.5f, 0, 0},     {0.3f, 0.3f, 0},  {0, 0.5f, 0}, {0, 0.5f, 0.5f},
    {0, 0, 0.5f},     {0.5f, 0.25f, 0}, {0, 0.5f, 0.25f}, {0, 0.25f, 0.5f},
};

int groupColourAt(const Capture& shot, int px, int py) {
    static const std::vector<std::array<int, 3>> bytes = [] {
        std::vector<std::array<int, 3>> table;
        for (const auto& colour : group_colours)
            table.push_back({int(std::lround(colour[0] * 255)), int(std::lround(colour[1] * 255)),
                             int(std::lround(colour[2] * 255))});
        return table;
    }();
    const unsigned char* rgb = &shot.rgb[(std::size_t(py) * shot.width + px) * 3];
    // Every group colour has a channel at 0; blends with the grey ground
    // have none.
    if (rgb[0] > 3 && rgb[1] > 3 && rgb[2] > 3)
        return -1;
    for (int colour = 0; colour < 16; ++colour) {
        bool same = true;
        for (int c = 0; c < 3 && same; ++c)
            same = std::abs(int(rgb[c]) - bytes[std::size_t(colour)][std::size_t(c)]) <= 3;
        if (same)
            return colour;
    }
    return -1;
}

// The visible middle of an opaque sprite: a patch of one group colour.
struct Sprite {
    int colour;
    double x, y; // centroid, window pixels
    int width, height, pixels;
    // The whole middle of a sprite that nothing covers is a disc.
    bool whole() const {
        return width >= 7 && std::abs(width - height) <= 2 && pixels * 10 >= width * height * 6;
    }
};

// Opaque sprites in the capture: pixels of a group colour whose eight
// neighbours have it too (which drops the thin bands where a sprite's rim,
// or a blend, passes through another group's colour), joined into patches.
std::vector<Sprite> opaqueSprites(const Capture& shot) {
    const int w = shot.width, h = shot.height;
    std::vector<int> colourOf(std::size_t(w) * h, -1);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            if (!inGraphCorner(shot, px, py))
                colourOf[std::size_t(py) * w + px] = groupColourAt(shot, px, py);
    std::vector<int> solid(colourOf.size(), -1);
    for (int py = 1; py + 1 < h; ++py)
        for (int px = 1; px + 1 < w; ++px) {
            const int colour = colourOf[std::size_t(py) * w + px];
            bool inside = colour >= 0;
            for (int dy = -1; dy <= 1 && inside; ++dy)
                for (int dx = -1; dx <= 1 && inside; ++dx)
                    inside = colourOf[std::size_t(py + dy) * w + px + dx] == colour;
            if (inside)
                solid[std::size_t(py) * w + px] = colour;
        }
    std::vector<Sprite> sprites;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < solid.size(); ++start) {
        if (solid[start] < 0)
            continue;
        const int colour = solid[start];
        int left = w, right = -1, top = h, bottom = -1, pixels = 0;
        double sumX = 0, sumY = 0;
        solid[start] = -1;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            const int px = int(at % w), py = int(at / w);
            left = std::min(left, px), right = std::max(right, px);
            top = std::min(top, py), bottom = std::max(bottom, py);
            sumX += px, sumY += py, ++pixels;
            const std::size_t next[4] = {at - 1, at + 1, at - w, at + w};
            for (std::size_t n : next)
                if (solid[n] == colour) {
                    solid[n] = -1;
                    stack.push_back(n);
                }
        }
        sprites.push_back({colour, sumX / pixels, sumY / pixels, right - left + 1, bottom - top + 1, pixels});
    }
    return sprites;
}

double distance(double ax, double ay, double bx, double by) {
    return std::hypot(ax - bx, ay - by);
}

// The largest whole sprite at least minCentre pixels from the window's
// centre and minAway from (awayX, awayY). A click there selects that
// skill (its projection is nearest the cursor) and is far from where a
// stale cursor position would pick.
Sprite chooseSprite(const Capture& shot, double minCentre, double awayX, double awayY, double minAway) {
    const Sprite* best = nullptr;
    const std::vector<Sprite> sprites = opaqueSprites(shot);
    for (const Sprite& sprite : sprites)
        if (sprite.whole() &&
            distance(sprite.x, sprite.y, shot.width / 2.0, shot.height / 2.0) >= minCentre &&
            distance(sprite.x, sprite.y, awayX, awayY) >= minAway && (!best || sprite.pixels > best->pixels))
            best = &sprite;
    if (!best)
        fail("no node sprite found to click on");
    return *best;
}

// The selected skill's name and description: the black text the viewer
// writes near the bottom of the window (nothing else there is pure black).
std::vector<std::size_t> selectionText(const Capture& shot) {
    std::vector<std::size_t> text;
    for (int py = shot.height * 4 / 5; py < shot.height; ++py)
        for (int px = 0; px < shot.width; ++px) {
            const std::size_t at = std::size_t(py) * shot.width + px;
            if (shot.rgb[at * 3] == 0 && shot.rgb[at * 3 + 1] == 0 && shot.rgb[at * 3 + 2] == 0)
                text.push_back(at);
        }
    return text;
}

// Waits until exactly one sprite is opaque, of the target's colour, and
// has come to the window's centre: the target's group was selected and the
// camera glided to it. The camera moves its focus straight towards the
// selected skill, so on its way the sprite stays on the line from where it
// was clicked to the centre; a skill selected elsewhere comes along
// another. (Sprites drawn after it may hide it once it is there: then the
// camera coming to rest is its arrival.) Returns the picture on arrival.
Capture expectSelected(Display* x, Window window, const Sprite& target, const char* what) {
    Capture shot, previous;
    int onTheWay = 0;
    bool seen = false, arrived = false;
    waitFor(answer_limit, [&] {
        previous = shot;
        if (!capture(x, window, shot))
            return false;
        const double cx = shot.width / 2.0, cy = shot.height / 2.0;
        double sumX = 0, sumY = 0, pixels = 0;
        int colour = -1;
        for (const Sprite& sprite : opaqueSprites(shot)) {
            if (colour >= 0 && sprite.colour != colour)
                return false; // several colours: not (yet) selected
            colour = sprite.colour;
            sumX += sprite.x * sprite.pixels, sumY += sprite.y * sprite.pixels, pixels += sprite.pixels;
        }
        if (colour < 0) {
            arrived = seen && !(shot == previous) && sameScene(shot, previous);
            return arrived;
        }
        if (colour != target.colour)
            failShowing(std::string(what) + ": a skill of another group was selected", shot);
        seen = true;
        const double sx = sumX / pixels, sy = sumY / pixels;
        const double away = distance(sx, sy, cx, cy);
        if (away > 10) {
            // Distance from the line through the clicked place and the centre.
            const double dx = target.x - cx, dy = target.y - cy;
            const double offLine = std::fabs((sx - cx) * dy - (sy - cy) * dx) / std::hypot(dx, dy);
            if (offLine > std::max(6.0, 0.05 * std::hypot(dx, dy)))
                failShowing(std::string(what) + ": the selected skill was not the one under the pointer",
                            shot);
            ++onTheWay;
            return false;
        }
        arrived = true;
        return true;
    });
    if (!arrived)
        failShowing(std::string(what) + ": the skill under the pointer was not selected", shot);
    // At rest the selected skill is exactly in the middle.
    shot = waitUntilStill(x, window, "the camera did not come to rest at the selected skill");
    if (selectionText(shot).empty())
        failShowing(std::string(what) + ": the selected skill's name is not shown", shot);
    std::printf("viewer e2e: %s: selected, seen %d times on the camera's way\n", what, onTheWay);
    return shot;
}

// Waits until no skill is selected (sprites of several groups are opaque
// again) and the camera has come back to rest.
void expectDeselected(Display* x, Window window, const char* what) {
    Capture shot;
    if (!waitFor(answer_limit, [&] {
            if (!capture(x, window, shot))
                return false;
            std::set<int> colours;
            for (const Sprite& sprite : opaqueSprites(shot))
                colours.insert(sprite.colour);
            return colours.size() >= 2;
        }))
        failShowing(what, shot);
    waitUntilStill(x, window, what);
}

void screenPoint(Display* x, Window window, double px, double py, int& rootX, int& rootY) {
    Window child;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), int(std::lround(px)), int(std::lround(py)), &rootX,
                          &rootY, &child);
}

// Moves the pointer as a device would (XTest motion).
void movePointer(Display* x, Window window, double px, double py) {
    int rootX, rootY;
    screenPoint(x, window, px, py, rootX, rootY);
    XTestFakeMotionEvent(x, -1, rootX, rootY, CurrentTime);
    XSync(x, False);
}

// Puts the pointer somewhere without device motion, as pointer warping
// tools, remote desktops and accessibility aids do.
void warpPointer(Display* x, Window window, double px, double py) {
    int rootX, rootY;
    screenPoint(x, window, px, py, rootX, rootY);
    XWarpPointer(x, None, DefaultRootWindow(x), 0, 0, 0, 0, rootX, rootY);
    XSync(x, False);
}

void pressButton(Display* x, unsigned button, bool down) {
    XTestFakeButtonEvent(x, button, down ? True : False, CurrentTime);
    XSync(x, False);
}

// Two new frames: the viewer has read the pointer since it was moved (a
// frame reads it before it handles the events that came meanwhile).
void waitForTwoFrames(Display* x, Window window, const char* what) {
    waitForFrames(x, window, nullptr, what);
    waitForFrames(x, window, nullptr, what);
}

void clickAt(Display* x, Window window, double px, double py, bool warp) {
    if (warp)
        warpPointer(x, window, px, py);
    else
        movePointer(x, window, px, py);
    waitForTwoFrames(x, window, "the viewer stopped drawing after the pointer moved");
    pressButton(x, 1, true);
    pressButton(x, 1, false);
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

    std::error_code noTemporaryFolder;
    std::string folderTemplate =
        (fs::temp_directory_path(noTemporaryFolder) / "quillmere-e2e-XXXXXX").string();
    if (noTemporaryFolder || !mkdtemp(folderTemplate.data()))
        fail("cannot make a temporary folder");
    const fs::path folder = folderTemplate;
    run_folder = folder;
    // The viewer's inputs only: logs of an earlier run in the data folder
    // stay behind.
    const std::set<std::string> inputs = {"config.ini", "SkillTree.xml", "marker.png", "icon.ico"};
    for (const std::string& name : inputs) {
        std::error_code error;
        if (!fs::copy_file(data / name, folder / name, error))
            fail("cannot copy " + (data / name).string() + ": " + error.message());
    }

    Display* x = XOpenDisplay(nullptr);
    if (!x)
        fail("no X display (run under xvfb-run -a)");
    int event, error, major, minor;
    XSetErrorHandler(ignoreVanishedWindows);
    if (!XTestQueryExtension(x, &event, &error, &major, &minor))
        fail("the X server has no XTest extension");

    const auto started = std::chrono::steady_clock::now();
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

    // The first frame: the window shows something. (Until then it is empty,
    // one colour.)
    Capture shown;
    if (!waitFor(start_limit, [&] { return capture(x, window, shown) && !shown.uniform(); }))
        fail("the viewer drew no frames");
    const double firstFrameSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const Capture first = waitForFrames(x, window, nullptr, "the viewer drew no frames");
    std::printf("viewer e2e: first frame shown %.2f s after the start\n", firstFrameSeconds);
    // Keys go to the focused window; without a window manager nobody else
    // gives it the focus.
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XSync(x, False);

    // Picking, with the layout paused so that the skills stay where they
    // were found on the screen.
    tapKey(x, XK_space);
    const Capture still = waitUntilStill(x, window, "the scene did not stand still after Space");
    const double centreX = still.width / 2.0, centreY = still.height / 2.0;
    const double far = still.height * 0.3;
    const Sprite target = chooseSprite(still, far, centreX, centreY, 0);
    clickAt(x, window, target.x, target.y, false);
    const std::vector<std::size_t> name =
        selectionText(expectSelected(x, window, target, "click after device motion"));
    // The selected skill is now in the middle; a click on it deselects it,
    // and the camera goes back to where the skill was found.
    clickAt(x, window, centreX, centreY, false);
    expectDeselected(x, window, "the click on the selected skill did not deselect it");

    // The same skill after a warp. The last device position is the centre:
    // a cursor position that missed the warp would pick there.
    clickAt(x, window, target.x, target.y, true);
    const Capture warped = expectSelected(x, window, target, "click after a warp");
    if (selectionText(warped) != name)
        failShowing("click after a warp: another skill than the one under the pointer was selected", warped);
    clickAt(x, window, centreX, centreY, false);
    expectDeselected(x, window, "the click on the selected skill did not deselect it");

    // A right-button press without motion after a warp turns nothing.
    warpPointer(x, window, still.width * 0.2, still.height * 0.8);
    waitForTwoFrames(x, window, "the viewer stopped drawing after the warp");
    const Capture beforePress = waitUntilStill(x, window, "the scene did not stand still");
    pressButton(x, 3, true);
    waitForTwoFrames(x, window, "the viewer stopped drawing with the right button down");
    pressButton(x, 3, false);
    const Capture afterPress = waitUntilStill(x, window, "the scene did not stand still");
    // A turn from a missed warp moves the whole scene: more than half of the
    // pixels change. The focus still settling from the last glide (a damped
    // spring: it can still move while two frames in a row differ in only a
    // few pixels) has changed up to 28,000 pixels (2%) over the same span on
    // a loaded machine, the press itself a handful.
    if (sceneDifference(beforePress, afterPress) > std::size_t(still.width) * still.height / 10)
        failShowing("a right-button press after a warp turned the camera (" +
                        std::to_string(sceneDifference(beforePress, afterPress)) + " pixels changed)",
                    afterPress);
    tapKey(x, XK_space);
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
