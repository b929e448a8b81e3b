#pragma once
// Threads, synchronisation objects, job queues and thread pools.
//
// Each synchronisation object is a thin owner of kernel objects of the
// platform layer. The trace of the thread system (report_kernel_activity)
// writes one line per event to standard output while it is switched on.

#include "container/array.h"
#include "container/queue.h"
#include "container/exception.h"
#include "general/system.h"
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

// ---------------------------------------------------------------- job queues

// A ring of elements kept in order of priority, highest first, and in push
// order among equal priorities. It holds at most length - 1 elements; the
// push that would fill it doubles it.
template <typename T, typename P> class CPriorityQueue {
public:
    CArray<T> items;
    CArray<P> priorities;
    std::uint32_t head = 0; // slot of the element pop takes next
    std::uint32_t tail = 0; // slot after the last element

    // A length of 0 makes the first push grow the ring to 2 slots.
    explicit CPriorityQueue(std::uint32_t length) : items(length), priorities(length) {}
    CPriorityQueue(const CPriorityQueue&) = delete;
    CPriorityQueue& operator=(const CPriorityQueue&) = delete;

    bool isEmpty() const { return head == tail; }

    // Slots in the ring (a CArray<char> has one more element than asked for).
    std::uint32_t ringLength() const {
        return items.length() < priorities.length() ? items.length() : priorities.length();
    }

    void push(const T& element, const P& priority) {
        const std::uint64_t length = ringLength();
        const std::uint64_t h = head;
        const std::uint64_t t = tail >= head ? tail : tail + length;
        // First position whose priority is lower than the new one.
        std::uint64_t lo = h, hi = t;
        while (lo < hi) {
            const std::uint64_t mid = (lo + hi) / 2;
            if (priorities[unsigned(mid % length)] < priority)
                hi = mid;
            else
                lo = mid + 1;
        }
        const std::uint64_t p = lo;
        if (length == 0 || t - h == length - 1) {
            grow(element, priority, h, p, t);
            return;
        }
        if (t - p < p - h) {
            for (std::uint64_t i = t; i-- > p;)
                move(unsigned(i % length), unsigned((i + 1) % length));
            tail = unsigned((tail + 1) % length);
            place(unsigned(p % length), element, priority);
        } else {
            for (std::uint64_t i = h; i < p; ++i)
                move(unsigned(i % length), unsigned((i + length - 1) % length));
            head = head == 0 ? unsigned(length - 1) : head - 1;
            place(unsigned((p + length - 1) % length), element, priority);
        }
    }

    // Takes the first element (highest priority); false when empty.
    bool pop(T& out) {
        if (head == tail)
            return false;
        out = items[head];
        head = head + 1 == ringLength() ? 0 : head + 1;
        return true;
    }

private:
    void move(unsigned from, unsigned to) {
        items[to] = items[from];
        priorities[to] = priorities[from];
    }
    void place(unsigned slot, const T& element, const P& priority) {
        items[slot] = element;
        priorities[slot] = priority;
    }
    // Copies the elements with the new one at position p into slots 0
    // onwards of a ring twice as long.
    void grow(const T& element, const P& priority, std::uint64_t h, std::uint64_t p, std::uint64_t t) {
        const std::uint64_t length = ringLength();
        if (length > 0x7FFFFFFFu)
            throw std::bad_alloc();
        const unsigned larger = length ? unsigned(length * 2) : 2u;
        CArray<T> newItems(larger);
        CArray<P> newPriorities(larger);
        unsigned out = 0;
        for (std::uint64_t i = h; i < t; ++i) {
            if (i == p) {
                newItems[out] = element;
                newPriorities[out++] = priority;
            }
            newItems[out] = items[unsigned(i % length)];
            newPriorities[out++] = priorities[unsigned(i % length)];
        }
        if (p == t) {
            newItems[out] = element;
            newPriorities[out++] = priority;
        }
        items.adoptFrom(newItems);
        priorities.adoptFrom(newPriorities);
        head = 0;
        tail = out;
    }
};

