// Kernel objects on pthreads.
//
// Every object is a small monitor: an internal pthread mutex, a condition
// variable on CLOCK_MONOTONIC and the object's state. All waiting, sleep
// included, is done in pthread_cond_(timed)wait, so every blocking wait is a
// cancellation point and a thread blocked in any of them can be cancelled.
// Mutexes and semaphores keep their state in atomics and are taken and
// given back without the internal mutex while nobody sleeps on them; a
// sleeper counts itself in `sleepers` first, and whoever changes the state
// looks at that count afterwards (both sequentially consistent), so either
// the sleeper sees the change or the changer sees the sleeper and wakes it.
//
// Limitations (what Linux cannot reproduce):
// - terminateThread is deferred cancellation, not an immediate kill. The
//   thread ends at its next cancellation point (any wait of this layer,
//   sleep, pipe read or write, join); a loop that never reaches one is not
//   stopped. The thread's stack is unwound, so C++ destructors run; a
//   catch (...) on that stack must rethrow, and a noexcept frame on it ends
//   the process.
// - A thread id is the kernel's tid, which Linux reuses after a thread ends.
// - Mutex abandonment is detected when the owner thread ends (normally or by
//   cancellation); a mutex can never be left by a killed thread otherwise.
// - Time-outs run on CLOCK_MONOTONIC with millisecond resolution.

#include "platform/kernel.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>
#include <optional>
#include <pthread.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

enum class Kind { Mutex, Semaphore, Event, Thread };

// Absolute CLOCK_MONOTONIC time for a relative time-out.
timespec deadlineAfter(std::int32_t milliseconds) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long nanoseconds = now.tv_nsec + (long long)(milliseconds % 1000) * 1000000;
    now.tv_sec += milliseconds / 1000 + nanoseconds / 1000000000;
    now.tv_nsec = long(nanoseconds % 1000000000);
    return now;
}

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    __asm__ __volatile__("" ::: "memory");
#endif
}

// Holds an internal mutex; unlocks also when a cancellation unwinds.
class InternalLock {
public:
    explicit InternalLock(pthread_mutex_t& mutex) : mutex_(mutex) { pthread_mutex_lock(&mutex_); }
    ~InternalLock() { pthread_mutex_unlock(&mutex_); }
    InternalLock(const InternalLock&) = delete;
    InternalLock& operator=(const InternalLock&) = delete;
    pthread_mutex_t& mutex() { return mutex_; }

private:
    pthread_mutex_t& mutex_;
};

} // namespace

struct KernelObject {
    explicit KernelObject(Kind kind_) : kind(kind_) {
        pthread_mutex_init(&lock, nullptr);
        pthread_condattr_t attributes;
        pthread_condattr_init(&attributes);
        pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        pthread_cond_init(&changed, &attributes);
        pthread_condattr_destroy(&attributes);
    }
    virtual ~KernelObject() {
        pthread_cond_destroy(&changed);
        pthread_mutex_destroy(&lock);
    }
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    // Called under lock (or without, where takesWithoutLock() says so):
    // takes the object when it is free. Returns TimedOut when the caller has
    // to wait.
    virtual WaitResult tryTake(std::uint32_t thread) = 0;
    virtual bool takesWithoutLock() const { return false; }
    // Called without lock: whether tryTake might succeed now. Objects that
    // are usually held only briefly answer it, so waiters spin a little
    // before they sleep.
    virtual bool looksFree(std::uint32_t) const { return false; }
    virtual bool worthSpinning() const { return true; }

