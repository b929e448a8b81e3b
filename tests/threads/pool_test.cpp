// Thread pools, job sequences and completion contexts.
#include "general/thread_system.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using System::CThreadPoolJob;
using ThreadTesting::eventually;
using ThreadTesting::Patience;

namespace {

// ThreadMain runs and calls of other are counted apart, so tests can tell which method a job used.
struct Work : System::CThreadMain {
    std::atomic<int> runs{0}, others{0};
    void ThreadMain() override { ++runs; }
    void other() { ++others; }
};

// Cast to the pool's method-pointer type; a job given this calls other on its targets instead of
// ThreadMain.
const System::TThreadMethod other = static_cast<System::TThreadMethod>(&Work::other);

// Blocks each run until released, so that tests can hold workers.
struct Gate : System::CThreadMain {
    // No permits at start, so every run blocks until the test leaves one; the Patience bound keeps
    // a failing test from hanging forever.
    System::CSemaphore permits{0};
    std::atomic<int> entered{0}, runs{0};
    void ThreadMain() override {
        ++entered;
        permits.tryEnter(Patience);
        ++runs;
    }
};

// pending is read while holding the context's own mutex.
std::uint32_t pendingOf(System::CThreadPoolContext& context) {
    context.mutex.lock();
    const std::uint32_t pending = context.pending;
    context.mutex.release();
    return pending;
}

CArray<System::CThreadMain*> pointersTo(std::vector<Work>& objects) {
    CArray<System::CThreadMain*> array(unsigned(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
        array[unsigned(i)] = &objects[i];
    return array;
}

// Takes the jobs a pool without workers has queued.
std::vector<CThreadPoolJob> queuedJobs(System::CThreadPool& pool) {
    std::vector<CThreadPoolJob> jobs;
    CThreadPoolJob job;
    // A zero timeout makes read return false at once on an empty queue, which ends the loop.
    while (pool.queue.read(job, 0))
        jobs.push_back(job);
    return jobs;
}

} // namespace

TEST(ThreadPool, RunsJobsOfEveryFormAndCountsThemDown) {
    System::CThreadPoolContext context;
    Work a, b, c, d;
    {
        // Three workers; the jobs below use each submission form once: a job object, operator<<, a
        // reference with a method, a pointer, and process4 with four targets.
        System::CThreadPool pool(3);
        pool.process(CThreadPoolJob(a, &context));
        pool << CThreadPoolJob(&b, other, &context);
        pool.process(c, other, &context);
        pool.process(&c, &context);
        // One job calls other on all four targets.
        pool.process4(&a, &b, &c, &d, other, &context);
        ASSERT_TRUE(context.waitForCompletion(Patience));
        EXPECT_EQ(pendingOf(context), 0u);
        // Without a context, these jobs count into the default context, which is waited for once
        // the pool has ended.
        pool.process(d, other); // default context
        pool.process(&d, other);
    } // the destructor runs what is queued
    // Traced totals: a ran once from the job object and got other once from process4; d got other
    // from process4 and from both default-context calls, making 3.
    EXPECT_EQ(a.runs, 1);
    EXPECT_EQ(a.others, 1);
    EXPECT_EQ(b.others, 2);
    EXPECT_EQ(c.runs, 1);
    EXPECT_EQ(c.others, 2);
    EXPECT_EQ(d.others, 3);
    EXPECT_TRUE(System::defaultJobContext().waitForCompletion(Patience));
    // The default context is the FIFO pool's global one, and it is distinct from the priority
    // pool's.
    EXPECT_EQ(&System::defaultJobContext(), &System::CThreadPool::global_context());
    EXPECT_NE(&System::CThreadPool::global_context(), &System::CPriorityThreadPool::global_context());
}

TEST(ThreadPool, SplitPacksFourObjectsPerJob) {
    std::vector<Work> objects(10);
    CArray<System::CThreadMain*> array = pointersTo(objects);
    System::CThreadPoolContext context;
    // With no workers, jobs stay queued, where the test can inspect them.
    System::CThreadPool pool(0);

    // Ten objects pack as 4+4+2 into three jobs; the last job's two unused slots are null.
    pool.split(array, other, &context);
    EXPECT_EQ(pendingOf(context), 3u);
    std::vector<CThreadPoolJob> jobs = queuedJobs(pool);
    ASSERT_EQ(jobs.size(), 3u);
    for (unsigned j = 0; j < 3; ++j)
        for (unsigned t = 0; t < 4; ++t) {
            const unsigned index = 4 * j + t;
            EXPECT_EQ(jobs[j].targets[t], index < 10 ? &objects[index] : nullptr) << j << "/" << t;
        }
    EXPECT_EQ(jobs[0].method, other);
    EXPECT_EQ(jobs[2].context, &context);

    // Only the first five objects: 4+1 gives two jobs. pending rises from 3 to 5 because the
    // earlier jobs were taken off the queue without being counted down.
    pool.split(array, 5, other, &context);
    EXPECT_EQ(pendingOf(context), 5u);
    jobs = queuedJobs(pool);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].targets[0], &objects[4]);
    EXPECT_EQ(jobs[1].targets[1], nullptr);

