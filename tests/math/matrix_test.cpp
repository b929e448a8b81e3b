/*
 * Tests the Math helpers on column-major matrices: 4x4 and 3x3 products, point transforms, the
 * rigid and the general 4x4 inverse, row swaps and prefix copies. at maps a row and column to an
 * index, and multiply4 builds a full 4x4 product from four matrix-vector products. expectIdentity
 * compares a result with the identity within a tolerance. Inputs are mostly built by editing
 * __eye4 results through at.
 */
#include "math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Row r, column c of a column-major 4x4 matrix.
float& at(float* m, int r, int c) {
    // Column c starts at index 4c, so at(m, 0, 3) is m[12].
    return m[4 * c + r];
}

// Column c of a*b is a times column c of b.
void multiply4(const float* a, const float* b, float* out) {
    for (int c = 0; c < 4; ++c)
        Math::__mult441(a, b + 4 * c, out + 4 * c);
}

// A tolerance of 0 demands exact ones and zeros.
void expectIdentity(const float* m, float tolerance) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(m[4 * c + r], r == c ? 1.0f : 0.0f, tolerance) << "row " << r << " column " << c;
}

TEST(Matrix, LayoutIsColumnMajor) {
    // Translation (5, 6, 7) in column 3; the perspective row set to garbage.
    float m[16];
    Math::__eye4(m);
    at(m, 0, 3) = 5;
    at(m, 1, 3) = 6;
    at(m, 2, 3) = 7;
    at(m, 3, 0) = 9;
    at(m, 3, 3) = 4;
    const float p[3] = {1, 2, 3};
    float out[3];
    // The result is (1+5, 2+6, 3+7) = (6, 8, 10) although the bottom row is 9 0 0 4, so
    // __transform adds the translation and does not apply the bottom row.
    Math::__transform(m, p, out);
    EXPECT_EQ(out[0], 6.0f);
    EXPECT_EQ(out[1], 8.0f);
    EXPECT_EQ(out[2], 10.0f);
    // __rotate uses only the upper 3x3, here the identity, so the translation is not added.
    Math::__rotate(m, p, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 3.0f);

    const float v[4] = {1, 2, 3, 1};
    float v4[4];
    Math::__mult441(m, v, v4);
    EXPECT_EQ(v4[0], 6.0f);
    EXPECT_EQ(v4[3], 13.0f); // 9*1 + 4*1

    float eye3[9];
    Math::__eye(eye3, 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(eye3[i], i % 4 == 0 ? 1.0f : 0.0f);
}

TEST(Matrix, ThreeByThreeProductsOrderOperands) {
    // a = [[1 2 0][0 1 0][0 0 3]], b = [[0 1 0][1 0 0][0 0 1]] (rows).
    const float a[9] = {1, 0, 0, 2, 1, 0, 0, 0, 3};
    const float b[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    float ab[9], ba[9];
    Math::__mult3(a, b, ab);
    Math::__mult3(b, a, ba);
    // a*b rows: [2 1 0][1 0 0][0 0 3]; b*a rows: [0 1 0][1 2 0][0 0 3].
    const float expectedAB[9] = {2, 1, 0, 1, 0, 0, 0, 0, 3};
    const float expectedBA[9] = {0, 1, 0, 1, 2, 0, 0, 0, 3};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ab[i], expectedAB[i]) << i;
        EXPECT_EQ(ba[i], expectedBA[i]) << i;
    }
    const float v[3] = {1, 1, 1};
    float av[3];
    Math::__mult331(a, v, av);
    // a*(1,1,1) = (1+2, 1, 3).
    EXPECT_EQ(av[0], 3.0f);
    EXPECT_EQ(av[2], 3.0f);

    float t[9];
    Math::__transpose<float, float, 3u>(a, t);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(t[3 * c + r], a[3 * r + c]);
}

