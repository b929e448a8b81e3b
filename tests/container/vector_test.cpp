/*
 * Tests CVector and CReferenceVector against exact capacity rules and against a std::vector model,
 * using Counted to track ownership. A vector keeps a null-terminated pointer array described by
 * items, terminator and lastSlot. It starts at capacity 2, doubles when an append or insert would
 * take the slot the terminating null needs, and halves when an element is removed while the count
 * is a quarter of the capacity. CVector deletes elements on erase, remove and clear, while drop,
 * dropLast, flush and decToZero give them back without deleting them; CReferenceVector never
 * deletes. The fixture resets Counted before each test and afterwards requires that every Counted
 * made was destroyed.
 */
#include "container/vector.h"

#include "support/counted.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

class VectorTest : public testing::Test {
protected:
    // Zeroes Counted's counters so each test's checks start from nothing.
    void SetUp() override { Counted::reset(); }
    // Each element a vector owns must be deleted exactly once, and any element handed back
    // undeleted must be deleted by the test itself.
    void TearDown() override {
        EXPECT_EQ(Counted::alive(), 0);
        EXPECT_EQ(Counted::destroyed, Counted::constructed);
    }
};

// Writes -1 for a null slot so that stored nulls show up in comparisons.
template <typename V> std::vector<int> values(const V& vector) {
    std::vector<int> out;
    for (unsigned i = 0; i < vector.count(); ++i)
        out.push_back(vector[i] ? vector[i]->value : -1);
    return out;
}

// An empty vector has capacity 2 with slot 0 null. The second append goes from 2 to 4 and the
// fourth from 4 to 8, because count + 1 reached the capacity; after each append, the slot after
// the last element is null and lastSlot is items[capacity - 1].
TEST_F(VectorTest, GrowthKeepsTheTerminatingNull) {
    CVector<Counted> vector;
    EXPECT_EQ(unsigned(vector), 0u);
    EXPECT_EQ(vector.capacity, 2u);
    EXPECT_EQ(vector.items[0], nullptr);
    EXPECT_EQ(vector[0], nullptr);
    EXPECT_EQ(vector.last(), nullptr);

    // Capacity after each append: doubled by the append that fills the last slot.
    const unsigned expected[] = {2, 4, 4, 8, 8, 8, 8, 16, 16};
    for (unsigned i = 0; i < 9; ++i) {
        vector.append(new Counted(int(i)));
        EXPECT_EQ(vector.capacity, expected[i]) << i;
        EXPECT_EQ(vector.items[i + 1], nullptr);
        EXPECT_EQ(vector.lastSlot, vector.items + vector.capacity - 1);
    }
    EXPECT_EQ(vector.count(), 9u);
    EXPECT_EQ(vector.last()->value, 8);
    // get past the end, even at the largest unsigned index, gives null.
    EXPECT_EQ(vector.get(9), nullptr);
    EXPECT_EQ(vector.get(0xFFFFFFFFu), nullptr);
    // With no argument, append creates a default element, whose value is 0, and puts it last.
    Counted* made = vector.append();
    EXPECT_EQ(made->value, 0);
    EXPECT_EQ(vector.last(), made);
}

