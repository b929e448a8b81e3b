/*
 * Writes one trace line per call, prefixed with the calling thread's id, the object and the
 * function, while holding the shared report mutex so lines stay whole.
 */
#include "general/thread_trace.h"
#include "general/sync_objects.h"
#include "platform/kernel.h"

#include <cstdint>
#include <cstdio>

namespace System {

std::atomic<bool> report_kernel_activity{false};

void writeTraceLine(const void* object, const char* function, const std::string& message) {
    std::ostringstream line;
    line << reinterpret_cast<const void*>(std::uintptr_t(Platform::currentThreadId())) << " (this=" << object
         << ")<" << function << ">: " << message << '\n';
    const std::string text = line.str();
    CMutexLock hold(thread_report_mutex());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace System
