/*
 * Tests CLinkedList and CGenericHashList holding Counted elements. The fixture's TearDown uses
 * Counted's static counters to check that every element built was destroyed. The walk helper reads
 * a list through the same reset/each cursor that callers use. The hash-list tests require that
 * elements keep the order of their first define whatever their key slots, and that assignment
 * deep-copies in source order. A seeded random run checks the whole interface against a vector
 * model.
 */
#include "container/linked_list.h"

#include "support/counted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

using IndexList = CGenericHashList<unsigned int, Counted, CStdHash>;

// reset comes first so that a cursor left partway by an earlier each does not skip elements; each
// returns null past the last one, which ends the loop.
template <typename List> std::vector<int> walk(List& list) {
    std::vector<int> values;
    list.reset();
    while (Counted* element = list.each())
        values.push_back(element->value);
    return values;
}

class LinkedListTest : public testing::Test {
protected:
    // Counted's counters are static, so they are zeroed here so that each test measures only its
    // own elements.
    void SetUp() override { Counted::reset(); }
    // A leaked element leaves alive above zero; any mismatch between destroyed and constructed
    // also fails here.
    void TearDown() override {
        EXPECT_EQ(Counted::alive(), 0);
        EXPECT_EQ(Counted::destroyed, Counted::constructed);
    }
};

TEST_F(LinkedListTest, AppendIterateUnlinkClear) {
    CLinkedList<Counted> list;
    list.reset();
    // each on an empty list returns null, and keeps doing so on a repeat call.
    EXPECT_EQ(list.each(), nullptr);
    EXPECT_EQ(list.each(), nullptr);

    // append returns the element it was given, which is kept here so it can be unlinked later.
    auto* first = list.append(new Counted(1));
    auto* second = list.append(new Counted(2));
    list.append(new Counted(3));
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(walk(list), (std::vector<int>{1, 2, 3}));
    // After the null the walk starts over.
    EXPECT_EQ(list.each()->value, 1);

    // Unlinking the element under the cursor lets the walk go on.
    list.reset();
    EXPECT_EQ(list.each()->value, 1);
    EXPECT_EQ(list.each()->value, 2);
    // unlink hands the element back without deleting it, so the caller owns it; alive stays at 3
    // until the delete below.
    Counted* taken = list.unlink(second);
    EXPECT_EQ(taken->value, 2);
    EXPECT_EQ(Counted::alive(), 3); // not deleted
    delete taken;
    EXPECT_EQ(list.each()->value, 3);
    EXPECT_EQ(list.each(), nullptr);
    EXPECT_EQ(list.count, 2u);

    // The sentinel and null are refused.
    EXPECT_EQ(list.unlink(&list.sentinel), nullptr);
    EXPECT_EQ(list.unlink(nullptr), nullptr);
    EXPECT_EQ(walk(list), (std::vector<int>{1, 3}));

    delete list.unlink(first);
    EXPECT_EQ(Counted::alive(), 1);
    // clear deletes the remaining element and leaves the sentinel linked to itself, which is the
    // empty ring.
    list.clear();
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.sentinel.next, &list.sentinel);
    EXPECT_EQ(list.sentinel.prev, &list.sentinel);
    EXPECT_EQ(walk(list), std::vector<int>{});
    EXPECT_EQ(Counted::alive(), 0);
}

TEST_F(LinkedListTest, DefineKeepsFirstDefinitionOrder) {
    // An IndexList keeps both a hash index keyed by unsigned and the linked order of its elements.
    IndexList list;
    // Keys whose slots run opposite to the order of definition.
    list.define(30u).value = 30;
    list.define(10u).value = 10;
    list.define(20u).value = 20;
    EXPECT_EQ(walk(list), (std::vector<int>{30, 10, 20}));

    // A define of an existing key returns the element already stored, so neither the count nor the
    // order changes.
    Counted& again = list.define(10u);
    EXPECT_EQ(&again, list.lookup(10u));
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(walk(list), (std::vector<int>{30, 10, 20}));

    list.unset(10u);
    EXPECT_EQ(list.lookup(10u), nullptr);
    EXPECT_EQ(walk(list), (std::vector<int>{30, 20}));
    // An unset of a key that is already gone does nothing.
    list.unset(10u);
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(Counted::alive(), 2);

    list.clear();
    EXPECT_EQ(walk(list), std::vector<int>{});
    // The index base keeps its own count, which has to reach zero along with the list's count.
    EXPECT_EQ(list.Index::count, 0u);
    // clear leaves carriers at length 4 rather than emptying it.
    EXPECT_EQ(list.carriers.length(), 4u);
    EXPECT_EQ(Counted::alive(), 0);
}

