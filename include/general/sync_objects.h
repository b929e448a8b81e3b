#pragma once
// Synchronisation objects: mutex, semaphore, one-count signal, auto-reset
// event, barrier, reader-writer lock and guarded counter. Each is a thin
// owner of kernel objects of the platform layer, created with the object
// and closed with it.

#include "platform/kernel.h"

#include <atomic>
#include <cstdint>

namespace System {

// Recursive mutex, owned by the thread that locks it.
class CMutex {
public:
    Platform::Handle handle;

    CMutex() : handle(Platform::createMutex()) {}
    virtual ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    void lock() { Platform::wait(handle, Platform::WaitForever); }
    void p() { lock(); }
    void P() { lock(); }
    // True when the caller now owns the mutex, also when its previous owner
    // ended without releasing it. Negative milliseconds wait without limit.
    bool tryLock() { return tryLock(0); }
    bool tryLock(std::int32_t milliseconds);
    void unlock() { Platform::releaseMutex(handle); }
    void release() { unlock(); }
    void v() { unlock(); }
    void V() { unlock(); }
};

// Holds a mutex for one scope and gives it back on every way out of it: a
// return, a thrown exception, or a cancellation unwinding the thread. Use it
// wherever the code under the lock can throw.
class CMutexLock {
public:
    explicit CMutexLock(CMutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~CMutexLock() { mutex_.release(); }
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

private:
    CMutex& mutex_;
};

// Counting semaphore with the maximum count 0x7FFFFFFF.
class CSemaphore {
public:
    Platform::Handle handle;

    explicit CSemaphore(std::int32_t initial)
        : handle(Platform::createSemaphore(initial, Platform::SemaphoreMaximum)) {}
    virtual ~CSemaphore();
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    void enter() { Platform::wait(handle, Platform::WaitForever); }
    bool tryEnter() { return tryEnter(0); }
    // Takes one count within the time-out (negative: without limit).
    bool tryEnter(std::int32_t milliseconds) {
        return Platform::wait(handle, milliseconds) == Platform::WaitResult::Signalled;
    }
    void leave() { Platform::releaseSemaphore(handle, 1); }
    // All or nothing: n = 0, n above 0x7FFFFFFF or a count that would pass
    // the maximum change nothing.
    void release(std::uint32_t n) { Platform::releaseSemaphore(handle, std::int32_t(n)); }
};

// A one-count signal: signals given while one is pending merge with it;
// each pending signal lets exactly one wait through.
class CSignal : public CSemaphore {
public:
    std::atomic<bool> signaled{false};
    CMutex guard;

    CSignal() : CSemaphore(0) {}

    void signal();
    void trigger() { signal(); }
    void wait();
    // Waits at most the time-out (negative: without limit); true when a
    // signal was taken.
    bool wait(std::int32_t milliseconds);
    void reset();
    bool isSignaled() const { return signaled; }
    bool isTriggered() const { return signaled; }

private:
    bool countPending();
    void taken();
};

// Auto-reset event, created unset: one waiter through per setting.
class CEvent {
public:
    Platform::Handle handle;

    CEvent() : handle(Platform::createEvent()) {}
    virtual ~CEvent() { Platform::closeHandle(handle); }
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void trigger() { Platform::setEvent(handle); }
    void signal() { trigger(); }
    void wait() { Platform::wait(handle, Platform::WaitForever); }
    // True when the event was set within the time-out.
    bool wait(std::int32_t milliseconds) {
        return Platform::wait(handle, milliseconds) == Platform::WaitResult::Signalled;
    }
};

// Lets threads wait until `parties` of them have arrived. Cycles use two
// gates in turn, so that a thread entering the next cycle cannot take a
// release meant for the waiters of the current one.
class CBarrier {
public:
    CMutex lock;
    CSemaphore gate[2] = {CSemaphore(0), CSemaphore(0)};
    std::uint32_t arrived = 0; // waiting in the current cycle
    std::uint32_t parties;
    std::uint32_t cycle = 0;

    explicit CBarrier(std::uint32_t n) : parties(n) {}
    void wait();
};

// Up to `readers` readers at once, or one writer holding every slot.
class CReadWriteMutex {
public:
    CMutex writerLock;
    CSemaphore slots;
    std::uint32_t readers;

    explicit CReadWriteMutex(std::uint32_t n) : slots(std::int32_t(n)), readers(n) {}
    void signalRead() { slots.enter(); }
    void exitRead() { slots.release(1); }
    void signalWrite();
    void exitWrite() { slots.release(readers); }
};

// A guarded counter whose event is set when a decrement reaches 0.
class CCounterObject {
public:
    CMutex lock;
    CEvent zero;
    std::uint32_t value = 0;

    void operator++(int);
    void operator--(int);
    void operator+=(std::uint32_t n);
    void operator-=(std::uint32_t n);
    operator unsigned int();
    void waitForZero() { zero.wait(); }
    bool waitForZero(std::int32_t milliseconds) { return zero.wait(milliseconds); }
};

} // namespace System
