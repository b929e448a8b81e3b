/*
 * Tests CDisplay through RecordingRenderer, which logs each renderer call the display makes into a
 * shared list and can fail context creation on request, so each test compares that list with the
 * expected order. The frame function recordingFrame writes what it sees into the global script.
 * Before each test the DisplayLoop fixture resets the script, the log and the queued results, and
 * places the window at 0, 0, 1024 x 768. The tests cover one pass of execute, how the loop ends on
 * a false frame, a close or a quit, focus polling while the mouse is locked, which part of create
 * failed, and client metrics, regions and pick.
 */
#include "window_fixture.h"

#include "engine/display.h"
#include "engine/timing.h"
#include "platform/window_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Stands in for the GL renderer: records the calls the display makes and
// fails context creation on request.
class RecordingRenderer {
public:
    // The first test expects it to point at the display just constructed.
    static RecordingRenderer* global_instance;
    // Every logged call in order; tests clear it before the part they check.
    static std::vector<std::string> calls;
    // Results of the next createContext calls (true, or an error code).
    static std::vector<int> contextResults;
    // Code of the last createContext: 0 on success, else the value taken from contextResults.
    static int error_code;
    // Last viewport passed to setRegion.
    static Platform::Rect region;
    static Engine::VisualEnum::eDepthTest depthTest;
    // Copies of the last loaded matrices, converted to float.
    static float modelview[16];
    static float projection[16];

    Platform::Window window = nullptr;
    // Config of the last createContext call, kept even when that call fails.
    Engine::TVisualConfig request{};

    // Logs the call, then takes the front of contextResults as its outcome: with {1} the first
    // call fails with code 1 and the next, finding the queue empty, succeeds; only a success
    // stores the target window.
    bool createContext(Platform::Window target, Engine::TVisualConfig& config) {
        calls.push_back("context");
        request = config;
        error_code = 0;
        if (!contextResults.empty()) {
            error_code = contextResults.front();
            contextResults.erase(contextResults.begin());
        }
        if (error_code != 0)
            return false;
        window = target;
        return true;
    }
    static int getErrorCode() { return error_code; }
    // Names code -5 so the create test can check the whole message; every other code reads
    // "other".
    static const char* getErrorStr() { return error_code == -5 ? "ERR_CONTEXT_CREATION_FAILED" : "other"; }
    static void setRegion(const Platform::Rect& r) {
        calls.push_back("region");
        region = r;
    }
    template <typename T> void loadModelview(const T* m) {
        for (int i = 0; i < 16; ++i)
            modelview[i] = float(m[i]);
    }
    template <typename T> static void loadProjection(const T* m) {
        for (int i = 0; i < 16; ++i)
            projection[i] = float(m[i]);
    }
    static void setDepthTest(Engine::VisualEnum::eDepthTest mode) { depthTest = mode; }
    void nextFrame() { calls.push_back("swap"); }
    // Logs destroy and forgets the window.
    void destroyContext() {
        calls.push_back("destroy");
        window = nullptr;
    }
    static void unbindFrameBufferObject() { calls.push_back("unbind"); }
};

RecordingRenderer* RecordingRenderer::global_instance = nullptr;
std::vector<std::string> RecordingRenderer::calls;
std::vector<int> RecordingRenderer::contextResults;
int RecordingRenderer::error_code = 0;
Platform::Rect RecordingRenderer::region{};
Engine::VisualEnum::eDepthTest RecordingRenderer::depthTest = Engine::VisualEnum::DepthTestOff;
float RecordingRenderer::modelview[16];
float RecordingRenderer::projection[16];

} // namespace

// Gives the renderer the name that create's failure text shows, as in "System Recording returns
// (-5)".
template <> struct Engine::TRendererName<RecordingRenderer> {
    static constexpr const char* value = "Recording";
};

