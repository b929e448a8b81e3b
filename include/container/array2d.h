#pragma once
// A CArray that also keeps a width and a height: element (x, y) is at index
// y x width + x. Plain element types are left uninitialised. The storage is
// owned and freed by the destructor, as in CArray.

#include "container/array.h"
#include "container/exception.h"

#include <cstdint>

template <typename T> class CArray2D : public CArray<T> {
public:
    // width x height elements, none when the product is 0. A product that
    // does not fit in 32 bits is a broken precondition (fatal).
    CArray2D(unsigned int width, unsigned int height)
        : CArray<T>(checkedCount(width, height)), w(width), h(height) {}

    unsigned int width() const { return w; }
    unsigned int height() const { return h; }

    T& get(unsigned int x, unsigned int y) { return this->data[std::size_t(y) * w + x]; }
    const T& get(unsigned int x, unsigned int y) const { return this->data[std::size_t(y) * w + x]; }

private:
    unsigned int w;
    unsigned int h;

    static unsigned int checkedCount(unsigned int width, unsigned int height) {
        const std::uint64_t count = std::uint64_t(width) * height;
        QUILL_ASSERT(count < 0xFFFFFFFFull);
        return static_cast<unsigned int>(count);
    }
};
