/*
 * Tests CQueue, a FIFO ring that holds at most one less than its length and doubles its length on
 * the push that would fill it. pop() returns false on an empty queue and leaves its output alone,
 * and popping never shrinks the ring. deserialize() reads a 4-byte count (low byte first) and that
 * many elements, replacing the storage. A successful read leaves the queue empty over the new
 * slots; a failed one keeps the waiting values.
 */
#include "container/queue.h"

#include "support/counted.h"
#include "support/memory_stream.h"

#include <gtest/gtest.h>

#include <deque>
#include <new>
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

// A ring of length 1 can hold no value, so the first push grows it to 2.
TEST(Queue, LengthOneGrowsOnFirstPush) {
    CQueue<int> queue(1);
    EXPECT_TRUE(queue.isEmpty());
    queue.push(5);
    EXPECT_EQ(queue.length(), 2u);
    EXPECT_FALSE(queue.isEmpty());
    EXPECT_EQ(drain(queue), std::vector<int>{5});
    EXPECT_TRUE(queue.isEmpty());
}

// Three values fill a ring of four; the fourth push doubles it. operator[] indexes from the oldest
// waiting value, and draining keeps the length at 8.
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

// After two pops reading starts at slot 2, so the following pushes wrap past the end. The push
// that would fill the ring grows it without changing the order.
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

