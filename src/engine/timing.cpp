/*
 * Tracks frame time from the general timer. initialize records the tick rate and start, and each
 * update yields seconds since the previous update and seconds since the timer's zero.
 */
#include "engine/timing.h"

#include "general/timer.h"

namespace Engine {

CTiming timing;

void CTiming::initialize() {
    ticksPerSecond = timer().getTicksPerSecond();
    lastTicks = timer().getTimei();
    total = ticksPerSecond != 0 ? double(lastTicks) / double(ticksPerSecond) : 0.0;
    deltaTicks = 1;
    delta = 0.01f;
}

void CTiming::update() {
    const std::uint64_t now = timer().getTimei();
    deltaTicks = now - lastTicks;
    lastTicks = now;
    if (ticksPerSecond == 0) {
        delta = 0;
        total = 0;
        return;
    }
    delta = float(deltaTicks) / float(ticksPerSecond);
    total = double(now) / double(ticksPerSecond);
}

} // namespace Engine
