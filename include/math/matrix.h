#pragma once
// 3x3 and 4x4 matrix operations on plain float arrays in column-major order,
// as OpenGL expects: row r, column c of a 4x4 matrix is at index 4c + r (3c + r
// for 3x3). The rotation part of a 4x4 matrix is its upper-left 3x3 block, the
// translation is column 3 (indices 12, 13, 14). Outputs must not overlap the
// inputs unless an operation says otherwise.

#include "container/array.h"
#include "math/vector.h"

namespace Math {

// Writes the identity of an N x N matrix from the element at row N - R,
// column N - C up to the last element; started at R = C = N it writes all.
template <typename T, unsigned int N, unsigned int R, unsigned int C> struct MQEye {
    static void perform(T* m) {
        for (unsigned int index = (N - C) * N + (N - R); index < N * N; ++index)
            m[index] = T(index % N == index / N ? 1 : 0);
    }
};

// Transposes an N x N matrix from row N - R, column N - C on; started at
// R = C = N it sets destination index N*c + r to source index N*r + c for all.
template <typename S, typename D, unsigned int N, unsigned int R, unsigned int C> struct MQTranspose {
    static void perform(const S* source, D* destination) {
        for (unsigned int index = (N - C) * N + (N - R); index < N * N; ++index) {
            const unsigned int r = index % N, c = index / N;
            destination[N * c + r] = D(source[N * r + c]);
        }
    }
};

// Exchanges p[Rows*k] and q[Rows*k] for k = 0 .. N-1: two rows of a
// column-major matrix with Rows rows.
template <typename T, unsigned int Rows, unsigned int N> struct MQSwap {
    static void perform(T* p, T* q) {
        for (unsigned int k = 0; k < N; ++k)
            swp(p[Rows * k], q[Rows * k]);
    }
};

// m becomes the n x n identity.
template <typename T> inline void __eye(T* m, unsigned int n) {
    for (unsigned int c = 0; c < n; ++c)
        for (unsigned int r = 0; r < n; ++r)
            m[c * n + r] = T(r == c ? 1 : 0);
}
template <typename T, unsigned int N> inline void __eye(T* m) {
    MQEye<T, N, N, N>::perform(m);
}
template <typename T> inline void __eye4(T* m) {
    __eye<T, 4u>(m);
}

template <typename S, typename D> inline void __copy9(const S* source, D* destination) {
    QCopy<S, D, 9>::perform(source, destination);
}
template <typename S, typename D> inline void __copy11(const S* source, D* destination) {
    QCopy<S, D, 11>::perform(source, destination);
}
template <typename S, typename D> inline void __copy12(const S* source, D* destination) {
    QCopy<S, D, 12>::perform(source, destination);
}
template <typename S, typename D> inline void __copy16(const S* source, D* destination) {
    QCopy<S, D, 16>::perform(source, destination);
}

// destination = transpose of source; they must not be the same array.
template <typename S, typename D, unsigned int N> inline void __transpose(const S* source, D* destination) {
    MQTranspose<S, D, N, N, N>::perform(source, destination);
}

// out = m * v for a 3x3 m.
template <typename M, typename V, typename O> inline void __mult331(const M* m, const V* v, O* out) {
    for (int r = 0; r < 3; ++r)
        out[r] = O(m[r] * v[0] + m[3 + r] * v[1] + m[6 + r] * v[2]);
}

// out = a * b for 3x3 matrices, column by column.
template <typename A, typename B, typename O> inline void __mult3(const A* a, const B* b, O* out) {
    for (int column = 0; column < 3; ++column)
        __mult331(a, b + 3 * column, out + 3 * column);
}

// out = m * v for a 4x4 m and a 4-vector v.
template <typename M, typename V, typename O> inline void __mult441(const M* m, const V* v, O* out) {
    for (int r = 0; r < 4; ++r)
        out[r] = O(m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3]);
}

// out = R * v with R the rotation part of m; the translation is ignored.
template <typename M, typename V, typename O> inline void __rotate(const M* m, const V* v, O* out) {
    for (int r = 0; r < 3; ++r)
        out[r] = O(m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2]);
}

// out = R * p + translation: the first three rows only, no division by w.
template <typename M, typename V, typename O> inline void __transform(const M* m, const V* p, O* out) {
    for (int r = 0; r < 3; ++r)
        out[r] = O(m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r]);
}

// Inverse of a rigid transform (orthonormal rotation plus translation); the
// result is meaningless for anything else, and nothing is checked.
template <typename M, typename O> inline void __invertSystem(const M* m, O* out) {
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            out[4 * c + r] = O(m[4 * r + c]);
        out[4 * c + 3] = O(0);
    }
    __rotate(out, m + 12, out + 12);
    for (int r = 12; r < 15; ++r)
        out[r] = -out[r];
    out[15] = O(1);
}

// Exchanges rows r1 and r2 of a column-major matrix with Rows rows and
// Columns columns.
template <typename T, unsigned int Rows, unsigned int Columns>
inline void __swapRows(T* matrix, unsigned int r1, unsigned int r2) {
    MQSwap<T, Rows, Columns>::perform(matrix + r1, matrix + r2);
}

// General inverse by elimination on the matrix augmented with the identity.
// The pivot of each column is the first row whose magnitude exceeds
// getError() (a NaN is taken). Returns false, with out untouched, when a
// column has none.
template <typename M, typename O, unsigned int N> inline bool __invertMatrix(const M* m, O* out) {
    M work[N * 2 * N];
    auto at = [&work](unsigned int r, unsigned int c) -> M& { return work[N * c + r]; };
    QCopy<M, M, N * N>::perform(m, work);
    __eye<M>(work + N * N, N);

    for (unsigned int i = 0; i < N; ++i) {
        unsigned int pivot = i;
        while (pivot < N && vabs(at(pivot, i)) <= getError<M>())
            ++pivot;
        if (pivot == N)
            return false;
        if (pivot != i)
            __swapRows<M, N, 2 * N>(work, pivot, i);
        for (unsigned int s = i + 1; s < N; ++s) {
            const M factor = at(s, i) / at(i, i);
            for (unsigned int k = i + 1; k < 2 * N; ++k)
                at(s, k) = at(s, k) - at(i, k) * factor;
            at(s, i) = M(0);
        }
    }

    _clear(out, N * N);
    for (unsigned int j = 0; j < N; ++j) {
        O* column = out + N * j;
        for (unsigned int s = N; s-- > 0;) {
            M sum = M(0);
            for (unsigned int k = s; k < N; ++k)
                sum += at(s, k) * column[k];
            column[s] = O((at(s, N + j) - sum) / at(s, s));
        }
    }
    return true;
}

template <typename M, typename O> inline bool __invertMatrix4(const M* m, O* out) {
    return __invertMatrix<M, O, 4u>(m, out);
}

} // namespace Math