namespace System {

// A first-in first-out queue that any thread may write and whose reader
// waits until an element is there. The owner ends its readers before it
// destroys the queue.
template <typename T> class CBlockingQueue : public CQueue<T> {
public:
    CSemaphore available{0}; // one count per element a reader may take
    CMutex access;           // guards the ring
    std::uint32_t batchCount = 0;

    explicit CBlockingQueue(std::uint32_t length = 1024) : CQueue<T>(length) {}

    void write(const T& element) {
        trace(this, "write", "attempting to write element");
        access.lock();
        trace(this, "write", "writing element");
        this->push(element);
        access.release();
        trace(this, "write", "releasing semaphore by one");
        available.leave();
        trace(this, "write", "returning");
    }
    CBlockingQueue& operator<<(const T& element) {
        write(element);
        return *this;
    }

    // Waits until it has taken the oldest readable element.
    void read(T& out) { read(out, Platform::WaitForever); }
    // The same within a time-out (negative: none); false when it passed.
    bool read(T& out, std::int32_t milliseconds) {
        for (;;) {
            trace(this, "read", "attempting to read element");
            if (!available.tryEnter(milliseconds))
                return false;
            trace(this, "read", "semaphore not negative");
            access.lock();
            trace(this, "read", "retrieving element");
            const bool taken = this->pop(out);
            access.release();
            if (taken)
                break;
            trace(this, "read", "semaphore fault. retrying in 10.");
            Platform::sleep(10);
        }
        trace(this, "read", "returning");
        return true;
    }
    void operator>>(T& out) { read(out); }

    // n copies at the back, readable at once; nothing for n = 0.
    void insertPrimary(const T& element, std::uint32_t n) {
        if (n == 0)
            return;
        trace(this, "insertPrimary", "replacing queue by element");
        access.lock();
        trace(this, "insertPrimary", "writing element");
        for (std::uint32_t i = 0; i < n; ++i)
            this->push(element);
        access.release();
        trace(this, "insertPrimary", "releasing semaphore by one");
        available.release(n);
        trace(this, "insertPrimary", "returning");
    }

    // A batch: its elements become readable together at endSequence, and no
    // other writer's element comes between them.
    void beginSequence() {
        access.lock();
        batchCount = 0;
    }
    void writeElement(const T& element) {
        this->push(element);
        ++batchCount;
    }
    void endSequence() {
        const std::uint32_t count = batchCount;
        access.release();
        if (count)
            available.release(count);
    }
};

// A queue read in order of priority (highest first); otherwise as the
// first-in first-out queue.
template <typename T> class CBlockingPriorityQueue {
public:
    CPriorityQueue<T, int> queue;
    CSemaphore available{0};
    CMutex access;
    std::uint32_t batchCount = 0;

    static constexpr int TopPriority = 0x7FFFFFFF;

    explicit CBlockingPriorityQueue(std::uint32_t length) : queue(length) {}
    CBlockingPriorityQueue(const CBlockingPriorityQueue&) = delete;
    CBlockingPriorityQueue& operator=(const CBlockingPriorityQueue&) = delete;

    void write(const T& element, int priority) {
        trace(this, "write", "attempting to write element");
        access.lock();
        trace(this, "write", "writing element");
        queue.push(element, priority);
        access.release();
        trace(this, "write", "releasing semaphore by one");
        available.leave();
        trace(this, "write", "returning");
    }

    void read(T& out) { read(out, Platform::WaitForever); }
    bool read(T& out, std::int32_t milliseconds) {
        trace(this, "read", "attempting to read element");
        if (!available.tryEnter(milliseconds))
            return false;
        trace(this, "read", "semaphore not negative");
        access.lock();
        trace(this, "read", "retrieving element");
        queue.pop(out);
        access.release();
        trace(this, "read", "returning");
        return true;
    }
    void operator>>(T& out) { read(out); }

    // n copies with the top priority: after the elements already queued
    // with it, before all others.
    void insertPrimary(const T& element, std::uint32_t n) {
        if (n == 0)
            return;
        trace(this, "insertPrimary", "replacing queue by element");
        access.lock();
        trace(this, "insertPrimary", "writing element");
        for (std::uint32_t i = 0; i < n; ++i)
            queue.push(element, TopPriority);
        access.release();
        trace(this, "insertPrimary", "releasing semaphore by one");
        available.release(n);
        trace(this, "insertPrimary", "returning");
    }

    void beginSequence() {
        access.lock();
        batchCount = 0;
    }
    void writeElement(const T& element, int priority) {
        queue.push(element, priority);
        ++batchCount;
    }
    void endSequence() {
        const std::uint32_t count = batchCount;
        access.release();
        if (count)
            available.release(count);
    }
};

// ---------------------------------------------------------------- thread pools

// Counts the jobs of one or more pools still to be done.
struct CThreadPoolContext {
    CBlockingPipe pipe{0u};    // a 4-byte token per registered waiter when pending reaches 0
    std::uint32_t pending = 0; // counted in, not yet done
    std::uint32_t waiters = 0; // to be told when pending reaches 0
    CMutex mutex;              // guards pending and waiters

