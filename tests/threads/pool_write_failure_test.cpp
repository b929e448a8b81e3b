// Jobs that a pool counts in but cannot write into its queue: the queue's
// ring cannot grow while array allocations fail.
#include "failing_arrays.h"
#include "general/thread_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <vector>

using ThreadTesting::FailingArrays;

namespace {

struct Work : System::CThreadMain {
    std::atomic<int> runs{0};
    void ThreadMain() override { ++runs; }
};

std::uint32_t pendingOf(System::CThreadPoolContext& context) {
    context.mutex.lock();
    const std::uint32_t pending = context.pending;
    context.mutex.release();
    return pending;
}

// More objects than a queue of 1024 holds without growing, also four to a
// job; all with the top priority, so that a priority pool's implode runs
// every queued job before its workers end.
struct Objects {
    static constexpr unsigned Count = 8192;
    std::vector<Work> works{Count};
    CArray<System::CThreadMain*> array{Count};
    CArray<int> priorities{Count};

    Objects() {
        for (unsigned i = 0; i < Count; ++i) {
            array[i] = &works[i];
            priorities[i] = System::CBlockingPriorityQueue<System::CThreadPoolJob>::TopPriority;
        }
    }
    int runs() const {
        int total = 0;
        for (const Work& w : works)
            total += w.runs;
        return total;
    }
};

// Writes through one operation until the queue cannot grow, then lets a
// worker run everything that was queued: the context must then be back at
// 0, so that a wait on it returns at once.
template <typename Pool>
void expectDroppedJobsCountedOut(
    const char* operation, const std::function<void(Pool&, Objects&, System::CThreadPoolContext&)>& write) {
    SCOPED_TRACE(operation);
    Objects objects;
    System::CThreadPoolContext context;
    Pool pool(0);
    {
        FailingArrays failing;
        EXPECT_THROW(write(pool, objects, context), std::bad_alloc);
    }
    pool.build(1, nullptr, nullptr);
    pool.implode(); // after every queued job has run
    EXPECT_GT(objects.runs(), 0);
    EXPECT_LT(objects.runs(), int(Objects::Count));
    EXPECT_EQ(pendingOf(context), 0u);
    EXPECT_TRUE(context.waitForCompletion(0));
}

} // namespace

TEST(PoolWriteFailure, FirstInFirstOutPoolCountsOutTheJobsItCouldNotQueue) {
    using Pool = System::CThreadPool;
    expectDroppedJobsCountedOut<Pool>("process", [](Pool& pool, Objects& o, System::CThreadPoolContext& c) {
        for (Work& w : o.works)
            pool.process(w, &c);
    });
    expectDroppedJobsCountedOut<Pool>("splitIndividually",
                                      [](Pool& pool, Objects& o, System::CThreadPoolContext& c) {
                                          pool.splitIndividually(o.array, nullptr, &c);
                                      });
    expectDroppedJobsCountedOut<Pool>("split", [](Pool& pool, Objects& o, System::CThreadPoolContext& c) {
        pool.split(o.array, nullptr, &c);
    });
    expectDroppedJobsCountedOut<Pool>("sequence", [](Pool& pool, Objects& o, System::CThreadPoolContext& c) {
        System::CJobSequence sequence(pool);
        sequence.splitIndividually(o.array, nullptr, &c);
    });
}

TEST(PoolWriteFailure, PriorityPoolCountsOutTheJobsItCouldNotQueue) {
    using Pool = System::CPriorityThreadPool;
    expectDroppedJobsCountedOut<Pool>("process", [](Pool& pool, Objects& o, System::CThreadPoolContext& c) {
        for (unsigned i = 0; i < Objects::Count; ++i)
            pool.process(o.priorities[i], o.works[i], &c);
    });
    expectDroppedJobsCountedOut<Pool>("splitIndividually",
                                      [](Pool& pool, Objects& o, System::CThreadPoolContext& c) {
                                          pool.splitIndividually(o.priorities, o.array, nullptr, &c);
                                      });
    expectDroppedJobsCountedOut<Pool>("split", [](Pool& pool, Objects& o, System::CThreadPoolContext& c) {
        pool.split(o.priorities, o.array, nullptr, &c);
    });
}
