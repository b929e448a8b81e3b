/*
 * Runs thread-pool jobs against completion contexts. Each context holds a pending count guarded by
 * its mutex, a count of registered waiters, and a pipe used to wake them. Enqueuing functions
 * raise pending before writing jobs to a FIFO or priority queue, and lower it again for any job
 * that fails to get in. Once pending reaches zero, countDown wakes each registered waiter with one
 * token apiece. Batch splits either make one job per object or pack objects four to a job.
 * waitForCompletion blocks on the pipe until its token arrives or time runs out.
 */
#include "general/thread_pool.h"

#include <chrono>

namespace System {

namespace {

// Takes one token when one is there. Waiters take tokens only under the
// context's mutex, under which they are also written, so the read never
// waits: a blocked read there would keep every worker from counting down.
bool takeToken(CThreadPoolContext& context) {
    std::uint32_t token, waiting = 0;
    // The waiting-bytes check comes first, so the read only runs when a whole token is there.
    return Platform::bytesWaiting(context.pipe.readEnd, waiting) && waiting >= sizeof token &&
           context.pipe.read(&token, sizeof token);
}

} // namespace

bool CThreadPoolContext::waitForCompletion(std::int32_t milliseconds) {
    {
        CMutexLock hold(mutex);
        // Returning before registering means nobody writes a token for this call. Registering
        // under the same mutex as countDown keeps a count-down that reaches zero from missing this
        // waiter.
        if (pending == 0)
            return true;
        ++waiters;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        std::int32_t left = milliseconds;
        // Recomputes the remaining time each round: with 100 ms asked and 30 ms gone, left is 70.
        // Rounding up keeps a fraction of a millisecond from becoming 0. A value of 0 or below is
        // passed through unchanged.
        if (milliseconds > 0) {
            const auto rest =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            left = rest.count() > 0 ? std::int32_t(rest.count()) : 0;
        }
        const bool readable = Platform::waitReadable(pipe.readEnd, left);
        bool told, gaveUp;
        {
            CMutexLock hold(mutex);
            told = takeToken(*this);
            // Tokens are written under the mutex: giving up here, none can
            // come for us afterwards.
            gaveUp = !told && !readable;
            if (gaveUp)
                --waiters;
        }
        // A token ends the wait with true. No token and an unreadable pipe end it with false after
        // deregistering.
        if (told || gaveUp)
            return told;
        // Another waiter took the token that woke us; wait for ours.
    }
}

CThreadPoolContext& defaultJobContext() {
    return CTmplThreadPool<CBlockingQueue<CThreadPoolJob>>::global_context();
}

void Detail::countIn(CThreadPoolContext& context, std::uint32_t n, const void* object, const char* function,
                     const char* message) {
    CMutexLock hold(context.mutex);
    context.pending += n;
    trace(object, function, message, context.pending);
}

void Detail::countDown(CThreadPoolContext& context, std::uint32_t n) {
    CMutexLock hold(context.mutex);
    context.pending -= n;
    if (context.pending == 0) {
        const std::uint32_t token = 0;
        // Writes exactly one token per registered waiter and zeroes waiters in the same locked
        // step, so each waiter consumes at most one token and later waiters register afresh.
        for (std::uint32_t i = 0; i < context.waiters; ++i)
            context.pipe.write(&token, sizeof token);
        context.waiters = 0;
    }
}

namespace {

// Jobs counted into a context that have not reached the queue yet. When a
// write throws, those that did not get in are counted down again on the
// way out: no worker will run them, so nothing waiting on the context may
// wait for them.
class CUnqueuedJobs {
public:
    CUnqueuedJobs(CThreadPoolContext& context, std::uint32_t n) : context_(context), left_(n) {}
    ~CUnqueuedJobs() {
        if (left_)
            Detail::countDown(context_, left_);
    }
    CUnqueuedJobs(const CUnqueuedJobs&) = delete;
    CUnqueuedJobs& operator=(const CUnqueuedJobs&) = delete;