TEST_F(LinkedListTest, AssignmentCopiesInSourceOrder) {
    IndexList source;
    for (unsigned key : {7u, 3u, 5u})
        source.define(key).value = int(key) * 10;
    IndexList target;
    target.define(1u).value = 1;
    target.define(2u).value = 2;
    // The destroyed total is taken before the assignment so that the check counts only the two
    // elements target held.
    const int before = Counted::destroyed;
    target = source;
    EXPECT_EQ(Counted::destroyed - before, 2);
    EXPECT_EQ(walk(target), (std::vector<int>{70, 30, 50}));
    for (unsigned key : {7u, 3u, 5u}) {
        ASSERT_NE(target.lookup(key), nullptr);
        // The pointers differ and the write to key 3 below leaves the source unchanged, so
        // assignment copies elements rather than sharing them.
        EXPECT_NE(target.lookup(key), source.lookup(key));
        EXPECT_EQ(target.lookup(key)->value, int(key) * 10);
    }
    EXPECT_EQ(target.lookup(1u), nullptr);
    target.lookup(3u)->value = 99;
    EXPECT_EQ(source.lookup(3u)->value, 30);

    // Assigning a list to itself changes nothing.
    Counted* element = source.lookup(5u);
    // A self-assignment must leave the same element objects in place, checked by pointer identity.
    source = *&source;
    EXPECT_EQ(source.lookup(5u), element);
    EXPECT_EQ(walk(source), (std::vector<int>{70, 30, 50}));

    IndexList empty;
    target = empty;
    EXPECT_EQ(target.count, 0u);
    EXPECT_EQ(walk(target), std::vector<int>{});
}

// Random define/unset/lookup/clear/assign against an ordered reference.
TEST_F(LinkedListTest, MatchesReferenceModel) {
    // A fixed seed makes any failing step reproducible.
    std::mt19937 random(99);
    IndexList list;
    std::vector<std::pair<unsigned, int>> model;
    auto position = [&](unsigned key) {
        return std::find_if(model.begin(), model.end(), [key](const auto& e) { return e.first == key; });
    };
    for (int step = 0; step < 20000; ++step) {
        // Keys are drawn from 0 to 199, so defines, unsets and lookups often hit keys already
        // present.
        const unsigned key = random() % 200;
        // Out of 100, 50 are define, 35 unset, 13 lookup and 1 a copy round trip; the last 1
        // clears only on steps divisible by 7.
        const unsigned action = random() % 100;
        if (action < 50) {
            const int value = int(random() % 1000);
            list.define(key).value = value;
            auto it = position(key);
            if (it == model.end())
                model.emplace_back(key, value);
            else
                it->second = value;
        } else if (action < 85) {
            list.unset(key);
            auto it = position(key);
            if (it != model.end())
                model.erase(it);
        } else if (action < 98) {
            Counted* found = list.lookup(key);
            auto it = position(key);
            ASSERT_EQ(found != nullptr, it != model.end());
            if (found) {
                ASSERT_EQ(found->value, it->second);
            }
        } else if (action < 99) {
            // Copy, clear and assign back must restore the same values in the same order.
            IndexList copy;
            copy = list;
            list.clear();
            list = copy;
        } else if (step % 7 == 0) {
            list.clear();
            model.clear();
        }
        ASSERT_EQ(list.count, model.size());
        ASSERT_EQ(list.Index::count, model.size());
        // The full order is compared only every 50 steps to keep the 20000-step run short.
        if (step % 50 == 0) {
            std::vector<int> expected;
            for (const auto& e : model)
                expected.push_back(e.second);
            ASSERT_EQ(walk(list), expected);
        }
        ASSERT_EQ(Counted::alive(), int(model.size()));
    }
}

} // namespace
