#pragma once
// Array allocations that fail on request. The test program's array forms of
// operator new are replaced (failing_arrays.cpp): while a FailingArrays
// object lives on a thread, every array allocation on that thread throws
// std::bad_alloc. Containers grow by allocating arrays, so the write that
// needs more room fails.

namespace ThreadTesting {

class FailingArrays {
public:
    FailingArrays();
    ~FailingArrays();
    FailingArrays(const FailingArrays&) = delete;
    FailingArrays& operator=(const FailingArrays&) = delete;
};

} // namespace ThreadTesting
