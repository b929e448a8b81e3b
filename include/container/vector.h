#pragma once
// A list of heap objects: an array of element pointers that owns what it
// points to, grows by doubling and always keeps a null after its last
// element, so callers may walk it by index or up to the null. The reference
// form holds pointers it does not own.

#include "container/array.h"

#include <cstring>
#include <memory>

template <typename T> class CVector {
public:
    typedef T Type;

    unsigned int capacity; // pointer slots, a power of two, at least 2
    T** items;
    T** terminator; // the slot after the last element; always null
    T** lastSlot;   // items + capacity - 1
    T** cursor;     // the vector's own walk (rewind, next)

    CVector() : capacity(2), items(new T*[2]) {
        items[0] = nullptr;
        terminator = cursor = items;
        lastSlot = items + 1;
    }
    // Two owning vectors over the same elements would delete them twice.
    CVector& operator=(const CVector&) = delete;

    virtual ~CVector() {
        for (T** slot = items; slot != terminator; ++slot)
            delete *slot;
        delete[] items;
    }

    unsigned int count() const { return unsigned(terminator - items); }
    operator unsigned int() const { return count(); }

    // Element i, or null when i is out of range.
    T* get(unsigned int i) const { return i < count() ? items[i] : nullptr; }
    T* operator[](unsigned int i) const { return get(i); }
    T* last() const { return terminator != items ? terminator[-1] : nullptr; }

    // Stores element as the new last one; the vector takes ownership.
    T* append(T* element) {
        if (terminator == lastSlot)
            reallocate(capacity * 2);
        *terminator++ = element;
        *terminator = nullptr;
        return element;
    }

    T* append() {
        std::unique_ptr<T> element(new T());
        append(element.get());
        return element.release();
    }

    // Puts element at position p, moving the later ones up; a position at or
    // past the count appends.
    void insert(T* element, unsigned int p) {
        const unsigned int n = count();
        if (p >= n) {
            append(element);
            return;
        }
        if (terminator == lastSlot)
            reallocate(capacity * 2);
        std::memmove(static_cast<void*>(items + p + 1), static_cast<const void*>(items + p),
                     (n - p + 1) * sizeof(T*));
        items[p] = element;
        ++terminator;
        if (unsigned(cursor - items) > p)
            ++cursor;
    }

    // Removes element i and deletes it (the reference form only removes it).
    void erase(unsigned int i) {
        if (i < count())
            discard(takeOut(i));
    }

    // 1-based position of the first slot holding element, 0 when none.
    unsigned int indexOf(const T* element) const {
        for (T** slot = items; slot != terminator; ++slot)
            if (*slot == element)
                return unsigned(slot - items) + 1;
        return 0;
    }

    void remove(T* element) {
        if (const unsigned int position = indexOf(element))
            erase(position - 1);
    }

    // Takes element i out without deleting it and returns it; null when i is
    // out of range. The caller owns it from then on.
    T* drop(unsigned int i) { return i < count() ? takeOut(i) : nullptr; }
    T* dropLast() { return terminator != items ? takeOut(count() - 1) : nullptr; }

    // Forgets all elements without deleting them.
    void flush() { empty(); }
    void decToZero() { empty(); }

    // Deletes every element (the reference form only forgets them).
    void clear() {
        for (T** slot = items; slot != terminator; ++slot) {
            T* element = *slot;
            *slot = nullptr;
            discard(element);
        }
        empty();
    }

    void rewind() { cursor = items; }

    // The element at the walk position, then one step on; null once the
    // walk has reached the end (it stays there until rewind).
    T* next() {
        T* element = *cursor;
        if (cursor != terminator)
            ++cursor;
        return element;
    }

protected:
    // A vector over the same element pointers, for the reference form.
    CVector(const CVector& other) : capacity(other.capacity), items(new T*[other.capacity]) {
        const unsigned int n = other.count();
        movePointers(other.items, items, n + 1);
        terminator = items + n;
        lastSlot = items + capacity - 1;
        cursor = items;
    }

    // Makes this vector hold other's element pointers in a new array of the
    // same capacity; its own elements are forgotten, not deleted.
    void shareFrom(const CVector& other) {
        if (&other == this)
            return;
        const unsigned int n = other.count();
        T** fresh = new T*[other.capacity];
        movePointers(other.items, fresh, n + 1);
        delete[] items;
        items = fresh;
        capacity = other.capacity;
        terminator = items + n;
        lastSlot = items + capacity - 1;
        cursor = items;
    }

    // Disposes of an element taken out of the vector.
    virtual void discard(T* element) { delete element; }

private:
    // Copies the element pointers into a new array of newCapacity slots.
    void reallocate(unsigned int newCapacity) {
        const unsigned int n = count();
        const unsigned int walked = unsigned(cursor - items);
        T** fresh = new T*[newCapacity];
        movePointers(items, fresh, n + 1);
        delete[] items;
        items = fresh;
        capacity = newCapacity;
        terminator = items + n;
        lastSlot = items + capacity - 1;
        cursor = items + walked;
    }

    // Removes slot i; the array halves when the count before the removal
    // was a quarter of the capacity.
    T* takeOut(unsigned int i) {
        const unsigned int n = count();
        T* element = items[i];
        std::memmove(static_cast<void*>(items + i), static_cast<const void*>(items + i + 1),
                     (n - i) * sizeof(T*));
        --terminator;
        if (unsigned(cursor - items) > i)
            --cursor;
        if (n * 4 == (capacity & ~3u))
            reallocate(capacity / 2);
        return element;
    }

    void empty() {
        if (capacity > 4) {
            T** fresh = new T*[2];
            delete[] items;
            items = fresh;
            capacity = 2;
            lastSlot = items + 1;
        }
        items[0] = nullptr;
        terminator = cursor = items;
    }
};

// The same list over elements that belong to somebody else: nothing is
// ever deleted.
template <typename T> class CReferenceVector : public CVector<T> {
public:
    CReferenceVector() = default;
    CReferenceVector(const CReferenceVector& other) : CVector<T>(other) {}
    // Shares other's element pointers; assigning a vector to itself changes
    // nothing.
    CReferenceVector& operator=(const CReferenceVector& other) {
        this->shareFrom(other);
        return *this;
    }
    ~CReferenceVector() override { this->flush(); }

    T* operator[](unsigned int i) const { return this->get(i); }

protected:
    void discard(T*) override {}
};
