/*
 * Replaces the global array new and delete so that array allocation throws bad_alloc on any thread
 * whose thread-local flag a FailingArrays object has set.
 */
#include "failing_arrays.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

thread_local bool failArrayAllocations = false;

} // namespace

namespace ThreadTesting {

FailingArrays::FailingArrays() {
    failArrayAllocations = true;
}

FailingArrays::~FailingArrays() {
    failArrayAllocations = false;
}

} // namespace ThreadTesting

void* operator new[](std::size_t size) {
    // A zero size is rounded up to one byte, so a successful allocation never yields null.
    void* storage = failArrayAllocations ? nullptr : std::malloc(size ? size : 1);
    if (!storage)
        throw std::bad_alloc();
    return storage;
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
