// Test main: installs the message capture sink first, so that no test can
// block on a dialog, then runs the tests.
#include "platform/message_box.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    Platform::installMessageCapture();
    testing::InitGoogleTest(&argc, argv);
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    return RUN_ALL_TESTS();
}
