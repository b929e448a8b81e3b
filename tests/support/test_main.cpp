// Test main: installs the message capture sink first, so that no test can
// block on a dialog, then runs the tests. The GL driver runs without worker
// threads and without its on-disk shader cache: tests must not depend on, or
// write to, the user's cache, and a driver thread still ending when the leak
// checker stops the process at exit makes the checker itself crash.
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    Platform::installMessageCapture();
    testing::InitGoogleTest(&argc, argv);
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    return RUN_ALL_TESTS();
}
