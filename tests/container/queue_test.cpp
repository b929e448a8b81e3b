#include "container/queue.h"

#include "support/counted.h"
#include "support/memory_stream.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace {

std::vector<int> drain(CQueue<int>& queue) {
    std::vector<int> out;
    int v;
    while (queue.pop(v))
        out.push_back(v);
    return out;
}

TEST(Queue, LengthOneGrowsOnFirstPush) {
    CQueue<int> queue(1);
    EXPECT_TRUE(queue.isEmpty());
    queue.push(5);
    EXPECT_EQ(queue.length(), 2u);
    EXPECT_FALSE(queue.isEmpty());
    EXPECT_EQ(drain(queue), std::vector<int>{5});
    EXPECT_TRUE(queue.isEmpty());
}

TEST(Queue, FillingPushDoubles) {
    CQueue<int> queue(4);
    for (int i = 1; i <= 3; ++i)
        queue << i;
    EXPECT_EQ(queue.length(), 4u);
    queue << 4;
    EXPECT_EQ(queue.length(), 8u);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(queue[i], int(i) + 1);
    EXPECT_EQ(drain(queue), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(queue.length(), 8u);
}

TEST(Queue, WrapAroundAcrossGrowth) {
    CQueue<int> queue(4);
    for (int i = 0; i < 3; ++i)
        queue.push(i);
    int v = -1;
    EXPECT_TRUE(queue >> v);
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(queue >> v);
    EXPECT_EQ(v, 1);
    for (int i = 3; i < 8; ++i)
        queue.push(i); // wraps, then fills the ring
    EXPECT_EQ(queue.length(), 8u);
    EXPECT_EQ(drain(queue), (std::vector<int>{2, 3, 4, 5, 6, 7}));
}

TEST(Queue, PopOnEmptyLeavesOutput) {
    CQueue<int> queue(1024);
    int v = 42;
    EXPECT_FALSE(queue.pop(v));
    EXPECT_FALSE(queue >> v);
    EXPECT_EQ(v, 42);
    for (int i = 0; i < 100; ++i)
        queue.push(i);
    EXPECT_EQ(drain(queue).size(), 100u);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.length(), 1024u);
}

// A queue made without storage accepts its first push.
TEST(Queue, NoStorageStartsARing) {
    CQueue<int> queue(0);
    EXPECT_TRUE(queue.isEmpty());
    int v = 3;
    EXPECT_FALSE(queue.pop(v));
    queue.push(1);
    queue.push(2);
    EXPECT_EQ(drain(queue), (std::vector<int>{1, 2}));
}

// Pushing a value that lives in the ring itself while the ring grows.
TEST(Queue, PushOwnSlotWhileGrowing) {
    CQueue<Counted> queue(2);
    queue.push(Counted(7));
    queue.push(*queue.readPos);
    Counted out;
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out.value, 7);
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out.value, 7);
}

// Reading a serial form into a queue leaves it empty over the new storage.
TEST(Queue, DeserializeRestartsTheRing) {
    CQueue<int> queue(2);
    queue << 1;
    MemoryReadStream stream({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
    ASSERT_TRUE(queue.deserialize(stream, ISerializable::OwnCount));
    EXPECT_EQ(queue.length(), 3u);
    EXPECT_TRUE(queue.isEmpty());
    queue << 8 << 9 << 10;
    EXPECT_EQ(drain(queue), (std::vector<int>{8, 9, 10}));
}

// Random pushes and pops against std::deque; the length only doubles.
TEST(Queue, MatchesReferenceModel) {
    Counted::reset();
    {
        std::mt19937 random(4711);
        CQueue<Counted> queue(3);
        std::deque<int> model;
        unsigned length = 3;
        for (int step = 0; step < 50000; ++step) {
            const bool growing = (step / 2000) % 2 == 0;
            if (random() % 100 < (growing ? 60u : 40u)) {
                const int value = int(random());
                if (model.size() + 1 == length)
                    length *= 2;
                queue.push(Counted(value));
                model.push_back(value);
            } else {
                Counted out(-5);
                const bool popped = queue.pop(out);
                ASSERT_EQ(popped, !model.empty());
                if (popped) {
                    ASSERT_EQ(out.value, model.front());
                    model.pop_front();
                } else {
                    ASSERT_EQ(out.value, -5);
                }
            }
            ASSERT_EQ(queue.isEmpty(), model.empty());
            ASSERT_EQ(queue.length(), length);
            ASSERT_EQ(Counted::alive(), int(length));
        }
    }
    EXPECT_EQ(Counted::alive(), 0);
}

} // namespace