// A hundred values fit in 1024 slots, so the length never changes.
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
    // readPos points at the one stored value, and this push grows the ring of 2 while its argument
    // still refers into the old storage. The test expects the value 7 to come out twice.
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
    // Count 3 followed by the ints 1, 2 and 3. The queue takes three slots from the read, but none
    // of the read values are waiting afterwards.
    MemoryReadStream stream({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
    ASSERT_TRUE(queue.deserialize(stream, ISerializable::OwnCount));
    EXPECT_EQ(queue.length(), 3u);
    EXPECT_TRUE(queue.isEmpty());
    // Three pushes into a ring of 3 make it grow on the third.
    queue << 8 << 9 << 10;
    EXPECT_EQ(drain(queue), (std::vector<int>{8, 9, 10}));
}

// The serial form of count ints 100, 101, ..., cut short by cutBytes.
std::vector<unsigned char> intForm(unsigned count, unsigned cutBytes = 0) {
    // Word 0 is the count and words 1 to count are 100, 101, and so on, each written low byte
    // first. For example, intForm(2) is 12 bytes (2, 100, 101), and cutBytes trims from the end.
    std::vector<unsigned char> bytes;
    for (unsigned word = 0; word <= count; ++word) {
        const unsigned value = word == 0 ? count : 99 + word;
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
    bytes.resize(bytes.size() - cutBytes);
    return bytes;
}

// A successful read leaves the queue empty over its slots, whatever storage
// it kept; a failed one leaves the waiting values as they were.
TEST(Queue, ReadReplacesTheWaitingValuesOnlyWhenItSucceeds) {
    struct Case {
        const char* what;
        unsigned length;
        unsigned passedThrough; // pushed and popped first, to move the ring
        unsigned waiting;
        std::vector<unsigned char> form;
        bool reads;
    };
    // Each case first moves the ring's position, then leaves some values waiting before the read.
    // The truncated forms and the form with only two bytes of count must fail.
    const Case cases[] = {
        {"same length, one waiting", 4, 0, 1, intForm(4), true},
        {"same length, ring wrapped", 4, 3, 2, intForm(4), true},
        {"same length, ring full", 4, 1, 3, intForm(4), true},
        {"same length, none waiting", 4, 2, 0, intForm(4), true},
        {"length one", 1, 0, 0, intForm(1), true},
        {"shorter, ring wrapped", 8, 7, 3, intForm(3), true},
        {"longer", 2, 1, 1, intForm(5), true},
        {"length 0", 4, 1, 2, intForm(0), true},
        {"same length, truncated", 4, 3, 2, intForm(4, 1), false},
        {"longer, truncated", 4, 0, 3, intForm(6, 4), false},
        {"count cut off", 4, 2, 1, {4, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQueue<int> queue(c.length);
        int value;
        for (unsigned i = 0; i < c.passedThrough; ++i) {
            queue << -1;
            ASSERT_TRUE(queue.pop(value));
        }
        std::vector<int> waiting;
        for (unsigned i = 0; i < c.waiting; ++i) {
            queue << int(i) + 1;
            waiting.push_back(int(i) + 1);
        }
        ASSERT_EQ(queue.length(), c.length);
        const int* storage = queue.data;

        MemoryReadStream stream(c.form);
        ASSERT_EQ(queue.deserialize(stream, ISerializable::OwnCount), c.reads);
        if (!c.reads) {
            EXPECT_EQ(queue.data, storage);
            EXPECT_EQ(queue.length(), c.length);
            EXPECT_EQ(drain(queue), waiting);
            continue;
        }
        // The count is taken from the first byte alone, which holds because every count here is
        // below 256.
        const unsigned count = unsigned(c.form[0]);
        EXPECT_EQ(queue.length(), count);
        EXPECT_TRUE(queue.isEmpty());
        // The ring works over the slots read, through a wrap and a growth.
        std::vector<int> pushed;
        // count + 3 pushes make the ring wrap and then grow over the slots that were read.
        for (int i = 0; i < int(count) + 3; ++i) {
            queue << 50 + i;
            pushed.push_back(50 + i);
        }
        EXPECT_EQ(drain(queue), pushed);
    }
}

// An element whose assignment can be made to fail, read in its own form.
struct FailingAssignment : ISerializable {
    // At 0 the next assignment throws std::bad_alloc; a positive value counts down once per
    // assignment.
    static int assignmentsLeft; // negative: never fails
    int value = 0;

    FailingAssignment() = default;
    FailingAssignment(const FailingAssignment&) = default;
    FailingAssignment& operator=(const FailingAssignment& other) {
        if (assignmentsLeft == 0)
            throw std::bad_alloc();
        if (assignmentsLeft > 0)
            --assignmentsLeft;
        value = other.value;
        return *this;
    }

    unsigned int serialSize(bool) const override { return 4; }
    bool serialize(IWriteStream& stream, bool) const override { return stream.write(&value, 4); }
    bool deserialize(IReadStream& stream, unsigned int) override { return stream.read(&value, 4); }
};
int FailingAssignment::assignmentsLeft = -1;

// A read that throws after the storage was replaced must not leave the ring
// pointing into the storage that was released.
TEST(Queue, ThrowingReadIntoNewStorageRestartsTheRing) {
    CQueue<FailingAssignment> queue(2);
    queue.push(FailingAssignment());
    const FailingAssignment* storage = queue.data;
    // The first element assignment during the read throws, after storage for three elements has
    // been made. The test then expects the ring to be restarted over that new storage: empty, with
    // readPos at data and ringEnd at data + 3.
    FailingAssignment::assignmentsLeft = 0;
    MemoryReadStream stream(intForm(3));
    EXPECT_THROW(queue.deserialize(stream, ISerializable::OwnCount), std::bad_alloc);
    // Put back to never fail, so later assignments in this test work.
    FailingAssignment::assignmentsLeft = -1;
    ASSERT_NE(queue.data, storage);
    EXPECT_EQ(queue.length(), 3u);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.readPos, queue.data);
    EXPECT_EQ(queue.ringEnd, queue.data + 3);
    FailingAssignment in, out;
    in.value = 6;
    queue.push(in);
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out.value, 6);
}

// Random pushes and pops against std::deque; the length only doubles.
TEST(Queue, MatchesReferenceModel) {
    // The counter is cleared so that alive() counts only this test's objects.
    Counted::reset();
    {
        std::mt19937 random(4711);
        CQueue<Counted> queue(3);
        std::deque<int> model;
        unsigned length = 3;
        for (int step = 0; step < 50000; ++step) {
            // The run switches every 2000 steps between 60% and 40% pushes, so the queue grows and
            // then empties in turn.
            const bool growing = (step / 2000) % 2 == 0;
            if (random() % 100 < (growing ? 60u : 40u)) {
                const int value = int(random());
                // The model doubles length on the push that would make the waiting count equal the
                // length.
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
            // Every slot holds one live Counted whether or not a value waits in it, so the live
            // count always equals the length.
            ASSERT_EQ(Counted::alive(), int(length));
        }
    }
    EXPECT_EQ(Counted::alive(), 0);
}

} // namespace
