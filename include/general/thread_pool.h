#pragma once
// Thread pools: a fixed set of worker threads taking jobs from one blocking
// queue, the jobs they run, the completion contexts that count them, and
// the job sequence that writes a batch into a first-in first-out pool.

#include "container/array.h"
#include "container/exception.h"
#include "general/blocking_queue.h"
#include "general/sync_objects.h"
#include "general/system.h"
#include "general/thread_trace.h"
#include "general/threads.h"
#include "platform/kernel.h"

#include <atomic>
#include <cstdint>

namespace System {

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
// Counts n jobs down; when none is left, tells the registered waiters.
void countDown(CThreadPoolContext& context, std::uint32_t n = 1);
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
    using Queue = Q;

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
        // Each worker has left its loop and no longer touches its object, so
        // the workers can go at once.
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
