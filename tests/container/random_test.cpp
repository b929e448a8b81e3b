#include "container/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

namespace {

// The generator's own step, written out independently.
std::uint32_t nextState(std::uint32_t s) {
    return s * 1103515245u + 12345u;
}
unsigned drawOf(std::uint32_t state) {
    return (state >> 16) & 0x7FFF;
}
// A seed whose next draw is exactly r.
std::uint32_t seedGiving(unsigned r) {
    for (std::uint32_t s = 0;; ++s)
        if (drawOf(nextState(s)) == r)
            return s;
}

TEST(Random, KnownSequences) {
    CRandom one(1);
    EXPECT_EQ(one.get(), 16838u);
    EXPECT_EQ(one.get(), 5758u);
    EXPECT_EQ(one.get(), 10113u);

    CRandom zero(0);
    EXPECT_EQ(zero.getSeed(), 12345u);
    EXPECT_EQ(zero.get(), 21468u);
}

TEST(Random, EveryDrawIsOneStep) {
    const std::uint32_t start = 987654321u;
    CRandom r(start);
    std::uint32_t state = start;
    for (int i = 0; i < 2000; ++i) {
        state = nextState(state);
        const unsigned expected = drawOf(state);
        switch (i % 7) {
        case 0:
            EXPECT_EQ(r.get(), expected);
            break;
        case 1:
            EXPECT_EQ(r.get(99u), (100u * expected) >> 15);
            break;
        case 2:
            EXPECT_EQ(r.get(-10, 10), -10 + int((21u * expected) >> 15));
            break;
        case 3:
            EXPECT_FLOAT_EQ(r.getFloat(), float(expected) / 32767.0f);
            break;
        case 4:
            EXPECT_FLOAT_EQ(r.getFloat(-50.0f, 50.0f), -50.0f + 100.0f * float(expected) / 32767.0f);
            break;
        case 5:
            EXPECT_DOUBLE_EQ(r.getDouble(2.0, 4.0), 2.0 + 2.0 * expected / 32767.0);
            break;
        case 6:
            EXPECT_EQ(r.getSeed(), state);
            break;
        }
        EXPECT_EQ(r.currentSeed(), state);
    }
}

TEST(Random, AdvanceAndCurrentSeed) {
    CRandom a(42), b(42);
    for (int i = 0; i < 3; ++i)
        a.get();
    const unsigned fourth = a.get();
    b.advance(3);
    EXPECT_EQ(b.get(), fourth);

    CRandom c(7);
    c.advance(0);
    EXPECT_EQ(c.currentSeed(), 7u);
    EXPECT_EQ(c.currentSeed(), 7u);
    c.setSeed(1);
    EXPECT_EQ(c.get(), 16838u);
}

TEST(Random, RangeEnds) {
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
    const std::uint32_t s = seedGiving(100);
    r.setSeed(s);
    EXPECT_EQ(r.get(10, 3), 10);
    EXPECT_EQ(r.currentSeed(), nextState(s));
}

TEST(Random, ClockSeedingUsesCounter) {
    const std::time_t before = std::time(nullptr);
    const std::uint32_t counter = CRandom::random_mod();
    CRandom a;
    CRandom b;
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(CRandom::random_mod(), counter + 2);
    const std::uint32_t timeA = a.currentSeed() - counter;
    const std::uint32_t timeB = b.currentSeed() - counter - 1;
    EXPECT_GE(timeA, std::uint32_t(before));
    EXPECT_LE(timeA, timeB);
    EXPECT_LE(timeB, std::uint32_t(after));
}

} // namespace
