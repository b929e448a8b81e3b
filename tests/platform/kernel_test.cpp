// The platform's kernel objects: the waiting rules the thread system
// relies on.
#include "platform/kernel.h"
#include "support/eventually.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

using Platform::WaitResult;

namespace {

// Closes the handle when the scope ends, so a failing expectation does not leak it.
struct HandleCloser {
    Platform::Handle handle;
    ~HandleCloser() { Platform::closeHandle(handle); }
};

} // namespace

TEST(KernelSemaphore, CreationChecksItsCounts) {
    struct Case {
        std::int32_t initial, maximum;
        bool created;
    } cases[] = {{0, 1, true}, {5, 5, true}, {-1, 5, false}, {6, 5, false}, {0, 0, false}, {0, -3, false}};
    for (const Case& c : cases) {
        Platform::Handle h = Platform::createSemaphore(c.initial, c.maximum);
        EXPECT_EQ(h != nullptr, c.created) << c.initial << "/" << c.maximum;
        // For failed creations this closes a null handle, which just returns false.
        Platform::closeHandle(h);
    }
}

TEST(KernelSemaphore, ReleaseIsAllOrNothing) {
    HandleCloser s{Platform::createSemaphore(0, Platform::SemaphoreMaximum)};
    EXPECT_FALSE(Platform::releaseSemaphore(s.handle, 0));
    EXPECT_FALSE(Platform::releaseSemaphore(s.handle, -1)); // what 0xFFFFFFFF becomes
    // From 0 this reaches 0x7FFFFFFE. The next lines show that one more fits and two do not.
    EXPECT_TRUE(Platform::releaseSemaphore(s.handle, 0x7FFFFFFE));
    EXPECT_FALSE(Platform::releaseSemaphore(s.handle, 2)); // would pass the maximum
    EXPECT_TRUE(Platform::releaseSemaphore(s.handle, 1));
    EXPECT_EQ(Platform::wait(s.handle, 0), WaitResult::Signalled);
    EXPECT_TRUE(Platform::releaseSemaphore(s.handle, 1));

    HandleCloser small{Platform::createSemaphore(1, 2)};
    // 1 + 2 = 3 would exceed 2, and the refused release adds nothing. So exactly one wait succeeds
    // and the second times out.
    EXPECT_FALSE(Platform::releaseSemaphore(small.handle, 2));
    EXPECT_EQ(Platform::wait(small.handle, 0), WaitResult::Signalled);
    EXPECT_EQ(Platform::wait(small.handle, 0), WaitResult::TimedOut);
}

TEST(KernelEvent, AutoResetsAndStartsUnset) {
    HandleCloser e{Platform::createEvent()};
    EXPECT_EQ(Platform::wait(e.handle, 0), WaitResult::TimedOut);
    EXPECT_TRUE(Platform::setEvent(e.handle));
    EXPECT_TRUE(Platform::setEvent(e.handle)); // no second setting
    EXPECT_EQ(Platform::wait(e.handle, 0), WaitResult::Signalled);
    // The one successful wait reset the event, so a 10 ms wait times out.
    EXPECT_EQ(Platform::wait(e.handle, 10), WaitResult::TimedOut);
}

TEST(KernelObjects, WrongOrNullHandlesFail) {
    HandleCloser e{Platform::createEvent()};
    EXPECT_FALSE(Platform::releaseMutex(e.handle));
    EXPECT_FALSE(Platform::releaseSemaphore(e.handle, 1));
    EXPECT_FALSE(Platform::setEvent(nullptr));
    EXPECT_EQ(Platform::wait(nullptr, 0), WaitResult::Failed);
    EXPECT_FALSE(Platform::closeHandle(nullptr));
    EXPECT_FALSE(Platform::terminateThread(e.handle));
}

TEST(KernelMutex, OnlyTheOwnerReleasesItOncePerLock) {
    HandleCloser m{Platform::createMutex()};
    EXPECT_FALSE(Platform::releaseMutex(m.handle)); // not owned
    EXPECT_EQ(Platform::wait(m.handle, 0), WaitResult::Signalled);
    // The owner may wait again while it holds the mutex, and each wait needs its own release.
    EXPECT_EQ(Platform::wait(m.handle, 0), WaitResult::Signalled);

    std::atomic<int> step{0};
    std::atomic<WaitResult> seen{WaitResult::Failed};
    // step becomes -1 only if a thread that does not own the mutex could release it.
    auto other = [&] {
        seen = Platform::wait(m.handle, 0);
        const bool releasedForeign = Platform::releaseMutex(m.handle);
        step = releasedForeign ? -1 : 1;
    };
    std::thread probe(other);
    probe.join();
    EXPECT_EQ(step, 1);
    EXPECT_EQ(seen, WaitResult::TimedOut);

    // The first of two releases. The mutex is still held, as the next thread finds.
    EXPECT_TRUE(Platform::releaseMutex(m.handle));
    std::thread stillHeld([&] { seen = Platform::wait(m.handle, 0); });
    stillHeld.join();
    EXPECT_EQ(seen, WaitResult::TimedOut);
    EXPECT_TRUE(Platform::releaseMutex(m.handle));
    // Two waits took two releases, so a third release fails.
    EXPECT_FALSE(Platform::releaseMutex(m.handle));
    std::thread free([&] {
        seen = Platform::wait(m.handle, 0);
        Platform::releaseMutex(m.handle);
    });
    free.join();
    EXPECT_EQ(seen, WaitResult::Signalled);
}

