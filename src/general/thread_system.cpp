/*
 * Runs work on platform threads and supplies the locking and signalling objects that coordinate
 * it. A CThread holds one COperation, and that operation's executing flag is the shared state that
 * start, cleanUp, awaitCompletion and terminate check before they touch the handle. CSignal keeps
 * a signal over a semaphore count under a guard mutex, so that signals given before anyone waits
 * merge into one. CSequencer uses two such signals to drive a worker that repeats a step a set
 * number of times or until it is stopped. Trace lines from every thread pass through one mutex, so
 * each line reaches standard output whole.
 */
#include "general/thread_system.h"

#include <cstdio>

namespace System {

std::atomic<bool> report_kernel_activity{false};

// The whole line is built before the report mutex is taken, so the lock covers only the write and
// lines from different threads never interleave.
void writeTraceLine(const void* object, const char* function, const std::string& message) {
    std::ostringstream line;
    line << reinterpret_cast<const void*>(std::uintptr_t(Platform::currentThreadId())) << " (this=" << object
         << ")<" << function << ">: " << message << '\n';
    const std::string text = line.str();
    CMutex& mutex = thread_report_mutex();
    mutex.lock();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    mutex.release();
}

// ---------------------------------------------------------------- threads

void COperation::run() {
    // The flag is set here as well as by CThread::start, and it is cleared only when the work
    // returns normally.
    executing = true;
    if (target) {
        // A null method selects the target's ThreadMain; a null target runs nothing but still sets
        // and clears the flag.
        if (method)
            (target->*method)();
        else
            target->ThreadMain();
    }
    executing = false;
}

CThread::~CThread() {
    terminate();
}

// Any running thread is killed first, so the new operation never replaces one that a thread is
// still using.
void CThread::create(CThreadMain* target, bool start_) {
    terminate();
    operation = COperation(target);
    if (start_)
        start();
}

void CThread::create(CThreadMain* target, TThreadMethod method, bool start_) {
    terminate();
    operation = COperation(target, method);
    if (start_)
        start();
}

std::uint32_t CThread::thread_exec(void* object) {
    // object is the CThread given by start; its destructor calls terminate, which waits for the
    // thread before the object goes away.
    static_cast<CThread*>(object)->operation.run();
    return 0;
}

void CThread::start() {
    // A second start while the work runs is ignored rather than putting two threads on one
    // operation.
    if (operation.executing)
        return;
    if (handle) {
        Platform::closeHandle(handle);
        handle = nullptr;
    }
    // Set before the thread exists, so that a call that returns at once
    // cannot leave the flag set.
    operation.executing = true;
    handle = Platform::createThread(thread_exec, this);
    // Creation failed, so no thread will ever clear the flag; it is cleared here instead.
    if (!handle)
        operation.executing = false;
}

namespace {
struct ForgottenCall {
    void (*function)(void*);
    void* parameter;
};

std::uint32_t runForgotten(void* call) {
    // The block is copied and freed before the call, so it is released even if the function never
    // returns.
    const ForgottenCall copy = *static_cast<ForgottenCall*>(call);
    delete static_cast<ForgottenCall*>(call);
    copy.function(copy.parameter);
    return 0;
}
} // namespace

void CThread::startAndForget(void (*function)(void*), void* parameter) {
    auto* call = new ForgottenCall{function, parameter};
    Platform::Handle thread = Platform::createThread(runForgotten, call);
    // The thread runs detached, so its handle is closed at once; if creation failed, no thread
    // took call, so it is freed here.
    if (thread)
        Platform::closeHandle(thread);
    else
        delete call;
}

void CThread::cleanUp() {
    // Only a finished run's handle is closed; a running thread keeps its handle so that terminate
    // can still reach it.
    if (handle && !operation.executing) {
        Platform::closeHandle(handle);
        handle = nullptr;
    }
}

void CThread::awaitCompletion() {
    if (!operation.executing)
        return;
    if (!handle)
        guardedThrow(TCodeLocation("include/general/thread_system", "awaitCompletion", 326), "bad state");
    Platform::wait(handle, Platform::WaitForever);
    Platform::closeHandle(handle);
    handle = nullptr;
    operation.executing = false;
}

void CThread::terminate() {
    if (!handle)
        return;
    if (operation.executing) {
        trace(this, "terminate", "killing thread ", static_cast<const void*>(handle));
        Platform::terminateThread(handle);
        // The cancelled thread unwinds through this object's operation;
        // wait until it is gone. A thread ending itself goes on until its
        // next cancellation point.
        if (!Platform::isCurrentThread(handle))
            Platform::wait(handle, Platform::WaitForever);
    }
    Platform::closeHandle(handle);
    handle = nullptr;
    // The flag is cleared here whatever point the killed thread had reached in COperation::run.
    operation.executing = false;
}

// ---------------------------------------------------------------- synchronisation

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
    guard.lock();
    // A count is added only when none is pending. Two signals with no waiter leave one count, so
    // one wait succeeds and the next blocks; if signaled is still set but a waiter has already
    // taken the count, a new count is added.
    if (!signaled || !countPending()) {
        signaled = true;
        leave();
    }
    guard.release();
}

