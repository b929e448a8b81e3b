#include "engine/profiler.h"

#include "engine/timing.h"
#include "general/timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace P = Engine::Profiler;

// Counts the profiler's calls.
class CCountingGraph : public P::CGraph {
public:
    int draws = 0;
    int updates = 0;
    void draw() override { ++draws; }
    void update() override { ++updates; }
    void install() override { P::orthographic_graphs.append(this); }
    void uninstall() override { P::orthographic_graphs.remove(this); }
};

std::vector<float> values(const CArray<float>& history) {
    return std::vector<float>(history.pointer(), history.pointer() + history.length());
}

// Puts the process-wide profiler state back to its start-up values.
class Profiler : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        P::stop();
        P::fps_data = P::CData();
        P::time_data = P::CData();
        P::record = false;
        P::current_time = 0;
        P::last_change = 0;
        P::orthographic_graphs.flush();
        P::perspective_graphs.flush();
        P::Config::setRecordInterval(0.5f);
        P::Config::setChannelResolution(64);
        Engine::timing.delta = 0;
    }

    // One frame step of elapsed seconds with the frame clock at delta.
    static void frame(float elapsed, float delta) {
        Engine::timing.delta = delta;
        P::update(elapsed);
    }

    static std::uint64_t ticks(double seconds) {
        return std::uint64_t(seconds * double(timer().getTicksPerSecond()));
    }
};

TEST_F(Profiler, FrameRateIsRecordedEveryHalfSecond) {
    CCountingGraph graph;
    graph.install();
    frame(0.125f, 0.125f);
    ASSERT_EQ(P::fps_data.groups(), 1u);
    ASSERT_EQ(P::fps_data.group(0).channels(), 1u);
    const P::CChannel& rate = P::fps_data.group(0).channel(0);
    EXPECT_EQ(P::fps_data.group(0).name, "FPS");
    EXPECT_EQ(rate.name, "FPS");
    const float blue[3] = {0.8f, 0.85f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(P::fps_data.group(0).color[i], blue[i]);
        EXPECT_EQ(rate.color[i], blue[i]);
    }

    // Four steps reach exactly the interval: no record yet.
    for (int i = 0; i < 3; ++i)
        frame(0.125f, 0.125f);
    EXPECT_FALSE(P::record);
    EXPECT_EQ(graph.updates, 0);

    // The fifth records, and the fresh channel writes zeros.
    frame(0.125f, 0.125f);
    EXPECT_TRUE(P::record);
    EXPECT_EQ(graph.updates, 1);
    EXPECT_NE(P::lastChange(), 0u);
    EXPECT_EQ(rate.history.length(), 64u);
    EXPECT_EQ(rate.history.last(), 0.0f);
    EXPECT_EQ(rate.minimum_history.last(), 0.0f);
    EXPECT_EQ(rate.maximum_history.last(), 0.0f);

    // The ninth records four frames at 8 per second.
    for (int i = 0; i < 4; ++i)
        frame(0.125f, 0.125f);
    EXPECT_EQ(graph.updates, 2);
    EXPECT_FLOAT_EQ(rate.history.last(), 8.0f);
    EXPECT_FLOAT_EQ(rate.minimum_history.last(), 8.0f);
    EXPECT_FLOAT_EQ(rate.maximum_history.last(), 8.0f);
    EXPECT_EQ(rate.history[62], 0.0f);

    // A step of delta 0 adds no rate but counts as a frame.
    frame(0.125f, 0.125f);
    frame(0.125f, 0);
    frame(0.125f, 0);
    frame(0.125f, 0.25f);
    EXPECT_FLOAT_EQ(rate.history.last(), (8.0f + 4.0f) / 4);
    EXPECT_FLOAT_EQ(rate.minimum_history.last(), 0.0f);
    EXPECT_FLOAT_EQ(rate.maximum_history.last(), 8.0f);

    // The same channel is kept, and the graph is drawn on request.
    EXPECT_EQ(&P::fps_data.group(0).channel(0), &rate);
    P::renderOrthographic();
    P::renderPerspective();
    EXPECT_EQ(graph.draws, 1);
    graph.uninstall();
}