TEST(Matrix, RigidInverseOfRotationAndTranslation) {
    // Rotation about z by 90 degrees, translation (1, 2, 3).
    float m[16];
    // Columns (0,1,0) and (-1,0,0) map x to y and y to -x.
    Math::__eye4(m);
    at(m, 0, 0) = 0;
    at(m, 0, 1) = -1;
    at(m, 1, 0) = 1;
    at(m, 1, 1) = 0;
    at(m, 0, 3) = 1;
    at(m, 1, 3) = 2;
    at(m, 2, 3) = 3;
    float inverse[16];
    Math::__invertSystem(m, inverse);
    EXPECT_EQ(at(inverse, 0, 1), 1.0f); // rotation by -90 degrees
    EXPECT_EQ(at(inverse, 1, 0), -1.0f);
    // The inverse translation is -R^T t: R^T (1,2,3) = (2, -1, 3), negated to (-2, 1, -3), stored
    // at indices 12 to 14.
    EXPECT_EQ(inverse[12], -2.0f);
    EXPECT_EQ(inverse[13], 1.0f);
    EXPECT_EQ(inverse[14], -3.0f);
    EXPECT_EQ(inverse[3] + inverse[7] + inverse[11], 0.0f);
    EXPECT_EQ(inverse[15], 1.0f);
    float product[16];
    multiply4(m, inverse, product);
    // All entries are 0 or ±1, so the product is exactly the identity.
    expectIdentity(product, 0);
}

TEST(Matrix, GeneralInverseRefusesMissingPivotAndLeavesOutput) {
    float m[16];
    Math::__eye4(m);
    at(m, 0, 0) = 0; // first column all zero
    float out[16];
    for (float& value : out)
        value = 42;
    // With a zero column there is no pivot, so the call returns false and every 42 stays.
    EXPECT_FALSE(Math::__invertMatrix4(m, out));
    for (float value : out)
        EXPECT_EQ(value, 42.0f);

    at(m, 0, 0) = 5e-7f; // below the tolerance: still no pivot
    EXPECT_FALSE(Math::__invertMatrix4(m, out));
}

TEST(Matrix, GeneralInverseSwapsPastTinyPivot) {
    float m[16];
    Math::__eye4(m);
    // The upper-left block is [[1e-7, 1], [1, 0]], so a usable pivot needs rows 0 and 1 swapped.
    at(m, 0, 0) = 1e-7f;
    at(m, 1, 0) = 1;
    at(m, 0, 1) = 1;
    at(m, 1, 1) = 0;
    float inverse[16], product[16];
    ASSERT_TRUE(Math::__invertMatrix4(m, inverse));
    multiply4(m, inverse, product);
    expectIdentity(product, 1e-6f);

    float eye[16], eyeInverse[16];
    Math::__eye4(eye);
    ASSERT_TRUE(Math::__invertMatrix4(eye, eyeInverse));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(eyeInverse[i], eye[i]);
}

TEST(Matrix, GeneralInverseOfRandomWellConditionedMatrices) {
    std::mt19937 random(12);
    std::uniform_real_distribution<float> value(-1, 1);
    for (int round = 0; round < 200; ++round) {
        float m[16];
        for (float& x : m)
            x = value(random);
        for (int i = 0; i < 4; ++i)
            at(m, i, i) += 4; // diagonally dominant
        float inverse[16], product[16];
        ASSERT_TRUE(Math::__invertMatrix4(m, inverse));
        multiply4(m, inverse, product);
        expectIdentity(product, 1e-5f);
        multiply4(inverse, m, product);
        expectIdentity(product, 1e-5f);
    }
}

TEST(Matrix, SwapRowsCoversAllEightColumns) {
    float work[32];
    for (int i = 0; i < 32; ++i)
        work[i] = float(i);
    // A 4-row, 8-column column-major block: entry (r, c) is at 4c + r, so work[5] (row 1, column
    // 1) becomes 7, and row 0 stays.
    Math::__swapRows<float, 4u, 8u>(work, 1, 3);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(work[4 * c + 1], float(4 * c + 3));
        EXPECT_EQ(work[4 * c + 3], float(4 * c + 1));
        EXPECT_EQ(work[4 * c], float(4 * c));
    }
}

TEST(Matrix, CopiesTakeTheirPrefix) {
    float source[16], destination[16];
    for (int i = 0; i < 16; ++i)
        source[i] = float(i + 1);
    const struct {
        void (*copy)(const float*, float*);
        int count;
    } copies[] = {{Math::__copy9<float, float>, 9},     {Math::__copy11<float, float>, 11},
                  {Math::__copy12<float, float>, 12},   {Math::__copy16<float, float>, 16},
                  {Math::_copyV<float, float, 16>, 16}, {Math::_copy2<float, float>, 2}};
    for (const auto& c : copies) {
        for (float& x : destination)
            x = 0;
        // Each copy must write exactly its count of leading elements, leaving the rest at 0.
        c.copy(source, destination);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(destination[i], i < c.count ? source[i] : 0.0f) << c.count;
    }
}

} // namespace
