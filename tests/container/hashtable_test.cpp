/*
 * Tests the open-addressing hash tables, whose carriers array holds a key, hash, value and
 * occupied flag per slot and is probed linearly from hash modulo length. Unsigned keys hash to
 * themselves, which lets tests place entries in chosen slots. The tests pin down the resize rules:
 * the table doubles before an insert when count plus one reaches 0.8 of the length. It halves when
 * a removal leaves count below 0.2 of it, never going under 4 carriers. expectConsistent checks
 * the probing invariant after the backward shift that closes gaps on removal, and the model tests
 * compare long random runs against standard containers.
 */
#include "container/hashtable.h"

#include "support/counted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using IndexTable = CIndexTable<int>;

CArray<int> intArray(std::initializer_list<int> values) {
    // The array is sized up front and then filled through indexing.
    CArray<int> a(unsigned(values.size()));
    unsigned i = 0;
    for (int v : values)
        a[i++] = v;
    return a;
}

// Slot of an occupied key, or -1.
template <typename Table, typename T> int slotOf(const Table& table, const T& key) {
    // Scans every carrier rather than probing, so it finds an entry even where probing would miss
    // it.
    for (unsigned i = 0; i < table.carriers.length(); ++i)
        if (table.carriers[i].occupied && HashTableDetail::keyEquals(table.carriers[i].key, key))
            return int(i);
    return -1;
}

// Every entry is reached from its home slot without passing an unoccupied
// carrier; count matches the occupied carriers; the length is a power of
// two not below 4 and above count.
template <typename Table> void expectConsistent(const Table& table) {
    // For each occupied slot, every carrier from its home slot up to it, wrapping at the end, must
    // be occupied; otherwise a lookup would stop at the gap before reaching the entry.
    const unsigned length = table.carriers.length();
    ASSERT_GE(length, 4u);
    // x & (x-1) is zero only when x is a power of two.
    ASSERT_EQ(length & (length - 1), 0u);
    ASSERT_LT(table.count, length);
    unsigned occupied = 0;
    for (unsigned j = 0; j < length; ++j) {
        if (!table.carriers[j].occupied)
            continue;
        ++occupied;
        for (unsigned k = table.carriers[j].hash % length; k != j; k = (k + 1) % length)
            ASSERT_TRUE(table.carriers[k].occupied) << "gap before slot " << j;
    }
    ASSERT_EQ(occupied, table.count);
}

TEST(StdHash, KnownValues) {
    EXPECT_EQ(CStdHash::hash("abc"), 0xED131F5Bu);
    EXPECT_EQ(CStdHash::hash("\xE9"), 0x409848FFu);
    // An empty string and an empty array hash to 0, and an unsigned hashes to itself.
    EXPECT_EQ(CStdHash::hash(""), 0u);
    EXPECT_EQ(CStdHash::hash(5u), 5u);
    EXPECT_EQ(CStdHash::hash(CArray<int>()), 0u);
    // An int array hashes its bytes, least significant first.
    const CArray<int> key = intArray({0x00636261});
    // Hashing an int array must equal hashing its bytes least significant first, which the test
    // writes out as "abc\0" for this value.
    EXPECT_EQ(CStdHash::hash(key), CStdHash::hashBytes("abc\0", 4));
    EXPECT_NE(CStdHash::hash(key), CStdHash::hash("abc"));
}