    // One more job is in the queue (in a batch: in the batch).
    void queued() { --left_; }

private:
    CThreadPoolContext& context_;
    std::uint32_t left_;
};

// Appends jobs of four objects from the first n, the last one padded with
// null targets; append(job, first, size) receives each with the index and
// size of its group.
template <typename Append>
void appendGroups(CArray<CThreadMain*>& objects, std::uint32_t n, TThreadMethod method,
                  CThreadPoolContext* context, Append append) {
    // For n = 10, groups start at 0 and 4 with size 4. A last job then holds objects 8 and 9 plus
    // two null targets, with first 8 and size 2.
    const std::uint32_t whole = n / 4;
    for (std::uint32_t g = 0; g < whole; ++g) {
        CThreadMain** o = objects.data + 4 * g;
        append(CThreadPoolJob(o[0], o[1], o[2], o[3], method, context), 4 * g, 4u);
    }
    const std::uint32_t r = n % 4;
    if (r) {
        CThreadMain* last[4] = {nullptr, nullptr, nullptr, nullptr};
        for (std::uint32_t i = 0; i < r; ++i)
            last[i] = objects[n - r + i];
        append(CThreadPoolJob(last[0], last[1], last[2], last[3], method, context), n - r, r);
    }
}

std::uint32_t groupCount(std::uint32_t n) {
    // Counts the jobs appendGroups writes: 10 objects give 3 and 8 give 2. Pending is raised by
    // this count rather than by the object count.
    return n / 4 + (n % 4 ? 1 : 0);
}

CThreadPoolContext& orDefault(CThreadPoolContext* context) {
    // A null context falls back to the global FIFO pool's context.
    return context ? *context : defaultJobContext();
}

} // namespace

// ---------------------------------------------------------------- first-in first-out pool

void CThreadPool::process(const CThreadPoolJob& job) {
    trace(this, "process", "enqueueing singular job");
    // job.context is dereferenced, so a single job must carry a context. Pending is raised before
    // the job reaches the queue.
    Detail::countIn(*job.context, 1, this, "process", "counter now ");
    CUnqueuedJobs unqueued(*job.context, 1);
    queue.write(job);
    // Reached only when write returned, so a throwing write leaves the job to be counted down
    // again by unqueued.
    unqueued.queued();
    trace(this, "process", "job enqueued");
}

void CThreadPool::splitIndividually(CArray<CThreadMain*>& objects, TThreadMethod method,
                                    CThreadPoolContext* context) {
    const std::uint32_t n = objects.count();
    if (n == 0)
        return;
    CThreadPoolContext& counter = orDefault(context);
    trace(this, "splitIndividually", "enqueueing a total of ", n, " job(s)");
    Detail::countIn(counter, n, this, "splitIndividually", "counter incremented to ");
    CUnqueuedJobs unqueued(counter, n);
    CJobSequence sequence(*this);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Each job points at counter, the context whose pending was raised, even when the caller
        // passed null.
        queue.writeElement(CThreadPoolJob(objects[i], method, &counter));
        unqueued.queued();
    }
    trace(this, "splitIndividually", "enqueued");
}

void CThreadPool::split(CArray<CThreadMain*>& objects, std::uint32_t count, TThreadMethod method,
                        CThreadPoolContext* context) {
    CJobSequence sequence(*this);
    sequence.split(objects, count, method, context);
}

void CThreadPool::split(CArray<CThreadMain*>& objects, TThreadMethod method, CThreadPoolContext* context) {
    CJobSequence sequence(*this);
    sequence.split(objects, method, context);
}

void CJobSequence::splitIndividually(CArray<CThreadMain*>& objects, TThreadMethod method,
                                     CThreadPoolContext* context) {
    const std::uint32_t n = objects.count();
    if (n == 0)
        return;
    CThreadPoolContext& counter = orDefault(context);
    trace(this, "splitIndividually", "enqueueing a total of ", n, " job(s)");
    Detail::countIn(counter, n, this, "splitIndividually", "counter incremented to ");
    CUnqueuedJobs unqueued(counter, n);
    for (std::uint32_t i = 0; i < n; ++i) {
        pool->queue.writeElement(CThreadPoolJob(objects[i], method, &counter));
        unqueued.queued();
    }
    trace(this, "splitIndividually", "enqueued");
}

