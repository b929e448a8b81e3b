#pragma once
// Helpers that keep the thread tests from hanging: every test of this
// executable runs under a watchdog that ends the process when the test takes
// far too long, and waits go through the timed helpers below.

#include "general/thread_system.h"
#include "support/eventually.h"

#include <chrono>
#include <functional>

namespace ThreadTesting {

using TestWait::Patience;
using TestWait::eventually;

// Waits for a thread object's thread to end, within the time-out.
bool ended(System::CThread& thread, std::int32_t milliseconds = Patience);

} // namespace ThreadTesting
