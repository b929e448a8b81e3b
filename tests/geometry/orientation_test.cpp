#include "geometry/orientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Exact for integer coordinates below 2^24 in magnitude.
int integerSign(const float* p0, const float* p1, const float* p2, const float* q) {
    __int128 a[3], b[3], c[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = __int128(p1[i]) - __int128(p0[i]);
        b[i] = __int128(p2[i]) - __int128(p0[i]);
        c[i] = __int128(q[i]) - __int128(p0[i]);
    }
    const __int128 value = c[0] * (a[1] * b[2] - a[2] * b[1]) + c[1] * (a[2] * b[0] - a[0] * b[2]) +
                           c[2] * (a[0] * b[1] - a[1] * b[0]);
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// Large coordinates with the fourth point in, or one unit off, the plane
// of the other three: rounding in a plain evaluation gets many of these
// wrong, the exact sign must not.
TEST(Orientation, MatchesExactIntegerArithmeticNearThePlane) {
    std::mt19937 random(17);
    std::uniform_int_distribution<int> coordinate(-(1 << 23), 1 << 23), small(-3, 3), nudge(-1, 1);
    int zeros = 0;
    for (int round = 0; round < 20000; ++round) {
        float p[3][3], q[3];
        for (auto& point : p)
            for (float& x : point)
                x = float(coordinate(random) / 4 * 4);
        const int s = small(random), t = small(random);
        for (int i = 0; i < 3; ++i) {
            const float value = p[0][i] + s * (p[1][i] - p[0][i]) + t * (p[2][i] - p[0][i]);
            q[i] = std::fabs(value) < float(1 << 24) ? value + nudge(random) : p[0][i];
        }
        const int expected = integerSign(p[0], p[1], p[2], q);
        zeros += expected == 0;
        ASSERT_EQ(ObjectMath::orientationSign(p[0], p[1], p[2], q), expected) << "round " << round;
    }
    EXPECT_GT(zeros, 100); // the table really covers coplanar points
}

TEST(Orientation, TinyOffsetsNextToLargeCoordinates) {
    const float o[3] = {0, 0, 0}, x[3] = {1e20f, 0, 0}, y[3] = {0, 1e20f, 0};
    const float above[3] = {3e20f, -7e19f, 1e-40f}, below[3] = {3e20f, -7e19f, -1e-40f},
                in[3] = {5e19f, 1e30f, 0};
    EXPECT_EQ(ObjectMath::orientationSign(o, x, y, above), 1);
    EXPECT_EQ(ObjectMath::orientationSign(o, x, y, below), -1);
    EXPECT_EQ(ObjectMath::orientationSign(o, x, y, in), 0);
    EXPECT_EQ(ObjectMath::orientationSign(o, y, x, above), -1);
    EXPECT_EQ(ObjectMath::orientationSign(o, o, y, above), 0); // no area
}

} // namespace
