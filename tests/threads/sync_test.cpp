// Mutex, semaphore, signal, event, barrier, reader-writer lock and counter.
#include "general/thread_system.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using ThreadTesting::eventually;
using ThreadTesting::Patience;

namespace {

// Runs body on a thread of its own and gives its result, within Patience.
bool onOtherThread(const std::function<bool()>& body) {
    std::atomic<int> result{-1};
    std::thread t([&] { result = body() ? 1 : 0; });
    t.join();
    return result == 1;
}

} // namespace

TEST(Mutex, IsRecursiveAndOwnedByOneThread) {
    System::CMutex m;
    m.lock();
    EXPECT_TRUE(m.tryLock()); // the owner may lock again
    EXPECT_FALSE(onOtherThread([&] { return m.tryLock(); }));
    m.release();
    EXPECT_FALSE(onOtherThread([&] { return m.tryLock(); })); // still held once
    m.unlock();
    EXPECT_TRUE(onOtherThread([&] {
        const bool taken = m.tryLock(5);
        m.V();
        return taken;
    }));
}

TEST(Mutex, TryLockOwnsAMutexItsOwnerLeftBehind) {
    System::CMutex m;
    std::thread owner([&] { m.P(); });
    owner.join();
    ASSERT_TRUE(m.tryLock()); // abandoned, now ours
    EXPECT_FALSE(onOtherThread([&] { return m.tryLock(); }));
    m.release();
    EXPECT_TRUE(onOtherThread([&] {
        const bool taken = m.tryLock();
        m.release();
        return taken;
    }));
}

TEST(Semaphore, CountsAndReleasesAllOrNothing) {
    System::CSemaphore s(2);
    EXPECT_TRUE(s.tryEnter());
    EXPECT_TRUE(s.tryEnter());
    EXPECT_FALSE(s.tryEnter());
    s.release(0);
    s.release(0xFFFFFFFFu);
    EXPECT_FALSE(s.tryEnter());
    s.release(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(s.tryEnter());
    EXPECT_FALSE(s.tryEnter());
    s.leave();
    s.enter();
    EXPECT_FALSE(s.tryEnter(1));
}

TEST(Signal, MergesPendingSignalsAndResets) {
    System::CSignal s;
    EXPECT_FALSE(s.isSignaled());
    s.signal();
    s.trigger();
    EXPECT_TRUE(s.isTriggered());
    EXPECT_TRUE(s.wait(0));
    EXPECT_FALSE(s.isSignaled());
    EXPECT_FALSE(s.wait(10)); // the two merged into one

    s.signal();
    s.reset();
    EXPECT_FALSE(s.isSignaled());
    EXPECT_FALSE(s.wait(10));
    s.reset(); // nothing pending: no effect
    s.signal();
    EXPECT_TRUE(s.wait(0));
}

TEST(Signal, WakesABlockedWaiterOnce) {
    System::CSignal s;
    std::atomic<int> woken{0};
    std::thread waiter([&] {
        if (s.wait(Patience))
            ++woken;
    });
    s.signal();
    waiter.join();
    EXPECT_EQ(woken, 1);
    EXPECT_FALSE(s.wait(10));
}

// A signal given while a waiter is between taking the count and clearing the
// flag must not be lost: ping-pong many times, every round must arrive.
TEST(Signal, LosesNoSignalUnderContention) {
    System::CSignal ping, pong;
    constexpr int rounds = 3000;
    std::atomic<int> received{0};
    std::thread partner([&] {
        for (int i = 0; i < rounds; ++i) {
            if (!ping.wait(Patience))
                return;
            ++received;
            pong.signal();
        }
    });
    int answered = 0;
    for (int i = 0; i < rounds; ++i) {
        ping.signal();
        if (!pong.wait(Patience))
            break;
        ++answered;
    }
    partner.join();
    EXPECT_EQ(answered, rounds);
    EXPECT_EQ(received, rounds);
}

// The window of the lost wake-up: a waiter has taken the count but not yet
// cleared the flag (held here by keeping the guard) when the next signal
// comes. That signal must stay pending.
TEST(Signal, SignalGivenWhileAWaiterIsTakingTheLastOneIsKept) {
    System::CSignal s;
    s.signal();
    s.guard.lock();
    std::atomic<bool> first{false};
    std::thread waiter([&] { first = s.wait(Patience); });
    // Wait until the waiter has taken the count; probing puts it back.
    ASSERT_TRUE(eventually([&] {
        if (!s.tryEnter())
            return true;
        s.leave();
        return false;
    }));
    s.signal(); // the guard is ours (recursive), the waiter is stuck behind it
    s.guard.release();
    waiter.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(s.isSignaled());
    EXPECT_TRUE(s.wait(0));
    EXPECT_FALSE(s.wait(0));
}

TEST(Event, LetsOneWaiterThroughPerSetting) {
    System::CEvent e;
    EXPECT_FALSE(e.wait(0));
    e.trigger();
    e.signal();
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.wait(10));

    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            if (e.wait(Patience))
                ++through;
        });
    e.trigger();
    ASSERT_TRUE(eventually([&] { return through == 1; }));
    e.trigger();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(through, 2);
}

