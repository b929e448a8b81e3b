#pragma once
// The exact-size heap array and the allocation helpers under the containers.

#include "container/assert.h"
#include "container/exception.h"
#include "container/serializable.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace AllocTemplates {

// A new array of n elements, or null for n = 0.
template <typename T> T* alloc(unsigned int n) {
    return n ? new T[n] : nullptr;
}

template <typename T> void deloc(T* p) {
    delete[] p;
}

// Releases the old storage, then stores a new array of n elements (null for
// n = 0). The contents are not kept.
template <typename T> void re_alloc(T*& storage, unsigned int n) {
    T* fresh = alloc<T>(n);
    deloc(storage);
    storage = fresh;
}

// Resizes storage to n unless n is the length or the all-ones value of N.
template <typename T, typename C, typename N> void reloc(T*& storage, C& length, N n) {
    if (n == static_cast<N>(length) || n == static_cast<N>(~N(0)))
        return;
    re_alloc(storage, static_cast<unsigned int>(n));
    length = static_cast<C>(n);
}

} // namespace AllocTemplates

// Copies count pointers as one block (the ranges must not overlap).
template <typename T> void movePointers(T** from, T** to, unsigned int count) {
    if (count)
        std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), count * sizeof(T*));
}

template <typename T> void swp(T& a, T& b) {
    T c = a;
    a = b;
    b = c;
}

// Element serialization dispatch: own form for ISerializable elements, raw
// bytes for everything else.
inline unsigned int serialSizeOf(const void*, unsigned int size, bool) {
    return size;
}
inline unsigned int serialSizeOf(const ISerializable* object, unsigned int, bool withCount) {
    return object->serialSize(withCount);
}
inline bool isSerializable(const void*) {
    return false;
}
inline bool isSerializable(const ISerializable*) {
    return true;
}
inline bool serializeObject(const void* object, unsigned int size, IWriteStream& stream, bool) {
    return stream.write(object, size);
}
inline bool serializeObject(const ISerializable* object, unsigned int, IWriteStream& stream, bool withCount) {
    return object->serialize(stream, withCount);
}
inline bool deserializeObject(void* object, unsigned int size, IReadStream& stream, unsigned int) {
    return stream.read(object, size);
}
inline bool deserializeObject(ISerializable* object, unsigned int, IReadStream& stream,
                              unsigned int sectionSize) {
    return object->deserialize(stream, sectionSize);
}

