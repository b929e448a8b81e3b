// Ending a thread forcibly while it is blocked in each kind of wait: the
// thread goes, the object it waited on keeps working, nothing hangs.
#include "general/thread_system.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using ThreadTesting::eventually;
using ThreadTesting::Patience;

namespace {

struct Victim : System::CThreadMain {
    std::function<void()> block;
    std::atomic<bool> entered{false}, returned{false};
    void ThreadMain() override {
        entered = true;
        block();
        returned = true;
    }
};

// Starts a thread that runs `block`, ends it forcibly once it has entered,
// and checks that it never came back from the wait.
void killWhileBlocked(const std::function<void()>& block) {
    Victim victim;
    victim.block = block;
    System::CThread thread(victim, true);
    ASSERT_TRUE(eventually([&] { return victim.entered.load(); }));
    Platform::sleep(2); // most likely inside the wait by now; either way it ends there
    thread.terminate();
    EXPECT_EQ(thread.handle, nullptr);
    EXPECT_FALSE(victim.returned);
}

bool tryLockElsewhere(System::CMutex& m) {
    std::atomic<bool> taken{false};
    System::CThread t;
    struct Probe : System::CThreadMain {
        System::CMutex* m;
        std::atomic<bool>* taken;
        void ThreadMain() override {
            *taken = m->tryLock();
            if (*taken)
                m->release();
        }
    } probe;
    probe.m = &m;
    probe.taken = &taken;
    t.create(probe, true);
    EXPECT_TRUE(ThreadTesting::ended(t));
    return taken;
}

} // namespace

TEST(Cancel, MutexLock) {
    System::CMutex m;
    m.lock();
    killWhileBlocked([&] { m.lock(); });
    EXPECT_FALSE(tryLockElsewhere(m)); // still ours
    m.release();
    EXPECT_TRUE(tryLockElsewhere(m)); // and not left abandoned by the victim
}

TEST(Cancel, OwnerBlockedElsewhereLeavesItsMutexAbandoned) {
    System::CMutex m;
    System::CEvent never;
    killWhileBlocked([&] {
        m.lock();
        never.wait();
    });
    EXPECT_TRUE(m.tryLock());
    m.release();
    EXPECT_TRUE(tryLockElsewhere(m));
}

TEST(Cancel, SemaphoreEventSignalAndCounter) {
    System::CSemaphore s(0);
    killWhileBlocked([&] { s.enter(); });
    s.leave();
    EXPECT_TRUE(s.tryEnter());

    System::CEvent e;
    killWhileBlocked([&] { e.wait(); });
    e.trigger();
    EXPECT_TRUE(e.wait(0));

    System::CSignal sig;
    killWhileBlocked([&] { sig.wait(); });
    sig.signal();
    EXPECT_TRUE(sig.wait(0));
    EXPECT_FALSE(sig.isSignaled());

    System::CCounterObject counter;
    counter++;
    killWhileBlocked([&] { counter.waitForZero(); });
    counter--;
    EXPECT_TRUE(counter.waitForZero(0));
}

TEST(Cancel, BarrierAndReadWriteLock) {
    System::CBarrier barrier(2);
    killWhileBlocked([&] { barrier.wait(); });
    // The victim was counted in; the next caller completes that cycle.
    barrier.wait();
    EXPECT_EQ(barrier.arrived, 0u);

    System::CReadWriteMutex rw(1);
    rw.signalRead();
    killWhileBlocked([&] { rw.signalWrite(); });
    rw.exitRead();
    // The writer lock the victim held while collecting slots is abandoned
    // and owned by the next writer.
    rw.signalWrite();
    rw.exitWrite();
    rw.signalRead();
    rw.exitRead();
}

TEST(Cancel, SleepAndAwaitingAnotherThread) {
    killWhileBlocked([] { Platform::sleep(Platform::WaitForever); });

    struct Sleeper : System::CThreadMain {
        System::CEvent wake;
        void ThreadMain() override { wake.wait(Patience); }
    } sleeper;
    System::CThread other(sleeper, true);
    killWhileBlocked([&] { other.awaitCompletion(); });
    sleeper.wake.trigger();
    EXPECT_TRUE(ThreadTesting::ended(other));
}

TEST(Cancel, SequencerWaitingForItsNextRun) {
    auto seq = std::make_unique<System::CSequencer>();
    ASSERT_TRUE(seq->start(0));
    ASSERT_TRUE(seq->awaitCompletion(Patience));
    seq->CThread::terminate();
    EXPECT_FALSE(seq->CThread::isActive());
    seq.reset();
}

TEST(Cancel, QueueReadAndCompletionWait) {
    System::CBlockingQueue<int> queue;
    killWhileBlocked([&] {
        int out;
        queue.read(out);
    });
    queue.write(3);
    int out = 0;
    EXPECT_TRUE(queue.read(out, 0));
    EXPECT_EQ(out, 3);

    System::CBlockingPriorityQueue<int> prioritised(4);
    killWhileBlocked([&] {
        int taken;
        prioritised.read(taken);
    });
    prioritised.write(4, 1);
    EXPECT_TRUE(prioritised.read(out, 0));
    EXPECT_EQ(out, 4);
}

// A blocking pipe read is a system call, not a condition wait; the thread
// sanitizer cannot follow a thread cancelled inside one, so this case runs
// only in the other builds.
#if !defined(__SANITIZE_THREAD__)
TEST(Cancel, PipeRead) {
    System::CBlockingPipe pipe(0);
    killWhileBlocked([&] {
        char buffer[4];
        pipe.read(buffer, 4);
    });
    ASSERT_TRUE(pipe.write("abcd", 4));
    char buffer[5] = {};
    EXPECT_TRUE(pipe.read(buffer, 4));
    EXPECT_STREQ(buffer, "abcd");

    System::CThreadPoolContext context;
    System::CThreadPool pool(1);
    struct Holder : System::CThreadMain {
        System::CEvent release;
        void ThreadMain() override { release.wait(Patience); }
    } holder;
    pool.process(holder, &context);
    killWhileBlocked([&] { context.waitForCompletion(); });
    // The cancelled waiter stays registered: completion writes its token.
    holder.release.trigger();
    EXPECT_TRUE(context.waitForCompletion(Patience));
}
#endif
