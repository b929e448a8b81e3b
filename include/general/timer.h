#pragma once
// Performance timer: time since the timer was made, time between delta
// readings, the raw counter, and conversions of ticks into seconds.

#include "platform/clock.h"

#include <cstdint>

class CTimer {
public:
    // Reads the system's monotonic counter.
    CTimer();
    // Reads the given source, which must outlive the timer.
    explicit CTimer(const Platform::ICounterSource& source);

    // Seconds (or ticks) since the previous delta reading, or since the
    // timer was made; the current count becomes the new reference.
    float getDeltaf();
    double getDeltad();
    std::uint64_t getDeltai();

    // Seconds (or ticks) since the timer was made.
    float getTimef();
    double getTimed();
    std::uint64_t getTimei();

    // The raw counter, and the raw counter in microseconds.
    std::uint64_t now();
    std::uint64_t netTime();

    static float netToSecondsf(const std::uint64_t& microseconds);
    static double netToSecondsd(const std::uint64_t& microseconds);

    std::uint64_t getTicksPerSecond() const { return ticksPerSecond; }
    float toSecondsf(const std::uint64_t& ticks) const;
    double toSecondsd(const std::uint64_t& ticks) const;

private:
    void start();
    std::uint64_t readCounter();

    // Without a counter everything stays 0, so every reading gives 0.
    float secondsPerTickF = 0;
    double secondsPerTickD = 0;
    std::uint64_t ticksPerSecond = 0;
    std::uint64_t startCount = 0;
    std::uint64_t lastCount = 0;
    const Platform::ICounterSource* source;
};

// The application's timer, made on first use.
CTimer& timer();
