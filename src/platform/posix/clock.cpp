// The monotonic counter: clock_gettime(CLOCK_MONOTONIC) in nanoseconds.
//
// Limitations:
// - Readings are not pinned to the first processor: CLOCK_MONOTONIC is
//   consistent across processors, so the affinity of the calling thread is
//   never changed.
// - A "no counter" result only arises when clock_gettime fails, which does
//   not happen on Linux; tests inject their own source for it.

#include "platform/clock.h"

#include <time.h>

namespace Platform {

namespace {

constexpr std::uint64_t NanosecondsPerSecond = 1000000000u;

class CMonotonicCounter final : public ICounterSource {
public:
    bool queryFrequency(std::uint64_t& ticksPerSecond) const override {
        timespec resolution;
        if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) {
            ticksPerSecond = 0;
            return false;
        }
        ticksPerSecond = NanosecondsPerSecond;
        return true;
    }

    bool queryCounter(std::uint64_t& count) const override {
        timespec now;
        if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
            count = 0;
            return false;
        }
        count = std::uint64_t(now.tv_sec) * NanosecondsPerSecond + std::uint64_t(now.tv_nsec);
        return true;
    }
};

} // namespace

const ICounterSource& monotonicCounter() {
    // Never destroyed: the timer may be read by other statics during exit.
    static const CMonotonicCounter* counter = new CMonotonicCounter;
    return *counter;
}

} // namespace Platform