TEST_F(Profiler, LongStepRecordsRepeatedlyAndEndsForAnyInterval) {
    frame(0.6f, 0.1f); // first record: zeros
    frame(0.1f, 0.1f);
    frame(1.0f, 0.1f); // 1.2: records twice, the second finds no frames
    const P::CChannel& rate = P::fps_data.group(0).channel(0);
    EXPECT_FLOAT_EQ(rate.history[62], 10.0f);
    EXPECT_EQ(rate.history[63], 0.0f);
    EXPECT_NEAR(P::current_time, 0.2f, 1e-5f);

    // A step far beyond the history's span ends, leaving only zeros.
    frame(0.1f, 0.1f);
    frame(1e9f, 0.1f);
    for (float sample : values(rate.history))
        EXPECT_EQ(sample, 0.0f);
    EXPECT_LT(P::current_time, 0.5f);

    // Without a positive interval every step records once.
    P::Config::setRecordInterval(0);
    frame(0.1f, 0.5f);
    EXPECT_FLOAT_EQ(rate.history.last(), 2.0f);
    frame(0.1f, 0.25f);
    EXPECT_FLOAT_EQ(rate.history.last(), 4.0f);
}

TEST_F(Profiler, ChannelSamplesTicksValuesOrBoth) {
    struct Case {
        const char* what;
        double tickSeconds[2]; // per frame
        float values[2];       // per frame
        float mean, lowest, highest;
    };
    const Case cases[] = {
        {"timing", {0.1, 0.2}, {0, 0}, 0.15f, 0.1f, 0.2f},
        {"value", {0, 0}, {3, 5}, 4, 3, 5},
        {"both", {0.5, 1.5}, {2, 0.25f}, 2.125f, 0.25f, 2},
    };
    for (const Case& c : cases) {
        P::CChannel channel;
        channel.advance(); // fresh: the first period records zeros
        EXPECT_EQ(channel.history.last(), 0.0f) << c.what;
        for (int f = 0; f < 2; ++f) {
            channel.accumulatei(ticks(c.tickSeconds[f]));
            channel.accumulate(c.values[f]);
            channel.nextFrame();
        }
        channel.advance();
        EXPECT_NEAR(channel.history.last(), c.mean, 1e-5f) << c.what;
        EXPECT_NEAR(channel.minimum_history.last(), c.lowest, 1e-5f) << c.what;
        EXPECT_NEAR(channel.maximum_history.last(), c.highest, 1e-5f) << c.what;
        EXPECT_EQ(channel.frames, 0u);
        EXPECT_EQ(channel.periodTicks, 0u);
        EXPECT_FALSE(channel.fresh);
    }
}

TEST_F(Profiler, ResolutionChangesKeepRealSamples) {
    P::CChannel channel;
    channel.fresh = false;
    for (int i = 1; i <= 64; ++i) {
        channel.accumulate(float(i));
        channel.nextFrame();
        channel.advance();
    }
    // Shrinking keeps the newest samples and zeroes none of them.
    channel.setResolution(4);
    EXPECT_EQ(values(channel.history), (std::vector<float>{61, 62, 63, 64}));
    EXPECT_EQ(values(channel.maximum_history), (std::vector<float>{61, 62, 63, 64}));
    // Growing keeps them all and appends zeros.
    channel.setResolution(6);
    EXPECT_EQ(values(channel.minimum_history), (std::vector<float>{61, 62, 63, 64, 0, 0}));
    // The all-ones length changes nothing.
    channel.setResolution(0xFFFFFFFFu);
    EXPECT_EQ(channel.history.length(), 6u);
    EXPECT_EQ(channel.history[3], 64.0f);

    // A single slot is rewritten each period; no slot records nothing.
    channel.setResolution(1);
    channel.accumulate(7);
    channel.nextFrame();
    channel.advance();
    EXPECT_EQ(values(channel.history), std::vector<float>{7});
    channel.setResolution(0);
    channel.accumulate(7);
    channel.advance();
    EXPECT_EQ(channel.history.length(), 0u);
    EXPECT_EQ(channel.periodValue, 7.0f); // nothing was closed

    // The setting reaches every channel of both data sets.
    P::time_data.openChannel(1, 2);
    P::Config::setChannelResolution(8);
    EXPECT_EQ(P::time_data.resolution(), 8u);
    EXPECT_EQ(P::time_data.group(1).resolution, 8u);
    EXPECT_EQ(P::time_data.group(1).channel(2).maximum_history.length(), 8u);
    EXPECT_EQ(P::time_data.group(0).resolution, 8u);
    EXPECT_EQ(P::time_data.openChannel(3, 0)->history.length(), 8u);
}

