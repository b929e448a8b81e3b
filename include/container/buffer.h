#pragma once
// A growable array of values with spare capacity: appended to at the end,
// emptied and refilled without giving its storage back, shrunk to its
// contents on request. Indexes are not checked.

#include "container/array.h"

#include <cstdint>
#include <new>

template <typename T> class CBuffer {
public:
    T* begin = nullptr;      // first slot; null without storage
    T* storageEnd = nullptr; // one past the last slot
    T* fillEnd = nullptr;    // one past the last element in use

    explicit CBuffer(unsigned int capacity = 0) { point(AllocTemplates::alloc<T>(capacity), capacity, 0); }
    // Two buffers over the same storage would release it twice.
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    virtual ~CBuffer() { AllocTemplates::deloc(begin); }

    unsigned int count() const { return unsigned(fillEnd - begin); }
    unsigned int length() const { return count(); }
    unsigned int fillState() const { return count(); }
    unsigned int capacity() const { return unsigned(storageEnd - begin); }

    T& operator[](unsigned int i) { return begin[i]; }
    const T& operator[](unsigned int i) const { return begin[i]; }
    T* operator+(int i) { return begin + i; }
    T* pointer() { return begin; }
    T& first() { return *begin; }
    T& last() { return fillEnd[-1]; }

    // Room for one more element at the end; the slot keeps what it held.
    T& append() {
        if (fillEnd == storageEnd)
            AllocTemplates::deloc(grow(nextCapacity()));
        return *fillEnd++;
    }

    CBuffer& operator<<(const T& value) {
        if (fillEnd != storageEnd) {
            *fillEnd++ = value;
            return *this;
        }
        // value may live in the old storage: release it only afterwards.
        T* old = grow(nextCapacity());
        *fillEnd++ = value;
        AllocTemplates::deloc(old);
        return *this;
    }

    // Appends n items, each converted to T. Capacity starts from 4 and
    // doubles until all fit, so a buffer without storage gets 4 slots even
    // for n = 0.
    template <typename U> CBuffer& append(const U* items, unsigned int n) {
        const std::uint64_t needed = std::uint64_t(count()) + n;
        std::uint64_t size = capacity() ? capacity() : 4;
        while (size < needed)
            size *= 2;
        T* old = nullptr;
        if (size != capacity())
            old = grow(checkedCapacity(size));
        for (unsigned int i = 0; i < n; ++i)
            *fillEnd++ = static_cast<T>(items[i]);
        AllocTemplates::deloc(old);
        return *this;
    }

    void reset() { fillEnd = begin; }

    // Removes element i, moving the later ones down by assignment.
    void erase(unsigned int i) {
        const unsigned int n = count();
        if (i >= n)
            return;
        for (unsigned int k = i + 1; k < n; ++k)
            begin[k - 1] = begin[k];
        --fillEnd;
    }

    bool truncate(unsigned int n) {
        if (n >= count())
            return false;
        fillEnd = begin + n;
        return true;
    }

    // Shrinks the storage to exactly the elements in use.
    void compactify() {
        const unsigned int n = count();
        if (n == capacity())
            return;
        T* fresh = AllocTemplates::alloc<T>(n);
        for (unsigned int i = 0; i < n; ++i)
            fresh[i] = begin[i];
        AllocTemplates::deloc(begin);
        point(fresh, n, n);
    }

    // New storage of n fresh slots, dropping the contents, unless n is the
    // capacity.
    void resize(unsigned int n) {
        if (n == capacity())
            return;
        T* fresh = AllocTemplates::alloc<T>(n);
        AllocTemplates::deloc(begin);
        point(fresh, n, 0);
    }

    // Takes over the other buffer's storage and contents, leaving it
    // without storage. Adopting from itself changes nothing.
    void adoptFrom(CBuffer& other) {
        if (&other == this)
            return;
        AllocTemplates::deloc(begin);
        begin = other.begin;
        storageEnd = other.storageEnd;
        fillEnd = other.fillEnd;
        other.begin = other.storageEnd = other.fillEnd = nullptr;
    }

private:
    unsigned int nextCapacity() const {
        const unsigned int current = capacity();
        return current ? checkedCapacity(std::uint64_t(current) * 2) : 4;
    }

    static unsigned int checkedCapacity(std::uint64_t size) {
        if (size > 0xFFFFFFFFull)
            throw std::bad_alloc();
        return unsigned(size);
    }

    // Moves the elements into new storage of the given capacity and returns
    // the old storage, which the caller releases.
    T* grow(unsigned int newCapacity) {
        const unsigned int n = count();
        T* fresh = AllocTemplates::alloc<T>(newCapacity);
        for (unsigned int i = 0; i < n; ++i)
            fresh[i] = begin[i];
        T* old = begin;
        point(fresh, newCapacity, n);
        return old;
    }

    void point(T* storage, unsigned int capacity, unsigned int used) {
        begin = storage;
        storageEnd = storage ? storage + capacity : nullptr;
        fillEnd = storage ? storage + used : nullptr;
    }
};
