// The thread system's process-wide objects: built on first use, destroyed
// when the last unit that includes the thread-system header ends.

#include "general/thread_pool.h"

#include <mutex>

namespace System {

namespace {

// Constant-initialised holder: usable before any constructor has run.
template <typename T> class LazyGlobal {
public:
    T& get() {
        T* object = object_.load(std::memory_order_acquire);
        if (object)
            return *object;
        std::lock_guard<std::mutex> hold(build_);
        object = object_.load(std::memory_order_relaxed);
        if (!object) {
            object = new T;
            object_.store(object, std::memory_order_release);
        }
        return *object;
    }
    void destroy() { delete object_.exchange(nullptr, std::memory_order_acq_rel); }

private:
    std::atomic<T*> object_{nullptr};
    std::mutex build_;
};

LazyGlobal<CMutex> report_mutex;
LazyGlobal<CThreadPoolContext> fifo_context;
LazyGlobal<CThreadPoolContext> priority_context;
std::atomic<unsigned> units{0};

} // namespace

CMutex& thread_report_mutex() {
    return report_mutex.get();
}

CThreadPoolContext& Detail::globalContextFor(CBlockingQueue<CThreadPoolJob>*) {
    return fifo_context.get();
}

CThreadPoolContext& Detail::globalContextFor(CBlockingPriorityQueue<CThreadPoolJob>*) {
    return priority_context.get();
}

Detail::ThreadSystemUnit::ThreadSystemUnit() {
    units.fetch_add(1, std::memory_order_relaxed);
}

Detail::ThreadSystemUnit::~ThreadSystemUnit() {
    if (units.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    fifo_context.destroy();
    priority_context.destroy();
    report_mutex.destroy();
}

} // namespace System
