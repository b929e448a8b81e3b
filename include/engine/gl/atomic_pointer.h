#pragma once
// A pointer that any thread may read while another replaces it, used as a
// plain pointer is: ->, *, comparison with a pointer or nullptr, truth,
// assignment from a pointer and conversion to one. Each use reads or writes
// the pointer once, so two uses may see two different values; a caller that
// needs one value throughout copies it into a plain pointer first. It owns
// nothing and is not copied (a copy would be a plain pointer anyway).

#include <atomic>

namespace Engine {

template <typename T> class CAtomicPointer {
public:
    constexpr explicit CAtomicPointer(T* value = nullptr) noexcept : value_(value) {}
    CAtomicPointer(const CAtomicPointer&) = delete;
    CAtomicPointer& operator=(const CAtomicPointer&) = delete;

    CAtomicPointer& operator=(T* value) noexcept {
        value_.store(value);
        return *this;
    }
    operator T*() const noexcept { return value_.load(); }
    T* operator->() const noexcept { return value_.load(); }
    T& operator*() const noexcept { return *value_.load(); }

private:
    std::atomic<T*> value_;
};

} // namespace Engine
