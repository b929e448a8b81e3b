// Thread objects and sequencers.
#include "general/thread_system.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <atomic>

using ThreadTesting::ended;
using ThreadTesting::eventually;
using ThreadTesting::Patience;

namespace {

// Counts its runs; each run waits for `gate` when asked to.
struct Job : System::CThreadMain {
    // runs counts completed ThreadMain calls, others counts calls to other, and thread holds the
    // id of the thread that last entered ThreadMain.
    std::atomic<int> runs{0}, others{0};
    std::atomic<std::uint32_t> thread{0};
    System::CEvent gate;
    bool hold = false;
    void ThreadMain() override {
        thread = Platform::currentThreadId();
        // When hold is set, each run waits on gate for up to Patience before counting. runs rises
        // only after that wait, so a held run that is terminated leaves it at 0.
        if (hold)
            gate.wait(Patience);
        ++runs;
    }
    void other() { ++others; }
};

} // namespace

// Passing false creates no thread, so awaitCompletion has nothing to wait for and cleanUp has no
// handle to close.
TEST(Thread, CreateWithoutStartLeavesNoThread) {
    Job job;
    System::CThread t(job, false);
    EXPECT_EQ(t.handle, nullptr);
    EXPECT_FALSE(t.isActive());
    t.awaitCompletion(); // nothing to wait for
    t.cleanUp();
    EXPECT_EQ(job.runs, 0);
}

TEST(Thread, RunsTargetOrMethodOnItsOwnThread) {
    Job job;
    System::CThread t(&job, true);
    ASSERT_TRUE(ended(t));
    EXPECT_EQ(job.runs, 1);
    EXPECT_NE(job.thread, Platform::currentThreadId());

    // create rebinds the thread to Job::other. others rises while runs stays at 1, which shows
    // only the method ran.
    t.create(job, static_cast<System::TThreadMethod>(&Job::other), true);
    ASSERT_TRUE(ended(t));
    EXPECT_EQ(job.others, 1);
    EXPECT_EQ(job.runs, 1);
}

// hold keeps the first run active, so the start call meets a running thread. The unchanged handle
// shows no second thread was made.
TEST(Thread, StartDoesNothingWhileRunningAndRunsAgainAfterward) {
    Job job;
    job.hold = true;
    System::CThread t(job, true);
    EXPECT_TRUE(t.isActive());
    Platform::Handle first = t.handle;
    t.start();
    EXPECT_EQ(t.handle, first);
    job.gate.trigger();
    ASSERT_TRUE(eventually([&] { return !t.isActive(); }));
    EXPECT_EQ(job.runs, 1);
    // The thread has returned, but its handle stays open until cleanUp.
    EXPECT_NE(t.handle, nullptr); // returned, handle still held

    // With hold cleared, the second start runs straight through, and runs counts both runs.
    job.hold = false;
    t.start();
    ASSERT_TRUE(ended(t));
    t.awaitCompletion();
    EXPECT_EQ(job.runs, 2);
    t.cleanUp();
    EXPECT_EQ(t.handle, nullptr);
}

TEST(Thread, AwaitAfterReturnComesBackAtOnceAndCleanUpCloses) {
    Job job;
    System::CThread t(job, true);
    ASSERT_TRUE(eventually([&] { return !t.isActive(); }));
    t.awaitCompletion();
    EXPECT_FALSE(t.isActive());
    EXPECT_NE(t.handle, nullptr);
    t.cleanUp();
    EXPECT_EQ(t.handle, nullptr);
}

// Outside the thread, id() gives the caller's id. Inside, it matches the running thread's id.
// isSelf is false in both places.
TEST(Thread, IdIsTheCallersAndIsSelfIsAlwaysFalse) {
    struct Asker : System::CThreadObject {
        std::atomic<bool> self{true};
        std::atomic<std::uint32_t> reported{0}, actual{0};
        void ThreadMain() override {
            self = isSelf();
            reported = id();
            actual = Platform::currentThreadId();
        }
        // terminate runs in the destructor, so no thread is left running ThreadMain once asker is
        // destroyed.
        ~Asker() override { CThread::terminate(); }
    } asker;
    EXPECT_EQ(asker.id(), Platform::currentThreadId());
    EXPECT_FALSE(asker.isSelf());
    asker.start();
    ASSERT_TRUE(ended(asker));
    EXPECT_FALSE(asker.self);
    EXPECT_EQ(asker.reported, asker.actual);
}