TEST_F(VectorTest, EraseShrinksAtAQuarter) {
    struct Case {
        unsigned fill, erase, capacityBefore, capacityAfter;
    };
    // fill appends, then erase the first element `erase` times.
    const Case cases[] = {{4, 3, 8, 4},  {4, 2, 8, 8},  {2, 2, 4, 2},  {3, 1, 4, 4},
                          {8, 5, 16, 8}, {8, 7, 16, 4}, {8, 8, 16, 2}, {1, 1, 2, 2}};
    // For case {4, 3, 8, 4}, erases made at 4 and 3 elements keep capacity 8, and the erase made
    // at 2 elements halves it to 4, since 2 × 4 = 8. Case {1, 1, 2, 2} never shrinks, because
    // capacity 2 with its low two bits cleared is 0.
    for (const Case& c : cases) {
        CVector<Counted> vector;
        for (unsigned i = 0; i < c.fill; ++i)
            vector.append(new Counted(int(i)));
        ASSERT_EQ(vector.capacity, c.capacityBefore);
        for (unsigned i = 0; i < c.erase; ++i)
            vector.erase(0);
        EXPECT_EQ(vector.capacity, c.capacityAfter) << c.fill << " erase " << c.erase;
        EXPECT_EQ(vector.count(), c.fill - c.erase);
        EXPECT_EQ(*vector.terminator, nullptr);
        EXPECT_EQ(Counted::alive(), int(c.fill - c.erase));
    }
    // Erasing one of two from capacity 8 leaves capacity 4.
    CVector<Counted> vector;
    // Erases made at 4 and 3 elements keep capacity 8; the third erase, made at 2 elements, halves
    // it.
    for (int i = 0; i < 4; ++i)
        vector.append(new Counted(i));
    vector.erase(3);
    vector.erase(2);
    ASSERT_EQ(vector.capacity, 8u);
    vector.erase(0);
    EXPECT_EQ(vector.capacity, 4u);
    EXPECT_EQ(values(vector), std::vector<int>{1});
    // Erasing at or past the count changes nothing, as the remaining count of 1 shows.
    vector.erase(1);
    vector.erase(100);
    EXPECT_EQ(vector.count(), 1u);
}

