/*
 * Checks the ASCII case helpers, the message box's capture sink and its standard-error path, and
 * quiet process exit. The last two run in child processes through EXPECT_EXIT, so their exits do
 * not end the test run.
 */
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

TEST(Ascii, ConvertsOnlyAsciiLetters) {
    // The byte \xc4 is outside ASCII and stays unchanged in both directions.
    char text[] = "Hello, W\xc4rld 42!";
    EXPECT_STREQ(Platform::asciiLowerInPlace(text), "hello, w\xc4rld 42!");
    EXPECT_STREQ(Platform::asciiUpperInPlace(text), "HELLO, W\xc4RLD 42!");
}

TEST(Ascii, ComparesWithoutCase) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc", "ABC", 0}, {"abc", "abd", -1}, {"B", "a", 1}, {"", "", 0}, {"ab", "abc", -1}, {"[", "a", -1},
    };
    for (const Case& c : cases) {
        const int r = Platform::asciiCompareNoCase(c.a, c.b);
        // Only the sign of the result is compared.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(MessageBox, CaptureSinkRecordsInsteadOfShowing) {
    // A capture sink must already be installed before this test runs.
    ASSERT_TRUE(Platform::messageCaptureInstalled());
    Platform::clearCapturedMessages();
    EXPECT_EQ(Platform::messageBox("caption", "text", Platform::MessageIconError), Platform::MessageResultOk);
    const auto messages = Platform::capturedMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "caption");
    EXPECT_EQ(messages[0].text, "text");
    EXPECT_EQ(messages[0].style, unsigned(Platform::MessageIconError));
    Platform::clearCapturedMessages();
}

TEST(MessageBox, WithoutCaptureGoesToStandardErrorWhenForced) {
    EXPECT_EXIT(
        {
            setenv("QUILLMERE_MESSAGES", "stderr", 1);
            Platform::removeMessageCapture();
            Platform::messageBox("cap", "shown on stderr", 0);
            Platform::terminateNow(3);
        },
        testing::ExitedWithCode(3), "\\[cap\\] shown on stderr");
}

TEST(Process, QuietExitFlushesAndReportsSuccess) {
    EXPECT_EXIT(
        {
            std::fputs("pending output", stderr);
            Platform::exitQuietly();
        },
        testing::ExitedWithCode(0), "pending output");
}