// The thread is killed while it waits on the gate, before it can count a run.
TEST(Thread, TerminateEndsARunningThreadAndClosesTheHandle) {
    Job job;
    job.hold = true;
    System::CThread t(job, true);
    ASSERT_TRUE(t.isActive());
    t.terminate();
    EXPECT_EQ(t.handle, nullptr);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(job.runs, 0);
}

// The running flag is set without a handle. awaitCompletion throws a heap CException that the
// catcher deletes, and the test checks the recorded line and function. The flag is cleared again
// before t is destroyed.
TEST(Thread, AwaitWithRunningFlagButNoHandleIsBadState) {
    System::CThread t;
    t.operation.executing = true;
    try {
        t.awaitCompletion();
        FAIL() << "no throw";
    } catch (CException* e) {
        EXPECT_STREQ(e->message, "bad state");
        EXPECT_EQ(e->line, 326u);
        EXPECT_STREQ(e->function, "awaitCompletion");
        delete e;
    }
    t.operation.executing = false;
}

// Everything the lambda touches is static, so the lambda needs no captures and converts to a plain
// function pointer.
TEST(Thread, StartAndForgetRunsTheFunction) {
    static System::CEvent done;
    static std::atomic<int> value{0};
    static int seven = 7;
    System::CThread::startAndForget(
        [](void* p) {
            value = *static_cast<int*>(p);
            done.trigger();
        },
        &seven);
    ASSERT_TRUE(done.wait(Patience));
    EXPECT_EQ(value, 7);
}

// The kill line must hold the thread's handle. rfind(id, 0) == 0 checks that the output starts
// with the caller's thread id.
TEST(Thread, TraceWritesTheKillLine) {
    Job job;
    job.hold = true;
    System::CThread t(job, true);
    const void* handle = t.handle;
    testing::internal::CaptureStdout();
    System::report_kernel_activity = true;
    t.terminate();
    System::report_kernel_activity = false;
    const std::string out = testing::internal::GetCapturedStdout();
    std::ostringstream expected;
    expected << " (this=" << static_cast<const void*>(&t) << ")<terminate>: killing thread " << handle
             << "\n";
    EXPECT_NE(out.find(expected.str()), std::string::npos) << out;
    std::ostringstream id;
    id << reinterpret_cast<const void*>(std::uintptr_t(Platform::currentThreadId()));
    EXPECT_EQ(out.rfind(id.str(), 0), 0u) << out;
}

// ---------------------------------------------------------------- sequencer

namespace {
// entered counts steps begun and count counts steps finished. When gated, each step waits up to
// Patience for one permit, so the difference between the two shows a step in progress.
struct Steps : System::CThreadMain {
    std::atomic<int> count{0}, entered{0};
    System::CSemaphore permits{0}; // each step takes one when `gated`
    bool gated = false;
    void ThreadMain() override {
        ++entered;
        if (gated)
            permits.tryEnter(Patience);
        ++count;
    }
};
} // namespace

// After a counted run the sequencer reports itself idle while its thread stays alive for the next
// run. A start of 0 still signals completion without running a step.
TEST(Sequencer, CountedRunThenDone) {
    Steps steps;
    System::CSequencer seq;
    seq.setStep(&steps);
    ASSERT_TRUE(seq.start(3));
    ASSERT_TRUE(seq.awaitCompletion(Patience));
    EXPECT_EQ(steps.count, 3);
    EXPECT_FALSE(seq.isActive());
    EXPECT_TRUE(seq.CThread::isActive()); // the thread waits for the next run

    ASSERT_TRUE(seq.start(0)); // no step, still done
    ASSERT_TRUE(seq.awaitCompletion(Patience));
    EXPECT_EQ(steps.count, 3);
}

