/*
 * Registers a googletest listener when the program starts. The listener ends the process with exit
 * code 3 when one test runs 60 seconds without ending. It also provides ended(), which waits on a
 * thread's platform handle or, when there is none, only checks isActive. The listener callbacks
 * and the watcher thread share the test name, the running flag, a generation counter and a stop
 * flag under one mutex, and they wake the watcher through one condition variable. OnTestProgramEnd
 * sets the stop flag and joins the thread.
 */
#include "watchdog.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace ThreadTesting {

bool ended(System::CThread& thread, std::int32_t milliseconds) {
    // Without a handle there is nothing to wait on, so the answer comes at once and the time-out
    // is not used.
    if (!thread.handle)
        return !thread.isActive();
    // A time-out or any other wait result counts as not ended.
    return Platform::wait(thread.handle, milliseconds) == Platform::WaitResult::Signalled;
}

namespace {

// Ends the process when one test runs longer than the limit.
class Watchdog : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override {
        std::lock_guard<std::mutex> hold(mutex_);
        name_ = std::string(test.test_suite_name()) + "." + test.name();
        running_ = true;
        // If one test ends and the next starts within a single wait, the watcher sees the new
        // generation and restarts its 60 seconds for the new test.
        ++generation_;
        // The watcher is created at the first test and serves every later one.
        if (!thread_.joinable())
            thread_ = std::thread([this] { watch(); });
        changed_.notify_all();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        std::lock_guard<std::mutex> hold(mutex_);
        running_ = false;
        changed_.notify_all();
    }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> hold(mutex_);
        while (!stopping_) {
            if (!running_) {
                changed_.wait(hold);
                continue;
            }
            const unsigned generation = generation_;
            // The predicate guards against spurious wake-ups; false after the full period means
            // the same test is still running.
            const bool changed = changed_.wait_for(hold, std::chrono::seconds(60), [&] {
                return stopping_ || !running_ || generation_ != generation;
            });
            if (!changed) {
                std::fprintf(stderr, "watchdog: %s did not finish within 60 s\n", name_.c_str());
                // _exit skips stdio flushing and exit handlers, so the message is flushed by hand
                // first.
                std::fflush(stderr);
                _exit(3);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    std::string name_;
    bool running_ = false;
    bool stopping_ = false;
    unsigned generation_ = 0;
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

} // namespace

} // namespace ThreadTesting
