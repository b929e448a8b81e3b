// Waiting for a completion context from many threads at once, some giving
// up after a short time while completions keep coming.
#include "general/thread_system.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::uint32_t waitersOf(System::CThreadPoolContext& context) {
    context.mutex.lock();
    const std::uint32_t waiters = context.waiters;
    context.mutex.release();
    return waiters;
}

} // namespace

// A waiter that gives up while another takes the last token must neither
// block on the pipe nor keep the workers from counting down.
TEST(CompletionWait, WaitersGivingUpNeverStallCompletions) {
    System::CThreadPoolContext context;
    std::atomic<bool> stop{false};
    std::vector<std::thread> waiters;
    for (int w = 0; w < 6; ++w)
        waiters.emplace_back([&, w] {
            while (!stop)
                context.waitForCompletion(w % 3);
        });
    for (int round = 0; round < 2000; ++round) {
        System::Detail::countIn(context, 1, &context, "test", "");
        for (int spin = 0; spin < 2000 && waitersOf(context) < 3; ++spin) {
        }
        System::Detail::countDown(context); // as a worker does
    }
    stop = true;
    for (auto& t : waiters)
        t.join();
    // Every waiter took a token or gave its place up: none is left over.
    EXPECT_EQ(context.waiters, 0u);
    std::uint32_t waiting = 1;
    ASSERT_TRUE(Platform::bytesWaiting(context.pipe.readEnd, waiting));
    EXPECT_EQ(waiting, 0u);
}