    // Waits until pending is 0 (at once when it is), registering as a waiter
    // and taking its token. False when the time-out (negative: none) passed.
    // Tokens are not tied to a waiter: one that registers while tokens of an
    // earlier completion are still unread may take one of them.
    bool waitForCompletion(std::int32_t milliseconds = Platform::WaitForever);
};

// The context of jobs that name none.
CThreadPoolContext& defaultJobContext();

// One job: up to four objects, the member function to call on each (or
// their ThreadMain()) and the context that counts it.
struct CThreadPoolJob {
    CThreadMain* targets[4] = {nullptr, nullptr, nullptr, nullptr};
    TThreadMethod method = nullptr;
    CThreadPoolContext* context; // never null: a null argument means the default
    bool terminal = false;       // ends the worker that takes it

    CThreadPoolJob() : context(&defaultJobContext()) {}
    CThreadPoolJob(CThreadMain& target, TThreadMethod method_) : CThreadPoolJob(&target, method_) {}
    CThreadPoolJob(CThreadMain* target, TThreadMethod method_)
        : method(method_), context(&defaultJobContext()) {
        targets[0] = target;
    }
    CThreadPoolJob(CThreadMain& target, CThreadPoolContext* context_) : CThreadPoolJob(&target, context_) {}
    CThreadPoolJob(CThreadMain* target, CThreadPoolContext* context_) : context(orDefault(context_)) {
        targets[0] = target;
    }
    CThreadPoolJob(CThreadMain& target, TThreadMethod method_, CThreadPoolContext* context_)
        : CThreadPoolJob(&target, method_, context_) {}
    CThreadPoolJob(CThreadMain* target, TThreadMethod method_, CThreadPoolContext* context_)
        : method(method_), context(orDefault(context_)) {
        targets[0] = target;
    }
    CThreadPoolJob(CThreadMain* t0, CThreadMain* t1, CThreadMain* t2, CThreadMain* t3, TThreadMethod method_,
                   CThreadPoolContext* context_)
        : targets{t0, t1, t2, t3}, method(method_), context(orDefault(context_)) {}
    CThreadPoolJob(CThreadMain& t0, CThreadMain& t1, CThreadMain& t2, CThreadMain& t3, TThreadMethod method_,
                   CThreadPoolContext* context_)
        : CThreadPoolJob(&t0, &t1, &t2, &t3, method_, context_) {}