void CSignal::taken() {
    guard.lock();
    // Called by a waiter after it has taken its count; signaled stays set only while a later
    // signal's count is still there.
    signaled = countPending();
    guard.release();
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
    guard.lock();
    if (signaled) {
        tryEnter(); // does not block when a waiter has just taken the count
        signaled = false;
    }
    guard.release();
}

void CBarrier::wait() {
    lock.lock();
    // Two gates alternate by cycle parity. A thread that passes one barrier and reaches the next
    // waits on the other gate, so it cannot take a count meant for the previous cycle.
    CSemaphore& current = gate[cycle & 1];
    const std::uint32_t a = arrived + 1;
    // Example with parties 3: the first two arrivals store 1 and 2 and block, and the third
    // computes 3, resets arrived, advances cycle and releases the 2 waiters.
    if (a < parties) {
        arrived = a;
        lock.release();
        current.enter();
        return;
    }
    arrived = 0;
    ++cycle;
    lock.release();
    current.release(parties - 1);
}

void CReadWriteMutex::signalWrite() {
    writerLock.lock();
    // One slot count is taken per reader, so the call returns only after collecting readers
    // counts; writerLock stops two writers from each holding part of them.
    for (std::uint32_t i = 0; i < readers; ++i)
        slots.enter();
    writerLock.release();
}

void CCounterObject::operator++(int) {
    lock.lock();
    ++value;
    lock.release();
}

void CCounterObject::operator--(int) {
    lock.lock();
    // Post-decrement, so the trigger fires when the value drops from 1 to 0.
    if (value-- == 1)
        zero.trigger();
    lock.release();
}

void CCounterObject::operator+=(std::uint32_t n) {
    lock.lock();
    value += n;
    lock.release();
}

void CCounterObject::operator-=(std::uint32_t n) {
    lock.lock();
    // The value is compared before subtracting, so the trigger fires when n takes it exactly to
    // zero: 5 minus 5 fires, 5 minus 3 does not.
    if (value == n)
        zero.trigger();
    value -= n;
    lock.release();
}

CCounterObject::operator unsigned int() {
    lock.lock();
    const unsigned int current = value;
    lock.release();
    return current;
}

// ---------------------------------------------------------------- sequencer

CSequencer::~CSequencer() {
    // This kills the worker through CThread, whereas CSequencer::terminate only asks it to stop.
    CThread::terminate();
}

bool CSequencer::start(std::uint32_t n) {
    if (remaining != 0)
        return false;
    counting = true;
    // start(0) still wakes the worker, which runs no step and signals doneSignal.
    remaining = n;
    if (!CThread::isActive())
        CThread::start();
    startSignal.signal();
    return true;
}

bool CSequencer::startInfinitely() {
    if (remaining != 0)
        return false;
    // With counting off, the 1 is never decremented, so the step repeats until finish or terminate
    // sets remaining to 0.
    remaining = 1;
    counting = false;
    if (!CThread::isActive())
        CThread::start();
    startSignal.signal();
    return true;
}

void CSequencer::finish() {
    // Under countLock, so the worker's check-and-decrement cannot turn this 0 into a wrap below
    // zero.
    countLock.lock();
    remaining = 0;
    countLock.release();
}

void CSequencer::terminate() {
    // The worker stops after its current step; the signal wakes it if it is waiting between runs.
    terminating = true;
    remaining = 0;
    startSignal.signal();
}

void CSequencer::ThreadMain() {
    while (!terminating) {
        startSignal.wait();
        while (remaining != 0) {
            step.run();
            countLock.lock();
            // Rechecked under the lock, since finish may have zeroed remaining while the step ran.
            if (remaining != 0 && counting)
                --remaining;
            countLock.release();
        }
        doneSignal.signal();
    }
    startSignal.reset();
    remaining = 0;
    // A start after terminate() runs no step; its waiter must still be told.
    doneSignal.signal();
}

} // namespace System