    // A count of zero and an empty array queue nothing, and with tracing on they print nothing
    // either.
    pool.split(array, 0, other, &context);
    CArray<System::CThreadMain*> empty;
    pool.split(empty, other, &context);
    testing::internal::CaptureStdout();
    System::report_kernel_activity = true;
    pool.splitIndividually(empty, other, &context);
    System::report_kernel_activity = false;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(queuedJobs(pool).size(), 0u);

    // One job per object: ten more jobs take pending from 5 to 15, each with only its first slot
    // set.
    pool.splitIndividually(array, nullptr, &context);
    EXPECT_EQ(pendingOf(context), 15u);
    jobs = queuedJobs(pool);
    ASSERT_EQ(jobs.size(), 10u);
    EXPECT_EQ(jobs[9].targets[0], &objects[9]);
    EXPECT_EQ(jobs[9].targets[1], nullptr);
}

TEST(ThreadPoolDeathTest, SplitOfMoreObjectsThanThereAreIsFatal) {
    std::vector<Work> objects(10);
    CArray<System::CThreadMain*> array = pointersTo(objects);
    System::CThreadPool pool(0);
    // Asking for 11 of 10 objects ends the child process with FatalExitStatus; the message is not
    // checked.
    EXPECT_EXIT(pool.split(array, 11, other, nullptr), testing::ExitedWithCode(FatalExitStatus), "");
}

TEST(ThreadPool, JobSequenceWritesOneBatch) {
    std::vector<Work> objects(6);
    CArray<System::CThreadMain*> array = pointersTo(objects);
    System::CThreadPoolContext context;
    System::CThreadPool pool(2);
    {
        System::CJobSequence sequence(pool);
        // split of four gives one job and splitIndividually of six gives six, all calling other:
        // pending is 7.
        sequence.split(array, 4, nullptr, &context);
        sequence.splitIndividually(array, other, &context);
        // Nothing readable and nothing run: the sequence keeps its jobs until it ends.
        EXPECT_FALSE(pool.queue.available.tryEnter(0)); // nothing readable before the batch ends
        EXPECT_EQ(objects[0].runs, 0);
        EXPECT_EQ(pendingOf(context), 7u);
    }
    ASSERT_TRUE(context.waitForCompletion(Patience));
    for (int i = 0; i < 6; ++i) {
        // Objects 0 to 3 ran ThreadMain through split; all six got other through
        // splitIndividually.
        EXPECT_EQ(objects[i].runs, i < 4 ? 1 : 0);
        EXPECT_EQ(objects[i].others, 1);
    }
}

TEST(PriorityThreadPool, SplitTakesTheHighestOfAGroupAndTheAverageOfTheRest) {
    // Groups of four take their highest priority, and a shorter last group takes its average
    // truncated toward zero: {1,9,3,4,5,6} gives 9 and (5+6)/2 = 5. Three INT_MAX values must
    // average to INT_MAX, so the sum cannot overflow.
    struct Case {
        std::vector<int> priorities;
        std::vector<int> jobs;
    } cases[] = {
        {{1, 9, 3, 4, 5, 6}, {9, 5}},
        {{-3, -4}, {-3}},
        {{1, 2, 3, 4, -8, 2, 3, 7, 1}, {7, 4, 1}},
        {{2147483647, 2147483647, 2147483647}, {2147483647}},
    };
    for (const Case& c : cases) {
        std::vector<Work> objects(c.priorities.size());
        CArray<System::CThreadMain*> array = pointersTo(objects);
        CArray<int> priorities(unsigned(c.priorities.size()));
        for (size_t i = 0; i < c.priorities.size(); ++i)
            priorities[unsigned(i)] = c.priorities[i];
        System::CThreadPoolContext context;
        System::CPriorityThreadPool pool(0);
        pool.split(priorities, array, nullptr, &context);
        EXPECT_EQ(pendingOf(context), c.jobs.size());
        auto& ring = pool.queue.queue;
        std::vector<int> seen;
        // Walks the ring from head to tail, wrapping at its length, to read queued priorities
        // without taking jobs off.
        for (std::uint32_t i = ring.head; i != ring.tail; i = (i + 1) % ring.ringLength())
            seen.push_back(ring.priorities[i]);
        std::vector<int> expected = c.jobs;
        // The queue keeps higher priorities nearer the head, so the expectation is sorted
        // descending.
        std::stable_sort(expected.begin(), expected.end(), [](int a, int b) { return a > b; });
        EXPECT_EQ(seen, expected);
    }
}