    // What implode() sends each worker.
    static CThreadPoolJob terminalSymbol() {
        CThreadPoolJob job;
        job.terminal = true;
        return job;
    }

private:
    static CThreadPoolContext* orDefault(CThreadPoolContext* context) {
        return context ? context : &defaultJobContext();
    }
};

template <typename Q> class CTmplThreadPool;

namespace Detail {
// The pools' global contexts, one per queue kind.
CThreadPoolContext& globalContextFor(CBlockingQueue<CThreadPoolJob>*);
CThreadPoolContext& globalContextFor(CBlockingPriorityQueue<CThreadPoolJob>*);

// Counts n jobs in, writing the trace line with the new value.
void countIn(CThreadPoolContext& context, std::uint32_t n, const void* object, const char* function,
             const char* message);
// Counts one job down; when none is left, tells the registered waiters.
void countDown(CThreadPoolContext& context);
} // namespace Detail

// A pool's worker thread.
template <typename Q> class CThreadPoolWorker : public CThreadObject {
public:
    CTmplThreadPool<Q>* pool = nullptr;

    // The thread must not outlive the worker it runs on.
    ~CThreadPoolWorker() override { CThread::terminate(); }
    void ThreadMain() override;
};

// A fixed set of worker threads taking jobs from one queue.
template <typename Q> class CTmplThreadPool {
public:
    CThreadMain* startupTarget = nullptr; // called once by each worker as it starts
    TThreadMethod startupMethod = nullptr;
    CArray<CThreadPoolWorker<Q>> workers;
    Q queue{1024};
    std::atomic<CException*> lastException{nullptr}; // the last one a worker caught; owned

    static CThreadPoolContext& global_context() { return Detail::globalContextFor(static_cast<Q*>(nullptr)); }

    CTmplThreadPool(const CTmplThreadPool&) = delete;
    CTmplThreadPool& operator=(const CTmplThreadPool&) = delete;
    virtual ~CTmplThreadPool() {
        trace(this, "~CTmplThreadPool", "imploding due to destructor execution");
        implode();
        delete lastException.exchange(nullptr);
    }

    // Ends the current workers and starts n new ones.
    void build(std::uint32_t n, CThreadMain* target, TThreadMethod method) {
        trace(this, "build", "implode due to build(", n, ", ", static_cast<const void*>(target), ", ",
              method ? 1 : 0, ") call");
        implode();
        trace(this, "build", "resizing");
        if (n)
            workers.resize(n);
        startupTarget = target;
        startupMethod = method;
        for (std::uint32_t j = 0; j < n; ++j) {
            trace(this, "build", "starting thread ", j);
            workers[j].pool = this;
            workers[j].start();
        }
    }

    // Ends all workers (each after the jobs the queue gives it before its
    // terminal symbol) and removes them.
    void implode() {
        const std::uint32_t n = workers.count();
        trace(this, "implode", "sending terminal symbols (", n, ")");
        // One per worker that runs: a worker whose thread could not start
        // must not leave a symbol behind for the next build.
        std::uint32_t running = 0;
        for (std::uint32_t i = 0; i < n; ++i)
            running += workers[i].isActive() ? 1 : 0;
        queue.insertPrimary(CThreadPoolJob::terminalSymbol(), running);
        trace(this, "implode", "waiting for threads to finish");
        for (std::uint32_t i = 0; i < n; ++i) {
            trace(this, "implode", "joining thread (", i, ")");
            workers[i].awaitCompletion();
        }
        trace(this, "implode", "sleeping");
        Platform::sleep(std::int32_t(n));
        trace(this, "implode", "delocating workers");
        workers.free();
        trace(this, "implode", "delocated");
    }

protected:
    CTmplThreadPool() = default;

    // Runs one job's calls; a CException* ends the job and is kept.
    void execute(const CThreadPoolJob& job) {
        try {
            for (CThreadMain* target : job.targets) {
                if (!target)
                    continue;
                if (job.method)
                    (target->*job.method)();
                else
                    target->ThreadMain();
            }
        } catch (CException* error) {
            delete lastException.exchange(error);
        }
    }
    friend class CThreadPoolWorker<Q>;
};

template <typename Q> void CThreadPoolWorker<Q>::ThreadMain() {
    CThreadMain* const startup = pool->startupTarget;
    const TThreadMethod startupMethod = pool->startupMethod;
    if (startup) {
        if (startupMethod)
            (startup->*startupMethod)();
        else
            startup->ThreadMain();
    }
    for (;;) {
        trace(this, "ThreadMain", "waiting for jobs");
        CThreadPoolJob job;
        pool->queue.read(job);
        if (job.terminal) {
            trace(this, "ThreadMain", "received terminal symbol. returning");
            return;
        }
        trace(this, "ThreadMain", "executing");
        pool->execute(job);
        Detail::countDown(*job.context);
    }
}

// The first-in first-out pool: a pool's destruction runs every queued job.
class CThreadPool : public CTmplThreadPool<CBlockingQueue<CThreadPoolJob>> {
public:
    CThreadPool(std::uint32_t n, CThreadMain* target, TThreadMethod method) { build(n, target, method); }
    explicit CThreadPool(std::uint32_t n) : CThreadPool(n, nullptr, nullptr) {}

