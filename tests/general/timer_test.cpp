/*
 * Checks CTimer against a scripted counter that returns fixed counts, so that deltas, times, unit
 * conversions and wrap-around can be compared exactly. Constructing the timer reads one count as
 * the start. Each getDelta reads a count and measures it from the previous delta's reading, and
 * each getTime measures from the start. The last tests use the real counter, the missing-counter
 * path and the shared application timer.
 */
#include "general/timer.h"

#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Hands out a scripted sequence of counts; the last one repeats.
class CScriptedCounter : public Platform::ICounterSource {
public:
    // A frequency of zero makes both queries fail, which is how the tests simulate a machine with
    // no counter.
    CScriptedCounter(std::uint64_t frequency, std::vector<std::uint64_t> counts)
        : frequency(frequency), counts(std::move(counts)) {}

    bool queryFrequency(std::uint64_t& ticksPerSecond) const override {
        ticksPerSecond = frequency;
        return frequency != 0;
    }
    bool queryCounter(std::uint64_t& count) const override {
        if (frequency == 0)
            return false;
        // Reads past the end of the script are clamped to the last entry, so the final count
        // repeats.
        count = counts[next < counts.size() ? next : counts.size() - 1];
        ++next;
        return true;
    }

private:
    std::uint64_t frequency;
    std::vector<std::uint64_t> counts;
    // Mutable because the queries are const, yet each read has to advance the script.
    mutable std::size_t next = 0;
};

} // namespace

TEST(Timer, DeltaCountsFromConstructionThenFromPreviousDelta) {
    // start 100; getDeltai reads 250, getTimei reads 400, getDeltai reads 1000
    CScriptedCounter counter(1000, {100, 250, 400, 1000, 1000});
    CTimer timer(counter);
    EXPECT_EQ(timer.getDeltai(), 150u);
    EXPECT_EQ(timer.getTimei(), 300u);  // does not move the delta reference
    EXPECT_EQ(timer.getDeltai(), 750u); // still counted from 250
    EXPECT_EQ(timer.getDeltai(), 0u);
}

TEST(Timer, DeltaAndTimeInSeconds) {
    // The start is 0. Then 500/1000 = 0.5, (1500-500)/1000 = 1.0, getTimef gives 2000/1000 = 2.0
    // from the start, and getTimed gives 4000/1000 = 4.0.
    CScriptedCounter counter(1000, {0, 500, 1500, 2000, 4000});
    CTimer timer(counter);
    EXPECT_FLOAT_EQ(timer.getDeltaf(), 0.5f);
    EXPECT_DOUBLE_EQ(timer.getDeltad(), 1.0);
    EXPECT_FLOAT_EQ(timer.getTimef(), 2.0f);
    EXPECT_DOUBLE_EQ(timer.getTimed(), 4.0);
}

TEST(Timer, DifferencesWrapInUnsigned64Bits) {
    // The start is 2^64-5 and the next read is 5, so 5 - (2^64-5) taken mod 2^64 gives 10.
    CScriptedCounter counter(1000, {~std::uint64_t(0) - 4, 5});
    CTimer timer(counter);
    EXPECT_EQ(timer.getDeltai(), 10u);
}

TEST(Timer, Conversions) {
    CTimer timer;
    // The real counter is expected to tick at nanosecond resolution.
    EXPECT_EQ(timer.getTicksPerSecond(), 1000000000u);
    const std::uint64_t second = timer.getTicksPerSecond();
    EXPECT_DOUBLE_EQ(timer.toSecondsd(second), 1.0);
    // The single-precision forms round the tick count to a float first.
    const std::uint64_t big = std::uint64_t(1) << 24, bigPlusOne = big + 1;
    // 2^24+1 cannot be stored in a float and rounds to 2^24, so both calls give the same value.
    EXPECT_EQ(timer.toSecondsf(bigPlusOne), timer.toSecondsf(big));
    const std::uint64_t microseconds = 1500000;
    // The net forms take microseconds: 1,500,000 becomes 1.5 s.
    EXPECT_DOUBLE_EQ(CTimer::netToSecondsd(microseconds), 1.5);
    EXPECT_FLOAT_EQ(CTimer::netToSecondsf(microseconds), 1.5f);
}

TEST(Timer, NetTimeDoesNotWrapOnLongRunningCounters) {
    // 2^62 ns: the product with 1e6 exceeds 64 bits.
    const std::uint64_t count = std::uint64_t(1) << 62;
    // At 10^9 ticks per second, netTime is expected to be count/1000 microseconds, computed
    // without overflowing.
    CScriptedCounter counter(1000000000u, {0, count});
    CTimer timer(counter);
    EXPECT_EQ(timer.netTime(), count / 1000u);
}

TEST(Timer, RealCounterIsMonotonic) {
    CTimer timer;
    const std::uint64_t first = timer.now();
    const std::uint64_t second = timer.now();
    EXPECT_GE(second, first);
    EXPECT_GT(first, 0u);
}

TEST(Timer, MissingCounterIsReportedAndReadingsAreZero) {
    Platform::clearCapturedMessages();
    // A zero frequency is expected to show exactly one OK message box when the timer is
    // constructed.
    CScriptedCounter counter(0, {0});
    CTimer timer(counter);
    const auto messages = Platform::capturedMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "timer-error");
    EXPECT_EQ(messages[0].text, "not available");
    EXPECT_EQ(messages[0].style, unsigned(Platform::MessageOk));
    EXPECT_EQ(timer.getTicksPerSecond(), 0u);
    EXPECT_EQ(timer.now(), 0u);
    EXPECT_EQ(timer.netTime(), 0u);
    EXPECT_EQ(timer.getDeltai(), 0u);
    EXPECT_EQ(timer.getTimed(), 0.0);
}

TEST(Timer, ApplicationTimerIsMadeOnceOnFirstUse) {
    // Both calls must return the same object.
    EXPECT_EQ(&timer(), &timer());
    EXPECT_EQ(timer().getTicksPerSecond(), 1000000000u);
}
