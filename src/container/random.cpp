#include "container/random.h"

#include <ctime>

std::uint32_t& CRandom::random_mod() {
    static std::uint32_t counter = static_cast<std::uint32_t>(std::time(nullptr));
    return counter;
}

CRandom::CRandom() : seed(0) {
    randomize();
}

void CRandom::randomize() {
    std::uint32_t& counter = random_mod();
    seed = static_cast<std::uint32_t>(std::time(nullptr)) + counter;
    ++counter;
}

void CRandom::advance(unsigned int n) {
    for (unsigned int i = 0; i < n; ++i)
        step();
}

// The integer ranges scale the 15-bit draw by the size of the range (top
// bits of the product, not a remainder). The product is taken in 64 bits so
// that ranges beyond 131076 values still give results inside the range.
unsigned int CRandom::get(unsigned int max) {
    const std::uint64_t span = std::uint64_t(max) + 1;
    return static_cast<unsigned int>((span * draw()) >> 15);
}

int CRandom::get(int min, int max) {
    const unsigned int r = draw();
    if (max < min)
        return min;
    const std::uint64_t span = std::uint64_t(std::int64_t(max) - std::int64_t(min) + 1);
    return static_cast<int>(std::int64_t(min) + std::int64_t((span * r) >> 15));
}

float CRandom::getFloat() {
    return float(draw()) / float(largestDraw);
}

float CRandom::getFloat(float max) {
    return float(draw()) * max / float(largestDraw);
}

float CRandom::getFloat(float min, float max) {
    const float r = float(draw());
    return min + (max - min) * r / float(largestDraw);
}

double CRandom::getDouble() {
    return double(draw()) / double(largestDraw);
}

double CRandom::getDouble(double max) {
    return double(draw()) * max / double(largestDraw);
}

double CRandom::getDouble(double min, double max) {
    const double r = double(draw());
    return min + (max - min) * r / double(largestDraw);
}
