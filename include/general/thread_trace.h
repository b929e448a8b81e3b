#pragma once
// The trace of the thread system: while report_kernel_activity is on, each
// traced event writes one line to standard output.

#include <atomic>
#include <sstream>
#include <string>

namespace System {

// The trace switch: off at start; nothing in the library sets it.
extern std::atomic<bool> report_kernel_activity;

// Serialises trace lines. Built on first use; lives until the last unit
// that includes this header has ended.
class CMutex;
CMutex& thread_report_mutex();

// Writes "<thread id> (this=<object>)<function>: <message>" and a line feed
// under thread_report_mutex(), then flushes.
void writeTraceLine(const void* object, const char* function, const std::string& message);

// One trace line from its parts, written the way an output stream writes
// them (pointers as 0x..., counts in decimal, truth values as 1 or 0).
// Costs one test of the switch while the trace is off.
template <typename... Parts> void trace(const void* object, const char* function, const Parts&... parts) {
    if (!report_kernel_activity.load(std::memory_order_relaxed))
        return;
    std::ostringstream message;
    (message << ... << parts);
    writeTraceLine(object, function, message.str());
}

// Every unit that includes this header counts itself in here; when the last
// one ends at exit, the trace mutex and the pools' completion contexts are
// destroyed (contexts first). They are built on first use, so nothing
// depends on the order in which units start.
namespace Detail {
struct ThreadSystemUnit {
    ThreadSystemUnit();
    ~ThreadSystemUnit();
};
static ThreadSystemUnit thread_system_unit;
} // namespace Detail

} // namespace System