    void addReference() { references.fetch_add(1, std::memory_order_relaxed); }
    void dropReference() {
        if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // Wakes sleepers after a change made without the lock.
    void wakeSleepers(bool all) {
        if (sleepers.load(std::memory_order_seq_cst) == 0)
            return;
        pthread_mutex_lock(&lock);
        if (all)
            pthread_cond_broadcast(&changed);
        else
            pthread_cond_signal(&changed);
        pthread_mutex_unlock(&lock);
    }

    pthread_mutex_t lock;
    pthread_cond_t changed;
    const Kind kind;
    // The counts and the state of the derived object follow on one cache
    // line, which the threads handing the object over share anyway.
    alignas(64) std::atomic<int> references{1};
    std::atomic<int> sleepers{0}; // threads in the blocking part of wait()
};

namespace {

// Counts a thread in the blocking part of wait(), also through a cancellation.
class Sleeper {
public:
    explicit Sleeper(KernelObject& object) : object_(object) {
        object_.sleepers.fetch_add(1, std::memory_order_seq_cst);
    }
    ~Sleeper() { object_.sleepers.fetch_sub(1, std::memory_order_relaxed); }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

private:
    KernelObject& object_;
};

// Keeps an object alive while a call uses it, also through a cancellation.
class Reference {
public:
    explicit Reference(KernelObject* object) : object_(object) { object_->addReference(); }
    ~Reference() { object_->dropReference(); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

private:
    KernelObject* object_;
};

struct MutexObject;
void forgetOwned(MutexObject* mutex);
void rememberOwned(MutexObject* mutex);

struct MutexObject : KernelObject {
    MutexObject() : KernelObject(Kind::Mutex) {}

    WaitResult tryTake(std::uint32_t thread) override {
        std::uint32_t current = owner.load(std::memory_order_seq_cst);
        if (current == thread) {
            if (recursion == 0x7FFFFFFFu)
                return WaitResult::Failed;
            ++recursion;
            return WaitResult::Signalled;
        }
        if (current != 0 || !owner.compare_exchange_strong(current, thread, std::memory_order_seq_cst))
            return WaitResult::TimedOut;
        recursion = 1;
        rememberOwned(this);
        // Looked at before it is cleared: a write to the shared line costs.
        const bool wasAbandoned = abandoned.load(std::memory_order_relaxed) && abandoned.exchange(false);
        return wasAbandoned ? WaitResult::Abandoned : WaitResult::Signalled;
    }
    bool takesWithoutLock() const override { return true; }

    bool looksFree(std::uint32_t thread) const override {
        const std::uint32_t current = owner.load(std::memory_order_relaxed);
        return current == 0 || current == thread;
    }

    std::atomic<std::uint32_t> owner{0};
    std::uint32_t recursion = 0; // only the owner touches it
    // Set before owner is cleared when the owner ends, so that whoever takes
    // the mutex next sees it.
    std::atomic<bool> abandoned{false};
};

struct SemaphoreObject : KernelObject {
    SemaphoreObject(std::int32_t initial, std::int32_t maximum_)
        : KernelObject(Kind::Semaphore), count(initial), maximum(maximum_) {}

    WaitResult tryTake(std::uint32_t) override {
        std::int32_t current = count.load(std::memory_order_seq_cst);
        while (current > 0)
            if (count.compare_exchange_weak(current, current - 1, std::memory_order_seq_cst))
                return WaitResult::Signalled;
        return WaitResult::TimedOut;
    }
    bool takesWithoutLock() const override { return true; }

    bool looksFree(std::uint32_t) const override { return count.load(std::memory_order_relaxed) > 0; }

    std::atomic<std::int32_t> count;
    const std::int32_t maximum;
};

struct EventObject : KernelObject {
    EventObject() : KernelObject(Kind::Event) {}

    WaitResult tryTake(std::uint32_t) override {
        if (!set)
            return WaitResult::TimedOut;
        set = false;
        return WaitResult::Signalled;
    }

    bool looksFree(std::uint32_t) const override { return set.load(std::memory_order_relaxed); }

    std::atomic<bool> set{false}; // changed under lock, peeked without
};

struct ThreadObject : KernelObject {
    ThreadObject(ThreadEntry entry_, void* parameter_)
        : KernelObject(Kind::Thread), entry(entry_), parameter(parameter_) {}

    ~ThreadObject() override {
        if (!started)
            return;
        // The last reference may be the thread's own, dropped on its way out.
        if (pthread_equal(thread, pthread_self()) || !finished) {
            pthread_detach(thread);
            return;
        }
        // It has finished its work; reap it. Not a cancellation point here.
        int previous;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
        pthread_join(thread, nullptr);
        pthread_setcancelstate(previous, &previous);
    }

    WaitResult tryTake(std::uint32_t) override {
        return finished ? WaitResult::Signalled : WaitResult::TimedOut;
    }
    bool worthSpinning() const override { return false; }

