#pragma once
// Helpers that keep the thread tests from hanging: every test of this
// executable runs under a watchdog that ends the process when the test takes
// far too long, and waits go through the timed helpers below.

#include "general/thread_system.h"

#include <chrono>
#include <functional>

namespace ThreadTesting {

// Generous bound for anything that should happen "soon".
constexpr std::int32_t Patience = 10000;

// Polls until the condition holds or the time-out passes.
bool eventually(const std::function<bool()>& condition, std::int32_t milliseconds = Patience);

// Waits for a thread object's thread to end, within the time-out.
bool ended(System::CThread& thread, std::int32_t milliseconds = Patience);

} // namespace ThreadTesting
