// The sorted priority ring.
#include "container/priority_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Pops until pop() reports empty, so the vector is in pop order.
template <typename T, typename P> std::vector<T> drain(CPriorityQueue<T, P>& queue) {
    std::vector<T> out;
    T value;
    while (queue.pop(value))
        out.push_back(value);
    return out;
}

} // namespace

// Higher priorities pop first, and equal priorities pop in push order. The extreme int priorities
// check that the ends of the range still order correctly.
TEST(PriorityQueue, PopsHighestFirstAndEqualsInPushOrder) {
    struct Case {
        std::vector<std::pair<char, int>> pushes;
        std::string order;
    } cases[] = {
        {{{'a', 5}, {'b', 7}, {'c', 5}, {'d', 7}}, "bdac"},
        {{{'a', -1}, {'b', 0}}, "ba"},
        {{{'a', 1}, {'b', 2}, {'c', 3}, {'d', 4}, {'e', 5}}, "edcba"},
        {{{'a', 3}, {'b', 3}, {'c', 3}}, "abc"},
        {{{'a', -2147483647 - 1}, {'b', 2147483647}, {'c', 0}}, "bca"},
    };
    // Each case runs from tiny rings that must grow right away up to one that never grows.
    for (unsigned length : {1u, 2u, 4u, 1024u})
        for (const Case& c : cases) {
            CPriorityQueue<char, int> queue(length);
            for (auto& [element, priority] : c.pushes)
                queue.push(element, priority);
            const std::vector<char> popped = drain(queue);
            EXPECT_EQ(std::string(popped.begin(), popped.end()), c.order) << "length " << length;
            EXPECT_TRUE(queue.isEmpty());
        }
}

// A ring of 4 holds at most three elements. The fourth push doubles it to 8 before inserting, and
// lays the elements out from slot 0 in pop order, with the priorities kept parallel to them.
TEST(PriorityQueue, GrowsOnThePushThatWouldFillIt) {
    CPriorityQueue<char, int> queue(4);
    queue.push('a', 1);
    queue.push('b', 3);
    queue.push('c', 2);
    EXPECT_EQ(queue.ringLength(), 4u); // holds three
    queue.push('d', 5);
    ASSERT_EQ(queue.ringLength(), 8u);
    EXPECT_EQ(queue.priorities.length(), 8u);
    EXPECT_EQ(queue.head, 0u);
    EXPECT_EQ(queue.tail, 4u);
    EXPECT_EQ(std::string(queue.items.data, 4), "dbca");
    EXPECT_EQ(queue.priorities[0], 5);
    EXPECT_EQ(queue.priorities[3], 1);

    // A ring of 1 holds nothing, so its first push grows it to 2.
    CPriorityQueue<char, int> one(1);
    one.push('x', 9);
    ASSERT_EQ(one.ringLength(), 2u);
    EXPECT_EQ(one.items[0], 'x');
    EXPECT_EQ(one.head, 0u);
    EXPECT_EQ(one.tail, 1u);

    // A queue made with no slots still accepts pushes and pops them highest first.
    CPriorityQueue<char, int> none(0);
    none.push('y', 1);
    none.push('z', 2);
    EXPECT_EQ(std::string(drain(none).data(), 2), "zy");
}

TEST(PriorityQueue, FrontInsertionWrapsBelowSlotZero) {
    CPriorityQueue<char, int> queue(8);
    // Insertion into an empty queue steps head back from 0, wrapping to slot 7.
    queue.push('a', 1); // an empty queue puts it before head
    EXPECT_EQ(queue.head, 7u);
    EXPECT_EQ(queue.items[7], 'a');
    // 'b' outranks 'a', so it also goes in front, and head moves to 6.
    queue.push('b', 5);
    EXPECT_EQ(queue.head, 6u);
    // 'c' has the lowest priority and goes at the back, past the wrap: it lands in slot 0 and tail
    // becomes 1.
    queue.push('c', 0); // behind: moves the shorter side across the wrap
    EXPECT_EQ(queue.tail, 1u);
    EXPECT_EQ(queue.items[0], 'c');
    char out = '?';
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out, 'b');
    EXPECT_EQ(std::string(drain(queue).data(), 2), "ac");
    EXPECT_FALSE(queue.pop(out));
    EXPECT_EQ(out, 'b'); // unchanged by a failed pop
}

// Mixed pushes and pops against a plain reference.
TEST(PriorityQueue, MatchesAStableOrderUnderRandomUse) {
    // A fixed seed keeps the sequence of pushes and pops the same on every run.
    std::mt19937 random(42);
    // Starting at length 3 makes the ring grow many times during the run.
    CPriorityQueue<int, int> queue(3);
    std::vector<std::pair<int, int>> reference; // (priority, element) in order
    int next = 0;
    for (int step = 0; step < 4000; ++step) {
        // Pushes about two times in three, and always pushes when nothing is waiting, so the pop
        // branch never meets an empty queue. Priorities run from -4 to 4, which gives many ties.
        if (random() % 3 != 0 || reference.empty()) {
            const int priority = int(random() % 9) - 4;
            queue.push(next, priority);
            // The new entry goes before the first entry of strictly lower priority, after every
            // equal one, which is the stable order the queue must match.
            auto at = std::find_if(reference.begin(), reference.end(),
                                   [&](const std::pair<int, int>& e) { return e.first < priority; });
            reference.insert(at, {priority, next});
            ++next;
        } else {
            int out = -1;
            ASSERT_TRUE(queue.pop(out));
            ASSERT_EQ(out, reference.front().second) << "step " << step;
            reference.erase(reference.begin());
        }
    }
    for (auto& expected : reference) {
        int out = -1;
        ASSERT_TRUE(queue.pop(out));
        EXPECT_EQ(out, expected.second);
    }
    EXPECT_TRUE(queue.isEmpty());
}
