/*
 * Measures elapsed time from a counter source whose frequency is read once in start. readCounter
 * gives raw counts, and 0 until a frequency is known. The tick methods return differences from the
 * start or from the previous delta call. The conversions scale ticks by a per-tick length in
 * seconds, computed ahead in both float and double.
 */
#include "general/timer.h"

#include "platform/message_box.h"

namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr std::uint64_t MicrosecondsPerSecond = 1000000u;

} // namespace

CTimer::CTimer() : source(&Platform::monotonicCounter()) {
    start();
}

CTimer::CTimer(const Platform::ICounterSource& counterSource) : source(&counterSource) {
    start();
}

void CTimer::start() {
    std::uint64_t frequency = 0;
    // A missing or zero frequency is reported and leaves the timer's fields as they were.
    if (!source->queryFrequency(frequency) || frequency == 0) {
        Platform::messageBox("timer-error", "not available", Platform::MessageOk);
        return;
    }
    ticksPerSecond = frequency;
    startCount = readCounter();
    lastCount = startCount;
    secondsPerTickD = 1.0 / double(ticksPerSecond);
    secondsPerTickF = float(secondsPerTickD);
}

std::uint64_t CTimer::readCounter() {
    std::uint64_t count = 0;
    if (ticksPerSecond == 0 || !source->queryCounter(count))
        return 0;
    return count;
}

std::uint64_t CTimer::getDeltai() {
    const std::uint64_t current = readCounter();
    // Each call moves lastCount, so consecutive deltas add up to the time since start.
    const std::uint64_t delta = current - lastCount;
    lastCount = current;
    return delta;
}

float CTimer::getDeltaf() {
    return toSecondsf(getDeltai());
}

double CTimer::getDeltad() {
    return toSecondsd(getDeltai());
}

std::uint64_t CTimer::getTimei() {
    return readCounter() - startCount;
}

float CTimer::getTimef() {
    return toSecondsf(getTimei());
}

double CTimer::getTimed() {
    return toSecondsd(getTimei());
}

std::uint64_t CTimer::now() {
    return readCounter();
}

std::uint64_t CTimer::netTime() {
    // Microseconds of the raw counter, not since start: at 10 MHz, a count of 2*10^13 (about 23
    // days) times 10^6 passes 2^64.
    if (ticksPerSecond == 0)
        return 0;
    // A 128-bit product, so long-running counters do not wrap.
    return std::uint64_t(UInt128(readCounter()) * MicrosecondsPerSecond / ticksPerSecond);
}

float CTimer::netToSecondsf(const std::uint64_t& microseconds) {
    return float(microseconds) / 1000000.0f;
}

double CTimer::netToSecondsd(const std::uint64_t& microseconds) {
    return double(microseconds) / 1000000.0;
}

float CTimer::toSecondsf(const std::uint64_t& ticks) const {
    return float(ticks) * secondsPerTickF;
}

double CTimer::toSecondsd(const std::uint64_t& ticks) const {
    return double(ticks) * secondsPerTickD;
}

CTimer& timer() {
    static CTimer instance; // trivially destructible: usable during exit
    return instance;
}
