#include "geometry/orientation.h"

#include <cmath>
#include <vector>

namespace ObjectMath {

namespace {

// Exact arithmetic on expansions: sums of doubles that do not overlap, in
// increasing magnitude. Float inputs keep every product and error term far
// from the ends of the double range, so nothing overflows or underflows.
typedef std::vector<double> Expansion;

void twoSum(double a, double b, double& sum, double& error) {
    sum = a + b;
    const double virtualB = sum - a;
    const double virtualA = sum - virtualB;
    error = (a - virtualA) + (b - virtualB);
}

// Adds one double, keeping the expansion exact and free of zero components.
void grow(Expansion& e, double b) {
    double carry = b;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        double sum, error;
        twoSum(carry, e[i], sum, error);
        carry = sum;
        if (error != 0)
            e[kept++] = error;
    }
    e.resize(kept);
    if (carry != 0)
        e.push_back(carry);
}

Expansion difference(double a, double b) {
    Expansion e;
    grow(e, a);
    grow(e, -b);
    return e;
}

Expansion product(const Expansion& a, const Expansion& b) {
    Expansion result;
    for (double x : a)
        for (double y : b) {
            const double rounded = x * y;
            grow(result, std::fma(x, y, -rounded));
            grow(result, rounded);
        }
    return result;
}

void add(Expansion& to, const Expansion& e, double sign) {
    for (double x : e)
        grow(to, sign * x);
}

// The largest component decides the sign.
int signOf(const Expansion& e) {
    for (std::size_t i = e.size(); i-- > 0;)
        if (e[i] != 0)
            return e[i] > 0 ? 1 : -1;
    return 0;
}

int exactSign(const float* p0, const float* p1, const float* p2, const float* q) {
    Expansion a[3], b[3], c[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = difference(p1[i], p0[i]);
        b[i] = difference(p2[i], p0[i]);
        c[i] = difference(q[i], p0[i]);
    }
    // c . (a x b)
    Expansion total;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        Expansion cross = product(a[j], b[k]);
        add(cross, product(a[k], b[j]), -1);
        add(total, product(c[i], cross), 1);
    }
    return signOf(total);
}

} // namespace

int orientationSign(const float* p0, const float* p1, const float* p2, const float* q) {
    double a[3], b[3], c[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = double(p1[i]) - p0[i];
        b[i] = double(p2[i]) - p0[i];
        c[i] = double(q[i]) - p0[i];
    }
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    const double value = c[0] * x + c[1] * y + c[2] * z;
    // Bound of the rounding error of the evaluation above (differences,
    // products and sums each round once); a larger value has a certain sign.
    const double magnitude = std::fabs(c[0]) * (std::fabs(a[1] * b[2]) + std::fabs(a[2] * b[1])) +
                             std::fabs(c[1]) * (std::fabs(a[2] * b[0]) + std::fabs(a[0] * b[2])) +
                             std::fabs(c[2]) * (std::fabs(a[0] * b[1]) + std::fabs(a[1] * b[0]));
    const double bound = 1e-14 * magnitude;
    if (value > bound)
        return 1;
    if (value < -bound)
        return -1;
    return exactSign(p0, p1, p2, q);
}

} // namespace ObjectMath