TEST(PriorityThreadPool, ArraysOfDifferentLengthsDoNothing) {
    std::vector<Work> objects(3);
    CArray<System::CThreadMain*> array = pointersTo(objects);
    CArray<int> shortBy1(2);
    System::CThreadPoolContext context;
    System::CPriorityThreadPool pool(1);
    // Two priorities for three objects: both calls return without queueing, and pending stays 0.
    pool.split(shortBy1, array, nullptr, &context);
    pool.splitIndividually(shortBy1, array, nullptr, &context);
    EXPECT_EQ(pendingOf(context), 0u);

    CArray<int> priorities(3);
    // Lengths match here, so three jobs run and each object's other is called once.
    pool.splitIndividually(priorities, array, other, &context);
    ASSERT_TRUE(context.waitForCompletion(Patience));
    for (Work& w : objects)
        EXPECT_EQ(w.others, 1);
}

TEST(PriorityThreadPool, HigherPrioritiesRunFirst) {
    Gate gate;
    std::vector<Work> objects(3);
    System::CThreadPoolContext context;
    std::vector<int> order;
    std::mutex orderLock;
    struct Recorder : System::CThreadMain {
        int id;
        std::vector<int>* order;
        std::mutex* lock;
        void ThreadMain() override {
            std::lock_guard<std::mutex> hold(*lock);
            order->push_back(id);
        }
    } recorders[3];
    for (int i = 0; i < 3; ++i) {
        recorders[i].id = i;
        recorders[i].order = &order;
        recorders[i].lock = &orderLock;
    }
    System::CPriorityThreadPool pool(1);
    // Priority 100 occupies the single worker, so the next three jobs queue up and are ordered by
    // priority alone.
    pool.process(100, gate, &context); // holds the only worker
    ASSERT_TRUE(eventually([&] { return gate.entered == 1; }));
    pool.process(1, recorders[0], &context);
    pool.process(5, recorders[1], &context);
    // process4 with one target, at priority 3.
    pool.process4(3, &recorders[2], nullptr, nullptr, nullptr, nullptr, &context);
    gate.permits.leave();
    ASSERT_TRUE(context.waitForCompletion(Patience));
    // Priorities 5, 3 and 1 give recorder order 1, 2, 0.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
}

TEST(ThreadPool, ExceptionEndsItsJobButNotTheWorker) {
    struct Thrower : System::CThreadMain {
        void ThreadMain() override { QUILL_THROW("job failed"); }
    } thrower;
    Work before, after1, after2, later;
    System::CThreadPoolContext context;
    System::CThreadPool pool(1);
    // The four targets run in order within one job; the throw at the second ends the job, so
    // after1 and after2 never run.
    pool.process4(&before, &thrower, &after1, &after2, nullptr, &context);
    ASSERT_TRUE(context.waitForCompletion(Patience));
    EXPECT_EQ(before.runs, 1);
    EXPECT_EQ(after1.runs, 0);
    EXPECT_EQ(after2.runs, 0);
    CException* caught = pool.lastException;
    ASSERT_NE(caught, nullptr);
    EXPECT_STREQ(caught->message, "job failed");
    // A second failure replaces the stored exception, and the same worker still goes on to run
    // later.
    pool.process(thrower, &context); // replaces (and frees) the first
    pool.process(later, &context);
    ASSERT_TRUE(context.waitForCompletion(Patience));
    EXPECT_EQ(later.runs, 1);
    EXPECT_NE(pool.lastException.load(), nullptr);
}

TEST(ThreadPool, JobWithNullFirstTargetNeitherEndsAWorkerNorStaysCounted) {
    Work second, afterwards;
    System::CThreadPoolContext context;
    System::CThreadPool pool(1);
    // A null first target must not be taken for a terminal symbol: second still runs, the job is
    // counted down and the only worker stays active.
    pool.process4(nullptr, &second, nullptr, nullptr, nullptr, &context);
    pool.process(afterwards, &context);
    ASSERT_TRUE(context.waitForCompletion(Patience));
    EXPECT_EQ(second.runs, 1);
    EXPECT_EQ(afterwards.runs, 1);
    EXPECT_TRUE(pool.workers[0].isActive());
}

