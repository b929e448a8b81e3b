#include "engine/profiler.h"
#include "engine/timing.h"
#include "general/timer.h"

#include <gtest/gtest.h>

namespace {

TEST(Timing, StepIsMeasuredBetweenReadings) {
    Engine::CTiming clock;
    clock.update(); // no frequency yet: no step instead of a division by 0
    EXPECT_EQ(clock.delta, 0.0f);
    EXPECT_EQ(clock.total, 0.0);

    const std::uint64_t firstReading = clock.lastTicks;
    while (timer().getTimei() == firstReading) {
    }
    const std::uint64_t beforeInitialize = timer().getTimei();
    clock.initialize();
    EXPECT_EQ(clock.ticksPerSecond, timer().getTicksPerSecond());
    EXPECT_EQ(clock.deltaTicks, 1u);
    EXPECT_FLOAT_EQ(clock.delta, 0.01f);
    // initialize() takes a reading: the first step starts there, not at the
    // timer's start (which would make it span the whole start-up).
    EXPECT_GE(clock.lastTicks, beforeInitialize);
    EXPECT_GT(clock.lastTicks, firstReading);
    EXPECT_DOUBLE_EQ(clock.total, double(clock.lastTicks) / double(clock.ticksPerSecond));

    const std::uint64_t previous = clock.lastTicks;
    while (timer().getTimei() == previous) {
    }
    clock.update();
    EXPECT_GT(clock.lastTicks, previous);
    EXPECT_EQ(clock.deltaTicks, clock.lastTicks - previous);
    EXPECT_FLOAT_EQ(clock.delta, float(clock.deltaTicks) / float(clock.ticksPerSecond));
    EXPECT_DOUBLE_EQ(clock.total, double(clock.lastTicks) / double(clock.ticksPerSecond));
}

TEST(Timing, ProfilerFrameStepUsesTheClock) {
    namespace P = Engine::Profiler;
    const Engine::CTiming saved = Engine::timing;
    P::fps_data = P::CData();
    P::current_time = 0;
    Engine::timing.delta = 0.3f;
    P::update();
    EXPECT_FLOAT_EQ(P::current_time, 0.3f);
    P::update(); // 0.6: records
    EXPECT_NEAR(P::current_time, 0.1f, 1e-6f);
    EXPECT_TRUE(P::record);
    Engine::timing = saved;
    P::fps_data = P::CData();
    P::current_time = 0;
    P::record = false;
}

} // namespace
