#pragma once
// An axis-aligned rectangle of four values: left x0, bottom y0, right x1,
// top y1 (y grows upwards). The values are stored as given; nothing requires
// x0 <= x1 or y0 <= y1, so width and height may be negative.

#include "math/number_text.h"
#include "string/str_class.h"
#include "string/to_string.h"

namespace Math {

template <typename T> class CRect : public IToString {
public:
    T x0, y0, x1, y1;

    CRect(const T& left, const T& bottom, const T& right, const T& top)
        : x0(left), y0(bottom), x1(right), y1(top) {}

    void set(T left, T bottom, T right, T top) {
        x0 = left;
        y0 = bottom;
        x1 = right;
        y1 = top;
    }

    T width() const { return x1 - x0; }
    T height() const { return y1 - y0; }
    // Non-finite for a rectangle of zero height.
    T aspect() const { return (x1 - x0) / (y1 - y0); }

    // "(x0, y0) - (x1, y1)" with the library's float text.
    CString toString() const override {
        return "(" + v2str(x0) + ", " + v2str(y0) + ") - (" + v2str(x1) + ", " + v2str(y1) + ")";
    }
};

} // namespace Math
