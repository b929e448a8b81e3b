#pragma once
// Threads: the stored call, the thread object that runs one on a thread of
// its own, and the sequencer that runs a step on a thread that stays alive
// between runs.
//
// Ending a running thread (terminate(), and the destructors that call it)
// cancels it and waits until it has left its stack: a thread that never
// reaches a wait or another cancellation point blocks the caller.

#include "general/sync_objects.h"
#include "platform/kernel.h"

#include <atomic>
#include <cstdint>

namespace System {

// The body that thread objects, sequencers and pool jobs run.
class CThreadMain {
public:
    virtual void ThreadMain() = 0;

protected:
    ~CThreadMain() = default;
};

// A member function of CThreadMain with no arguments and no result.
typedef void (CThreadMain::*TThreadMethod)();

// A stored call: method on target, or target's ThreadMain() without one.
struct COperation {
    std::atomic<bool> executing{false}; // true while the call runs
    TThreadMethod method = nullptr;
    CThreadMain* target = nullptr;

    COperation() = default;
    explicit COperation(CThreadMain* target_) : target(target_) {}
    COperation(CThreadMain* target_, TThreadMethod method_) : method(method_), target(target_) {}
    COperation(const COperation& other) : method(other.method), target(other.target) {}
    COperation& operator=(const COperation& other) {
        method = other.method;
        target = other.target;
        return *this;
    }

    // Sets executing, makes the call, clears executing. Nothing is caught.
    // An operation without target makes no call.
    void run();
};

// Runs an operation on a thread of its own. The destructor ends a thread
// that still runs.
class CThread {
public:
    Platform::Handle handle = nullptr; // open thread handle, or null
    COperation operation;              // its executing flag is the running flag

    CThread() = default;
    CThread(CThreadMain& target, bool start) { create(target, start); }
    CThread(CThreadMain* target, bool start) { create(target, start); }
    CThread(CThreadMain& target, TThreadMethod method, bool start) { create(target, method, start); }
    CThread(CThreadMain* target, TThreadMethod method, bool start) { create(target, method, start); }
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Ends a running thread, then takes the new operation; starts it when asked.
    void create(CThreadMain& target, bool start) { create(&target, start); }
    void create(CThreadMain* target, bool start);
    void create(CThreadMain& target, TThreadMethod method, bool start) { create(&target, method, start); }
    void create(CThreadMain* target, TThreadMethod method, bool start);

    // Runs the operation on a new thread unless one is running.
    void start();
    // Runs function(parameter) on a thread nothing tracks.
    static void startAndForget(void (*function)(void*), void* parameter);

    bool isActive() const { return operation.executing; }
    // The id of the calling thread (not of this object's thread).
    std::uint32_t id() { return Platform::currentThreadId(); }
    // Always false: the object does not record its thread's id.
    bool isSelf() { return false; }
    // Closes the handle of a thread that has returned.
    void cleanUp();
    // Waits for the thread to end, then closes its handle.
    void awaitCompletion();
    // Ends a running thread and closes the handle. The thread is cancelled
    // and this call waits until it has left its stack (unless it is the
    // calling thread), so it no longer touches this object; a thread that
    // reaches no cancellation point keeps this call waiting.
    void terminate();

private:
    static std::uint32_t thread_exec(void* object);
};

// A thread object that runs its own ThreadMain(), which a subclass
// provides. A subclass must end its thread in its own destructor.
class CThreadObject : public CThread, public CThreadMain {
public:
    CThreadObject() { create(static_cast<CThreadMain*>(this), false); }
};

// Runs a step a given number of times, or until finished, on its own
// thread, which stays alive between runs.
class CSequencer : public CThreadObject {
public:
    std::atomic<std::uint32_t> remaining{0}; // steps still to run
    std::atomic<bool> counting{true};        // false for an endless run
    std::atomic<bool> terminating{false};    // set by terminate(), never cleared
    CSignal startSignal;
    CSignal doneSignal;
    CMutex countLock;
    COperation step; // the call each step makes; empty makes no call

    CSequencer() = default;
    // Ends the thread before the signals and the lock go away.
    ~CSequencer() override;

    void setStep(CThreadMain* target, TThreadMethod method = nullptr) { step = COperation(target, method); }

    bool start(std::uint32_t n);
    bool startInfinitely();
    void finish();
    // Asks the loop to end after the step under way; does not wait.
    void terminate();
    void awaitCompletion() { doneSignal.wait(); }
    bool awaitCompletion(std::int32_t milliseconds) { return doneSignal.wait(milliseconds); }
    bool isActive() const { return CThread::isActive() && (remaining != 0 || step.executing); }
    void ThreadMain() override;
};

} // namespace System