TEST(ThreadPool, WaitersAreToldWithOneTokenEachWhenPendingReachesZero) {
    Gate gate;
    System::CThreadPoolContext context;
    System::CThreadPool pool(1);
    pool.process(gate, &context);
    context.mutex.lock();
    // Two waiters are registered with no thread actually waiting, so the tokens written on
    // completion stay in the pipe where they can be counted.
    context.waiters = 2;
    context.mutex.release();
    std::uint32_t waiting = 0;
    ASSERT_TRUE(Platform::bytesWaiting(context.pipe.readEnd, waiting));
    EXPECT_EQ(waiting, 0u);
    gate.permits.leave();
    ASSERT_TRUE(eventually([&] { return pendingOf(context) == 0; }));
    ASSERT_TRUE(Platform::bytesWaiting(context.pipe.readEnd, waiting));
    // Two registered waiters, one token each: 8 bytes in all, 4 per token, and the waiter count is
    // cleared.
    EXPECT_EQ(waiting, 8u);
    EXPECT_EQ(context.waiters, 0u);
}

TEST(ThreadPool, WaitForCompletionTimesOutAndStaysConsistent) {
    Gate gate;
    System::CThreadPoolContext context;
    EXPECT_TRUE(context.waitForCompletion(0)); // nothing pending
    System::CThreadPool pool(1);
    pool.process(gate, &context);
    // Times out after 10 while the gate holds the job; the waiter has to take itself off, leaving
    // waiters at 0.
    EXPECT_FALSE(context.waitForCompletion(10));
    EXPECT_EQ(context.waiters, 0u); // gave up its place
    std::atomic<bool> told{false};
    std::thread waiter([&] { told = context.waitForCompletion(Patience); });
    // The gate is released only once the thread has registered, so it is woken through the token
    // path rather than finding nothing pending.
    ASSERT_TRUE(eventually([&] {
        context.mutex.lock();
        const bool registered = context.waiters == 1;
        context.mutex.release();
        return registered;
    }));
    gate.permits.leave();
    waiter.join();
    EXPECT_TRUE(told);
}

TEST(ThreadPool, ImplodeRunsTheQueuedJobsFirst) {
    Gate gate;
    std::vector<Work> queued(5);
    System::CThreadPoolContext context;
    System::CThreadPool pool(2);
    // Two gate runs hold both workers, so the five Work jobs are still queued when implode starts.
    pool.process(gate, &context);
    pool.process(gate, &context);
    ASSERT_TRUE(eventually([&] { return gate.entered == 2; }));
    for (Work& w : queued)
        pool.process(w, &context);
    gate.permits.release(2);
    // implode lets the queued jobs run before its terminal symbols reach the workers, then joins
    // and removes every worker.
    pool.implode();
    EXPECT_EQ(pool.workers.count(), 0u);
    for (Work& w : queued)
        EXPECT_EQ(w.runs, 1);
    EXPECT_EQ(pendingOf(context), 0u);

    Work more; // after implode, jobs wait for the next build
    pool.process(more, &context);
    // A successful tryEnter shows the job is readable; leave returns the permit so the rebuilt
    // worker can take it.
    ASSERT_TRUE(pool.queue.available.tryEnter(0)); // readable, and no worker to read it
    pool.queue.available.leave();
    EXPECT_EQ(more.runs, 0);
    // One new worker with no startup target picks up the job that was waiting.
    pool.build(1, nullptr, nullptr);
    ASSERT_TRUE(context.waitForCompletion(Patience));
    EXPECT_EQ(more.runs, 1);
}

TEST(PriorityThreadPool, ImplodeLeavesLowerJobsQueued) {
    Gate gate;
    std::vector<Work> queued(3);
    System::CThreadPoolContext context;
    System::CPriorityThreadPool pool(1);
    pool.process(1, gate, &context);
    ASSERT_TRUE(eventually([&] { return gate.entered == 1; }));
    for (Work& w : queued)
        pool.process(1, w, &context);
    // Runs on another thread because implode blocks until the gated worker comes back.
    std::thread imploding([&] { pool.implode(); });
    // Waits until the terminal symbol sits at the head with TopPriority, ahead of the three
    // priority-1 jobs, before letting the worker go.
    ASSERT_TRUE(eventually([&] {
        pool.queue.access.lock();
        const bool symbolIn =
            !pool.queue.queue.isEmpty() && pool.queue.queue.priorities[pool.queue.queue.head] ==
                                               System::CBlockingPriorityQueue<int>::TopPriority;
        pool.queue.access.release();
        return symbolIn;
    }));
    gate.permits.leave();
    imploding.join();
    for (Work& w : queued)
        EXPECT_EQ(w.runs, 0);
    EXPECT_EQ(pendingOf(context), 3u); // they stay counted in
    CThreadPoolJob job;
    int left = 0;
    // The worker took the terminal symbol and ended, so exactly the three jobs are left to read.
    while (pool.queue.read(job, 0))
        ++left;
    EXPECT_EQ(left, 3);
}

