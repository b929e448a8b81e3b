#pragma once
// The high-resolution counter behind the performance timer.

#include <cstdint>

namespace Platform {

// A source of counter readings. The timer takes one so that a machine
// without a counter, and exact tick sequences, can be tried in tests.
class ICounterSource {
public:
    virtual ~ICounterSource() = default;
    // Ticks per second; false when there is no counter.
    virtual bool queryFrequency(std::uint64_t& ticksPerSecond) const = 0;
    // The current count; false when there is no counter.
    virtual bool queryCounter(std::uint64_t& count) const = 0;
};

// The system's monotonic counter in nanosecond ticks (frequency 1e9).
const ICounterSource& monotonicCounter();

} // namespace Platform