    void process(const CThreadPoolJob& job);
    CThreadPool& operator<<(const CThreadPoolJob& job) {
        process(job);
        return *this;
    }
    void process4(CThreadMain* t0, CThreadMain* t1, CThreadMain* t2, CThreadMain* t3, TThreadMethod method,
                  CThreadPoolContext* context) {
        process(CThreadPoolJob(t0, t1, t2, t3, method, context));
    }
    void process(CThreadMain& target, TThreadMethod method, CThreadPoolContext* context) {
        process(CThreadPoolJob(target, method, context));
    }
    void process(CThreadMain* target, TThreadMethod method, CThreadPoolContext* context) {
        process(CThreadPoolJob(target, method, context));
    }
    void process(CThreadMain& target, CThreadPoolContext* context) {
        process(CThreadPoolJob(target, context));
    }
    void process(CThreadMain* target, CThreadPoolContext* context) {
        process(CThreadPoolJob(target, context));
    }
    void process(CThreadMain& target, TThreadMethod method) { process(CThreadPoolJob(target, method)); }
    void process(CThreadMain* target, TThreadMethod method) { process(CThreadPoolJob(target, method)); }

    // One job per object, in one batch.
    void splitIndividually(CArray<CThreadMain*>& objects, TThreadMethod method, CThreadPoolContext* context);
    // Jobs of four objects from the first count objects, in one batch.
    void split(CArray<CThreadMain*>& objects, std::uint32_t count, TThreadMethod method,
               CThreadPoolContext* context);
    void split(CArray<CThreadMain*>& objects, TThreadMethod method, CThreadPoolContext* context);
};

// A batch on a first-in first-out pool's queue, from construction to
// destruction: the jobs it writes become readable together at its end.
class CJobSequence {
public:
    CThreadPool* pool;

    explicit CJobSequence(CThreadPool& pool_) : pool(&pool_) { pool->queue.beginSequence(); }
    explicit CJobSequence(CThreadPool* pool_) : CJobSequence(*pool_) {}
    ~CJobSequence() { pool->queue.endSequence(); }
    CJobSequence(const CJobSequence&) = delete;
    CJobSequence& operator=(const CJobSequence&) = delete;

    void splitIndividually(CArray<CThreadMain*>& objects, TThreadMethod method, CThreadPoolContext* context);
    // count above the number of objects is a fatal error.
    void split(CArray<CThreadMain*>& objects, std::uint32_t count, TThreadMethod method,
               CThreadPoolContext* context);
    void split(CArray<CThreadMain*>& objects, TThreadMethod method, CThreadPoolContext* context);
};

// The priority pool: jobs with higher priorities first; its destruction
// ends each worker after the job it runs, leaving lower jobs queued.
class CPriorityThreadPool : public CTmplThreadPool<CBlockingPriorityQueue<CThreadPoolJob>> {
public:
    CPriorityThreadPool(std::uint32_t n, CThreadMain* target, TThreadMethod method) {
        build(n, target, method);
    }
    explicit CPriorityThreadPool(std::uint32_t n) : CPriorityThreadPool(n, nullptr, nullptr) {}

    void process(int priority, const CThreadPoolJob& job);
    void process4(int priority, CThreadMain* t0, CThreadMain* t1, CThreadMain* t2, CThreadMain* t3,
                  TThreadMethod method, CThreadPoolContext* context) {
        process(priority, CThreadPoolJob(t0, t1, t2, t3, method, context));
    }
    void process(int priority, CThreadMain& target, TThreadMethod method, CThreadPoolContext* context) {
        process(priority, CThreadPoolJob(target, method, context));
    }
    void process(int priority, CThreadMain* target, TThreadMethod method, CThreadPoolContext* context) {
        process(priority, CThreadPoolJob(target, method, context));
    }
    void process(int priority, CThreadMain& target, CThreadPoolContext* context) {
        process(priority, CThreadPoolJob(target, context));
    }
    void process(int priority, CThreadMain* target, CThreadPoolContext* context) {
        process(priority, CThreadPoolJob(target, context));
    }
    void process(int priority, CThreadMain& target, TThreadMethod method) {
        process(priority, CThreadPoolJob(target, method));
    }
    void process(int priority, CThreadMain* target, TThreadMethod method) {
        process(priority, CThreadPoolJob(target, method));
    }

    // One job per object with its priority, in one batch; nothing when the
    // arrays differ in length.
    void splitIndividually(const CArray<int>& priorities, CArray<CThreadMain*>& objects, TThreadMethod method,
                           CThreadPoolContext* context);
    // Jobs of four objects, in one batch: a full group takes the highest of
    // its priorities, the last partial group their average.
    void split(const CArray<int>& priorities, CArray<CThreadMain*>& objects, TThreadMethod method,
               CThreadPoolContext* context);
};

} // namespace System
