#include "general/sync_objects.h"

namespace System {

CMutex::~CMutex() {
    Platform::releaseMutex(handle);
    Platform::closeHandle(handle);
}

bool CMutex::tryLock(std::int32_t milliseconds) {
    // An abandoned mutex is owned by the caller now, so it counts as taken.
    const Platform::WaitResult result = Platform::wait(handle, milliseconds);
    return result == Platform::WaitResult::Signalled || result == Platform::WaitResult::Abandoned;
}

CSemaphore::~CSemaphore() {
    Platform::releaseSemaphore(handle, 1);
    Platform::closeHandle(handle);
}

// The semaphore's count is the truth about a pending signal: `signaled` may
// still be set for a moment after a waiter took the count, and a signal
// given then must not merge with the one already taken.
bool CSignal::countPending() {
    if (!tryEnter())
        return false;
    leave();
    return true;
}

void CSignal::signal() {
    CMutexLock hold(guard);
    if (!signaled || !countPending()) {
        signaled = true;
        leave();
    }
}

void CSignal::taken() {
    CMutexLock hold(guard);
    signaled = countPending();
}

void CSignal::wait() {
    enter();
    taken();
}

bool CSignal::wait(std::int32_t milliseconds) {
    if (!tryEnter(milliseconds))
        return false;
    taken();
    return true;
}

void CSignal::reset() {
    CMutexLock hold(guard);
    if (signaled) {
        tryEnter(); // does not block when a waiter has just taken the count
        signaled = false;
    }
}

void CBarrier::wait() {
    CSemaphore* current;
    bool last;
    {
        CMutexLock hold(lock);
        current = &gate[cycle & 1];
        const std::uint32_t a = arrived + 1;
        last = !(a < parties);
        if (last) {
            arrived = 0;
            ++cycle;
        } else {
            arrived = a;
        }
    }
    if (last)
        current->release(parties - 1);
    else
        current->enter();
}

void CReadWriteMutex::signalWrite() {
    CMutexLock hold(writerLock);
    for (std::uint32_t i = 0; i < readers; ++i)
        slots.enter();
}

void CCounterObject::operator++(int) {
    CMutexLock hold(lock);
    ++value;
}

void CCounterObject::operator--(int) {
    CMutexLock hold(lock);
    if (value-- == 1)
        zero.trigger();
}

void CCounterObject::operator+=(std::uint32_t n) {
    CMutexLock hold(lock);
    value += n;
}

void CCounterObject::operator-=(std::uint32_t n) {
    CMutexLock hold(lock);
    if (value == n)
        zero.trigger();
    value -= n;
}

CCounterObject::operator unsigned int() {
    CMutexLock hold(lock);
    return value;
}

} // namespace System
