// Many producers pushing jobs of every kind through both pools at once:
// every job runs exactly once and every context hears of its completion.
#include "general/thread_system.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using ThreadTesting::Patience;

namespace {

// ThreadMain adds 1 and method adds 1000, so the final count shows which path ran and how often.
struct Counted : System::CThreadMain {
    std::atomic<int> runs{0};
    void ThreadMain() override { ++runs; }
    void method() { runs += 1000; }
};

// Four producers of 600 objects each give 2400 jobs' worth of targets per pool kind.
constexpr int producers = 4;
constexpr int objectsPerProducer = 600;

// Each producer owns its objects and its context and submits them in
// rounds through every submission form of the pool kind it is given.
template <typename Pool>
void produce(Pool& pool, std::vector<Counted>& objects, System::CThreadPoolContext& context, int seed,
             std::atomic<bool>& told);

template <>
void produce(System::CThreadPool& pool, std::vector<Counted>& objects, System::CThreadPoolContext& context,
             int, std::atomic<bool>& told) {
    const auto method = static_cast<System::TThreadMethod>(&Counted::method);
    unsigned at = 0;
    while (at < objects.size()) {
        const unsigned left = unsigned(objects.size()) - at;
        // Batches of 23: 600 objects make 26 full batches and a last one of 2.
        const unsigned batch = left < 23 ? left : 23;
        CArray<System::CThreadMain*> array(batch);
        for (unsigned i = 0; i < batch; ++i)
            array[i] = &objects[at + i];
        // The batch index picks the form in turn; objects sent through splitIndividually with
        // method end at 1000, all the others at 1.
        switch ((at / 23) % 4) {
        case 0:
            pool.split(array, nullptr, &context);
            break;
        case 1:
            pool.splitIndividually(array, method, &context);
            break;
        case 2: {
            System::CJobSequence sequence(pool);
            // With a batch of 23, split takes the first 11 objects and splitIndividually the
            // remaining 12; the sequence hands its jobs to the pool as one batch when it goes out
            // of scope at the end of this case.
            sequence.split(array, batch / 2, nullptr, &context);
            CArray<System::CThreadMain*> rest(batch - batch / 2);
            for (unsigned i = 0; i < rest.count(); ++i)
                rest[i] = array[batch / 2 + i];
            sequence.splitIndividually(rest, nullptr, &context);
            break;
        }
        default:
            for (unsigned i = 0; i < batch; ++i)
                pool.process(array[i], &context);
        }
        at += batch;
    }
    // Waits only for this producer's own context; the result is checked after the pool is gone.
    told = context.waitForCompletion(Patience);
}

template <>
void produce(System::CPriorityThreadPool& pool, std::vector<Counted>& objects,
             System::CThreadPoolContext& context, int seed, std::atomic<bool>& told) {
    unsigned at = 0;
    while (at < objects.size()) {
        const unsigned left = unsigned(objects.size()) - at;
        // Batches of 17: 600 objects make 35 full batches and a last one of 5, cycling through
        // three forms.
        const unsigned batch = left < 17 ? left : 17;
        CArray<System::CThreadMain*> array(batch);
        CArray<int> priorities(batch);
        for (unsigned i = 0; i < batch; ++i) {
            array[i] = &objects[at + i];
            // Priorities fall in -5..5: index 1 with seed 0 gives 7919 % 11 = 10, minus 5 is 5.
            // The product stays far below INT_MAX, so the cast never turns negative.
            priorities[i] = int((at + i) * 7919u + unsigned(seed)) % 11 - 5;
        }
        switch ((at / 17) % 3) {
        case 0:
            pool.split(priorities, array, nullptr, &context);
            break;
        case 1:
            pool.splitIndividually(priorities, array, nullptr, &context);
            break;
        default:
            for (unsigned i = 0; i < batch; ++i)
                pool.process(priorities[i], array[i], &context);
        }
        at += batch;
    }
    told = context.waitForCompletion(Patience);
}

// Every producer has its own objects and context, but all of them share one pool, so jobs from
// four threads interleave in one queue.
template <typename Pool> void stress(unsigned workers) {
    std::vector<std::vector<Counted>> objects(producers);
    std::vector<std::unique_ptr<System::CThreadPoolContext>> contexts;
    std::atomic<bool> told[producers];
    for (int p = 0; p < producers; ++p) {
        objects[p] = std::vector<Counted>(objectsPerProducer);
        contexts.push_back(std::make_unique<System::CThreadPoolContext>());
        told[p] = false;
    }
    {
        // The pool ends before the checks, so its destructor runs whatever is still queued and all
        // worker effects are visible to them.
        Pool pool(workers);
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([&, p] { produce(pool, objects[p], *contexts[p], p, told[p]); });
        for (auto& t : threads)
            t.join();
    }
    for (int p = 0; p < producers; ++p) {
        EXPECT_TRUE(told[p]) << "producer " << p;
        // A pending count of 0 means every job counted in was counted down; a waiters count of 0
        // means the producer's wait left no registration behind.
        EXPECT_EQ(contexts[p]->pending, 0u);
        EXPECT_EQ(contexts[p]->waiters, 0u);
        for (Counted& c : objects[p]) {
            const int runs = c.runs;
            // A count of 0 would mean a lost job; 2, 1001 or 2000 would mean a job ran twice or
            // through both paths.
            ASSERT_TRUE(runs == 1 || runs == 1000) << "producer " << p << " ran " << runs;
        }
    }
}

} // namespace

TEST(PoolStress, FifoPoolRunsEveryJobOnceAndReportsEveryCompletion) {
    stress<System::CThreadPool>(4);
}

TEST(PoolStress, PriorityPoolRunsEveryJobOnceAndReportsEveryCompletion) {
    stress<System::CPriorityThreadPool>(4);
}
