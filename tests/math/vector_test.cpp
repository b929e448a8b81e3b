/*
 * Exercises the Math vector helpers on plain float[3] arrays: normalising, similarity, scalar edge
 * cases with NaN and signed zero, lengths and products, and every arithmetic form. The last test
 * also divides a vector by the element count of a CReferenceVector. Each test builds its own
 * inputs and compares results component by component, exactly or within a small margin.
 */
#include "container/vector.h"
#include "math/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A quiet NaN shows how each helper behaves when a component is not a number.
const float nan = std::numeric_limits<float>::quiet_NaN();

struct NormalizeCase {
    float in[3];
    float out[3];
};

TEST(Vector, NormalizeFallsBackToXForShortOrNaNVectors) {
    // Lengths 0, 0.0005 and NaN all fall back to the x axis, while length 0.002 normalises to the
    // y axis, so the cut-off lies between 0.0005 and 0.002. {3,0,-4} has length 5 and becomes
    // {0.6,0,-0.8}.
    const NormalizeCase cases[] = {
        {{0, 0, 0}, {1, 0, 0}},      {{0, 0.0005f, 0}, {1, 0, 0}},   {{nan, 0, 0}, {1, 0, 0}},
        {{0, 0.002f, 0}, {0, 1, 0}}, {{3, 0, -4}, {0.6f, 0, -0.8f}},
    };
    for (const NormalizeCase& c : cases) {
        // This is a copy, because _normalize0 changes its argument in place.
        float v[3] = {c.in[0], c.in[1], c.in[2]};
        Math::_normalize0(v);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], c.out[i], 1e-6f) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    }
}

TEST(Vector, SimilarUsesSquaredDistanceBelowTolerance) {
    const float origin[3] = {0, 0, 0};
    const float close[3] = {1e-7f, 0, 0};
    const float apart[3] = {2e-6f, 0, 0};
    const float withNaN[3] = {nan, 0, 0};
    EXPECT_TRUE(Math::_similar(origin, close));
    EXPECT_FALSE(Math::_similar(origin, apart));
    // A vector containing NaN is expected to be not similar even to itself.
    EXPECT_FALSE(Math::_similar(withNaN, withNaN));
}

TEST(Vector, ScalarEdgeValues) {
    // vmax returns its second argument unless the first is greater. So 0 against -0 gives -0, NaN
    // first gives 3, and NaN second gives NaN.
    EXPECT_TRUE(std::signbit(Math::vmax(0.0f, -0.0f)));
    EXPECT_EQ(Math::vmax(nan, 3.0f), 3.0f);
    EXPECT_TRUE(std::isnan(Math::vmax(3.0f, nan)));
    // Mixed float and double arguments are accepted and compare by value.
    EXPECT_EQ(Math::vmax(1.0f, 2.0), 2.0f);
    EXPECT_FALSE(std::signbit(Math::vabs(-0.0f)));
    EXPECT_TRUE(std::isnan(Math::vabs(nan)));
    EXPECT_EQ(Math::vsin(0.5f), float(std::sin(0.5)));
    EXPECT_DOUBLE_EQ(Math::vpow(2.0, 0.5f), std::sqrt(2.0));
    EXPECT_EQ(Math::getError<float>(), 1e-6f);
}

TEST(Vector, MeasuresAndProducts) {
    const float a[3] = {0, 0, 5}, b[3] = {3, 4, -7};
    // Only x and y count: 3² + 4² = 25, and the z gap of 12 is ignored.
    EXPECT_EQ(Math::_distanceSquare2(a, b), 25.0f);
    // 0·3 + 0·4 + 5·(-7) = -35. The one-argument form is b·b = 9 + 16 + 49 = 74.
    EXPECT_EQ(Math::_dot(a, b), -35.0f);
    EXPECT_EQ(Math::_dot(b), 74.0f);

    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    float z[3];
    Math::_cross(x, y, z);
    EXPECT_EQ(z[0], 0.0f);
    EXPECT_EQ(z[1], 0.0f);
    EXPECT_EQ(z[2], 1.0f);
    // Swapping the operands flips the sign of the cross product.
    Math::_cross(y, x, z);
    EXPECT_EQ(z[2], -1.0f);

    float v[3] = {3, 4, 0};
    // {3,4,0} has length 5, so setting the length to 10 doubles each component.
    Math::_setLen(v, 10.0f);
    EXPECT_FLOAT_EQ(v[0], 6);
    EXPECT_FLOAT_EQ(v[1], 8);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_FLOAT_EQ(Math::_length(v), 10);

    const float partNaN[3] = {1, 2, nan};
    EXPECT_TRUE(Math::_isNAN(partNaN));
    EXPECT_FALSE(Math::_isNAN(b));
}