TEST(KernelMutex, OwnerThatEndsLeavesItAbandonedOnce) {
    HandleCloser m{Platform::createMutex()};
    // The thread takes the mutex and ends without releasing it.
    std::thread owner([&] { Platform::wait(m.handle, 0); });
    owner.join();
    // The next waiter gets Abandoned but does own the mutex, so it must release it.
    EXPECT_EQ(Platform::wait(m.handle, 0), WaitResult::Abandoned);
    EXPECT_TRUE(Platform::releaseMutex(m.handle));
    // Abandoned is reported only once, and afterwards the mutex is taken normally.
    EXPECT_EQ(Platform::wait(m.handle, 0), WaitResult::Signalled);
    EXPECT_TRUE(Platform::releaseMutex(m.handle));
}

TEST(KernelMutex, TimedWaitGivesUpAndNegativeWaitsForever) {
    HandleCloser m{Platform::createMutex()};
    HandleCloser locked{Platform::createEvent()};
    HandleCloser release{Platform::createEvent()};
    std::thread owner([&] {
        Platform::wait(m.handle, Platform::WaitForever);
        Platform::setEvent(locked.handle);
        Platform::wait(release.handle, TestWait::Patience);
        Platform::releaseMutex(m.handle);
    });
    ASSERT_EQ(Platform::wait(locked.handle, TestWait::Patience), WaitResult::Signalled);
    EXPECT_EQ(Platform::wait(m.handle, 20), WaitResult::TimedOut);
    Platform::setEvent(release.handle);
    // A negative timeout waits until the owner lets go.
    EXPECT_EQ(Platform::wait(m.handle, -5), WaitResult::Signalled);
    Platform::releaseMutex(m.handle);
    owner.join();
}

namespace {
std::uint32_t recordId(void* parameter) {
    *static_cast<std::uint32_t*>(parameter) = Platform::currentThreadId();
    return 0;
}

// True once the thread sleeps in the kernel. Between setting `entered` and
// blocking the waiter makes no call that could sleep, so a sleeping waiter
// is inside wait() and holds its own reference to the object.
bool sleepsInKernel(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')'); // the name may contain blanks
    // The state letter follows ") ", and S means sleeping.
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}
} // namespace

TEST(KernelThread, HandleIsSignalledWhenTheThreadEnds) {
    std::uint32_t id = 0;
    HandleCloser t{Platform::createThread(recordId, &id)};
    ASSERT_NE(t.handle, nullptr);
    EXPECT_EQ(Platform::wait(t.handle, TestWait::Patience), WaitResult::Signalled);
    EXPECT_EQ(Platform::wait(t.handle, 0), WaitResult::Signalled); // stays signalled
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, Platform::currentThreadId());
    EXPECT_FALSE(Platform::isCurrentThread(t.handle));
    EXPECT_TRUE(Platform::terminateThread(t.handle)); // ended: nothing to do
    // A null start routine creates no thread.
    EXPECT_EQ(Platform::createThread(nullptr, nullptr), nullptr);
}

namespace {
struct WaitOn {
    Platform::Handle object;
    std::atomic<bool> entered{false};
    std::atomic<pid_t> tid{0};
};
std::uint32_t waitForever(void* parameter) {
    auto* w = static_cast<WaitOn*>(parameter);
    // The kernel thread id, needed to find this thread's /proc entry.
    w->tid = static_cast<pid_t>(::syscall(SYS_gettid));
    w->entered = true;
    Platform::wait(w->object, Platform::WaitForever);
    return 0;
}
} // namespace

TEST(KernelThread, ClosingAHandleWhileAnotherThreadWaitsOnItIsSafe) {
    WaitOn w{Platform::createEvent()};
    Platform::Handle event = w.object;
    HandleCloser t{Platform::createThread(waitForever, &w)};
    ASSERT_TRUE(TestWait::eventually([&] { return w.entered.load(); }));
    ASSERT_TRUE(TestWait::eventually([&] { return sleepsInKernel(w.tid.load()); }));
    // Setting the event first lets the waiter wake and end after its handle is closed.
    Platform::setEvent(event);
    Platform::closeHandle(event); // the waiter is still inside wait()
    EXPECT_EQ(Platform::wait(t.handle, TestWait::Patience), WaitResult::Signalled);
}

TEST(KernelThread, CancelledWaiterEndsAndItsHandleIsSignalled) {
    WaitOn w{Platform::createSemaphore(0, 1)};
    HandleCloser s{w.object};
    HandleCloser t{Platform::createThread(waitForever, &w)};
    ASSERT_TRUE(TestWait::eventually([&] { return w.entered.load(); }));
    // The thread is ended while it is blocked on the semaphore with nothing to take.
    EXPECT_TRUE(Platform::terminateThread(t.handle));
    EXPECT_EQ(Platform::wait(t.handle, TestWait::Patience), WaitResult::Signalled);
    // The semaphore is still usable and has lost nothing.
    EXPECT_TRUE(Platform::releaseSemaphore(s.handle, 1));
    EXPECT_EQ(Platform::wait(s.handle, 0), WaitResult::Signalled);
}