TEST(Barrier, ReleasesAllWhenTheLastArrivesForManyCycles) {
    constexpr int parties = 3, cycles = 200;
    System::CBarrier barrier(parties);
    std::atomic<int> passed[cycles] = {};
    std::atomic<bool> early{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < parties; ++p)
        threads.emplace_back([&] {
            for (int c = 0; c < cycles; ++c) {
                barrier.wait();
                // Nobody may pass cycle c before every party has passed c - 1.
                if (c > 0 && passed[c - 1] != parties)
                    early = true;
                ++passed[c];
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(early);
    EXPECT_EQ(passed[cycles - 1], parties);
    EXPECT_EQ(barrier.arrived, 0u);
}

TEST(Barrier, FirstCallersWaitForTheLast) {
    System::CBarrier barrier(3);
    std::atomic<int> through{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&] {
            barrier.wait();
            ++through;
        });
    ASSERT_TRUE(eventually([&] {
        barrier.lock.lock();
        const bool bothIn = barrier.arrived == 2;
        barrier.lock.release();
        return bothIn;
    }));
    EXPECT_EQ(through, 0);
    barrier.wait(); // the third: returns at once and lets both through
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(through, 2);
    EXPECT_EQ(barrier.arrived, 0u);
}

TEST(Barrier, ZeroOrOnePartyNeverWaits) {
    for (std::uint32_t parties : {0u, 1u}) {
        System::CBarrier barrier(parties);
        barrier.wait();
        barrier.wait();
        EXPECT_EQ(barrier.arrived, 0u);
        // No counts were posted to the gates.
        EXPECT_FALSE(barrier.gate[0].tryEnter());
        EXPECT_FALSE(barrier.gate[1].tryEnter());
    }
}

TEST(ReadWriteMutex, ReadersShareAndWriterExcludes) {
    System::CReadWriteMutex rw(2);
    rw.signalRead();
    rw.signalRead();
    std::atomic<bool> writing{false}, wrote{false};
    std::thread writer([&] {
        writing = true;
        rw.signalWrite();
        wrote = true;
    });
    ASSERT_TRUE(eventually([&] { return writing.load(); }));
    rw.exitRead();
    EXPECT_FALSE(wrote); // one reader is still inside
    rw.exitRead();
    ASSERT_TRUE(eventually([&] { return wrote.load(); }));
    writer.join();

    std::atomic<bool> read{false};
    std::thread reader([&] {
        rw.signalRead();
        read = true;
        rw.exitRead();
    });
    EXPECT_FALSE(eventually([&] { return read.load(); }, 20));
    rw.exitWrite();
    reader.join();
    EXPECT_TRUE(read);
}

TEST(CounterObject, SetsZeroWhenADecrementReachesIt) {
    System::CCounterObject counter;
    counter++;
    counter++;
    counter--;
    EXPECT_FALSE(counter.waitForZero(0));
    counter--;
    EXPECT_EQ(unsigned(counter), 0u);
    EXPECT_TRUE(counter.waitForZero(0));
    EXPECT_FALSE(counter.waitForZero(0)); // auto-reset

    counter += 2;
    counter -= 2;
    EXPECT_TRUE(counter.waitForZero(0));

    counter--; // wraps below 0 without setting zero
    EXPECT_EQ(unsigned(counter), 0xFFFFFFFFu);
    EXPECT_FALSE(counter.waitForZero(0));

    // Set while nobody waits, it stays set for the next waiter.
    counter -= 0xFFFFFFFFu;
    counter++;
    EXPECT_TRUE(counter.waitForZero(0));
}

TEST(CounterObject, WakesAWaiterFromAnotherThread) {
    System::CCounterObject counter;
    counter += 100;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
                counter--;
        });
    EXPECT_TRUE(counter.waitForZero(Patience));
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(unsigned(counter), 0u);
}
