/*
 * Tests the screen-mode side of the engine on the fake platform's mode list. It covers querying
 * resolutions and refresh rates into lists, picking the closest supported rate, the sorted and
 * bounded frequency list, and turning a mode into text. It also covers switching the display mode
 * and restoring the desktop one, including after a failed switch and when the desktop mode cannot
 * be read. The helper mode builds 32-bit modes with four fields marked, and thrownMessage turns a
 * thrown CException into its message so that a test can compare it.
 */
#include "window_fixture.h"

#include "engine/screen.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::CFrequencyList;
using Engine::CResolutionList;
using Engine::CScreenResolution;

// Marks width, height, rate and depth as set; getScreen later hands back modes without the depth
// bit.
Platform::DisplayMode mode(unsigned width, unsigned height, unsigned frequency) {
    Platform::DisplayMode m;
    m.dmPelsWidth = width;
    m.dmPelsHeight = height;
    m.dmDisplayFrequency = frequency;
    m.dmBitsPerPel = 32;
    m.dmFields = Platform::DM_PELSWIDTH | Platform::DM_PELSHEIGHT | Platform::DM_DISPLAYFREQUENCY |
                 Platform::DM_BITSPERPEL;
    return m;
}

// Runs the call and returns the message of the CException it throws ("" when
// it throws none).
template <typename F> std::string thrownMessage(F call) {
    try {
        call();
    } catch (CException* error) {
        std::string message = error->message;
        // The catcher owns the thrown object and deletes it.
        delete error;
        return message;
    }
    return "";
}

using ScreenModes = FakeWindowTest;

TEST_F(ScreenModes, QueryListsResolutionsAndRates) {
    // Listed as a display lists them: largest first, sizes repeated.
    Platform::Fake::setModes({mode(1024, 768, 60), mode(800, 600, 75), mode(800, 600, 60), mode(640, 480, 60),
                              mode(800, 600, 75)});
    CResolutionList resolutions;
    CFrequencyList frequencies;
    // Only modes of at least 800 x 600 are kept, so 640 x 480 is dropped; the repeated 800 x 600
    // at 75 is merged, so each size lists each rate once.
    Engine::context.queryScreen(&resolutions, &frequencies, 800, 600, 0);
    EXPECT_EQ(std::string(resolutions.list().c_str()), "800*600 (75, 60)\n1024*768 (60)\n");
    // Frequencies come out ascending, gathered over all kept modes.
    EXPECT_EQ(std::string(frequencies.list().c_str()), "60 hz\n75 hz");
    // Each rate knows its place in the frequency list.
    const CScreenResolution* first = resolutions[0];
    ASSERT_EQ(first->rateCount, 2u);
    // The 800 x 600 rates go 75 then 60, with 75 at index 1 and 60 at index 0 of the frequency
    // list.
    EXPECT_EQ(first->rates->frequencyIndex, 1);
    EXPECT_EQ(first->rates->next->frequencyIndex, 0);

    CResolutionList fast;
    // A minimum rate of 70 keeps only the 75 Hz mode; with no frequency list given, its index
    // reads 0.
    Engine::context.queryScreen(&fast, nullptr, 0, 0, 70);
    EXPECT_EQ(std::string(fast.list().c_str()), "800*600 (75)\n");
    EXPECT_EQ(fast[0]->rates->frequencyIndex, 0);

    // countScreenModes counts the raw list, the repeat and the small mode included: 5.
    EXPECT_EQ(Engine::context.countScreenModes(), 5u);
    // getScreen(index) returns a new mode the caller owns, held here in unique_ptr; its depth bit
    // is not marked, and an index past the end gives null.
    std::unique_ptr<Platform::DisplayMode> last(Engine::context.getScreen(4));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->dmPelsWidth, 800u);
    EXPECT_EQ(last->dmFields,
              Platform::DM_PELSWIDTH | Platform::DM_PELSHEIGHT | Platform::DM_DISPLAYFREQUENCY);
    EXPECT_EQ(Engine::context.getScreen(5), nullptr);

    // With no display, the count is 0 and the query lists nothing.
    Platform::Fake::noDisplay(true);
    EXPECT_EQ(Engine::context.countScreenModes(), 0u);
    CResolutionList none;
    Engine::context.queryScreen(&none, nullptr, 0, 0, 0);
    EXPECT_EQ(std::string(none.list().c_str()), "");
}