template <typename T> class CArray : public ISerializable {
public:
    T* data = nullptr;

    explicit CArray(unsigned int n = 0) : count_(storageCount(n)) { data = AllocTemplates::alloc<T>(count_); }

    // Deep copy.
    CArray(const CArray& other) : count_(other.count_) {
        data = AllocTemplates::alloc<T>(count_);
        for (unsigned int i = 0; i < count_; ++i)
            data[i] = other.data[i];
    }

    virtual ~CArray() { AllocTemplates::deloc(data); }

    // Replaces the contents by n fresh elements unless n is the length or
    // 0xFFFFFFFF. The length changes only once the new storage exists.
    void resize(unsigned int n) {
        if (n == 0xFFFFFFFFu)
            return;
        setCount(storageCount(n));
    }

    void free() {
        AllocTemplates::deloc(data);
        data = nullptr;
        count_ = 0;
    }

    void adoptFrom(CArray& other) {
        if (&other == this)
            return;
        free();
        data = other.data;
        count_ = other.count_;
        other.data = nullptr;
        other.count_ = 0;
    }

    CArray& operator=(const CArray& other) {
        if (&other == this)
            return *this;
        setCount(other.count_);
        for (unsigned int i = 0; i < count_; ++i)
            data[i] = other.data[i];
        return *this;
    }

    // Assigns value to elements from .. to-1, clamped to the array.
    template <typename U> void fill(const U& value, unsigned int from, unsigned int to) {
        if (!count_)
            return;
        if (from >= count_)
            from = count_ - 1;
        if (to > count_)
            to = count_;
        for (unsigned int i = from; i < to; ++i)
            data[i] = static_cast<T>(value);
    }

    unsigned int length() const { return count_; }
    unsigned int count() const { return count_; }
    unsigned int contentSize() const { return count_ * unsigned(sizeof(T)); }

    T& operator[](unsigned int i) {
        QUILL_ASSERT_CHECKED(i < count_);
        return data[i];
    }
    const T& operator[](unsigned int i) const {
        QUILL_ASSERT_CHECKED(i < count_);
        return data[i];
    }
    T* operator+(unsigned int i) { return data + i; }
    const T* operator+(unsigned int i) const { return data + i; }
    T* pointer() { return data; }
    const T* pointer() const { return data; }
    T& last() {
        QUILL_ASSERT_CHECKED(count_ != 0);
        return data[count_ - 1];
    }
    const T& last() const {
        QUILL_ASSERT_CHECKED(count_ != 0);
        return data[count_ - 1];
    }

    template <typename U = T, typename = std::enable_if_t<std::is_same<U, float>::value>>
    operator const float*() const {
        return data;
    }

    bool operator==(const CArray& other) const {
        if (count_ != other.count_)
            return false;
        for (unsigned int i = 0; i < count_; ++i)
            if (!(data[i] == other.data[i]))
                return false;
        return true;
    }
    bool operator!=(const CArray& other) const { return !(*this == other); }

    unsigned int serialSize(bool withCount) const override {
        unsigned int size = withCount ? 4 : 0;
        if (!ownForm)
            return size + contentSize();
        for (unsigned int i = 0; i < count_; ++i)
            size += serialSizeOf(&data[i], unsigned(sizeof(T)), true);
        return size;
    }

    bool serialize(IWriteStream& stream, bool withCount) const override {
        if (withCount && !writeSerialCount(stream, count_))
            return false;
        if (!ownForm)
            return stream.write(data, contentSize());
        for (unsigned int i = 0; i < count_; ++i)
            if (!serializeObject(&data[i], unsigned(sizeof(T)), stream, true))
                return false;
        return true;
    }

    // Reads a serial form. A count that cannot be right (the all-ones value,
    // a byte size that does not fit in 32 bits, or more data than the stream
    // holds) fails; on any failure the array keeps its previous contents.
    // On success an array that already had the length read keeps its
    // storage; any other gets storage of that length.
    bool deserialize(IReadStream& stream, unsigned int sectionSize) override {
        unsigned int n;
        if (sectionSize == OwnCount) {
            if (!readSerialCount(stream, n) || n == 0xFFFFFFFFu)
                return false;
        } else {
            if (ownForm)
                throw new CException(
                    "include/container/array", "deserialize", 797,
                    "trying to deserialize an array containing serializable objects from a fixed "
                    "size stream data section not including any element count");
            n = sectionSize / unsigned(sizeof(T));
        }
        // Only the form of this element type is compiled, so arrays of types
        // that cannot be copied (thread objects) remain possible.
        if constexpr (ownForm)
            return readOwnElements(stream, n);
        else
            return readRawElements(stream, n);
    }

private:
    static constexpr bool isText = std::is_same<T, char>::value;
    static constexpr bool ownForm = std::is_base_of<ISerializable, T>::value;

    unsigned int count_ = 0;

    static unsigned int storageCount(unsigned int n) {
        if (!isText)
            return n;
        return n == 0xFFFFFFFFu ? 0 : n + 1;
    }

    void setCount(unsigned int n) {
        if (n == count_)
            return;
        T* fresh = AllocTemplates::alloc<T>(n);
        AllocTemplates::deloc(data);
        data = fresh;
        count_ = n;
    }

    bool readRawElements(IReadStream& stream, unsigned int n) {
        const unsigned long long total = static_cast<unsigned long long>(n) * sizeof(T);
        if (total > 0xFFFFFFFFull)
            return false;
        // The bytes are taken first, in steps that grow with what arrives,
        // and committed only when all arrived.
        std::vector<unsigned char> bytes;
        if (!readBytesInSteps(stream, unsigned(total), bytes))
            return false;
        setCount(n); // an array that already has this length keeps its storage
        if (n)
            std::memcpy(static_cast<void*>(data), bytes.data(), size_t(total));
        return true;
    }

    bool readOwnElements(IReadStream& stream, unsigned int n) {
        // Elements are read one by one into storage that grows with what
        // actually arrives.
        std::vector<T> elements;
        elements.reserve(n < 1024 ? n : 1024);
        for (unsigned int i = 0; i < n; ++i) {
            elements.emplace_back();
            if (!deserializeObject(&elements.back(), unsigned(sizeof(T)), stream, OwnCount))
                return false;
        }
        setCount(n); // an array that already has this length keeps its storage
        for (unsigned int i = 0; i < n; ++i)
            data[i] = std::move(elements[i]);
        return true;
    }
};
