#pragma once
// A ring of elements kept in order of priority, highest first, and in push
// order among equal priorities. It holds at most length - 1 elements; the
// push that would fill it doubles it. Not synchronised: the blocking
// priority queue guards one with its own lock.

#include "container/array.h"

#include <cstdint>
#include <new>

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
        // Copied before anything moves, so that a copy of the new element
        // that throws leaves the ring as it was.
        const T incoming(element);
        if (t - p < p - h) {
            for (std::uint64_t i = t; i-- > p;)
                move(unsigned(i % length), unsigned((i + 1) % length));
            tail = unsigned((tail + 1) % length);
            place(unsigned(p % length), incoming, priority);
        } else {
            for (std::uint64_t i = h; i < p; ++i)
                move(unsigned(i % length), unsigned((i + length - 1) % length));
            head = head == 0 ? unsigned(length - 1) : head - 1;
            place(unsigned((p + length - 1) % length), incoming, priority);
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