TEST(ScreenResolution, ClosestPossibleRate) {
    CScreenResolution resolution(mode(1024, 768, 0));
    // With no rates yet, the closest rate is 0, and so is the created mode's frequency.
    EXPECT_EQ(resolution.closestPossibleRate(60), 0);
    EXPECT_EQ(resolution.createDisplayMode(0).frequency, 0);
    for (short rate : {60, 85, 75, 85})
        resolution.insertFrequency(rate);
    EXPECT_EQ(resolution.rateCount, 3u);
    EXPECT_TRUE(resolution.supported(75));
    EXPECT_FALSE(resolution.supported(70));
    const struct {
        short asked, given;
    } cases[] = {{70, 75}, {100, 85}, {0, 85}, {50, 60}, {60, 60}, {85, 85}, {76, 85}};
    for (const auto& c : cases)
        EXPECT_EQ(resolution.closestPossibleRate(c.asked), c.given) << c.asked;
    // createDisplayMode keeps the size and takes the closest rate, 70 becoming 75.
    const Engine::TDisplayMode chosen = resolution.createDisplayMode(70);
    EXPECT_EQ(chosen.width, 1024u);
    EXPECT_EQ(chosen.height, 768u);
    EXPECT_EQ(chosen.frequency, 75);

    // Width first, then height, unsigned.
    EXPECT_TRUE(resolution < mode(1280, 600, 0));
    EXPECT_TRUE(resolution > mode(1024, 600, 0));
    EXPECT_FALSE(resolution < mode(1024, 768, 0));
    EXPECT_FALSE(resolution > mode(1024, 768, 0));
}

TEST(FrequencyList, SortedBoundedAndChecked) {
    CFrequencyList list;
    EXPECT_EQ(std::string(list.list().c_str()), "");
    // An empty list throws on any lookup.
    EXPECT_EQ(thrownMessage([&] { list.get(0); }), "illegal index-lookup");
    // Inserted out of order and with a repeat; the list keeps them sorted and unique as 60, 75,
    // 85.
    for (short rate : {75, 60, 75, 85})
        list.insert(rate);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.find(60), 0);
    EXPECT_EQ(list.find(85), 2);
    // find gives the index, or -1 when the rate is absent.
    EXPECT_EQ(list.find(70), -1);
    EXPECT_EQ(list.get(1), 75);
    EXPECT_EQ(thrownMessage([&] { list.get(list.count()); }), "illegal index-lookup");

    CFrequencyList full;
    // Fills all 255 places.
    for (short rate = 1; rate <= 255; ++rate)
        full.insert(rate);
    EXPECT_EQ(full.count(), 255);
    EXPECT_EQ(thrownMessage([&] { full.insert(300); }), "frequency-list-capacity exceeded");
    // The capacity is checked before the duplicate test.
    EXPECT_EQ(thrownMessage([&] { full.insert(7); }), "frequency-list-capacity exceeded");
    EXPECT_EQ(full.count(), 255);
    EXPECT_EQ(full.get(254), 255);
}

TEST(ModeText, OnlyTheMarkedFields) {
    Platform::DisplayMode m = mode(800, 600, 60);
    // Only fields marked in dmFields are printed; bits per pixel is not printed even when marked,
    // so that mode gives the empty string.
    EXPECT_EQ(std::string(Engine::mode2str(m).c_str()), "width=800\nheight=600\nfrequency=60\n");
    m.dmFields = Platform::DM_PELSWIDTH | Platform::DM_PELSHEIGHT;
    EXPECT_EQ(std::string(Engine::mode2str(m).c_str()), "width=800\nheight=600\n");
    m.dmFields = Platform::DM_BITSPERPEL;
    EXPECT_EQ(std::string(Engine::mode2str(m).c_str()), "");
}