// While a gated run is under way, both kinds of start are refused. The three released permits let
// the three steps of the first run finish.
TEST(Sequencer, RefusesAStartDuringARun) {
    Steps steps;
    steps.gated = true;
    System::CSequencer seq;
    seq.setStep(&steps);
    ASSERT_TRUE(seq.start(3));
    EXPECT_TRUE(seq.isActive());
    EXPECT_FALSE(seq.start(5));
    EXPECT_FALSE(seq.startInfinitely());
    steps.permits.release(3);
    ASSERT_TRUE(seq.awaitCompletion(Patience));
    EXPECT_EQ(steps.count, 3);
}

// Five permits let five steps finish, and the sixth enters and blocks. The surplus permits would
// let any further step through, so a final count of 6 shows that no step began after finish.
TEST(Sequencer, EndlessRunStopsAfterTheStepUnderWay) {
    Steps steps;
    steps.gated = true;
    System::CSequencer seq;
    seq.setStep(&steps);
    ASSERT_TRUE(seq.startInfinitely());
    steps.permits.release(5);
    ASSERT_TRUE(eventually([&] { return steps.entered == 6; }));
    seq.finish();                // the sixth step is under way, waiting for a permit
    steps.permits.release(1000); // let it (and any wrongly started one) through
    ASSERT_TRUE(seq.awaitCompletion(Patience));
    EXPECT_EQ(steps.count, 6);
    EXPECT_FALSE(seq.isActive());
}

// With no step set, a counted run completes without calling anything.
TEST(Sequencer, EmptyStepRunsNothing) {
    System::CSequencer seq;
    ASSERT_TRUE(seq.start(2));
    EXPECT_TRUE(seq.awaitCompletion(Patience));
}

// After terminate the loop has ended. doneSignal is reset so that a stale signal cannot satisfy
// the wait. start still succeeds and reports completion without running a step, so count stays 1
// and remaining is 0.
TEST(Sequencer, StartAfterTerminateStillCompletes) {
    Steps steps;
    System::CSequencer seq;
    seq.setStep(&steps);
    ASSERT_TRUE(seq.start(1));
    ASSERT_TRUE(seq.awaitCompletion(Patience));
    seq.terminate();
    ASSERT_TRUE(ended(seq)); // the loop has ended
    seq.doneSignal.reset();
    EXPECT_TRUE(seq.start(4));
    EXPECT_TRUE(seq.awaitCompletion(Patience)); // told, not left hanging
    EXPECT_EQ(steps.count, 1);
    EXPECT_EQ(seq.remaining, 0u);
}

// Destroying a sequencer ends its thread first: one blocked in a step has
// left it (its stack unwound) before the destructor returns.
TEST(Sequencer, DestroyingIdleOrRunningSequencersEndsTheirThreads) {
    // Inside's destructor decrements inside during unwinding. A final inside of 0 with finished at
    // 0 shows that every blocked step was unwound from never.enter, which never returns on its
    // own.
    struct BlockedStep : System::CThreadMain {
        std::atomic<int> entered{0}, inside{0}, finished{0};
        System::CSemaphore never{0};
        void ThreadMain() override {
            struct Inside {
                std::atomic<int>& count;
                ~Inside() { --count; }
            } inside_{inside};
            ++inside;
            ++entered;
            never.enter();
            ++finished;
        }
    } step;
    // Each round destroys an idle sequencer, one blocked in a step, and one never started. entered
    // reaching i + 1 shows that each running sequencer entered its step exactly once.
    for (int i = 0; i < 20; ++i) {
        System::CSequencer idle;
        idle.setStep(&step);
        ASSERT_TRUE(idle.start(0));
        ASSERT_TRUE(idle.awaitCompletion(Patience));
        System::CSequencer running;
        running.setStep(&step);
        ASSERT_TRUE(running.startInfinitely());
        ASSERT_TRUE(eventually([&] { return step.entered == i + 1; }));
        System::CSequencer never;
    }
    EXPECT_EQ(step.entered, 20);
    EXPECT_EQ(step.inside, 0);
    EXPECT_EQ(step.finished, 0);
}