// Every arithmetic form against the component-wise result it promises.
TEST(Vector, ArithmeticForms) {
    const float a[3] = {1, 2, 3}, b[3] = {5, -2, 1}, c[3] = {0, 3, -1};
    float out[3];
    auto expect = [&out](float x, float y, float z) {
        EXPECT_FLOAT_EQ(out[0], x);
        EXPECT_FLOAT_EQ(out[1], y);
        EXPECT_FLOAT_EQ(out[2], z);
    };
    Math::_add(a, b, out);
    expect(6, 0, 4);
    Math::_subtract(a, b, out);
    expect(-4, 4, 2);
    Math::_addValue(a, 2, out);
    expect(3, 4, 5);
    Math::_subtractValue(a, 2, out);
    expect(-1, 0, 1);
    Math::_multiply(a, 3, out);
    expect(3, 6, 9);
    Math::_center(a, b, out);
    expect(3, 0, 2);
    // The three-point centre is the mean: (1+5+0)/3 = 2, (2-2+3)/3 = 1, (3+1-1)/3 = 1.
    Math::_center(a, b, c, out);
    expect(2, 1, 1);
    // At t = 0.25 from a toward b: 1 + 4·0.25 = 2, 2 - 4·0.25 = 1, 3 - 2·0.25 = 2.5. A double
    // factor is accepted too.
    Math::_interpolate(a, b, 0.25, out);
    expect(2, 1, 2.5f);
    Math::_interpolate(a, b, 0.75f, out);
    expect(4, -1, 1.5f);

    Math::_copy3(a, out);
    Math::_add(out, b);
    expect(6, 0, 4);
    Math::_subtract(out, b);
    expect(1, 2, 3);
    // _multAdd adds b times the factor: (1,2,3) + 2·(5,-2,1) = (11,-2,5).
    Math::_multAdd(out, b, 2.0f);
    expect(11, -2, 5);
    Math::_multiply(out, 2.0);
    expect(22, -4, 10);
    Math::_divide(out, 2.0f);
    expect(11, -2, 5);
    // An unsigned divisor still gives float division, 11 / 2 = 5.5, not integer division.
    Math::_divide(out, 2u);
    expect(5.5f, -1, 2.5f);
    Math::_copy3(a, out);
    Math::_scale(b, 2.0f, out); // about b: b + (a - b) * 2
    expect(-3, 6, 5);

    Math::_v3(out, 1, 2.5f, 3);
    expect(1, 2.5f, 3);
    float four[4];
    Math::_v4(four, 1, 2, 3.5f, 4);
    EXPECT_EQ(four[2], 3.5f);
    EXPECT_EQ(four[3], 4.0f);
    Math::_clear(out);
    expect(0, 0, 0);
    unsigned int counts[3];
    Math::_set(counts, 7u);
    // _set fills all three slots, so the sum is 3 · 7 = 21.
    EXPECT_EQ(counts[0] + counts[1] + counts[2], 21u);
}

TEST(Vector, DivideByContainerUsesItsCount) {
    int items[4] = {};
    CReferenceVector<int> group;
    for (int& item : items)
        group.append(&item);
    float centre[3] = {8, 4, -2};
    // Four items were appended, so each component is divided by 4: 8/4 = 2, 4/4 = 1, -2/4 = -0.5.
    Math::_divide(centre, group);
    EXPECT_EQ(centre[0], 2.0f);
    EXPECT_EQ(centre[1], 1.0f);
    EXPECT_EQ(centre[2], -0.5f);
}

} // namespace