// Inserting at 0 into three elements grows capacity to 8. Index 9 lies past the end and appends,
// and index 2 puts the new element before the old third element.
TEST_F(VectorTest, InsertIndexOfRemove) {
    CVector<Counted> vector;
    for (int i = 1; i <= 3; ++i)
        vector.append(new Counted(i));
    vector.insert(new Counted(0), 0);
    EXPECT_EQ(values(vector), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(vector.capacity, 8u);
    vector.insert(new Counted(9), 9);
    vector.insert(new Counted(5), 2);
    EXPECT_EQ(values(vector), (std::vector<int>{0, 1, 5, 2, 3, 9}));
    EXPECT_EQ(*vector.terminator, nullptr);

    Counted* two = vector[3];
    // indexOf gives the position plus one (two sits at index 3 and gives 4), so 0 means not held;
    // removing a pointer that is not held changes nothing.
    EXPECT_EQ(vector.indexOf(two), 4u);
    Counted stranger;
    EXPECT_EQ(vector.indexOf(&stranger), 0u);
    vector.remove(&stranger);
    EXPECT_EQ(vector.count(), 6u);
    vector.remove(two);
    EXPECT_EQ(values(vector), (std::vector<int>{0, 1, 5, 3, 9}));
    // remove deletes the element it takes out, leaving five elements plus the stack stranger
    // alive.
    EXPECT_EQ(Counted::alive(), 6); // five elements and the stranger
}

// flush forgets every pointer without deleting it and resets capacity to 2; decToZero empties the
// count but keeps capacity 4. dropLast and drop(i) hand back elements undeleted, and drop past the
// count gives null, so the test deletes the two dropped elements itself.
TEST_F(VectorTest, FlushClearAndDrop) {
    std::vector<Counted*> kept;
    {
        CVector<Counted> vector;
        for (int i = 0; i < 5; ++i)
            kept.push_back(vector.append(new Counted(i)));
        ASSERT_EQ(vector.capacity, 8u);
        vector.flush();
        EXPECT_EQ(vector.capacity, 2u);
        EXPECT_EQ(vector.count(), 0u);
        EXPECT_EQ(vector.items[0], nullptr);
        EXPECT_EQ(Counted::alive(), 5);

        for (int i = 0; i < 3; ++i)
            vector.append(kept[unsigned(i)]);
        ASSERT_EQ(vector.capacity, 4u);
        vector.decToZero();
        EXPECT_EQ(vector.capacity, 4u);
        EXPECT_EQ(vector.count(), 0u);

        for (Counted* element : kept)
            vector.append(element);
        EXPECT_EQ(vector.dropLast(), kept[4]);
        EXPECT_EQ(vector.drop(1), kept[1]);
        EXPECT_EQ(vector.drop(3), nullptr);
        EXPECT_EQ(values(vector), (std::vector<int>{0, 2, 3}));
        EXPECT_EQ(Counted::alive(), 5);
        delete kept[4];
        delete kept[1];

        // clear deletes the three elements still held; at capacity 16 it falls back to 2.
        vector.clear();
        EXPECT_EQ(Counted::alive(), 0);
        EXPECT_EQ(vector.count(), 0u);
        EXPECT_EQ(vector.dropLast(), nullptr);

        for (int i = 0; i < 9; ++i)
            vector.append(new Counted(i));
        ASSERT_EQ(vector.capacity, 16u);
        vector.clear();
        EXPECT_EQ(vector.capacity, 2u);
        EXPECT_EQ(Counted::alive(), 0);
        // A null element may be appended next to a real one; the vector's destruction at the end
        // of the scope must still leave no Counted alive.
        vector.append(nullptr);
        vector.append(new Counted(1));
    }
}

// Erase, remove, drop and clear on a reference vector, even called through a CVector reference,
// leave all five owned objects alive.
TEST_F(VectorTest, ReferenceVectorNeverDeletes) {
    CVector<Counted> owner;
    for (int i = 0; i < 5; ++i)
        owner.append(new Counted(i));
    {
        CReferenceVector<Counted> refs;
        for (unsigned i = 0; i < owner.count(); ++i)
            refs.append(owner[i]);
        refs.erase(0);
        refs.remove(owner[1]);
        EXPECT_EQ(refs.drop(0), owner[2]);
        CVector<Counted>& asBase = refs;
        asBase.erase(0);
        EXPECT_EQ(values(refs), std::vector<int>{4});
        refs.clear();
        EXPECT_EQ(refs.count(), 0u);
        for (unsigned i = 0; i < owner.count(); ++i)
            refs.append(owner[i]);

        // A copy gets its own items array with the same capacity, terminator offset and lastSlot
        // offset, and holds the same pointers in order up to the null.
        const CReferenceVector<Counted> copy(refs);
        EXPECT_EQ(copy.capacity, refs.capacity);
        EXPECT_NE(copy.items, refs.items);
        EXPECT_EQ(copy.terminator - copy.items, refs.terminator - refs.items);
        EXPECT_EQ(copy.lastSlot - copy.items, refs.lastSlot - refs.items);
        unsigned walked = 0;
        for (Counted** slot = copy.items; *slot; ++slot)
            EXPECT_EQ(*slot, owner[walked++]);
        EXPECT_EQ(walked, owner.count());

        // Assignment shares the pointers too; self-assignment keeps them.
        CReferenceVector<Counted> assigned;
        assigned.append(owner[4]);
        assigned = refs;
        EXPECT_EQ(assigned.count(), 5u);
        EXPECT_NE(assigned.items, refs.items);
        EXPECT_EQ(assigned[2], owner[2]);
        // Self-assignment must keep all five pointers, the last one included.
        assigned = *&assigned;
        EXPECT_EQ(assigned.count(), 5u);
        EXPECT_EQ(assigned.last(), owner[4]);
    }
    // The five objects are still alive here; owner's destruction at the end of the test deletes
    // them before TearDown checks.
    EXPECT_EQ(Counted::alive(), 5);
}

// next on an empty vector keeps giving null, and a vector that was never rewound starts its walk
// at slot 0.
TEST_F(VectorTest, Walk) {
    CVector<Counted> vector;
    vector.rewind();
    EXPECT_EQ(vector.next(), nullptr);
    EXPECT_EQ(vector.next(), nullptr);

    // A new vector's walk starts at slot 0 without a rewind.
    CVector<Counted> fresh;
    EXPECT_EQ(fresh.next(), nullptr);

    for (int i = 0; i < 3; ++i)
        vector.append(new Counted(i));
    vector.rewind();
    std::vector<int> seen;
    while (Counted* element = vector.next())
        seen.push_back(element->value);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    // The walk stays at its end until rewound.
    EXPECT_EQ(vector.next(), nullptr);
    EXPECT_EQ(vector.next(), nullptr);

    // Growing, erasing and inserting keep the walk on its element.
    vector.rewind();
    EXPECT_EQ(vector.next()->value, 0);
    for (int i = 3; i < 20; ++i)
        vector.append(new Counted(i));
    EXPECT_EQ(vector.next()->value, 1);
    vector.erase(0);                    // before the walk position
    vector.insert(new Counted(100), 0); // before it again
    EXPECT_EQ(vector.next()->value, 2);
    while (vector.count() > 1)
        vector.erase(vector.count() - 1);
    EXPECT_EQ(vector.next(), nullptr);
}

// Random operations against std::vector, with the capacity rule modelled.
TEST_F(VectorTest, MatchesReferenceModel) {
    // 30000 random steps run in 3000-step phases that alternate growth-heavy and shrink-heavy
    // mixes, with the expected capacity tracked beside the model.
    std::mt19937 random(31337);
    CVector<Counted> vector;
    std::vector<int> model;
    unsigned capacity = 2;
    int nextValue = 0;
    for (int step = 0; step < 30000; ++step) {
        const bool growing = (step / 3000) % 2 == 0;
        const unsigned action = random() % 100;
        const unsigned n = unsigned(model.size());
        // Appends and inserts double the modelled capacity when n + 1 equals it, before the
        // terminator's slot would be taken.
        if (action < (growing ? 40u : 15u)) {
            if (n + 1 == capacity)
                capacity *= 2;
            vector.append(new Counted(nextValue));
            model.push_back(nextValue++);
        } else if (action < (growing ? 55u : 30u)) {
            // Insert indices reach n + 2; any index past n appends, so the model clamps p to n.
            const unsigned p = random() % (n + 3);
            if (n + 1 == capacity)
                capacity *= 2;
            vector.insert(new Counted(nextValue), p);
            model.insert(model.begin() + (p < n ? p : n), nextValue++);
        } else if (action < 75) {
            // Indices up to n + 1 check that an out-of-range erase changes neither count nor
            // capacity.
            const unsigned i = random() % (n + 2);
            if (i < n) {
                // Capacity halves when the count before removal times 4 equals the capacity with
                // its low two bits cleared, for example 2 elements at capacity 8.
                if (n * 4 == (capacity & ~3u))
                    capacity /= 2;
                model.erase(model.begin() + i);
            }
            vector.erase(i);
        } else if (action < 85) {
            if (n) {
                const unsigned i = random() % n;
                if (n * 4 == (capacity & ~3u))
                    capacity /= 2;
                Counted* element = vector[i];
                vector.remove(element);
                model.erase(model.begin() + i);
            }
        } else if (action < 95) {
            const unsigned i = random() % (n + 2);
            // Actions 85 to 89 drop at a random index and 90 to 94 drop the last element. A
            // dropped element belongs to the test and is deleted here, and an empty vector or an
            // out-of-range index must give null.
            Counted* taken = action < 90 ? vector.drop(i) : vector.dropLast();
            const unsigned index = action < 90 ? i : n - 1;
            if (n && index < n) {
                ASSERT_NE(taken, nullptr);
                ASSERT_EQ(taken->value, model[index]);
                if (n * 4 == (capacity & ~3u))
                    capacity /= 2;
                model.erase(model.begin() + index);
                delete taken;
            } else {
                ASSERT_EQ(taken, nullptr);
            }
        } else if (action < 96) {
            // clear resets capacity to 2 only when it was above 4; at 2 or 4 the capacity stays.
            vector.clear();
            model.clear();
            if (capacity > 4)
                capacity = 2;
        }
        ASSERT_EQ(vector.count(), model.size());
        ASSERT_EQ(vector.capacity, capacity) << "step " << step;
        ASSERT_EQ(*vector.terminator, nullptr);
        // Indexing at the count reads the terminator slot, which must be null.
        ASSERT_EQ(vector[unsigned(model.size())], nullptr);
        // The full value comparison runs every 20th step; count, capacity, terminator and live
        // objects are checked on every step.
        if (step % 20 == 0) {
            ASSERT_EQ(values(vector), model);
        }
        // Live Counted objects must equal the model size, showing that erase, remove and clear
        // delete exactly what they take out.
        ASSERT_EQ(Counted::alive(), int(model.size()));
    }
}

} // namespace