TEST(HashTable, GrowsBeforeTheFourthEntry) {
    IndexTable table;
    EXPECT_EQ(table.carriers.length(), 4u);
    // Three entries stay in 4 carriers: each insert checks count plus one against 0.8 of the
    // length, and 3 is below 3.2.
    for (unsigned k = 0; k < 3; ++k)
        table.set(k, int(k));
    EXPECT_EQ(table.carriers.length(), 4u);
    EXPECT_EQ(table.count, 3u);

    // A creating search at the threshold doubles even for a present key.
    bool created = true;
    // Now count plus one is 4, at least 3.2, so the creating search doubles to 8 before it finds
    // key 1 already present.
    auto* carrier = table.find(CStdHash::hash(1u), 1u, true, &created);
    EXPECT_EQ(table.carriers.length(), 8u);
    EXPECT_FALSE(created);
    EXPECT_EQ(table.count, 3u);
    ASSERT_TRUE(carrier->occupied);
    EXPECT_EQ(carrier->value, 1);

    carrier = table.find(CStdHash::hash(3u), 3u, true, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(table.count, 4u);
}

TEST(HashTable, FindWithoutCreateGivesFreeCarrier) {
    IndexTable table;
    table.set(2u, 20);
    bool created = true;
    // Key 6 has home slot 2 in 4 carriers; slot 2 holds key 2, so the probe reaches free slot 3
    // and, without create, returns it unoccupied and counts nothing.
    auto* carrier = table.find(CStdHash::hash(6u), 6u, false, &created);
    EXPECT_FALSE(carrier->occupied);
    EXPECT_FALSE(created);
    EXPECT_EQ(carrier - table.carriers.data, 3); // probe from 2 passed the entry for 2
    EXPECT_EQ(table.count, 1u);
    const IndexTable& constTable = table;
    EXPECT_EQ(constTable.find(CStdHash::hash(2u), 2u)->value, 20);
}

TEST(HashTable, PlacementAndBackwardShift) {
    IndexTable table;
    // The fourth set first grows the table to 8, so 1 lands in slot 1, 9 collides there and moves
    // to 2, and 4 and 5 take their home slots.
    for (unsigned k : {1u, 9u, 4u, 5u})
        table.set(k, int(k));
    ASSERT_EQ(table.carriers.length(), 8u);
    EXPECT_EQ(slotOf(table, 1u), 1);
    EXPECT_EQ(slotOf(table, 9u), 2);
    EXPECT_EQ(slotOf(table, 4u), 4);
    EXPECT_EQ(slotOf(table, 5u), 5);
    // Removing 1 shifts 9 back into its home slot 1 and frees slot 2; 3 entries are not below 1.6,
    // so no halving.
    table.unset(1u);
    EXPECT_EQ(slotOf(table, 9u), 1);
    EXPECT_FALSE(table.carriers[2].occupied);
    EXPECT_EQ(table.carriers.length(), 8u);
    EXPECT_EQ(table.count, 3u);
}

TEST(HashTable, WrappedProbeAndRePlacement) {
    IndexTable table;
    // In 4 carriers, 7 takes slot 3, and 15, with the same home slot, wraps to slot 0.
    for (unsigned k : {7u, 15u, 1u})
        table.set(k, int(k));
    ASSERT_EQ(table.carriers.length(), 4u);
    EXPECT_EQ(slotOf(table, 7u), 3);
    EXPECT_EQ(slotOf(table, 15u), 0);
    // Growing re-places entries in old slot order, so 15 from slot 0 takes its home slot 7 first
    // and 7, coming later, wraps to 0.
    table.set(2u, 2);
    ASSERT_EQ(table.carriers.length(), 8u);
    EXPECT_EQ(slotOf(table, 15u), 7);
    EXPECT_EQ(slotOf(table, 7u), 0);
    EXPECT_EQ(slotOf(table, 2u), 2);
    EXPECT_EQ(slotOf(table, 1u), 1);
    // Removing 15 lets the backward shift carry 7 across the end back to slot 7.
    table.unset(15u);
    EXPECT_EQ(slotOf(table, 7u), 7);
    EXPECT_FALSE(table.carriers[0].occupied);
    expectConsistent(table);
}

TEST(HashTable, HalvingThresholds) {
    struct Case {
        unsigned fill;        // entries entered
        unsigned grownLength; // length after filling
        unsigned keep;        // entries left by the removals
        unsigned finalLength; // length afterwards
    };
    // Each case crosses or just misses a halving. With 8 carriers, keeping 2 is not below 1.6, so
    // the length stays, while keeping 1 halves to 4. 16 carriers halve at 3 but not 4 (threshold
    // 3.2), and 32 at 6 but not 7 (6.4). The last case shows 4 carriers never shrink.
    const Case cases[] = {{6, 8, 2, 8},    {6, 8, 1, 4},    {12, 16, 4, 16}, {12, 16, 3, 8},
                          {25, 32, 7, 32}, {25, 32, 6, 16}, {3, 4, 0, 4}};
    for (const Case& c : cases) {
        IndexTable table;
        for (unsigned k = 0; k < c.fill; ++k)
            table.set(k, int(k));
        ASSERT_EQ(table.carriers.length(), c.grownLength) << c.fill;
        for (unsigned k = c.keep; k < c.fill; ++k)
            table.unset(k);
        EXPECT_EQ(table.carriers.length(), c.finalLength) << c.fill << " keep " << c.keep;
        EXPECT_EQ(table.count, c.keep);
        for (unsigned k = 0; k < c.keep; ++k) {
            int v = -1;
            EXPECT_TRUE(table.query(k, v));
            EXPECT_EQ(v, int(k));
        }
        expectConsistent(table);
    }
}

TEST(HashTable, SetQueryIssetUnset) {
    IndexTable table;
    table.set(5u, 50);
    // Unsigned keys hash to themselves, so 5 sits in slot 5 modulo 4.
    EXPECT_EQ(slotOf(table, 5u), 1); // 5 modulo 4
    table.set(5u, 51);
    EXPECT_EQ(table.count, 1u);
    // set without a value on an existing key leaves its value at 51, as the query below shows.
    table.set(5u);
    int out = 7;
    EXPECT_TRUE(table.query(5u, out));
    EXPECT_EQ(out, 51);
    out = 7;
    // A failed query leaves the output untouched.
    EXPECT_FALSE(table.query(6u, out));
    EXPECT_EQ(out, 7);
    EXPECT_TRUE(table.isset(5u));
    EXPECT_FALSE(table.isset(6u));
    // Removing an absent key changes nothing, and neither does removing the same key twice.
    table.unset(6u);
    EXPECT_EQ(table.count, 1u);
    table.unset(5u);
    EXPECT_FALSE(table.isset(5u));
    EXPECT_EQ(table.count, 0u);
    table.unset(5u);
    EXPECT_EQ(table.count, 0u);

    CIndexTable<bool> set;
    set.set(3u);
    // A bool table serves as a set; setting the same key again adds no entry.
    set.set(3u);
    EXPECT_TRUE(set.isset(3u));
    EXPECT_EQ(set.count, 1u);
}

TEST(HashTable, ClearReturnsToFourCarriers) {
    IndexTable table;
    for (unsigned k = 0; k < 10; ++k)
        table.set(k, 1);
    ASSERT_EQ(table.carriers.length(), 16u);
    // Clearing also shrinks the carriers back to 4.
    table.clear();
    EXPECT_EQ(table.carriers.length(), 4u);
    EXPECT_EQ(table.count, 0u);
    EXPECT_FALSE(table.isset(3u));

    table.set(1u, 1);
    const auto* storage = table.carriers.data;
    // With 4 carriers already, clear keeps the same storage and only marks every carrier free.
    table.clear();
    EXPECT_EQ(table.carriers.data, storage);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_FALSE(table.carriers[i].occupied);
    table.set(1u, 2);
    EXPECT_EQ(table.count, 1u);
}

// Lengths at or below count would leave no free carrier and are refused.
TEST(HashTable, ResizeRefusesTooSmallLengths) {
    IndexTable table;
    // Keys 0, 8, 16, 24 and 32 all have home slot 0 in 8 carriers and form one cluster.
    for (unsigned k = 0; k < 5; ++k)
        table.set(k * 8, int(k));
    ASSERT_EQ(table.carriers.length(), 8u);
    // 5 equals the count and 0 is below it, so both resizes are refused and the length stays 8; 64
    // is accepted and every key stays findable.
    table.resize(5);
    table.resize(0);
    EXPECT_EQ(table.carriers.length(), 8u);
    table.resize(64);
    EXPECT_EQ(table.carriers.length(), 64u);
    for (unsigned k = 0; k < 5; ++k)
        EXPECT_TRUE(table.isset(k * 8));
    expectConsistent(table);
}

TEST(HashTable, IntArrayKeys) {
    CGenericHashTable<CArray<int>, int, CStdHash> table;
    const CArray<int> a = intArray({1, 2});
    const CArray<int> b = intArray({1, 2, 0});
    const CArray<int> empty;
    // {1,2} and {1,2,0} are different keys because their lengths differ, and the empty array is a
    // key too.
    table.set(a, 1);
    table.set(b, 2);
    table.set(empty, 3);
    EXPECT_EQ(table.count, 3u);
    int v = 0;
    EXPECT_TRUE(table.query(intArray({1, 2}), v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(table.query(b, v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(table.query(empty, v));
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(table.isset(intArray({1})));
    // The stored key is a copy of its own.
    const int slot = slotOf(table, a);
    ASSERT_GE(slot, 0);
    // The key is stored as a copy with its own data, so the caller's array may change or be
    // destroyed.
    EXPECT_NE(table.carriers[unsigned(slot)].key.data, a.data);
}

// A long random sequence of operations against std::unordered_map, with the
// growth and shrinking rule checked after every step.
TEST(HashTable, MatchesReferenceModel) {
    std::mt19937 random(12345);
    IndexTable table;
    std::unordered_map<unsigned, int> model;
    unsigned expectedLength = 4;
    for (int step = 0; step < 60000; ++step) {
        // Phases of mostly filling and mostly emptying, so the table grows
        // and shrinks through many sizes.
        const bool filling = (step / 5000) % 2 == 0;
        // The small key range while emptying makes removals hit present keys often.
        const unsigned key = random() % (filling ? 2000u : 300u) * 37u;
        const unsigned action = random() % 10;
        if (action < (filling ? 6u : 2u)) {
            const int value = int(random());
            // The model grows before every set, even one that only replaces a value, matching the
            // creating search at the threshold.
            if (double(model.size() + 1) >= 0.8 * expectedLength)
                expectedLength *= 2;
            table.set(key, value);
            model[key] = value;
        } else if (action < 8) {
            // Only the removal of a present key can halve, and never below 4 carriers.
            if (model.erase(key) && 0.2 * expectedLength > double(model.size()) && expectedLength > 4)
                expectedLength /= 2;
            table.unset(key);
        } else {
            int out = -1;
            const auto it = model.find(key);
            ASSERT_EQ(table.query(key, out), it != model.end());
            if (it != model.end()) {
                ASSERT_EQ(out, it->second);
            }
            ASSERT_EQ(table.isset(key), it != model.end());
        }
        ASSERT_EQ(table.count, model.size());
        ASSERT_EQ(table.carriers.length(), expectedLength) << "step " << step;
        // The gap check is costly, so it runs every 97th step and once more at the end.
        if (step % 97 == 0)
            expectConsistent(table);
    }
    expectConsistent(table);
    for (const auto& entry : model) {
        int out = 0;
        ASSERT_TRUE(table.query(entry.first, out));
        ASSERT_EQ(out, entry.second);
    }
}

// Keys that all share one home slot exercise the wrap-around of the shift.
TEST(HashTable, CollidingKeysAcrossTheEnd) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        IndexTable table;
        std::vector<unsigned> keys;
        for (unsigned i = 0; i < 6; ++i) {
            // Keys 7 + 8m share home slot 7 at length 8 and slot 3 at length 4, so they pile into
            // a run that wraps past the end. A key drawn again is set but not recorded twice.
            const unsigned key = 7 + 8 * (random() % 40);
            if (!table.isset(key))
                keys.push_back(key);
            table.set(key, int(key));
        }
        // Removing in random order exercises the shift from every position in the run.
        std::shuffle(keys.begin(), keys.end(), random);
        while (!keys.empty()) {
            table.unset(keys.back());
            keys.pop_back();
            expectConsistent(table);
            for (unsigned k : keys)
                ASSERT_TRUE(table.isset(k));
        }
    }
}

TEST(HashContainer, OwnsItsValues) {
    Counted::reset();
    {
        // This container owns its pointer values, and a null value is accepted.
        CIndexContainer<Counted> table;
        for (unsigned k = 0; k < 20; ++k)
            table.set(k, new Counted(int(k)));
        table.set(100u, nullptr);
        EXPECT_EQ(Counted::alive(), 20);

        // unset does not delete: the caller takes the value first.
        Counted* taken = nullptr;
        ASSERT_TRUE(table.query(3u, taken));
        table.unset(3u);
        EXPECT_EQ(Counted::alive(), 20);
        delete taken;

        // clear deletes the remaining values and returns to 4 carriers.
        table.clear();
        EXPECT_EQ(Counted::alive(), 0);
        EXPECT_EQ(table.count, 0u);
        EXPECT_EQ(table.carriers.length(), 4u);
        // These five values are deleted by the destructor, so every Counted made is destroyed.
        for (unsigned k = 0; k < 5; ++k)
            table.set(k, new Counted(int(k)));
    }
    EXPECT_EQ(Counted::alive(), 0);
    EXPECT_EQ(Counted::destroyed, Counted::constructed);
}

TEST(HashTable, ValuesOfClassTypeSurviveResizing) {
    Counted::reset();
    {
        CIndexTable<Counted> table;
        // 100 entries grow the table to 128 carriers, and removing 90 halves it more than once, so
        // values are copied across several re-placements.
        for (unsigned k = 0; k < 100; ++k)
            table.set(k, Counted(int(k) * 3));
        for (unsigned k = 0; k < 90; ++k)
            table.unset(k);
        for (unsigned k = 90; k < 100; ++k) {
            Counted out;
            ASSERT_TRUE(table.query(k, out));
            EXPECT_EQ(out.value, int(k) * 3);
        }
    }
    EXPECT_EQ(Counted::alive(), 0);
}

// The overflow report, reachable only if the invariant were broken.
struct OverflowProbe : CIndexTable<int> {
    // Gives the test a way to call reportOverflow directly.
    static void overflow() { reportOverflow(); }
};

TEST(HashTable, OverflowReport) {
    try {
        OverflowProbe::overflow();
        FAIL() << "no exception";
    } catch (CException* error) {
        // The record names find in container/hashtable, showing the report is raised from the
        // lookup.
        EXPECT_STREQ(error->message, "hashtable overflow");
        EXPECT_STREQ(error->location, "line 113 of container/hashtable::find()");
        delete error;
    }
}

TEST(HashTableDeathTest, OverflowAfterShutdownEndsQuietly) {
    // After shutdown the report ends the process with status 0 instead of throwing, so nothing is
    // written to stderr.
    EXPECT_EXIT(
        {
            application_shutting_down = true;
            try {
                OverflowProbe::overflow();
            } catch (CException*) {
                std::fputs("caught\n", stderr);
            }
            std::fputs("returned\n", stderr);
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "^$");
}

} // namespace
