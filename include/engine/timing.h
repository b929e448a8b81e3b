#pragma once
// The frame clock: the step in seconds between the last two frames, read
// from the application's performance timer. Frame loops call update() once
// per frame; the window context calls initialize() when it makes a window.

#include <cstdint>

namespace Engine {

class CTiming {
public:
    // Counter frequency of the timer.
    std::uint64_t ticksPerSecond = 0;
    // Timer reading (ticks since it started) at the last update().
    std::uint64_t lastTicks = 0;
    // Ticks between the last two readings.
    std::uint64_t deltaTicks = 0;
    // Seconds between the last two readings: the step frame functions use.
    float delta = 0;
    // Seconds since the timer started, at the last reading.
    double total = 0;

    // Takes the timer's frequency and a first reading, so the first update()
    // measures from here and not from the timer's start; the step reads
    // 0.01 s (one tick) until that update().
    void initialize();
    // Reads the timer and measures the step from the previous reading. With
    // a frequency of 0 (no counter, or before initialize) delta and total
    // stay 0 instead of dividing by zero.
    void update();
};

// The process's frame clock, zeroed at start-up.
extern CTiming timing;

} // namespace Engine