TEST_F(ScreenModes, SwitchingAndRestoring) {
    Platform::Fake::setModes({mode(1024, 768, 60), mode(800, 600, 60), mode(800, 600, 75)});
    Engine::CContext& context = Engine::context;
    // setScreen marks width, height and rate in the requested mode, which applyScreen then
    // switches to.
    Engine::TDisplayMode wanted{800, 600, 75};
    context.setScreen(wanted);
    EXPECT_EQ(context.requestedMode.dmFields,
              Platform::DM_PELSWIDTH | Platform::DM_PELSHEIGHT | Platform::DM_DISPLAYFREQUENCY);
    ASSERT_TRUE(context.applyScreen());
    EXPECT_TRUE(context.modeChanged);
    EXPECT_TRUE(context.isCurrent(mode(800, 600, 75)));
    Platform::DisplayMode now;
    EXPECT_TRUE(context.getScreen(now));
    EXPECT_EQ(now.dmPelsWidth, 800u);
    unsigned width = 0, height = 0;
    context.getScreenSize(width, height);
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(context.getRefreshRate(), 75);

    // resetScreen restores the desktop mode, 1024 x 768 at 60.
    context.resetScreen();
    EXPECT_FALSE(context.modeChanged);
    EXPECT_TRUE(context.isCurrent(mode(1024, 768, 60)));
    context.getScreenSize(width, height);
    EXPECT_EQ(width, 1024u);
    const int switches = Platform::Fake::modeChanges();
    context.resetScreen(); // nothing changed: nothing to restore
    EXPECT_EQ(Platform::Fake::modeChanges(), switches);

    // A failed switch leaves the desktop mode in place.
    Platform::Fake::failModeChanges(true);
    EXPECT_FALSE(context.applyScreen());
    EXPECT_FALSE(context.modeChanged);
    ASSERT_NE(openWindow(), nullptr);
    // applyWindowScreen with 0 fails too, and neither failed call marks the mode as changed.
    EXPECT_FALSE(context.applyWindowScreen(0));
    EXPECT_FALSE(context.modeChanged);
    EXPECT_TRUE(context.isCurrent(mode(1024, 768, 60)));
}

// A switch that fails after one that succeeded leaves the program's mode in
// force: it is still marked as changed, and closing restores the desktop.
TEST_F(ScreenModes, FailedSecondSwitchStillRestoresTheDesktopOnClose) {
    Platform::Fake::setModes({mode(1024, 768, 60), mode(800, 600, 60), mode(640, 480, 60)});
    Engine::CContext& context = Engine::context;
    ASSERT_NE(openWindow(), nullptr);
    const struct {
        const char* name;
        // Each case makes a second switch that fails while 800 x 600 is in force.
        bool (*secondSwitch)(Engine::CContext&);
    } cases[] = {
        {"applyScreen",
         [](Engine::CContext& c) {
             c.setScreen(Engine::TDisplayMode{640, 480, 60});
             return c.applyScreen();
         }},
        {"applyWindowScreen", [](Engine::CContext& c) { return c.applyWindowScreen(60); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context.setScreen(Engine::TDisplayMode{800, 600, 60});
        ASSERT_TRUE(context.applyScreen());
        Platform::Fake::failModeChanges(true);
        EXPECT_FALSE(c.secondSwitch(context));
        // The failure does not clear modeChanged, so the earlier switch is still remembered for
        // restoring.
        EXPECT_TRUE(context.modeChanged);
        EXPECT_TRUE(context.isCurrent(mode(800, 600, 60)));
        Platform::DisplayMode now;
        EXPECT_TRUE(context.getScreen(now));
        EXPECT_EQ(now.dmPelsWidth, 800u);

        Platform::Fake::failModeChanges(false);
        // resetScreen then returns to 1024 x 768.
        context.resetScreen();
        EXPECT_FALSE(context.modeChanged);
        unsigned width = 0, height = 0;
        context.getScreenSize(width, height);
        EXPECT_EQ(width, 1024u);
        EXPECT_EQ(height, 768u);
    }

    // The same through closing the window.
    context.setScreen(Engine::TDisplayMode{800, 600, 60});
    ASSERT_TRUE(context.applyScreen());
    Platform::Fake::failModeChanges(true);
    context.setScreen(Engine::TDisplayMode{640, 480, 60});
    EXPECT_FALSE(context.applyScreen());
    Platform::Fake::failModeChanges(false);
    // close restores the desktop mode the same way.
    context.close();
    unsigned width = 0, height = 0;
    context.getScreenSize(width, height);
    EXPECT_EQ(width, 1024u);
    EXPECT_FALSE(context.modeChanged);
}

TEST_F(ScreenModes, UnreadableDesktopModeAssumes800x600) {
    Platform::Fake::noDisplay(true);
    // When the desktop mode cannot be read, 800 x 600 is taken as current and an error box is
    // shown.
    EXPECT_TRUE(Engine::context.isCurrent(mode(800, 600, 0)));
    const auto messages = Platform::capturedMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "CContext_Error: unable to retrieve initial screen setting!");
    EXPECT_EQ(messages.back().caption, "error");
}

} // namespace