    const ThreadEntry entry;
    void* const parameter;
    pthread_t thread{};
    bool started = false;
    bool finished = false;
};

// Mutexes the calling thread owns, so that they can be marked abandoned
// when it ends. Each entry holds a reference to its mutex.
thread_local std::vector<MutexObject*>* owned_mutexes = nullptr;
pthread_key_t owned_key;
pthread_once_t owned_key_once = PTHREAD_ONCE_INIT;

void abandonAll(std::vector<MutexObject*>* list, std::uint32_t thread) {
    for (MutexObject* mutex : *list) {
        {
            InternalLock guard(mutex->lock);
            if (mutex->owner == thread) {
                mutex->recursion = 0;
                mutex->abandoned = true;
                mutex->owner = 0;
                pthread_cond_signal(&mutex->changed);
            }
        }
        mutex->dropReference();
    }
    list->clear();
}

// Thread-exit hook for threads this layer did not start.
void abandonOnExit(void* list) {
    auto* mutexes = static_cast<std::vector<MutexObject*>*>(list);
    abandonAll(mutexes, currentThreadId());
    owned_mutexes = nullptr;
    delete mutexes;
}

void makeOwnedKey() {
    pthread_key_create(&owned_key, abandonOnExit);
}

void rememberOwned(MutexObject* mutex) {
    if (!owned_mutexes) {
        pthread_once(&owned_key_once, makeOwnedKey);
        owned_mutexes = new std::vector<MutexObject*>;
        pthread_setspecific(owned_key, owned_mutexes);
    }
    mutex->addReference();
    owned_mutexes->push_back(mutex);
}

// Called without the mutex's lock held: may drop the last reference.
void forgetOwned(MutexObject* mutex) {
    if (!owned_mutexes)
        return;
    std::vector<MutexObject*>& list = *owned_mutexes;
    for (size_t i = list.size(); i-- > 0;)
        if (list[i] == mutex) {
            list.erase(list.begin() + long(i));
            mutex->dropReference();
            return;
        }
}

template <typename T> T* asKind(Handle object, Kind kind) {
    return object && object->kind == kind ? static_cast<T*>(object) : nullptr;
}

// Marks the thread ended on every way out of its entry, cancellation
// included, after abandoning the mutexes it still owns.
class ThreadExit {
public:
    explicit ThreadExit(ThreadObject* self) : self_(self) {}
    ~ThreadExit() {
        if (owned_mutexes)
            abandonAll(owned_mutexes, currentThreadId());
        {
            InternalLock guard(self_->lock);
            self_->finished = true;
            pthread_cond_broadcast(&self_->changed);
        }
        self_->dropReference();
    }
    ThreadExit(const ThreadExit&) = delete;
    ThreadExit& operator=(const ThreadExit&) = delete;

private:
    ThreadObject* self_;
};

void* threadStart(void* parameter) {
    auto* self = static_cast<ThreadObject*>(parameter);
    ThreadExit exit(self);
    self->entry(self->parameter);
    return nullptr;
}

} // namespace

WaitResult wait(Handle object, std::int32_t milliseconds) {
    if (!object)
        return WaitResult::Failed;
    const std::uint32_t thread = currentThreadId();
    const bool withoutLock = object->takesWithoutLock();
    if (withoutLock) {
        // Does not wait: the caller's own handle keeps the object alive.
        const WaitResult result = object->tryTake(thread);
        if (result != WaitResult::TimedOut || milliseconds == 0)
            return result;
    }
    Reference keep(object);
    if (milliseconds != 0 && object->worthSpinning()) {
        // A hand-over is often a few instructions away: going to sleep and
        // being woken costs far more than a short spin.
        for (int spin = 0; spin < 100; ++spin) {
            if (object->looksFree(thread)) {
                std::optional<InternalLock> guard;
                if (!withoutLock)
                    guard.emplace(object->lock);
                const WaitResult result = object->tryTake(thread);
                if (result != WaitResult::TimedOut)
                    return result;
            }
            cpuRelax();
        }
    }
    const timespec deadline = milliseconds > 0 ? deadlineAfter(milliseconds) : timespec{};
    InternalLock guard(object->lock);
    Sleeper asleep(*object);
    for (;;) {
        const WaitResult result = object->tryTake(thread);
        if (result != WaitResult::TimedOut || milliseconds == 0)
            return result;
        if (milliseconds < 0) {
            pthread_cond_wait(&object->changed, &guard.mutex());
        } else if (pthread_cond_timedwait(&object->changed, &guard.mutex(), &deadline) == ETIMEDOUT) {
            return object->tryTake(thread);
        }
    }
}

bool closeHandle(Handle object) {
    if (!object)
        return false;
    object->dropReference();
    return true;
}

Handle createMutex() {
    return new (std::nothrow) MutexObject;
}

bool releaseMutex(Handle handle) {
    MutexObject* mutex = asKind<MutexObject>(handle, Kind::Mutex);
    if (!mutex)
        return false;
    const std::uint32_t thread = currentThreadId();
    if (mutex->owner.load(std::memory_order_relaxed) != thread)
        return false;
    if (--mutex->recursion != 0)
        return true;
    mutex->owner.store(0, std::memory_order_seq_cst);
    mutex->wakeSleepers(false);
    // Last: the reference of the owned list kept the mutex alive until here.
    forgetOwned(mutex);
    return true;
}

Handle createSemaphore(std::int32_t initial, std::int32_t maximum) {
    if (maximum <= 0 || initial < 0 || initial > maximum)
        return nullptr;
    return new (std::nothrow) SemaphoreObject(initial, maximum);
}

bool releaseSemaphore(Handle handle, std::int32_t count) {
    SemaphoreObject* semaphore = asKind<SemaphoreObject>(handle, Kind::Semaphore);
    if (!semaphore || count <= 0)
        return false;
    // The waiter this lets through may close the semaphore at once, before
    // the sleepers are woken.
    Reference keep(semaphore);
    std::int32_t current = semaphore->count.load(std::memory_order_seq_cst);
    do {
        if (count > semaphore->maximum - current)
            return false;
    } while (!semaphore->count.compare_exchange_weak(current, current + count, std::memory_order_seq_cst));
    semaphore->wakeSleepers(count != 1);
    return true;
}

Handle createEvent() {
    return new (std::nothrow) EventObject;
}

bool setEvent(Handle handle) {
    EventObject* event = asKind<EventObject>(handle, Kind::Event);
    if (!event)
        return false;
    InternalLock guard(event->lock);
    if (!event->set) {
        event->set = true;
        pthread_cond_signal(&event->changed);
    }
    return true;
}

Handle createThread(ThreadEntry entry, void* parameter) {
    if (!entry)
        return nullptr;
    auto* object = new (std::nothrow) ThreadObject(entry, parameter);
    if (!object)
        return nullptr;
    object->addReference(); // the thread's own, dropped when it ends
    if (pthread_create(&object->thread, nullptr, threadStart, object) != 0) {
        delete object; // no thread holds it
        return nullptr;
    }
    object->started = true;
    return object;
}

bool terminateThread(Handle handle) {
    ThreadObject* thread = asKind<ThreadObject>(handle, Kind::Thread);
    if (!thread)
        return false;
    InternalLock guard(thread->lock);
    // A finished thread may already be gone; there is nothing to end.
    if (!thread->finished)
        pthread_cancel(thread->thread);
    return true;
}

bool isCurrentThread(Handle handle) {
    ThreadObject* thread = asKind<ThreadObject>(handle, Kind::Thread);
    if (!thread)
        return false;
    InternalLock guard(thread->lock);
    return !thread->finished && pthread_equal(thread->thread, pthread_self());
}

std::uint32_t currentThreadId() {
    thread_local std::uint32_t id = std::uint32_t(gettid());
    return id;
}

// A timed wait on a condition nobody signals: a cancellation point that the
// thread sanitizer can follow, unlike nanosleep.
void sleep(std::int32_t milliseconds) {
    struct Clock {
        pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
        pthread_cond_t never;
        Clock() {
            pthread_condattr_t attributes;
            pthread_condattr_init(&attributes);
            pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
            pthread_cond_init(&never, &attributes);
            pthread_condattr_destroy(&attributes);
        }
    };
    static Clock clock;
    const timespec deadline = milliseconds > 0 ? deadlineAfter(milliseconds) : timespec{};
    InternalLock guard(clock.mutex);
    if (milliseconds < 0) {
        for (;;)
            pthread_cond_wait(&clock.never, &clock.mutex);
    }
    while (milliseconds > 0 && pthread_cond_timedwait(&clock.never, &clock.mutex, &deadline) != ETIMEDOUT) {
    }
}

} // namespace Platform
