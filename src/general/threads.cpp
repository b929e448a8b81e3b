/*
 * Runs work on platform threads and drives a repeating worker on top of them. A CThread holds one
 * COperation whose executing flag tells start, cleanUp, awaitCompletion and terminate whether a
 * thread is still inside the work. start or startInfinitely sets remaining and wakes CSequencer's
 * worker through startSignal. The worker then repeats step until remaining reaches zero and
 * signals doneSignal, and terminate lets its loop end by itself.
 */
#include "general/threads.h"
#include "container/exception.h"
#include "general/thread_trace.h"

namespace System {

void COperation::run() {
    executing = true;
    if (target) {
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
    static_cast<CThread*>(object)->operation.run();
    return 0;
}

void CThread::start() {
    // Ignored while the work runs, so one operation never has two threads.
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
    // On failure no thread will clear the flag, so it is cleared here.
    if (!handle)
        operation.executing = false;
}

namespace {
struct ForgottenCall {
    void (*function)(void*);
    void* parameter;
};

std::uint32_t runForgotten(void* call) {
    // Copied and freed before the call, so the block is released even if the function never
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
    if (thread)
        Platform::closeHandle(thread);
    else
        delete call;
}

void CThread::cleanUp() {
    // Only a finished run's handle is closed.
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
    operation.executing = false;
}

// ---------------------------------------------------------------- sequencer

CSequencer::~CSequencer() {
    // Kills the worker through CThread; CSequencer::terminate only asks it to stop.
    CThread::terminate();
}

bool CSequencer::start(std::uint32_t n) {
    if (remaining != 0)
        return false;
    counting = true;
    remaining = n;
    if (!CThread::isActive())
        CThread::start();
    startSignal.signal();
    return true;
}

bool CSequencer::startInfinitely() {
    if (remaining != 0)
        return false;
    // Never decremented while counting is off, so the step repeats until finish or terminate.
    remaining = 1;
    counting = false;
    if (!CThread::isActive())
        CThread::start();
    startSignal.signal();
    return true;
}

void CSequencer::finish() {
    // Locked so the worker's check-and-decrement cannot wrap this 0 below zero.
    CMutexLock hold(countLock);
    remaining = 0;
}

void CSequencer::terminate() {
    terminating = true;
    remaining = 0;
    startSignal.signal();
}

void CSequencer::ThreadMain() {
    while (!terminating) {
        startSignal.wait();
        while (remaining != 0) {
            step.run();
            CMutexLock hold(countLock);
            // Rechecked under the lock, because finish may have zeroed remaining during the step.
            if (remaining != 0 && counting)
                --remaining;
        }
        doneSignal.signal();
    }
    startSignal.reset();
    remaining = 0;
    // A start after terminate() runs no step; its waiter must still be told.
    doneSignal.signal();
}

} // namespace System
