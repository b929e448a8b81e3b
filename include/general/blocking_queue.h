#pragma once
// Blocking queues: any thread may write, and a reader waits until an
// element is there. A semaphore counts the readable elements and a mutex
// guards the ring. The owner ends its readers before it destroys a queue.

#include "container/priority_queue.h"
#include "container/queue.h"
#include "general/sync_objects.h"
#include "general/thread_trace.h"
#include "platform/kernel.h"

#include <cstdint>

namespace System {

namespace Detail {

// The locked write, read, primary insert and batch of a blocking queue Q
// over its ring, which Q gives by ring(). Ring pushes take the element and
// the extra arguments Q passes (a priority, or nothing). An exception from
// the ring (an element copy, a failed growth) leaves the mutex free.
template <typename Q, typename T> class CBlockingRing {
public:
    CSemaphore available{0}; // one count per element a reader may take
    CMutex access;           // guards the ring
    std::uint32_t batchCount = 0;

    // A batch: its elements become readable together at endSequence, and no
    // other writer's element comes between them. The mutex stays held from
    // beginSequence to endSequence; CQueueBatch holds a batch for a scope.
    void beginSequence() {
        access.lock();
        batchCount = 0;
    }
    void endSequence() {
        const std::uint32_t count = batchCount;
        access.release();
        if (count)
            available.release(count);
    }

    // Waits until it has taken the first readable element.
    void read(T& out) { read(out, Platform::WaitForever); }
    // The same within a time-out (negative: none); false when it passed.
    bool read(T& out, std::int32_t milliseconds) {
        for (;;) {
            trace(self(), "read", "attempting to read element");
            if (!available.tryEnter(milliseconds))
                return false;
            trace(self(), "read", "semaphore not negative");
            bool taken;
            {
                CMutexLock hold(access);
                trace(self(), "read", "retrieving element");
                taken = ring().pop(out);
            }
            if (taken || !Q::retriesEmptyRead)
                break;
            // The count and the ring disagree only when elements were taken
            // through the ring's own operations, past the count. Each pass
            // uses up one surplus count, so the retries end; the pause leaves
            // the ring to the caller that is taking elements that way.
            trace(self(), "read", "semaphore fault. retrying in 10.");
            Platform::sleep(10);
        }
        trace(self(), "read", "returning");
        return true;
    }
    void operator>>(T& out) { read(out); }

protected:
    CBlockingRing() = default;
    ~CBlockingRing() = default;
    CBlockingRing(const CBlockingRing&) = delete;
    CBlockingRing& operator=(const CBlockingRing&) = delete;

    template <typename... Key> void writeOne(const T& element, const Key&... key) {
        trace(self(), "write", "attempting to write element");
        {
            CMutexLock hold(access);
            trace(self(), "write", "writing element");
            ring().push(element, key...);
        }
        trace(self(), "write", "releasing semaphore by one");
        available.leave();
        trace(self(), "write", "returning");
    }

    template <typename... Key> void insertCopies(const T& element, std::uint32_t n, const Key&... key) {
        if (n == 0)
            return;
        trace(self(), "insertPrimary", "replacing queue by element");
        std::uint32_t pushed = 0;
        {
            CMutexLock hold(access);
            trace(self(), "insertPrimary", "writing element");
            try {
                for (; pushed < n; ++pushed)
                    ring().push(element, key...);
            } catch (...) {
                // What is in the ring stays readable.
                if (pushed)
                    available.release(pushed);
                throw;
            }
        }
        trace(self(), "insertPrimary", "releasing semaphore by one");
        available.release(n);
        trace(self(), "insertPrimary", "returning");
    }

    // Inside a batch: counted only once it is in the ring.
    template <typename... Key> void appendToBatch(const T& element, const Key&... key) {
        ring().push(element, key...);
        ++batchCount;
    }

private:
    auto& ring() { return static_cast<Q*>(this)->ring(); }
    // Trace lines name the queue, not this part of it.
    const void* self() const { return static_cast<const Q*>(this); }
};

} // namespace Detail

// Holds a batch on a blocking queue for one scope: the elements written
// into it become readable together when the scope ends, also when an
// exception leaves it.
template <typename Q> class CQueueBatch {
public:
    explicit CQueueBatch(Q& queue) : queue_(queue) { queue_.beginSequence(); }
    ~CQueueBatch() { queue_.endSequence(); }
    CQueueBatch(const CQueueBatch&) = delete;
    CQueueBatch& operator=(const CQueueBatch&) = delete;

private:
    Q& queue_;
};

// A first-in first-out blocking queue; its base is the ring itself.
template <typename T>
class CBlockingQueue : public CQueue<T>, public Detail::CBlockingRing<CBlockingQueue<T>, T> {
public:
    explicit CBlockingQueue(std::uint32_t length = 1024) : CQueue<T>(length) {}

    void write(const T& element) { this->writeOne(element); }
    CBlockingQueue& operator<<(const T& element) {
        write(element);
        return *this;
    }
    using Detail::CBlockingRing<CBlockingQueue<T>, T>::read;
    using Detail::CBlockingRing<CBlockingQueue<T>, T>::operator>>;

    // n copies at the back, readable at once; nothing for n = 0.
    void insertPrimary(const T& element, std::uint32_t n) { this->insertCopies(element, n); }
    // Inside a batch: appends the element, not yet readable.
    void writeElement(const T& element) { this->appendToBatch(element); }

private:
    friend class Detail::CBlockingRing<CBlockingQueue<T>, T>;
    static constexpr bool retriesEmptyRead = true;
    CQueue<T>& ring() { return *this; }
};

// A queue read in order of priority (highest first); otherwise as the
// first-in first-out queue.
template <typename T>
class CBlockingPriorityQueue : public Detail::CBlockingRing<CBlockingPriorityQueue<T>, T> {
public:
    CPriorityQueue<T, int> queue;

    static constexpr int TopPriority = 0x7FFFFFFF;

    explicit CBlockingPriorityQueue(std::uint32_t length) : queue(length) {}

    void write(const T& element, int priority) { this->writeOne(element, priority); }

    // n copies with the top priority: after the elements already queued
    // with it, before all others.
    void insertPrimary(const T& element, std::uint32_t n) { this->insertCopies(element, n, TopPriority); }
    void writeElement(const T& element, int priority) { this->appendToBatch(element, priority); }

private:
    friend class Detail::CBlockingRing<CBlockingPriorityQueue<T>, T>;
    static constexpr bool retriesEmptyRead = false;
    CPriorityQueue<T, int>& ring() { return queue; }
};

} // namespace System