void CJobSequence::split(CArray<CThreadMain*>& objects, std::uint32_t count, TThreadMethod method,
                         CThreadPoolContext* context) {
    if (count == 0)
        return;
    // Asking for more objects than the array holds is fatal, not a silent truncation. A count of 0
    // has already returned before anything is counted.
    if (count > objects.count())
        fatal(TCodeLocation("include/general/thread_system", "split", 854),
              "[count <= objects.count()] evaluates to false");
    CThreadPoolContext& counter = orDefault(context);
    trace(this, "split", "enqueueing a total of ", count, " job(s)");
    Detail::countIn(counter, groupCount(count), this, "split", "counter incremented to ");
    CUnqueuedJobs unqueued(counter, groupCount(count));
    appendGroups(objects, count, method, &counter,
                 [&](const CThreadPoolJob& job, std::uint32_t, std::uint32_t) {
                     pool->queue.writeElement(job);
                     // Marked per job written, so a throw in the middle counts down only the
                     // groups that never reached the queue.
                     unqueued.queued();
                 });
    trace(this, "split", "enqueued");
}

void CJobSequence::split(CArray<CThreadMain*>& objects, TThreadMethod method, CThreadPoolContext* context) {
    split(objects, objects.count(), method, context);
}

// ---------------------------------------------------------------- priority pool

void CPriorityThreadPool::process(int priority, const CThreadPoolJob& job) {
    trace(this, "process", "enqueueing singular job");
    // As in the FIFO pool, job.context must be non-null and is counted in before the write.
    Detail::countIn(*job.context, 1, this, "process", "counter now ");
    CUnqueuedJobs unqueued(*job.context, 1);
    queue.write(job, priority);
    unqueued.queued();
    trace(this, "process", "job enqueued");
}

void CPriorityThreadPool::splitIndividually(const CArray<int>& priorities, CArray<CThreadMain*>& objects,
                                            TThreadMethod method, CThreadPoolContext* context) {
    const std::uint32_t n = objects.count();
    // A priority list whose length differs from the objects enqueues nothing and raises nothing.
    if (n == 0 || priorities.count() != n)
        return;
    CThreadPoolContext& counter = orDefault(context);
    trace(this, "splitIndividually", "enqueueing a total of ", n, " job(s)");
    Detail::countIn(counter, n, this, "splitIndividually", "counter incremented to ");
    CUnqueuedJobs unqueued(counter, n);
    CQueueBatch<Queue> batch(queue);
    for (std::uint32_t i = 0; i < n; ++i) {
        queue.writeElement(CThreadPoolJob(objects[i], method, &counter), priorities[i]);
        unqueued.queued();
    }
    trace(this, "splitIndividually", "enqueued");
}

void CPriorityThreadPool::split(const CArray<int>& priorities, CArray<CThreadMain*>& objects,
                                TThreadMethod method, CThreadPoolContext* context) {
    const std::uint32_t n = objects.count();
    if (n == 0 || priorities.count() != n)
        return;
    CThreadPoolContext& counter = orDefault(context);
    trace(this, "split", "enqueueing a total of ", n, " job(s)");
    Detail::countIn(counter, groupCount(n), this, "split", "counter incremented to ");
    CUnqueuedJobs unqueued(counter, groupCount(n));
    CQueueBatch<Queue> batch(queue);
    appendGroups(objects, n, method, &counter,
                 [&](const CThreadPoolJob& job, std::uint32_t first, std::uint32_t size) {
                     int priority;
                     // A full group runs at its highest priority and a partial group at the
                     // truncated average: 3 and 4 give 3, and -3 and -4 give -3.
                     if (size == 4) {
                         priority = priorities[first];
                         for (std::uint32_t i = 1; i < 4; ++i)
                             if (priorities[first + i] > priority)
                                 priority = priorities[first + i];
                     } else {
                         // Summing in long long keeps a sum of large priorities from overflowing
                         // int.
                         long long sum = 0;
                         for (std::uint32_t i = 0; i < size; ++i)
                             sum += priorities[first + i];
                         priority = int(sum / (long long)size);
                     }
                     queue.writeElement(job, priority);
                     unqueued.queued();
                 });
    trace(this, "split", "enqueued");
}

} // namespace System
