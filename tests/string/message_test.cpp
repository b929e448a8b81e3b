/*
 * Exercises message boxes, the traced-string check and cursor positioning, against a platform
 * layer that records boxes instead of showing them. The Messages fixture empties that record
 * before and after each test and clears the tracer's globals. only() pulls out the single message
 * a call should have produced. For gotoxy, standard output is pointed at a pipe or pseudo-terminal
 * with dup2, and the bytes written there are read back.
 */
#include "string/message.h"

#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

class Messages : public testing::Test {
protected:
    void SetUp() override { Platform::clearCapturedMessages(); }
    // Resetting the tracer's two globals keeps a later test from checking a pointer to a destroyed
    // local string.
    void TearDown() override {
        Platform::clearCapturedMessages();
        traced_string_address = nullptr;
        GLOBAL_TRACED_ORIGINAL_ADDR = nullptr;
    }

    // Expects exactly one recorded message and clears the record. When none exists it returns a
    // placeholder, so the caller's field checks fail instead of reading from an empty vector.
    static Platform::CapturedMessage only() {
        const auto messages = Platform::capturedMessages();
        EXPECT_EQ(messages.size(), 1u);
        Platform::clearCapturedMessages();
        return messages.empty() ? Platform::CapturedMessage{"<none>", "<none>", 0xFFFFFFFFu} : messages[0];
    }
};

// Runs action with standard output on the given descriptor.
void withStandardOutput(int fd, const std::function<void()>& action) {
    // Flushing first sends output that is already buffered to the real standard output. The flush
    // after the action pushes its output into fd before the saved descriptor is restored.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    // If dup fails, ASSERT returns from this function before stdout is touched.
    ASSERT_GE(saved, 0);
    dup2(fd, STDOUT_FILENO);
    action();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

// Whatever arrives on fd within a second, up to `expected` bytes.
std::string readAvailable(int fd, size_t expected) {
    std::string got;
    char chunk[64];
    // Stops at the expected byte count, after a second with nothing to read, at end of file, or on
    // a read error. With expected 0 it reads nothing and returns "".
    while (got.size() < expected) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            break;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        got.append(chunk, size_t(n));
    }
    return got;
}

} // namespace

// A null caption falls back to "message", or "error" for ErrMessage, while an empty CString
// caption is used as given. A null text shows as "".
TEST_F(Messages, EveryBoxHasItsCaptionTextAndOnlyAnOkButton) {
    struct Case {
        std::function<int()> show;
        const char* caption;
        const char* text;
    } cases[] = {
        {[] { return ErrMessage("boom"); }, "error", "boom"},
        {[] { return ErrMessage(CString()); }, "error", ""},
        {[] { return ErrMessage(static_cast<const char*>(nullptr)); }, "error", ""},
        {[] { return ShowMessage("note"); }, "message", "note"},
        {[] { return ShowMessage(CString("note")); }, "message", "note"},
        {[] { return ShowString(CStringTemplate<char>("shared")); }, "message", "shared"},
        {[] { return displayMessage(nullptr, "x"); }, "message", "x"},
        {[] { return displayMessage("Title", "x"); }, "Title", "x"},
        {[] { return displayMessage("Title", CString("y")); }, "Title", "y"},
        {[] { return displayMessage(nullptr, CString("y")); }, "message", "y"},
        {[] { return displayMessage(nullptr, CStringTemplate<char>("z")); }, "message", "z"},
        {[] { return displayMessage("Title", CStringTemplate<char>("z")); }, "Title", "z"},
        {[] { return displayMessage(CString("Cap"), CString("t")); }, "Cap", "t"},
        {[] { return displayMessage(CString(), CString("t")); }, "", "t"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.show(), Platform::MessageResultOk) << c.caption << ": " << c.text;
        const Platform::CapturedMessage shown = only();
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.style, unsigned(Platform::MessageOk));
    }
}

TEST_F(Messages, TracerReportsAMissingOrMovedString) {
    // With no traced string registered, the check reports an error.
    checkTracedString("ctx");
    Platform::CapturedMessage shown = only();
    EXPECT_EQ(shown.caption, "error");
    EXPECT_EQ(shown.text, "Checking non-created string");

    CString traced("watched");
    traced_string_address = &traced;
    // Recording the current text address marks the string as unchanged, so the following check
    // shows nothing.
    GLOBAL_TRACED_ORIGINAL_ADDR = traced.c_str();
    checkTracedString("ctx");
    EXPECT_TRUE(Platform::capturedMessages().empty());

    // The append moves the text, so its address no longer matches. The report is a plain message
    // with the context after a newline.
    traced += " and grown";
    checkTracedString("after append");
    shown = only();
    EXPECT_EQ(shown.caption, "message");
    EXPECT_EQ(shown.text, "Traced string has been modified\nafter append");
}

TEST_F(Messages, MemorySystemCheckIsNotSupported) {
    EXPECT_STREQ(checkMemorySystem().c_str(), "not supported");
}

TEST(Gotoxy, FailsWhenStandardOutputIsNotATerminal) {
    int ends[2];
    // A pipe is not a terminal, so gotoxy must fail. Closing the write end lets the read reach end
    // of file and return "", which shows that nothing was written.
    ASSERT_EQ(pipe(ends), 0);
    bool moved = true;
    withStandardOutput(ends[1], [&] { moved = gotoxy(1, 1); });
    close(ends[1]);
    EXPECT_FALSE(moved);
    EXPECT_EQ(readAvailable(ends[0], 1), "");
    close(ends[0]);
}

TEST(Gotoxy, MovesATerminalCursorWithSixteenBitCoordinates) {
    // A pseudo-terminal pair makes standard output a terminal; escapes written to the slave side
    // are read back from the master.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0) << "no pseudo-terminal available";
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);

    // Coordinates are zero-based, and the escape gives row then column, one-based: (2,3) yields
    // row 4, column 3. Only the low 16 bits count, so 65543 and 131073 act as 7 and 1. 40000 reads
    // as 40000 - 65536 = -25536 and is refused like -1.
    struct Case {
        int x;
        int y;
        bool moved;
        const char* escape;
    } cases[] = {
        {0, 0, true, "\x1b[1;1H"}, {2, 3, true, "\x1b[4;3H"}, {65536 + 7, 131072 + 1, true, "\x1b[2;8H"},
        {-1, 0, false, ""},        {0, 40000, false, ""}, // negative as a 16-bit value
    };
    for (const Case& c : cases) {
        // Starting from the wrong result catches a call that never assigns.
        bool moved = !c.moved;
        withStandardOutput(terminal, [&] { moved = gotoxy(c.x, c.y); });
        EXPECT_EQ(moved, c.moved) << c.x << "," << c.y;
        EXPECT_EQ(readAvailable(master, std::strlen(c.escape)), c.escape) << c.x << "," << c.y;
    }
    close(terminal);
    close(master);
}
