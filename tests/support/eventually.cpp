/*
 * Polls a condition every 200 microseconds until it holds or a deadline on the steady clock
 * passes.
 */
#include "support/eventually.h"

#include <chrono>
#include <thread>

namespace TestWait {

bool eventually(const std::function<bool()>& condition, std::int32_t milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is checked before the deadline, so it runs at least once even with zero
    // milliseconds.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace TestWait
