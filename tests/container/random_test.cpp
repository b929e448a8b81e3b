/*
 * Tests CRandom, which draws 15-bit numbers (0 to 32767) from a 32-bit seed, one step of its
 * sequence per call of any kind. Integer ranges are inclusive and are mapped by multiplying the
 * range size by the draw and shifting right by 15. Float and double ranges reach both of their
 * ends. A seed of 0 is replaced, advance() skips steps, and a default-constructed generator seeds
 * from the clock plus a counter shared by all instances.
 */
#include "container/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <map>

namespace {

// Seeds whose next draw is the given 15-bit number.
std::uint32_t seedGiving(unsigned draw) {
    // at() throws for any draw not listed, so only these five draws can be asked for.
    static const std::map<unsigned, std::uint32_t> seeds = {
        {0, 0}, {100, 4400}, {16383, 12442}, {16384, 39021}, {32767, 24884}};
    return seeds.at(draw);
}

TEST(Random, KnownSequences) {
    CRandom one(1);
    EXPECT_EQ(one.get(), 16838u);
    EXPECT_EQ(one.get(), 5758u);
    EXPECT_EQ(one.get(), 10113u);

    CRandom zero(0);
    // A seed of 0 is stored as 12345.
    EXPECT_EQ(zero.getSeed(), 12345u);
    EXPECT_EQ(zero.get(), 21468u);
}

// The seed-1 sequence (16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419)
// through a mix of calls: each takes exactly one step of it.
TEST(Random, EveryCallTakesOneStepOfTheSequence) {
    CRandom r(1);
    EXPECT_EQ(r.get(), 16838u);
    // The bound is inclusive: get(99) has 100 values, and 100 * 5758 = 575800, shifted right by
    // 15, gives 17.
    EXPECT_EQ(r.get(99u), 17u);    // 100 * 5758 >> 15
    // -10 to 10 is 21 values: 21 * 10113 = 212373, shifted right by 15, gives 6, and -10 + 6 = -4.
    EXPECT_EQ(r.get(-10, 10), -4); // -10 + (21 * 10113 >> 15)
    EXPECT_NEAR(r.getFloat(), 0.5345317f, 1e-6f);
    EXPECT_NEAR(r.getFloat(-50.0f, 50.0f), 44.763024f, 1e-4f);
    EXPECT_NEAR(r.getDouble(2.0, 4.0), 2.3434553056428724, 1e-12);
    // getSeed() and currentSeed() agree here, and reading either does not step the sequence.
    EXPECT_EQ(r.getSeed(), 3655513600u);
    EXPECT_EQ(r.currentSeed(), 3655513600u);
    EXPECT_EQ(r.get(), 7419u);
}

TEST(Random, AdvanceAndCurrentSeed) {
    CRandom a(42), b(42);
    for (int i = 0; i < 3; ++i)
        a.get();
    const unsigned fourth = a.get();
    // advance(3) skips the same three steps that three calls of get() take.
    b.advance(3);
    EXPECT_EQ(b.get(), fourth);

    CRandom c(7);
    c.advance(0);
    EXPECT_EQ(c.currentSeed(), 7u);
    EXPECT_EQ(c.currentSeed(), 7u);
    // setSeed() restarts the sequence, so seed 1 again gives its first draw, 16838.
    c.setSeed(1);
    EXPECT_EQ(c.get(), 16838u);
}

TEST(Random, RangeEnds) {
    // Draw 0 gives the low end and draw 32767 gives exactly the high end, for floats and doubles
    // alike.
    CRandom r(seedGiving(0));
    EXPECT_FLOAT_EQ(r.getFloat(-50.0f, 50.0f), -50.0f);
    r.setSeed(seedGiving(32767));
    EXPECT_FLOAT_EQ(r.getFloat(-50.0f, 50.0f), 50.0f);
    r.setSeed(seedGiving(32767));
    EXPECT_FLOAT_EQ(r.getFloat(), 1.0f);
    r.setSeed(seedGiving(32767));
    EXPECT_FLOAT_EQ(r.getFloat(8.0f), 8.0f);
    r.setSeed(seedGiving(32767));
    EXPECT_DOUBLE_EQ(r.getDouble(), 1.0);
    r.setSeed(seedGiving(32767));
    EXPECT_DOUBLE_EQ(r.getDouble(3.0), 3.0);

    for (unsigned draw : {0u, 16383u, 16384u, 32767u}) {
        r.setSeed(seedGiving(draw));
        // get(1) splits the draws in half: from 16384 up the result is 1. get(0) and a one-value
        // range each return their only value.
        EXPECT_EQ(r.get(1u), draw >= 16384 ? 1u : 0u) << draw;
        r.setSeed(seedGiving(draw));
        EXPECT_EQ(r.get(0u), 0u);
        r.setSeed(seedGiving(draw));
        EXPECT_EQ(r.get(5, 5), 5);
    }
}

// Wide ranges stay inside the range instead of wrapping.
TEST(Random, WideRangesStayInRange) {
    CRandom r(seedGiving(32767));
    // A bound of 0xFFFFFFFF makes a range of 2^32 values, and (2^32 * 32767) >> 15 = 32767 << 17,
    // so the size is computed without wrapping to 0.
    EXPECT_EQ(r.get(0xFFFFFFFFu), 32767u << 17);
    r.setSeed(seedGiving(32767));
    const unsigned wide = r.get(1000000u);
    EXPECT_LE(wide, 1000000u);
    EXPECT_GT(wide, 999000u);
    r.setSeed(seedGiving(32767));
    EXPECT_GT(r.get(-2147483647 - 1, 2147483647), 2147000000);
    r.setSeed(seedGiving(0));
    EXPECT_EQ(r.get(-2147483647 - 1, 2147483647), -2147483647 - 1);
    // An empty range still consumes its step.
    r.setSeed(seedGiving(100));
    // When the upper bound is below the lower one, the lower bound is returned and the seed still
    // steps.
    EXPECT_EQ(r.get(10, 3), 10);
    EXPECT_EQ(r.currentSeed(), 2154045865u);
}

TEST(Random, ClockSeedingUsesCounter) {
    // Each default construction adds the counter to the time and then increments the counter,
    // which random_mod() reads.
    const std::time_t before = std::time(nullptr);
    const std::uint32_t counter = CRandom::random_mod();
    CRandom a;
    CRandom b;
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(CRandom::random_mod(), counter + 2);
    // Subtracting counter and counter + 1 gives back each generator's time part, which must lie
    // between the clock readings taken before and after.
    const std::uint32_t timeA = a.currentSeed() - counter;
    const std::uint32_t timeB = b.currentSeed() - counter - 1;
    EXPECT_GE(timeA, std::uint32_t(before));
    EXPECT_LE(timeA, timeB);
    EXPECT_LE(timeB, std::uint32_t(after));
}

} // namespace
