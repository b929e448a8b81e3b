// Thread-pool throughput for small jobs and blocking-queue hand-over,
// each against a baseline of std::thread workers over a
// std::mutex/std::condition_variable queue doing the same work.
#include "general/thread_system.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Thread count shared by both pools. Each round submits jobsPerRound jobs.
constexpr unsigned workers = 4;
constexpr int jobsPerRound = 10000;

// The small job: a few arithmetic steps and one shared counter.
struct SmallJob : System::CThreadMain {
    std::atomic<long>* done = nullptr;
    unsigned seed = 1;
    // Sixteen multiply-add steps on the seed, kept alive by DoNotOptimize, then one relaxed
    // increment, since only the count itself changes. done must point at a live counter before the
    // job runs.
    void ThreadMain() override {
        unsigned x = seed;
        for (int i = 0; i < 16; ++i)
            x = x * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(x);
        done->fetch_add(1, std::memory_order_relaxed);
    }
};

// Baseline: a queue of job pointers under one mutex and condition variable.
template <typename T> class StdBlockingQueue {
public:
    void push(T value) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            items_.push_back(value);
        }
        // The lock is released before notify_one, so the woken reader does not block straight away
        // on a mutex the writer still holds.
        ready_.notify_one();
    }
    T pop() {
        std::unique_lock<std::mutex> hold(lock_);
        // The predicate re-checks emptiness after every wake-up, so a spurious wake-up or a reader
        // that lost the race goes back to waiting.
        ready_.wait(hold, [&] { return !items_.empty(); });
        T value = items_.front();
        items_.pop_front();
        return value;
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<T> items_;
};

class StdPool {
public:
    explicit StdPool(unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                // A null pointer ends the worker. The job runs outside doneLock_, and only the
                // count is updated under it.
                while (System::CThreadMain* job = queue_.pop()) {
                    job->ThreadMain();
                    std::lock_guard<std::mutex> hold(doneLock_);
                    if (--pending_ == 0)
                        idle_.notify_all();
                }
            });
    }
    ~StdPool() {
        // One null per thread, queued in FIFO order after any remaining jobs, so each worker
        // finishes those and takes exactly one null before the join.
        for (size_t i = 0; i < threads_.size(); ++i)
            queue_.push(nullptr);
        for (auto& t : threads_)
            t.join();
    }
    void process(System::CThreadMain* job) {
        {
            std::lock_guard<std::mutex> hold(doneLock_);
            // The job is counted before the push, so no worker can finish and decrement it before
            // it is counted. pending_ reaches 0 only when every submitted job has run.
            ++pending_;
        }
        queue_.push(job);
    }
    void waitIdle() {
        std::unique_lock<std::mutex> hold(doneLock_);
        idle_.wait(hold, [&] { return pending_ == 0; });
    }

private:
    StdBlockingQueue<System::CThreadMain*> queue_;
    std::vector<std::thread> threads_;
    std::mutex doneLock_;
    std::condition_variable idle_;
    long pending_ = 0;
};

std::vector<SmallJob> makeJobs(std::atomic<long>& done) {
    // Seeds run from 0 to jobsPerRound - 1, and all jobs share one counter. The vector is not
    // resized afterwards, so pointers to its jobs stay valid.
    std::vector<SmallJob> jobs(jobsPerRound);
    for (int i = 0; i < jobsPerRound; ++i) {
        jobs[i].done = &done;
        jobs[i].seed = unsigned(i);
    }
    return jobs;
}

void PoolSmallJobs(benchmark::State& state) {
    std::atomic<long> done{0};
    std::vector<SmallJob> jobs = makeJobs(done);
    // jobs and context are declared before pool, so the pool is destroyed first, while they still
    // exist.
    System::CThreadPoolContext context;
    System::CThreadPool pool(workers);
    for (auto _ : state) {
        for (SmallJob& job : jobs)
            pool.process(job, &context);
        context.waitForCompletion();
    }
    // Items are jobs, so the report reads as jobs per second.
    state.SetItemsProcessed(state.iterations() * jobsPerRound);
}
// Real time, because the work runs on worker threads whose CPU time the main thread's clock would
// not include.
BENCHMARK(PoolSmallJobs)->UseRealTime()->Unit(benchmark::kMillisecond);

void PoolSmallJobsSplitInFours(benchmark::State& state) {
    std::atomic<long> done{0};
    std::vector<SmallJob> jobs = makeJobs(done);
    // Pointers into jobs, filled once; split gets the whole array each round.
    CArray<System::CThreadMain*> objects(jobsPerRound);
    for (int i = 0; i < jobsPerRound; ++i)
        objects[unsigned(i)] = &jobs[i];
    System::CThreadPoolContext context;
    System::CThreadPool pool(workers);
    for (auto _ : state) {
        pool.split(objects, nullptr, &context);
        context.waitForCompletion();
    }
    state.SetItemsProcessed(state.iterations() * jobsPerRound);
}
BENCHMARK(PoolSmallJobsSplitInFours)->UseRealTime()->Unit(benchmark::kMillisecond);

void BaselineStdThreadPoolSmallJobs(benchmark::State& state) {
    std::atomic<long> done{0};
    std::vector<SmallJob> jobs = makeJobs(done);
    StdPool pool(workers);
    for (auto _ : state) {
        for (SmallJob& job : jobs)
            pool.process(&job);
        pool.waitIdle();
    }
    state.SetItemsProcessed(state.iterations() * jobsPerRound);
}
BENCHMARK(BaselineStdThreadPoolSmallJobs)->UseRealTime()->Unit(benchmark::kMillisecond);

// One writer, one reader: the hand-over cost of a blocking queue.
constexpr int itemsPerRound = 20000;

void BlockingQueuePushPop(benchmark::State& state) {
    System::CBlockingQueue<int> queue;
    for (auto _ : state) {
        // A new reader thread every round, so thread start and join are part of the measured time,
        // as in the baseline.
        std::thread reader([&] {
            int value;
            // The reader takes exactly itemsPerRound values, so after the join the queue is empty
            // for the next round.
            for (int i = 0; i < itemsPerRound; ++i)
                queue.read(value);
        });
        for (int i = 0; i < itemsPerRound; ++i)
            queue.write(i);
        reader.join();
    }
    state.SetItemsProcessed(state.iterations() * itemsPerRound);
}
BENCHMARK(BlockingQueuePushPop)->UseRealTime()->Unit(benchmark::kMillisecond);

void BaselineStdQueuePushPop(benchmark::State& state) {
    StdBlockingQueue<int> queue;
    for (auto _ : state) {
        std::thread reader([&] {
            for (int i = 0; i < itemsPerRound; ++i)
                benchmark::DoNotOptimize(queue.pop());
        });
        for (int i = 0; i < itemsPerRound; ++i)
            queue.push(i);
        reader.join();
    }
    state.SetItemsProcessed(state.iterations() * itemsPerRound);
}
BENCHMARK(BaselineStdQueuePushPop)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
