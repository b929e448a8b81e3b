#pragma once
// Threads, synchronisation objects, job queues and thread pools.
//
// Each synchronisation object is a thin owner of kernel objects of the
// platform layer. The trace of the thread system (report_kernel_activity)
// writes one line per event to standard output while it is switched on.

#include "general/exception.h"
#include "platform/kernel.h"

#include <atomic>
#include <cstdint>
#include <sstream>
#include <string>

namespace System {

// ---------------------------------------------------------------- trace

// The trace switch: off at start; nothing in the library sets it.
extern std::atomic<bool> report_kernel_activity;

// Serialises trace lines. Built on first use; lives until the last unit
// that includes this header has ended.
class CMutex;
CMutex& thread_report_mutex();

// Writes "<thread id> (this=<object>)<function>: <message>" and a line feed
// under thread_report_mutex(), then flushes.
void writeTraceLine(const void* object, const char* function, const std::string& message);

// One trace line from its parts, written the way an output stream writes
// them (pointers as 0x..., counts in decimal, truth values as 1 or 0).
// Costs one test of the switch while the trace is off.
template <typename... Parts> void trace(const void* object, const char* function, const Parts&... parts) {
    if (!report_kernel_activity.load(std::memory_order_relaxed))
        return;
    std::ostringstream message;
    (message << ... << parts);
    writeTraceLine(object, function, message.str());
}

// Every unit that includes this header counts itself in here; when the last
// one ends at exit, the trace mutex and the pools' completion contexts are
// destroyed (contexts first). They are built on first use, so nothing
// depends on the order in which units start.
namespace Detail {
struct ThreadSystemUnit {
    ThreadSystemUnit();
    ~ThreadSystemUnit();
};
static ThreadSystemUnit thread_system_unit;
} // namespace Detail

// ---------------------------------------------------------------- threads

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
    // Ends a running thread forcibly and closes the handle. The thread is
    // cancelled and this call waits until it has left its stack (unless it
    // is the calling thread), so it no longer touches this object.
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

// ---------------------------------------------------------------- synchronisation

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
