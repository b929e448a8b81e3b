// The two blocking queues.
#include "general/thread_system.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using ThreadTesting::Patience;

// A reader waiting in read is woken by a write from another thread: the writer sleeps briefly
// first, so the read has to wait rather than find the element already queued.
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
    // A read with a timeout gives false on an empty queue instead of blocking.
    EXPECT_FALSE(queue.read(out, 10));

    std::thread writer([&] {
        Platform::sleep(5);
        queue.write(4);
    });
    EXPECT_TRUE(queue.read(out, Patience));
    EXPECT_EQ(out, 4);
    writer.join();
}

// The second argument of insertPrimary is a count. A count of 0 writes nothing and prints no
// trace, even with tracing on. A count of 3 appends three copies after the elements already
// queued, so the reads give 1, 2, 9, 9, 9.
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

// The reader folds each value into got as a decimal digit, so got records both order and
// completeness. Reading 1, 2, 3 gives ((0*10+1)*10+2)*10+3 = 123; a missing or swapped element
// gives another number.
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
    // Elements written inside a sequence post nothing to the available semaphore until
    // endSequence, so tryEnter(0) fails and the reader still has nothing.
    EXPECT_FALSE(queue.available.tryEnter(0));
    EXPECT_EQ(got, 0);
    queue.endSequence();
    reader.join();
    EXPECT_EQ(got, 123);

    // An empty sequence posts no count, so a reader is never woken with nothing to read.
    queue.beginSequence(); // an empty batch releases nothing
    queue.endSequence();
    EXPECT_FALSE(queue.available.tryEnter(0));
}

// Each trace line starts with the calling thread's id printed as a pointer, then the queue's
// address, then the operation in angle brackets. The whole output must match this exact sequence
// for one write and one read.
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

// The top-priority 't' is read first, then the two copies of 'x', then 'a' and 'b' in write order.
// The 'y' with count 0 adds nothing.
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
    // Within a batch the elements still come out by priority: 5 before -5.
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
    // Both queues start with a length of 2, so concurrent writes have to grow the ring while
    // readers take from it.
    constexpr int writers = 4, readers = 4, perWriter = 1500;
    System::CBlockingQueue<int> fifo(2); // small, so it grows under load
    System::CBlockingPriorityQueue<int> prioritised(2);
    for (int kind = 0; kind < 2; ++kind) {
        // Each value w*perWriter+i is unique and below writers*perWriter, so it indexes its own
        // counter. For example, writer 2 at i = 10 writes 3010.
        std::vector<std::atomic<int>> seen(writers * perWriter);
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back([&, w] {
                for (int i = 0; i < perWriter; ++i) {
                    const int value = w * perWriter + i;
                    if (kind == 0) {
                        // Every third FIFO write goes through a one-element batch, so the batch
                        // path and the plain write path run against each other.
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
                // Readers poll with a timeout of 20 and stop once the shared total reaches 6000,
                // so no reader stays blocked after the last value has been read.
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
        // A count of 0 means a value was lost, and a count of 2 means it was read twice.
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& n) { return n == 1; }))
            << "kind " << kind;
    }
}

// ---------------------------------------------------------------- exceptions

namespace {

// An element whose copies throw when they are taken from a poisoned one.
struct Fragile {
    int value = 0;
    bool poisoned = false;

    Fragile() = default;
    Fragile(int v, bool poisoned_ = false) : value(v), poisoned(poisoned_) {}
    // The poisoned flag is not copied. A copy taken from a poisoned element is clean, so only a
    // copy whose source is poisoned can throw.
    Fragile(const Fragile& other) : value(other.value) { check(other); }
    Fragile& operator=(const Fragile& other) {
        check(other);
        value = other.value;
        return *this;
    }
    static void check(const Fragile& source) {
        if (source.poisoned)
            throw std::runtime_error("copy failed");
    }
};

// The priority queue's write needs a priority, so every element goes in at priority 1.
template <typename Q> void writeTo(Q& queue, const Fragile& element) {
    if constexpr (std::is_same_v<Q, System::CBlockingQueue<Fragile>>)
        queue.write(element);
    else
        queue.write(element, 1);
}

template <typename Q> void appendTo(Q& queue, const Fragile& element) {
    if constexpr (std::is_same_v<Q, System::CBlockingQueue<Fragile>>)
        queue.writeElement(element);
    else
        queue.writeElement(element, 1);
}

// Whether another thread can take the mutex at once.
bool freeForOthers(System::CMutex& mutex) {
    bool taken = false;
    std::thread other([&] {
        taken = mutex.tryLock();
        if (taken)
            mutex.release();
    });
    other.join();
    return taken;
}

template <typename Q> class BlockingQueues : public testing::Test {};
using BlockingQueueKinds =
    testing::Types<System::CBlockingQueue<Fragile>, System::CBlockingPriorityQueue<Fragile>>;
TYPED_TEST_SUITE(BlockingQueues, BlockingQueueKinds);

} // namespace

// A copy that throws inside a locked operation leaves the mutex free and
// the queue usable, with nothing readable that is not there.
TYPED_TEST(BlockingQueues, ThrowingCopyLeavesTheLockFree) {
    TypeParam queue(2);
    // This element is queued before any throw, and it must still be readable at the end.
    writeTo(queue, Fragile(5)); // waiting elements must survive
    const std::function<void()> operations[] = {
        [&] { writeTo(queue, Fragile(1, true)); },
        [&] { queue.insertPrimary(Fragile(2, true), 3); },
        [&] {
            // The expected values below need element 3, appended before the throw, to become
            // readable once the exception leaves the batch's scope.
            System::CQueueBatch<TypeParam> batch(queue);
            appendTo(queue, Fragile(3));
            appendTo(queue, Fragile(4, true));
        },
    };
    int index = 0;
    for (const auto& operation : operations) {
        EXPECT_THROW(operation(), std::runtime_error) << "operation " << index;
        // After each throw the queue's access mutex must not still be held.
        EXPECT_TRUE(freeForOthers(queue.access)) << "operation " << index;
        ++index;
    }
    // What went in before a throw is readable, and nothing else.
    Fragile out;
    std::multiset<int> values;
    while (queue.read(out, 0))
        values.insert(out.value);
    // Only 5 and 3 were stored; elements 1, 2 and 4 threw while being copied in.
    EXPECT_EQ(values, (std::multiset<int>{3, 5}));
    // The queue still accepts writes and returns them after the throws.
    writeTo(queue, Fragile(7));
    ASSERT_TRUE(queue.read(out, 0));
    EXPECT_EQ(out.value, 7);
    EXPECT_FALSE(queue.read(out, 0));
}