namespace {

using Display = Engine::CDisplay<RecordingRenderer>;
using Calls = std::vector<std::string>;

// What the frame functions see and do, reset by the fixture.
struct FrameScript {
    // Passes of the frame function so far; inside it the first pass counts as 1.
    int frames = 0;
    int stopAt = 0; // the frame that returns false
    // Clock reading at the previous frame, used to see that each pass advanced it.
    std::uint64_t lastClock = 0;
    bool clockUpdatedEachFrame = true;
    std::vector<bool> keySeen;           // state of 'K' at each frame
    std::vector<bool> mouseFocused;      // the mouse's focus at each frame
    Platform::Window closeAt1 = nullptr; // the user closes this during frame 1
} script;

// Records the pass and whether the clock moved since the last one. With stopAt 3 it returns true,
// true, false; with stopAt 0 it never returns false.
bool recordingFrame() {
    ++script.frames;
    RecordingRenderer::calls.push_back("frame");
    if (Engine::timing.lastTicks == script.lastClock)
        script.clockUpdatedEachFrame = false;
    script.lastClock = Engine::timing.lastTicks;
    script.keySeen.push_back(Engine::input.state['K'] != 0);
    script.mouseFocused.push_back(Engine::mouse.isFocused());
    // Focus that only the loop's poll takes away again.
    Engine::mouse.setFocused(true);
    // Queues the close from inside frame 1, so the loop meets it while handling that pass's
    // messages.
    if (script.frames == 1 && script.closeAt1)
        Platform::Fake::closeWindow(script.closeAt1);
    return script.frames != script.stopAt;
}

class DisplayLoop : public FakeWindowTest {
protected:
    // Places the window at 0, 0 with 1024 x 768 before each test, so the sizes create produces
    // below are known.
    void SetUp() override {
        FakeWindowTest::SetUp();
        script = FrameScript();
        RecordingRenderer::calls.clear();
        RecordingRenderer::contextResults.clear();
        Engine::context.locateWindow(0, 0, 1024, 768);
    }
    // Unlocks a mouse that a test left locked, so the lock does not carry into the next test.
    void TearDown() override {
        if (Engine::mouse.isLocked())
            Engine::mouse.unlock();
        FakeWindowTest::TearDown();
    }
};

TEST_F(DisplayLoop, EachPassRunsClockFrameMessagesAndSwapInOrder) {
    Display display;
    EXPECT_EQ(RecordingRenderer::global_instance, &display);
    ASSERT_TRUE(display.create("loop", true));
    // Takes the messages that creation queued, then clears the log, so only the loop's own calls
    // are compared.
    Engine::context.handleEvents();
    RecordingRenderer::calls.clear();

    Platform::Fake::keyDown(Engine::context.window, 'K');
    script.stopAt = 3;
    display.assign(recordingFrame);
    display.execute();
    // Three passes of frame then swap; the false from pass 3 ends the loop after that pass's swap.
    EXPECT_EQ(RecordingRenderer::calls, (Calls{"frame", "swap", "frame", "swap", "frame", "swap"}));
    EXPECT_TRUE(script.clockUpdatedEachFrame);
    // Messages are handled after the frame function of the same pass.
    EXPECT_EQ(script.keySeen, (std::vector<bool>{false, true, true}));
    EXPECT_FALSE(Engine::context.closing);
}

TEST_F(DisplayLoop, FalseOnFirstFrameStillDrainsAndSwaps) {
    Display display;
    ASSERT_TRUE(display.create("loop", true));
    Engine::context.handleEvents();
    RecordingRenderer::calls.clear();
    Platform::Fake::keyDown(Engine::context.window, 'K');
    script.stopAt = 1;
    display.assign(recordingFrame);
    display.execute();
    // The false ends the loop, yet that pass still swaps and handles the queued key, which the
    // input state shows afterwards.
    EXPECT_EQ(RecordingRenderer::calls, (Calls{"frame", "swap"}));
    EXPECT_TRUE(Engine::input.state['K']);
}

TEST_F(DisplayLoop, WithoutFrameFunctionNothingHappens) {
    Display display;
    ASSERT_TRUE(display.create("loop", true));
    Engine::context.handleEvents();
    RecordingRenderer::calls.clear();
    Platform::Fake::keyDown(Engine::context.window, 'K');
    // Without assign, execute returns at once: no swap, and the key press stays queued.
    display.execute();
    EXPECT_TRUE(RecordingRenderer::calls.empty());
    Platform::Message message;
    EXPECT_TRUE(Platform::peekMessage(message, nullptr, 0, 0, Platform::PM_NOREMOVE));
    EXPECT_EQ(message.message, Platform::WM_KEYDOWN);
}

TEST_F(DisplayLoop, CloseMessageClosesTheDisplayAndEndsTheLoop) {
    Display display;
    ASSERT_TRUE(display.create("loop", true));
    Engine::context.handleEvents();
    RecordingRenderer::calls.clear();
    Platform::Window window = Engine::context.window;
    script.closeAt1 = window;
    display.assign(recordingFrame);
    display.execute(); // a quit message would throw here
    // The close is taken from the queue, not dispatched: context first,
    // then the window; the next pass calls no frame function.
    EXPECT_EQ(RecordingRenderer::calls, (Calls{"frame", "destroy", "swap", "swap"}));
    EXPECT_EQ(script.frames, 1);
    EXPECT_TRUE(Engine::context.closing);
    EXPECT_FALSE(Platform::isWindow(window));
    // The close also destroys the window and unregisters its class.
    EXPECT_FALSE(Platform::isWindowClass(Engine::CContext::ClassName));
}

TEST_F(DisplayLoop, ClosedByWindowProcedureCallsNoFurtherFrame) {
    Display display;
    ASSERT_TRUE(display.create("loop", true));
    Engine::context.handleEvents();
    Engine::context.close(); // as the window procedure's close does
    RecordingRenderer::calls.clear();
    display.assign(recordingFrame);
    display.execute();
    // A context that is already closing when execute starts gets a single swap and no frame call.
    EXPECT_EQ(RecordingRenderer::calls, (Calls{"swap"}));
    EXPECT_EQ(script.frames, 0);
}

TEST_F(DisplayLoop, QuitMessageIsAnEventHandlingError) {
    Display display;
    ASSERT_TRUE(display.create("loop", true));
    Platform::postQuitMessage(0);
    display.assign(recordingFrame);
    std::string text;
    try {
        // A quit message met while handling events throws a CException, which the catcher must
        // delete.
        display.execute();
    } catch (CException* error) {
        text = error->text;
        delete error;
    }
    // The text names the file and method that threw, then the quoted reason.
    EXPECT_EQ(text, "Exception in line 615 of engine/display.tpl::execute()\n\"event-handling error\"");

    // Once the application is shutting down the process ends quietly.
    auto quitWhileShuttingDown = [&] {
        application_shutting_down = true;
        Platform::postQuitMessage(0);
        display.execute();
        std::_Exit(3);
    };
    EXPECT_EXIT(quitWhileShuttingDown(), testing::ExitedWithCode(0), "");
}

TEST_F(DisplayLoop, FocusIsPolledEveryFifthPassWhileTheMouseIsLocked) {
    Display display;
    ASSERT_TRUE(display.create("loop", true));
    Engine::context.handleEvents();
    // Another program has the focus; no focus message reaches the loop, so
    // only the poll can take the mouse's focus away.
    Platform::Fake::setFocus(nullptr);
    Engine::context.handleEvents();
    display.assign(recordingFrame);
    script.stopAt = 11;
    Engine::mouse.setFocused(true);
    display.execute();
    // Unlocked, there is no poll: the frame's own setFocused(true) holds at all 11 passes.
    EXPECT_EQ(script.mouseFocused, std::vector<bool>(11, true));

    // Once locked, the poll finds the window unfocused and clears the mouse's focus before the
    // frame runs; the frame sets it again, so only the polled passes see false.
    Engine::mouse.lock();
    script = FrameScript();
    script.stopAt = 12;
    Engine::mouse.setFocused(true);
    display.execute();
    std::vector<bool> expected(12, true);
    expected[0] = expected[5] = expected[10] = false; // passes 1, 6 and 11
    EXPECT_EQ(script.mouseFocused, expected);
}

TEST_F(DisplayLoop, CreateReportsWhichPartFailed) {
    {
        Platform::Fake::failWindowCreation(true);
        Display display;
        // Window failure: windowFailed is set, and the text gives the context's code and error
        // name.
        EXPECT_FALSE(display.create("x", false));
        EXPECT_TRUE(display.windowFailed);
        EXPECT_EQ(std::string(display.errorStr().c_str()), "Context returns (2): ERR_WINDOW_CREATION_FAILED");
        Platform::Fake::failWindowCreation(false);
    }
    {
        // Context failure with -5: the window was made, so windowFailed stays false, and the text
        // names the renderer through TRendererName.
        RecordingRenderer::contextResults = {-5};
        Display display;
        EXPECT_FALSE(display.create("x", false));
        EXPECT_FALSE(display.windowFailed);
        EXPECT_EQ(std::string(display.errorStr().c_str()),
                  "System Recording returns (-5): ERR_CONTEXT_CREATION_FAILED");
        // The window went again, and the context can make a new one.
        EXPECT_EQ(Engine::context.window, nullptr);
        EXPECT_FALSE(Engine::context.closing);
        EXPECT_FALSE(Platform::isWindowClass(Engine::CContext::ClassName));
    }
    {
        // A retry gets a fresh window; a renderer that keeps asking is not
        // retried without end.
        RecordingRenderer::contextResults = {1};
        RecordingRenderer::calls.clear();
        Display display;
        // The samples asked for reach the renderer's request on the successful retry.
        display.bufferConfig.samples = 4;
        ASSERT_TRUE(display.create("x", false));
        // Two context calls: the queued 1 failed once, then the retry succeeded.
        EXPECT_EQ(std::count(RecordingRenderer::calls.begin(), RecordingRenderer::calls.end(), "context"), 2);
        EXPECT_EQ(display.request.samples, 4);
        display.close();
        Engine::context = Engine::CContext();
        // Six queued failures: create gives up after three attempts, leaving three results unused,
        // and again drops the window.
        RecordingRenderer::contextResults = {1, 1, 1, 1, 1, 1};
        EXPECT_FALSE(display.create("x", false));
        EXPECT_EQ(RecordingRenderer::contextResults.size(), 3u);
        EXPECT_EQ(Engine::context.window, nullptr);
    }
}

TEST_F(DisplayLoop, ClientMetricsRegionsAndPick) {
    Display display;
    EXPECT_EQ(display.bufferConfig.colorBits, 24);
    EXPECT_EQ(display.bufferConfig.stencilBits, 4);
    ASSERT_TRUE(display.create("x", true));
    // The first viewport covers the outer window.
    EXPECT_EQ(RecordingRenderer::region.right, 1024);
    EXPECT_EQ(RecordingRenderer::region.top, 768);
    EXPECT_EQ(display.clientWidth(), 1024);
    EXPECT_EQ(display.clientHeight(), 768);
    // pixelAspect is client width over height, 1024 / 768.
    EXPECT_FLOAT_EQ(display.pixelAspect, 1024.0f / 768.0f);

    // transform maps fractions to client pixels as left x0 * width, top y1 * height, right x1 *
    // width, bottom y0 * height, truncated; for 0.8, 0.85 that gives left 819 from 819.2 and
    // bottom 652 from 652.8.
    const struct {
        float x0, y0, x1, y1;
        Platform::Rect expected;
    } cases[] = {{0, 0, 1, 1, {0, 768, 1024, 0}},
                 {0.8f, 0.85f, 1, 1, {819, 768, 1024, 652}},
                 {0.25f, 0.5f, 0.5f, 0.75f, {256, 576, 512, 384}}};
    for (const auto& c : cases) {
        const Platform::Rect r = display.transform(Math::CRect<float>(c.x0, c.y0, c.x1, c.y1));
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }

    // pick on an orthographic aspect sets the region from its fractions, loads its matrices and
    // turns depth testing off.
    Engine::COrthographicAspect<float> overlay;
    overlay.region.set(0.8f, 0.85f, 1, 1);
    overlay.modelview[12] = 5;
    overlay.projection[0] = 2;
    for (int i = 0; i < 16; ++i)
        overlay.inverseModelview[i] = float(100 + i);
    float before[16];
    for (int i = 0; i < 16; ++i)
        before[i] = Engine::environment_matrix[i];
    display.pick(overlay);
    EXPECT_EQ(RecordingRenderer::region.left, 819);
    EXPECT_EQ(RecordingRenderer::region.bottom, 652);
    EXPECT_EQ(RecordingRenderer::modelview[12], 5);
    EXPECT_EQ(RecordingRenderer::projection[0], 2);
    EXPECT_EQ(RecordingRenderer::depthTest, Engine::VisualEnum::DepthTestOff);
    // pick copies the first 11 inverse-modelview entries into environment_matrix; the last 5 keep
    // their earlier values.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(Engine::environment_matrix[i], float(100 + i));
    for (int i = 11; i < 16; ++i)
        EXPECT_EQ(Engine::environment_matrix[i], before[i]);

    // With a fixed region, pick sets no region and logs nothing, and a plain aspect switches depth
    // testing to less-or-equal.
    display.fixedRegion = true;
    RecordingRenderer::calls.clear();
    display.pick(Engine::CAspect<float>());
    EXPECT_TRUE(RecordingRenderer::calls.empty());
    EXPECT_EQ(RecordingRenderer::depthTest, Engine::VisualEnum::DepthTestLessEqual);

    // Drawing into a frame-buffer object keeps the client metrics until it
    // is unbound.
    display.frameBufferBound = true;
    // While a frame buffer is bound, the new size is held apart: clientDims stays 1024 while
    // clientWidth already gives 640, and unbinding copies 640 x 480 in.
    display.resizeWindow(640, 480);
    EXPECT_EQ(display.clientDims[0], 1024);
    EXPECT_EQ(display.clientWidth(), 640);
    display.unbindFrameBuffer();
    EXPECT_FALSE(display.frameBufferBound);
    EXPECT_EQ(display.clientDims[0], 640);
    EXPECT_EQ(display.clientDims[1], 480);
    // With no frame buffer bound, setSize writes clientDims at once.
    display.setSize(800, 600);
    EXPECT_EQ(display.clientDims[0], 800);

    // terminate leaves the context closing.
    display.terminate();
    EXPECT_TRUE(Engine::context.closing);
    display.close(); // again: nothing left to close
}

} // namespace
