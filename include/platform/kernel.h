#pragma once
// Kernel objects for the thread system: mutexes, semaphores, auto-reset
// events and threads behind reference-counted handles, with one waiting
// operation for all of them.
//
// A handle stays valid for every thread that is waiting on it when another
// thread closes it: the object goes away when the last wait has returned.

#include <cstdint>

namespace Platform {

struct KernelObject;
using Handle = KernelObject*;

// Time-outs are milliseconds; a negative value waits without limit.
constexpr std::int32_t WaitForever = -1;

// Results of wait(), with the numbers the thread system was written for.
enum class WaitResult : std::uint32_t {
    Signalled = 0x00000000u, // the object was signalled (for a mutex: now owned)
    Abandoned = 0x00000080u, // a mutex whose owner ended without releasing it: now owned
    TimedOut = 0x00000102u,
    Failed = 0xFFFFFFFFu, // null or closed handle, or the object refused (recursion limit)
};

// Waits until the object is signalled or the time-out passes. A mutex is
// then owned, a semaphore has given one count, an auto-reset event is unset
// again, a thread has ended. A wait that blocks is a cancellation point.
WaitResult wait(Handle object, std::int32_t milliseconds);

// Drops one reference; the object ends with its last reference.
// Closing a thread handle leaves the thread running.
bool closeHandle(Handle object);

// Recursive mutex, created not owned. Only the owner releases it, once per
// lock. When its owner ends (returns, is cancelled) while holding it, the
// next locker is told "abandoned" and owns it.
Handle createMutex();
bool releaseMutex(Handle mutex);

// Counting semaphore. Creation fails (null) unless 0 <= initial <= maximum
// and maximum > 0.
constexpr std::int32_t SemaphoreMaximum = 0x7FFFFFFF;
Handle createSemaphore(std::int32_t initial, std::int32_t maximum);
// Adds count to the semaphore, all or nothing: fails without change when
// count <= 0 or when the count would pass the maximum.
bool releaseSemaphore(Handle semaphore, std::int32_t count);

// Auto-reset event, created unset: each setting lets exactly one wait
// through; setting a set event changes nothing.
Handle createEvent();
bool setEvent(Handle event);

// Threads start at once. The handle is signalled when the thread has ended.
using ThreadEntry = std::uint32_t (*)(void* parameter);
Handle createThread(ThreadEntry entry, void* parameter);
// Asks the thread to end (deferred cancellation): it ends at its next
// cancellation point, unwinding its stack. See the backend's limitations.
bool terminateThread(Handle thread);
// True when the handle is a thread handle of the calling thread.
bool isCurrentThread(Handle thread);

// The calling thread's system-wide id.
std::uint32_t currentThreadId();

// Sleeps; a negative time sleeps for ever. A cancellation point.
void sleep(std::int32_t milliseconds);

} // namespace Platform
