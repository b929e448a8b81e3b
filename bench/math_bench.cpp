// 4x4 inverses: the library's general inverse (elimination on the matrix
// augmented with the identity) and its rigid inverse, against a plain
// Gauss-Jordan reference with partial pivoting on the same matrices.
#include "math/matrix.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

// Sixteen floats in column-major order: gaussJordan reads element 4 * c + r as row r, column c,
// and the library calls get the array as it is.
struct Matrix {
    float m[16];
};

// Built once, on the first call, from a fixed seed, so every run and every benchmark sees the same
// 256 matrices.
const std::vector<Matrix>& generalMatrices() {
    static std::vector<Matrix> matrices = [] {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> value(-1, 1);
        std::vector<Matrix> result(256);
        for (Matrix& matrix : result) {
            for (float& x : matrix.m)
                x = value(random);
            // Index 5 * i is the diagonal (0, 5, 10, 15). Adding 3 puts it in [2, 4] while the
            // other entries stay in [-1, 1], so in the first column the diagonal is always the
            // largest entry and the first pivot needs no swap.
            for (int i = 0; i < 4; ++i)
                matrix.m[5 * i] += 3;
        }
        return result;
    }();
    return matrices;
}

const std::vector<Matrix>& rigidMatrices() {
    static std::vector<Matrix> matrices = [] {
        std::mt19937 random(4);
        std::uniform_real_distribution<float> angle(0, 6.28f), shift(-10, 10);
        std::vector<Matrix> result(256);
        for (Matrix& matrix : result) {
            const float a = angle(random), b = angle(random);
            // rotation about z by a, then about x by b, and a translation
            const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
            // Column-major: the first three columns hold the rotation and the last holds the
            // translation. With a = b = 0 this is the identity plus a shift in elements 12 to 14.
            const float r[16] = {ca, sa * cb, sa * sb, 0, -sa,           ca * cb,       ca * sb,       0,
                                 0,  -sb,     cb,      0, shift(random), shift(random), shift(random), 1};
            std::copy(r, r + 16, matrix.m);
        }
        return result;
    }();
    return matrices;
}

// Gauss-Jordan with partial pivoting on a column-major 4x4 matrix.
bool gaussJordan(const float* in, float* out) {
    // The input transposed into rows, with the identity beside it. Once the left half is reduced
    // to the identity, the right half holds the inverse.
    float a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in[4 * c + r];
            a[r][4 + c] = r == c ? 1.0f : 0.0f;
        }
    for (int i = 0; i < 4; ++i) {
        int pivot = i;
        for (int r = i + 1; r < 4; ++r)
            if (std::fabs(a[r][i]) > std::fabs(a[pivot][i]))
                pivot = r;
        // Only an exact zero pivot counts as singular.
        if (a[pivot][i] == 0)
            return false;
        if (pivot != i)
            for (int c = 0; c < 8; ++c)
                std::swap(a[i][c], a[pivot][c]);
        const float scale = 1 / a[i][i];
        for (int c = 0; c < 8; ++c)
            a[i][c] *= scale;
        // Clears column i in every other row, above as well as below, so no back substitution is
        // needed afterwards.
        for (int r = 0; r < 4; ++r)
            if (r != i) {
                const float factor = a[r][i];
                for (int c = 0; c < 8; ++c)
                    a[r][c] -= factor * a[i][c];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * c + r] = a[r][4 + c];
    return true;
}

template <typename Invert>
void run(benchmark::State& state, const std::vector<Matrix>& matrices, Invert invert) {
    float out[16];
    std::size_t i = 0;
    for (auto _ : state) {
        // ClobberMemory makes the writes to out count as used. i walks the 256 matrices round
        // robin.
        benchmark::DoNotOptimize(invert(matrices[i].m, out));
        benchmark::ClobberMemory();
        i = (i + 1) % matrices.size();
    }
}

void BM_Quill_invertMatrix4(benchmark::State& state) {
    run(state, generalMatrices(), [](const float* m, float* out) { return Math::__invertMatrix4(m, out); });
}
BENCHMARK(BM_Quill_invertMatrix4);

void BM_Reference_GaussJordan(benchmark::State& state) {
    run(state, generalMatrices(), gaussJordan);
}
BENCHMARK(BM_Reference_GaussJordan);

void BM_Quill_invertSystem(benchmark::State& state) {
    // The lambda returns true whatever the call does, so it fits the bool-returning shape that run
    // passes to DoNotOptimize.
    run(state, rigidMatrices(), [](const float* m, float* out) {
        Math::__invertSystem(m, out);
        return true;
    });
}
BENCHMARK(BM_Quill_invertSystem);

void BM_Reference_GaussJordanRigid(benchmark::State& state) {
    run(state, rigidMatrices(), gaussJordan);
}
BENCHMARK(BM_Reference_GaussJordanRigid);

} // namespace

BENCHMARK_MAIN();
