/*
 * Tests CBuffer, a growable array whose storage begins at begin and whose filled part ends at
 * fillEnd, mostly through its capacity rules. An empty buffer first gets four slots and each later
 * growth doubles; a bulk append doubles until all items fit. compactify, resize and adoptFrom
 * change the storage directly. The randomized test keeps a std::vector and a tracked capacity as
 * its model. Using Counted, it checks after each step that exactly capacity element objects are
 * alive, so every storage slot holds a constructed element.
 */
#include "container/buffer.h"

#include "support/counted.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Copies the filled range, begin up to fillEnd, so tests can compare contents with a vector.
template <typename T> std::vector<T> contents(const CBuffer<T>& buffer) {
    return std::vector<T>(buffer.begin, buffer.fillEnd);
}

TEST(Buffer, GrowthByOne) {
    CBuffer<int> empty;
    EXPECT_EQ(empty.pointer(), nullptr);
    EXPECT_EQ(empty.capacity(), 0u);
    std::vector<unsigned> capacities;
    for (int i = 0; i < 9; ++i) {
        empty << i;
        capacities.push_back(empty.capacity());
    }
    // The first append on an empty buffer allocates 4 slots, and a full buffer doubles: the fifth
    // append grows 4 to 8 and the ninth grows 8 to 16.
    EXPECT_EQ(capacities, (std::vector<unsigned>{4, 4, 4, 4, 8, 8, 8, 8, 16}));

    CBuffer<int> three(3);
    EXPECT_EQ(three.count(), 0u);
    EXPECT_EQ(three.capacity(), 3u);
    for (int i = 1; i <= 4; ++i)
        three.append() = i * 10;
    // A buffer created with capacity 3 doubles to 6 on its fourth append rather than jumping to 4.
    EXPECT_EQ(three.capacity(), 6u);
    EXPECT_EQ(contents(three), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(three.first(), 10);
    EXPECT_EQ(three.last(), 40);
    EXPECT_EQ(*(three + 2), 30);
    EXPECT_EQ(three.length(), 4u);
    EXPECT_EQ(three.fillState(), 4u);
}

TEST(Buffer, AppendMany) {
    struct Case {
        unsigned startCapacity, startCount, items, capacity;
    };
    // Each case gives start capacity, elements present, items appended and expected capacity.
    // {4,2,3,8} needs 5 slots, so 4 doubles once to 8, and {3,1,5,6} needs 6, so 3 doubles to 6.
    // {0,0,0,4} shows an empty buffer gets 4 slots even when nothing is appended, and {3,3,0,3}
    // shows a full buffer is not grown for nothing.
    const Case cases[] = {{0, 0, 0, 4}, {0, 0, 10, 16}, {4, 2, 3, 8},
                          {4, 2, 2, 4}, {3, 3, 0, 3},   {3, 1, 5, 6}};
    const double source[12] = {1.9, 2.2, 3.7, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const Case& c : cases) {
        CBuffer<int> buffer(c.startCapacity);
        for (unsigned i = 0; i < c.startCount; ++i)
            buffer << -int(i);
        buffer.append(source, c.items);
        EXPECT_EQ(buffer.capacity(), c.capacity) << c.startCapacity << "/" << c.startCount << "+" << c.items;
        ASSERT_EQ(buffer.count(), c.startCount + c.items);
        for (unsigned i = 0; i < c.items; ++i)
            EXPECT_EQ(buffer[c.startCount + i], int(source[i]));
    }
}

TEST(Buffer, EraseTruncateReset) {
    CBuffer<int> buffer;
    for (int i = 0; i < 5; ++i)
        buffer << i;
    // Indices at or past the count are ignored rather than erasing anything.
    buffer.erase(5);
    buffer.erase(100);
    EXPECT_EQ(contents(buffer), (std::vector<int>{0, 1, 2, 3, 4}));
    buffer.erase(1);
    EXPECT_EQ(contents(buffer), (std::vector<int>{0, 2, 3, 4}));
    // truncate only shortens: it returns false and keeps every element when the new count is not
    // below the current one.
    EXPECT_FALSE(buffer.truncate(4));
    EXPECT_FALSE(buffer.truncate(9));
    EXPECT_TRUE(buffer.truncate(2));
    EXPECT_EQ(contents(buffer), (std::vector<int>{0, 2}));
    EXPECT_TRUE(buffer.truncate(0));
    EXPECT_EQ(buffer.count(), 0u);
    // Truncating to zero keeps the storage, so the capacity stays at 8.
    EXPECT_EQ(buffer.capacity(), 8u);

    CBuffer<int> one;
    one << 7;
    int* slot = &one[0];
    one.erase(0);
    EXPECT_EQ(one.count(), 0u);
    EXPECT_EQ(one.capacity(), 4u);
    // After reset the next append is the slot that held the first element.
    one << 8 << 9;
    one.reset();
    // reset does not clear the stored values, which is why the first slot still reads 8 when
    // append hands it out again.
    EXPECT_EQ(&one.append(), slot);
    EXPECT_EQ(one[0], 8);
}

TEST(Buffer, CompactifyResizeAdopt) {
    CBuffer<int> buffer(8);
    // Compacting an empty buffer frees its storage entirely.
    buffer.compactify();
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_EQ(buffer.pointer(), nullptr);

    for (int i = 0; i < 5; ++i)
        buffer << i;
    buffer.compactify();
    EXPECT_EQ(buffer.capacity(), 5u);
    EXPECT_EQ(contents(buffer), (std::vector<int>{0, 1, 2, 3, 4}));
    const int* storage = buffer.pointer();
    // A buffer whose capacity already equals its count keeps the same storage.
    buffer.compactify();
    EXPECT_EQ(buffer.pointer(), storage);

    buffer.resize(5);
    EXPECT_EQ(contents(buffer), (std::vector<int>{0, 1, 2, 3, 4}));
    // Resizing to the current capacity keeps the elements, while any other capacity empties the
    // buffer.
    buffer.resize(12);
    EXPECT_EQ(buffer.count(), 0u);
    EXPECT_EQ(buffer.capacity(), 12u);
    buffer.resize(0);
    EXPECT_EQ(buffer.pointer(), nullptr);

    CBuffer<int> other;
    other << 1 << 2 << 3;
    // adoptFrom takes over the other buffer's storage and capacity and leaves it with none, so its
    // next append starts again at 4 slots.
    buffer.adoptFrom(other);
    EXPECT_EQ(contents(buffer), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(buffer.capacity(), 4u);
    EXPECT_EQ(other.capacity(), 0u);
    EXPECT_EQ(other.count(), 0u);
    EXPECT_EQ(other.pointer(), nullptr);
    other << 4;
    EXPECT_EQ(other.capacity(), 4u);

    // Adopting from itself changes nothing.
    buffer.adoptFrom(buffer);
    EXPECT_EQ(contents(buffer), (std::vector<int>{1, 2, 3}));
}

// Appending an element of the buffer itself while it grows.
TEST(Buffer, AppendOwnElementWhileGrowing) {
    CBuffer<Counted> buffer;
    for (int i = 0; i < 4; ++i)
        buffer << Counted(i + 1);
    ASSERT_EQ(buffer.count(), buffer.capacity());
    // The buffer is full, so this append must still read buffer[0] correctly even though the
    // storage it lives in is replaced while growing.
    buffer << buffer[0];
    EXPECT_EQ(buffer.last().value, 1);
    while (buffer.count() < buffer.capacity())
        buffer << Counted(0);
    // The buffer is full again, and the last three elements must be copies of the first three
    // taken from the old storage.
    buffer.append(buffer.pointer(), 3);
    EXPECT_EQ(buffer[buffer.count() - 3].value, 1);
    EXPECT_EQ(buffer[buffer.count() - 1].value, 3);
}

// Random operations against std::vector, with the capacity rules modelled.
TEST(Buffer, MatchesReferenceModel) {
    Counted::reset();
    {
        std::mt19937 random(2024);
        CBuffer<Counted> buffer(3);
        std::vector<int> model;
        unsigned capacity = 3;
        for (int step = 0; step < 30000; ++step) {
            const unsigned action = random() % 100;
            if (action < 45) {
                const int value = int(random() % 1000);
                // Mirrors the single-append rule: a full buffer doubles, and one with no storage
                // starts at 4.
                if (model.size() == capacity)
                    capacity = capacity ? capacity * 2 : 4;
                buffer << Counted(value);
                model.push_back(value);
            } else if (action < 55) {
                const unsigned n = random() % 9;
                // These elements are destroyed at the end of the branch, before the alive check
                // below.
                Counted items[8];
                for (unsigned i = 0; i < n; ++i) {
                    items[i].value = int(random() % 1000);
                    model.push_back(items[i].value);
                }
                // Mirrors the bulk-append rule: start from the capacity, or 4 if there is none,
                // and double until the new count fits, even when nothing is appended.
                unsigned size = capacity ? capacity : 4;
                while (size < model.size())
                    size *= 2;
                capacity = size;
                buffer.append(items, n);
            } else if (action < 80) {
                // Indices up to two past the end also exercise the ignored out-of-range erase.
                const unsigned i = random() % (model.size() + 2);
                buffer.erase(i);
                if (i < model.size())
                    model.erase(model.begin() + i);
            } else if (action < 88) {
                const unsigned n = random() % (model.size() + 2);
                ASSERT_EQ(buffer.truncate(n), n < model.size());
                if (n < model.size())
                    model.resize(n);
            } else if (action < 92) {
                buffer.compactify();
                capacity = unsigned(model.size());
            } else if (action < 94) {
                buffer.reset();
                model.clear();
            } else if (action < 96) {
                // A third of the time the current capacity is requested, the one resize that keeps
                // the contents.
                const unsigned n = random() % 3 == 0 ? capacity : random() % 20;
                buffer.resize(n);
                if (n != capacity)
                    model.clear();
                capacity = n;
            } else {
                // Moving the storage to another buffer and back must leave count, capacity and
                // elements unchanged.
                CBuffer<Counted> other;
                other.adoptFrom(buffer);
                buffer.adoptFrom(other);
            }
            ASSERT_EQ(buffer.count(), model.size());
            ASSERT_EQ(buffer.capacity(), capacity) << "step " << step;
            ASSERT_EQ(buffer.pointer() == nullptr, capacity == 0);
            for (unsigned i = 0; i < model.size(); ++i)
                ASSERT_EQ(buffer[i].value, model[i]);
            // Only the slots of the storage are alive (plus none left over).
            ASSERT_EQ(Counted::alive(), int(capacity));
        }
    }
    // Once the buffer is destroyed, every slot object it constructed has been destroyed too.
    EXPECT_EQ(Counted::alive(), 0);
}

} // namespace