TEST_F(Profiler, OpeningGrowsGroupsAndChannelsKeepingTheirData) {
    P::CData data;
    P::CChannel* opened = data.openChannel(2, 1);
    ASSERT_EQ(data.groups(), 3u);
    EXPECT_EQ(data.countChannels(), 2u);
    EXPECT_EQ(data.group(0).channels(), 0u);
    EXPECT_EQ(opened, &data.group(2).channel(1));
    EXPECT_EQ(data.group(2).channel(0).color[0], 1.0f);
    EXPECT_EQ(data.group(2).channel(1).color[0], 0.2f);
    EXPECT_EQ(data.group(2).name, "[unnamed]");

    opened->name = "kept";
    opened->accumulate(2);
    opened->nextFrame();
    opened->advance();
    opened->accumulate(5);
    data.group(2).name = "group kept";
    data.openChannel(4, 3);
    EXPECT_EQ(data.groups(), 5u);
    const P::CChannel& moved = data.group(2).channel(1);
    EXPECT_EQ(moved.name, "kept");
    EXPECT_EQ(moved.periodValue, 5.0f);
    EXPECT_EQ(moved.history.length(), 64u);
    EXPECT_EQ(data.group(2).name, "group kept");
    // Opening an existing channel changes nothing.
    EXPECT_EQ(data.openChannel(2, 0), &data.group(2).channel(0));
    EXPECT_EQ(data.countChannels(), 6u);
}

TEST_F(Profiler, GroupColoursFollowTheCycle) {
    float at[3], rgb[3];
    P::pickColor(at);
    // The cycle's position is shared; find it from the colour just taken.
    const float cycle[11][3] = {{0, 1, 0},    {1, 1, 0},    {0, 0, 1},    {0, 1, 1}, {1, 0, 0}, {0, 1, 0.5f},
                                {0.5f, 1, 0}, {0, 0.5f, 1}, {1, 0.5f, 0}, {1, 1, 1}, {0, 0, 0}};
    int position = -1;
    for (int i = 0; i < 11; ++i)
        if (cycle[i][0] == at[0] && cycle[i][1] == at[1] && cycle[i][2] == at[2])
            position = i;
    ASSERT_GE(position, 0);
    P::CData data;
    data.openChannel(2, 0);
    for (unsigned g = 0; g < 3; ++g)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(data.group(g).color[k], cycle[(position + 1 + g) % 11][k]) << "group " << g;
    // Growing to five groups builds five fresh groups: the existing three
    // keep their colours, and the cycle moves on by five.
    data.openChannel(4, 0);
    EXPECT_EQ(data.group(0).color[0], cycle[(position + 1) % 11][0]);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(data.group(3).color[k], cycle[(position + 7) % 11][k]);
    P::pickColor(rgb);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(rgb[k], cycle[(position + 9) % 11][k]);
}

TEST_F(Profiler, RunningChannelIsChargedOnlyWhileRecording) {
    // Before the first record point nothing is charged.
    P::CChannel* first = P::start(0, 0);
    EXPECT_TRUE(first->isActive());
    P::stop();
    EXPECT_EQ(P::activeChannel(), nullptr);
    EXPECT_EQ(first->periodTicks, 0u);

    P::record = true;
    first = P::start(0, 0);
    const std::uint64_t begun = first->startCount;
    while (timer().now() == begun) {
    }
    P::CChannel* second = &P::time_data.group(0).channel(0);
    EXPECT_EQ(P::start(second), first); // already running: unchanged
    EXPECT_TRUE(first->isActive());
    P::stop();
    EXPECT_GT(first->periodTicks, 0u);
    EXPECT_EQ(first->frameTicks, first->periodTicks);

    // Opening through the namespace stops the running channel first.
    P::start(0, 0);
    P::openChannel(3, 3);
    EXPECT_EQ(P::activeChannel(), nullptr);

    // Opening that moves the running channel stops it instead of leaving a
    // dangling pointer; activate then runs the new one.
    P::start(0, 0);
    P::CChannel* activated = P::time_data.activate(0, 6);
    EXPECT_TRUE(activated->isActive());
    EXPECT_EQ(P::activeChannel(), &P::time_data.group(0).channel(6));

    // Starting another channel stops and charges the running one.
    P::CChannel* other = P::time_data.openChannel(0, 0);
    const std::uint64_t before = activated->periodTicks;
    const std::uint64_t since = activated->startCount;
    while (timer().now() == since) {
    }
    EXPECT_EQ(P::start(other), activated);
    EXPECT_TRUE(other->isActive());
    EXPECT_GT(activated->periodTicks, before);

    // A record point stops the running channel.
    frame(0.75f, 0.1f);
    EXPECT_EQ(P::activeChannel(), nullptr);
}

} // namespace
