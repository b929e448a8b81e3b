// The sorted priority ring and the two blocking queues.
#include "general/thread_system.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

using ThreadTesting::Patience;

namespace {

template <typename T, typename P> std::vector<T> drain(CPriorityQueue<T, P>& queue) {
    std::vector<T> out;
    T value;
    while (queue.pop(value))
        out.push_back(value);
    return out;
}

} // namespace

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

    CPriorityQueue<char, int> one(1);
    one.push('x', 9);
    ASSERT_EQ(one.ringLength(), 2u);
    EXPECT_EQ(one.items[0], 'x');
    EXPECT_EQ(one.head, 0u);
    EXPECT_EQ(one.tail, 1u);

    CPriorityQueue<char, int> none(0);
    none.push('y', 1);
    none.push('z', 2);
    EXPECT_EQ(std::string(drain(none).data(), 2), "zy");
}

TEST(PriorityQueue, FrontInsertionWrapsBelowSlotZero) {
    CPriorityQueue<char, int> queue(8);
    queue.push('a', 1); // an empty queue puts it before head
    EXPECT_EQ(queue.head, 7u);
    EXPECT_EQ(queue.items[7], 'a');
    queue.push('b', 5);
    EXPECT_EQ(queue.head, 6u);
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
    std::mt19937 random(42);
    CPriorityQueue<int, int> queue(3);
    std::vector<std::pair<int, int>> reference; // (priority, element) in order
    int next = 0;
    for (int step = 0; step < 4000; ++step) {
        if (random() % 3 != 0 || reference.empty()) {
            const int priority = int(random() % 9) - 4;
            queue.push(next, priority);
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

TEST(BlockingQueue, ReadsInWriteOrderAndWaitsWhenEmpty) {
    System::CBlockingQueue<int> queue;
    EXPECT_EQ(queue.length(), 1024u);
    queue << 1;
    queue.write(2);
    queue.write(3);
    int out = 0;
    for (int expected : {1, 2, 3}) {
        queue >> out;
        EXPECT_EQ(out, expected);
    }
    EXPECT_FALSE(queue.read(out, 10));

    std::thread writer([&] {
        Platform::sleep(5);
        queue.write(4);
    });
    EXPECT_TRUE(queue.read(out, Patience));
    EXPECT_EQ(out, 4);
    writer.join();
}

TEST(BlockingQueue, InsertPrimaryComesAfterWhatIsQueued) {
    System::CBlockingQueue<int> queue;
    queue.write(1);
    queue.write(2);
    testing::internal::CaptureStdout();
    System::report_kernel_activity = true;
    queue.insertPrimary(9, 0); // nothing, no trace
    System::report_kernel_activity = false;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    queue.insertPrimary(9, 3);
    int out;
    for (int expected : {1, 2, 9, 9, 9}) {
        ASSERT_TRUE(queue.read(out, 0));
        EXPECT_EQ(out, expected);
    }
    EXPECT_FALSE(queue.read(out, 0));
}

TEST(BlockingQueue, BatchBecomesReadableAtItsEnd) {
    System::CBlockingQueue<int> queue;
    std::atomic<int> got{0};
    std::thread reader([&] {
        int out;
        for (int i = 0; i < 3; ++i)
            if (queue.read(out, Patience))
                got = got * 10 + out;
    });
    queue.beginSequence();
    queue.writeElement(1);
    queue.writeElement(2);
    queue.writeElement(3);
    EXPECT_FALSE(queue.available.tryEnter(0));
    EXPECT_EQ(got, 0);
    queue.endSequence();
    reader.join();
    EXPECT_EQ(got, 123);

    queue.beginSequence(); // an empty batch releases nothing
    queue.endSequence();
    EXPECT_FALSE(queue.available.tryEnter(0));
}

TEST(BlockingQueue, TraceLinesOfAWriteAndARead) {
    System::CBlockingQueue<int> queue;
    testing::internal::CaptureStdout();
    System::report_kernel_activity = true;
    queue.write(5);
    int out;
    queue.read(out);
    System::report_kernel_activity = false;
    const std::string text = testing::internal::GetCapturedStdout();
    std::ostringstream prefix;
    prefix << reinterpret_cast<const void*>(std::uintptr_t(Platform::currentThreadId()))
           << " (this=" << &queue << ")<";
    const std::string p = prefix.str();
    EXPECT_EQ(text, p + "write>: attempting to write element\n" + p + "write>: writing element\n" + p +
                        "write>: releasing semaphore by one\n" + p + "write>: returning\n" + p +
                        "read>: attempting to read element\n" + p + "read>: semaphore not negative\n" + p +
                        "read>: retrieving element\n" + p + "read>: returning\n");
}

TEST(BlockingPriorityQueue, ReadsByPriorityAndInsertPrimaryGoesFirst) {
    System::CBlockingPriorityQueue<char> queue(4);
    queue.write('a', 3);
    queue.write('t', 0x7FFFFFFF);
    queue.write('b', 3);
    queue.insertPrimary('x', 2);
    queue.insertPrimary('y', 0);
    std::string order;
    char out;
    while (queue.read(out, 0))
        order += out;
    EXPECT_EQ(order, "txxab");

    queue.beginSequence();
    queue.writeElement('l', -5);
    queue.writeElement('h', 5);
    EXPECT_FALSE(queue.read(out, 0)); // not readable before the batch ends
    queue.endSequence();
    queue >> out;
    EXPECT_EQ(out, 'h');
    queue >> out;
    EXPECT_EQ(out, 'l');
}

// Many writers and readers: every element is read exactly once.
TEST(BlockingQueue, ManyWritersAndReadersLoseAndRepeatNothing) {
    constexpr int writers = 4, readers = 4, perWriter = 1500;
    System::CBlockingQueue<int> fifo(2); // small, so it grows under load
    System::CBlockingPriorityQueue<int> prioritised(2);
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<std::atomic<int>> seen(writers * perWriter);
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back([&, w] {
                for (int i = 0; i < perWriter; ++i) {
                    const int value = w * perWriter + i;
                    if (kind == 0) {
                        if (i % 3 == 0) {
                            fifo.beginSequence();
                            fifo.writeElement(value);
                            fifo.endSequence();
                        } else
                            fifo.write(value);
                    } else
                        prioritised.write(value, i % 7);
                }
            });
        std::atomic<int> total{0};
        for (int r = 0; r < readers; ++r)
            threads.emplace_back([&] {
                int value = 0;
                while (total < writers * perWriter) {
                    const bool got = kind == 0 ? fifo.read(value, 20) : prioritised.read(value, 20);
                    if (got) {
                        ++seen[value];
                        ++total;
                    }
                }
            });
        for (auto& t : threads)
            t.join();
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& n) { return n == 1; }))
            << "kind " << kind;
    }
}
