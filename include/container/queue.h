#pragma once
// A first-in first-out queue of values in a ring over an exact-size array.
// A push never fails: the push that fills the ring replaces it by one twice
// as long, with the waiting values moved to its start in their order.

#include "container/array.h"

#include <new>

template <typename T> class CQueue : public CArray<T> {
public:
    T* readPos;  // the oldest value
    T* writePos; // the slot the next push writes
    T* ringEnd;  // one past the last slot

    explicit CQueue(unsigned int length) : CArray<T>(length) { restart(); }
    // The ring positions point into the queue's own storage.
    CQueue(const CQueue&) = delete;
    CQueue& operator=(const CQueue&) = delete;
    ~CQueue() override = default;

    void push(const T& value) {
        if (this->data) {
            T* next = writePos + 1 == ringEnd ? this->data : writePos + 1;
            if (next != readPos) {
                *writePos = value;
                writePos = next;
                return;
            }
        }
        growWith(value);
    }

    bool pop(T& out) {
        if (readPos == writePos)
            return false;
        out = *readPos;
        if (++readPos == ringEnd)
            readPos = this->data;
        return true;
    }

    CQueue& operator<<(const T& value) {
        push(value);
        return *this;
    }
    bool operator>>(T& out) { return pop(out); }

    bool isEmpty() const { return readPos == writePos; }

    // Reading a serial form replaces the contents: after a successful read
    // the queue is empty over its slots, whether or not it kept its storage.
    // A failed read leaves the waiting values as they were. Should an
    // element's assignment throw once new storage is in place, the ring
    // restarts over that storage before the exception goes on.
    bool deserialize(IReadStream& stream, unsigned int sectionSize) override {
        const T* before = this->data;
        bool read;
        try {
            read = CArray<T>::deserialize(stream, sectionSize);
        } catch (...) {
            if (this->data != before)
                restart();
            throw;
        }
        if (read)
            restart();
        return read;
    }

private:
    // Changing the storage under the ring would leave its positions behind.
    using CArray<T>::resize;
    using CArray<T>::free;
    using CArray<T>::adoptFrom;

    void restart() {
        readPos = writePos = this->data;
        ringEnd = this->data + this->length();
    }

    // This push fills the ring: the waiting values, then the new one, go in
    // queue order to the start of an array twice as long (two slots for a
    // queue made without storage). The larger array is made first, so a
    // failed allocation leaves the queue as it was.
    void growWith(const T& value) {
        const unsigned int oldLength = this->length();
        if (oldLength > 0x7FFFFFFFu)
            throw std::bad_alloc();
        CArray<T> larger(oldLength ? oldLength * 2 : 2);
        unsigned int i = 0;
        for (T* p = readPos; p != writePos; p = p + 1 == ringEnd ? this->data : p + 1)
            larger[i++] = *p;
        larger[i++] = value;
        CArray<T>::adoptFrom(larger);
        readPos = this->data;
        writePos = this->data + i;
        ringEnd = this->data + this->length();
    }
};
