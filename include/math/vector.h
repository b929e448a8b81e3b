#pragma once
// Scalar helpers and vector operations on plain float arrays. There is no
// vector class: an operation takes pointers to the first component of its
// operands and writes through a pointer to its result (or, for the in-place
// forms, into its first operand). Vectors have three components unless the
// operation says otherwise. Nothing here allocates or keeps state.
//
// Every stored component is rounded to the element type of its destination.

#include <cmath>
#include <type_traits>

namespace Math {

// The library's one comparison tolerance.
template <typename T> inline T getError() {
    return T(1e-6);
}

template <typename T> inline T sqr(T x) {
    return x * x;
}

// The sign bit cleared: -0 gives +0 and a NaN stays NaN.
template <typename T> inline T vabs(T x) {
    return std::fabs(x);
}

template <typename T> inline T vsqrt(T x) {
    return std::sqrt(x);
}

// Computed in double precision, then rounded.
template <typename T> inline T vsin(T angle) {
    return T(std::sin(double(angle)));
}
template <typename T> inline T vcos(T angle) {
    return T(std::cos(double(angle)));
}
template <typename T> inline T vtan(T angle) {
    return T(std::tan(double(angle)));
}

template <typename B, typename E> inline B vpow(B base, E exponent) {
    return B(std::pow(double(base), double(exponent)));
}

// a when a > b, otherwise b: equal values or a NaN on either side give b.
// b is first converted to a's type.
template <typename A, typename B> inline A vmax(A a, B b) {
    const A second = A(b);
    return a > second ? a : second;
}

// --- setting, clearing, copying ---

template <typename T, typename X, typename Y, typename Z> inline void _v3(T* out, X x, Y y, Z z) {
    out[0] = T(x);
    out[1] = T(y);
    out[2] = T(z);
}

template <typename T, typename X, typename Y, typename Z, typename W>
inline void _v4(T* out, X x, Y y, Z z, W w) {
    out[0] = T(x);
    out[1] = T(y);
    out[2] = T(z);
    out[3] = T(w);
}

// Sets the three values v[0..2].
template <typename T, typename V> inline void _set(T* v, V value) {
    v[0] = v[1] = v[2] = T(value);
}

template <typename T> inline void _clear(T* v) {
    v[0] = v[1] = v[2] = T(0);
}

template <typename T> inline void _clear(T* values, unsigned int count) {
    for (unsigned int i = 0; i < count; ++i)
        values[i] = T(0);
}

// Copies N values (the fixed-size building block of the copies below).
template <typename S, typename D, unsigned int N> struct QCopy {
    static void perform(const S* source, D* destination) {
        for (unsigned int i = 0; i < N; ++i)
            destination[i] = D(source[i]);
    }
};

template <typename S, typename D, unsigned int N> inline void _copyV(const S* source, D* destination) {
    QCopy<S, D, N>::perform(source, destination);
}

template <typename S, typename D> inline void _copy2(const S* source, D* destination) {
    QCopy<S, D, 2>::perform(source, destination);
}
template <typename S, typename D> inline void _copy3(const S* source, D* destination) {
    QCopy<S, D, 3>::perform(source, destination);
}

// --- arithmetic ---

template <typename A, typename B> inline void _add(A* a, const B* b) {
    for (int i = 0; i < 3; ++i)
        a[i] = A(a[i] + b[i]);
}
template <typename A, typename B, typename O> inline void _add(const A* a, const B* b, O* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = O(a[i] + b[i]);
}

template <typename A, typename B> inline void _subtract(A* a, const B* b) {
    for (int i = 0; i < 3; ++i)
        a[i] = A(a[i] - b[i]);
}
template <typename A, typename B, typename O> inline void _subtract(const A* a, const B* b, O* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = O(a[i] - b[i]);
}

template <typename A, typename S, typename O> inline void _addValue(const A* v, S value, O* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = O(v[i] + value);
}
template <typename A, typename S, typename O> inline void _subtractValue(const A* v, S value, O* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = O(v[i] - value);
}

template <typename A, typename S> inline void _multiply(A* v, S factor) {
    for (int i = 0; i < 3; ++i)
        v[i] = A(v[i] * factor);
}
template <typename A, typename S, typename O> inline void _multiply(const A* v, S factor, O* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = O(v[i] * factor);
}

// Divides by a number, or by the element count of a container (whatever
// converts to unsigned int, such as a CReferenceVector).
template <typename A, typename S> inline void _divide(A* v, const S& divisor) {
    A d;
    if constexpr (std::is_arithmetic<S>::value)
        d = A(divisor);
    else
        d = A(static_cast<unsigned int>(divisor));
    for (int i = 0; i < 3; ++i)
        v[i] = A(v[i] / d);
}

// a += b * factor
template <typename A, typename B, typename S> inline void _multAdd(A* a, const B* b, S factor) {
    for (int i = 0; i < 3; ++i)
        a[i] = A(a[i] + b[i] * factor);
}

// Scales point about center by factor, in place.
template <typename C, typename S, typename P> inline void _scale(const C* center, S factor, P* point) {
    for (int i = 0; i < 3; ++i)
        point[i] = P(center[i] + (point[i] - center[i]) * factor);
}

template <typename A, typename B, typename O> inline void _center(const A* a, const B* b, O* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = O((a[i] + b[i]) / 2);
}
template <typename A, typename B, typename C, typename O>
inline void _center(const A* a, const B* b, const C* c, O* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = O((a[i] + b[i] + c[i]) / 3);
}

// out = a + (b - a) * t
template <typename A, typename B, typename T, typename O>
inline void _interpolate(const A* a, const B* b, T t, O* out) {
    for (int i = 0; i < 3; ++i) {
        const A difference = A(b[i] - a[i]);
        out[i] = O(a[i] + difference * t);
    }
}

// --- measures and products ---

// The squared length.
template <typename A> inline A _dot(const A* v) {
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}
template <typename A, typename B> inline A _dot(const A* a, const B* b) {
    return A(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

template <typename A> inline A _length(const A* v) {
    return vsqrt(_dot(v));
}

// The squared distance in the x-y plane; the third components are ignored.
template <typename A, typename B> inline A _distanceSquare2(const A* a, const B* b) {
    return sqr(A(a[0] - b[0])) + sqr(A(a[1] - b[1]));
}

// True when the squared distance is below getError() squared; false when a
// NaN is involved.
template <typename A, typename B> inline bool _similar(const A* a, const B* b) {
    const A distance = sqr(A(a[0] - b[0])) + sqr(A(a[1] - b[1])) + sqr(A(a[2] - b[2]));
    return distance < sqr(getError<A>());
}

template <typename A> inline bool _isNAN(const A* v) {
    return std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]);
}

// out = a x b; out must not be a or b.
template <typename A, typename B, typename O> inline void _cross(const A* a, const B* b, O* out) {
    out[0] = O(a[1] * b[2] - a[2] * b[1]);
    out[1] = O(a[2] * b[0] - a[0] * b[2]);
    out[2] = O(a[0] * b[1] - a[1] * b[0]);
}

// Unit length in place. A vector whose squared length is NaN or at most
// getError() becomes (1, 0, 0), so callers always get a unit vector back.
template <typename A> inline void _normalize0(A* v) {
    const A square = _dot(v);
    if (std::isnan(square) || square <= getError<A>()) {
        _v3(v, 1, 0, 0);
        return;
    }
    const A length = vsqrt(square);
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

// Scales v to the given length. No guard: v must not be the zero vector.
template <typename A, typename L> inline void _setLen(A* v, L length) {
    const A factor = A(length / vsqrt(_dot(v)));
    for (int i = 0; i < 3; ++i)
        v[i] *= factor;
}

} // namespace Math
