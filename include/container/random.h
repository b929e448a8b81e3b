#pragma once
// A small reproducible pseudo-random generator: a 32-bit linear congruential
// generator yielding 15-bit draws, the same sequence on every platform.

#include <cstdint>

class CRandom {
public:
    // Seeds from the clock (randomize()).
    CRandom();
    explicit CRandom(unsigned int seed) : seed(seed) {}

    // Seed = current time in seconds + the seeding counter, which then grows
    // by one, so generators seeded within the same second still differ.
    void randomize();
    void setSeed(unsigned int newSeed) { seed = newSeed; }
    // Performs n steps and discards their draws.
    void advance(unsigned int n);
    unsigned int currentSeed() const { return seed; }

    // Each of the following performs exactly one step.
    unsigned int getSeed() { return step(); }
    unsigned int get() { return draw(); }
    // 0 to max.
    unsigned int get(unsigned int max);
    // min to max; an empty range (max below min) gives min.
    int get(int min, int max);
    float getFloat();
    float getFloat(float max);
    float getFloat(float min, float max);
    double getDouble();
    double getDouble(double max);
    double getDouble(double min, double max);

    // The seeding counter, built from the clock on first use.
    static std::uint32_t& random_mod();

private:
    static constexpr unsigned int largestDraw = 0x7FFF;

    std::uint32_t seed;

    std::uint32_t step() {
        seed = seed * 1103515245u + 12345u;
        return seed;
    }
    unsigned int draw() { return (step() >> 16) & largestDraw; }
};