TEST(ThreadPool, NoWorkersMeansNoSymbolsAndNoWait) {
    System::CThreadPool pool(0);
    Work w;
    // A null context makes the job count into the default context, which is settled at the end of
    // this test.
    pool.process(w, static_cast<System::CThreadPoolContext*>(nullptr));
    testing::internal::CaptureStdout();
    System::report_kernel_activity = true;
    pool.implode();
    System::report_kernel_activity = false;
    const std::string trace = testing::internal::GetCapturedStdout();
    // With zero workers, implode sends zero symbols and has no thread to join.
    EXPECT_NE(trace.find("<implode>: sending terminal symbols (0)\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("<implode>: delocated\n"), std::string::npos);
    EXPECT_EQ(trace.find("joining thread"), std::string::npos);
    std::vector<CThreadPoolJob> jobs = queuedJobs(pool);
    ASSERT_EQ(jobs.size(), 1u); // only the job, no terminal symbol
    EXPECT_FALSE(jobs[0].terminal);
    // The default context is shared by the whole process, so the pending count added by this job,
    // which will never run, is taken back by hand; otherwise later waits on it would block.
    System::defaultJobContext().mutex.lock();
    System::defaultJobContext().pending -= 1; // the job will never run
    System::defaultJobContext().mutex.release();
}

TEST(ThreadPool, StartupTargetRunsOnceOnEachWorkerBeforeItsJobs) {
    // begin sets this on the thread it runs on, so a Check run on a worker that has not started
    // yet is counted as unstarted.
    static thread_local bool started = false;
    struct Startup : System::CThreadMain {
        std::mutex lock;
        std::set<std::uint32_t> threads;
        std::atomic<int> calls{0};
        void ThreadMain() override {}
        void begin() {
            started = true;
            std::lock_guard<std::mutex> hold(lock);
            threads.insert(Platform::currentThreadId());
            ++calls;
        }
    } startup;
    struct Check : System::CThreadMain {
        std::atomic<int> unstarted{0}, runs{0};
        void ThreadMain() override {
            if (!started)
                ++unstarted;
            ++runs;
        }
    } check;
    System::CThreadPoolContext context;
    // Startup target and method: begin runs on each of the three workers before it takes any job.
    System::CThreadPool pool(3, &startup, static_cast<System::TThreadMethod>(&Startup::begin));
    for (int i = 0; i < 50; ++i)
        pool.process(check, &context);
    ASSERT_TRUE(context.waitForCompletion(Patience));
    EXPECT_EQ(check.runs, 50);
    EXPECT_EQ(check.unstarted, 0);
    // Even a worker that took no job calls begin; the wait covers a call still in progress.
    ASSERT_TRUE(eventually([&] { return startup.calls == 3; }));
    std::lock_guard<std::mutex> hold(startup.lock);
    EXPECT_EQ(startup.threads.size(), 3u);
    // Three distinct thread ids, none of them the test's own thread.
    EXPECT_EQ(startup.threads.count(Platform::currentThreadId()), 0u);
}

TEST(ThreadPool, BuildTracesItsSteps) {
    System::CThreadPool pool(0);
    Work w;
    testing::internal::CaptureStdout();
    System::report_kernel_activity = true;
    // build on a pool with no workers implodes first, then resizes and starts thread 0; the first
    // expected line repeats the arguments as the trace prints them.
    pool.build(1, &w, other);
    pool.implode();
    System::report_kernel_activity = false;
    const std::string trace = testing::internal::GetCapturedStdout();
    std::ostringstream build;
    build << "(this=" << &pool << ")<build>: implode due to build(1, " << static_cast<const void*>(&w)
          << ", 1) call\n";
    // Each expected line after the first starts at ')', so the object prefix does not have to be
    // rebuilt.
    for (const std::string& line :
         {build.str(), std::string(")<build>: resizing\n"), std::string(")<build>: starting thread 0\n"),
          std::string(")<implode>: sending terminal symbols (1)\n"),
          std::string(")<implode>: joining thread (0)\n"),
          std::string(")<ThreadMain>: received terminal symbol. returning\n"),
          std::string(")<implode>: delocated\n")})
        EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
    // The startup method ran once, on the single worker.
    EXPECT_EQ(w.others, 1);
}
