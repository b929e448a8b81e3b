/*
 * Tests the exception record and its helpers. TCodeLocation turns a file, function and line into
 * display text, and CException combines such a location with a message into its text field.
 * Guarded throw, fatal and assertion routines are built on them. Location text keeps only the last
 * folder and file name after resolving ".." components, and fixed-size fields cut long inputs. The
 * death tests run fatal paths in child processes and match their stderr, installing their own
 * onFatal hook first where the message must be checked.
 */
#include "container/exception.h"

#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

TEST(CodeLocation, LocationTextNamesFolderAndFile) {
    struct Case {
        const char* file;
        const char* location;
    };
    // The location keeps the last two path components with whichever separator stood between them,
    // so mixed slashes stay as written, and a bare file name or an empty path gets no folder.
    const Case cases[] = {
        {"/home/build/src/container/array.h", "line 12 of container/array.h::find()"},
        {"a/b/c/d.cpp", "line 12 of c/d.cpp::find()"},
        {"/general/exception.cpp", "line 12 of general/exception.cpp::find()"},
        {"string/str_class.cpp", "line 12 of string/str_class.cpp::find()"},
        {"main.cpp", "line 12 of main.cpp::find()"},
        {"", "line 12 of ::find()"},
        {"c:\\work\\engine\\renderer.cpp", "line 12 of engine\\renderer.cpp::find()"},
        {"x\\y/z.h", "line 12 of y/z.h::find()"},
        {"x/y\\z.h", "line 12 of y\\z.h::find()"},
        // ".." components before the last two are resolved away.
        {"src/engine/renderer/../../geometry/../container/hashtable.h",
         "line 12 of container/hashtable.h::find()"},
        {"include/container/hashtable", "line 12 of container/hashtable::find()"},
    };
    for (const Case& c : cases) {
        // file keeps the very pointer passed in, while path and location are text the record
        // builds for itself.
        const TCodeLocation location(c.file, "find", 12);
        EXPECT_STREQ(location.location, c.location) << c.file;
        EXPECT_EQ(location.file, c.file);
        EXPECT_STREQ(location.function, "find");
        EXPECT_EQ(location.line, 12u);
    }
}

TEST(CodeLocation, PathResolvesParentComponents) {
    struct Case {
        const char* file;
        const char* path;
    };
    // path resolves each ".." against the component before it but keeps the rest of the path and
    // its separators.
    const Case cases[] = {
        {"a/b/../c/d.h", "a/c/d.h"},
        {"a/b/c/../../d/e.h", "a/d/e.h"},
        {"a\\b\\..\\c\\d.h", "a\\c\\d.h"},
        {"plain/path.h", "plain/path.h"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(TCodeLocation(c.file, "f", 1).path, c.path) << c.file;
}

// Paths and function names longer than the record are cut, never overrun.
TEST(CodeLocation, LongInputsAreCut) {
    const std::string longPath = std::string(700, 'p') + "/folder/file.cpp";
    const std::string longFunction(600, 'f');
    const TCodeLocation location(longPath.c_str(), longFunction.c_str(), 8);
    EXPECT_EQ(std::strlen(location.path), 511u);
    EXPECT_EQ(std::strlen(location.location), 511u);
    EXPECT_EQ(std::string(location.location, 8), "line 8 o");
    const CException error(location, "m");
    // The exception text is the prefix, the cut location and the quoted message, so its length is
    // their sum and no further cut applies.
    EXPECT_EQ(std::strlen(error.text), std::strlen("Exception in ") + 511 + std::strlen("\n\"m\""));
}

TEST(Exception, MessageLimits) {
    struct Case {
        size_t length;
        size_t kept;
    };
    // Messages keep at most 1999 characters; the 'z' at the end shows whether the tail survived,
    // since the expected text takes only the kept prefix.
    const Case cases[] = {{0, 0}, {5, 5}, {1999, 1999}, {2000, 1999}, {5000, 1999}};
    for (const Case& c : cases) {
        std::string message(c.length, 'x');
        if (c.length)
            message.back() = 'z';
        const CException error("dir/file.cpp", "fn", 3, message.c_str());
        EXPECT_EQ(std::strlen(error.message), c.kept) << c.length;
        EXPECT_EQ(std::string(error.text),
                  "Exception in line 3 of dir/file.cpp::fn()\n\"" + message.substr(0, c.kept) + "\"");
        // toString returns the same text as the text field.
        EXPECT_EQ(error.toString(), error.text);
    }
    const CException empty("f.cpp", "g", 1, "");
    EXPECT_STREQ(empty.text, "Exception in line 1 of f.cpp::g()\n\"\"");
}

TEST(Exception, CopyTakesBytesAsTheyAre) {
    CException error("f.cpp", "g", 1, "");
    // copy takes exactly the given number of bytes, embedded zero included, so the message reads
    // as "ab" while the bytes after it and a terminator after all five are still stored.
    error.copy("ab\0cd", 5);
    EXPECT_STREQ(error.message, "ab");
    EXPECT_EQ(std::memcmp(error.message, "ab\0cd", 6), 0);
    EXPECT_STREQ(error.text, "Exception in line 1 of f.cpp::g()\n\"ab\"");
}

// A record built from a location copies its path and text as they stand.
TEST(Exception, FromLocationKeepsItsTexts) {
    TCodeLocation location("a/b/c.cpp", "fn", 9);
    // The constructor below copies whatever the location's text fields hold at that moment instead
    // of rebuilding them from file and function.
    std::strcpy(location.location, "somewhere special");
    std::strcpy(location.path, "edited");
    const CException error(location, "boom");
    EXPECT_STREQ(error.location, "somewhere special");
    EXPECT_STREQ(error.path, "edited");
    EXPECT_STREQ(error.text, "Exception in somewhere special\n\"boom\"");

    struct Text {
        const char* c_str() const { return "sized text"; }
        unsigned Length() const { return 5; }
    };
    // For a text object, the constructor takes the first Length() characters from c_str(), here 5
    // of "sized text".
    const CException sized(location, Text());
    EXPECT_STREQ(sized.message, "sized");
}

TEST(Exception, GuardedThrowThrowsARecord) {
    // Each variant throws a heap CException pointer that the catch block must delete.
    for (int variant = 0; variant < 3; ++variant) {
        try {
            if (variant == 0)
                guardedThrow("x/y/z.cpp", "run", 40, "failed");
            else if (variant == 1)
                guardedThrow(TCodeLocation("x/y/z.cpp", "run", 40), "failed");
            else
                QUILL_THROW("failed");
            FAIL() << "nothing thrown";
        } catch (CException* error) {
            EXPECT_STREQ(error->message, "failed");
            if (variant < 2) {
                EXPECT_STREQ(error->location, "line 40 of y/z.cpp::run()");
            } else {
                // QUILL_THROW records the function it is expanded in, which for a gtest test body
                // is TestBody.
                EXPECT_STREQ(error->function, "TestBody");
            }
            delete error;
        }
    }
}

TEST(Exception, ComparisonMessages) {
    const char* names[] = {"i", "indices[i]", "vcnt"};
    const std::string values[] = {"1", "-2", "3"};
    // With one value the text is "(with i='1')", two are joined by "and", and three by commas with
    // a final ", and"; the count argument decides how many array entries are used.
    EXPECT_EQ(comparisonMessage("!(n%4)", names, values, 1), "!(n%4) (with i='1') evaluates to false");
    EXPECT_EQ(comparisonMessage("a<b", names, values, 2),
              "a<b (with i='1' and indices[i]='-2') evaluates to false");
    EXPECT_EQ(comparisonMessage("indices[i]<vcnt", names, values, 3),
              "indices[i]<vcnt (with i='1', indices[i]='-2', and vcnt='3') evaluates to false");
}

// The fatal road: the hook sees the record, then the process ends with 70.
void printingHook(const CException& error) {
    // Writes the record's text so the death test can match it on stderr.
    std::fprintf(stderr, "hook saw: %s", error.text);
}

TEST(ExceptionDeathTest, FatalCallsHookThenEndsWithStatus70) {
    // EXPECT_EXIT runs the block in a child process, so setting onFatal there does not affect
    // other tests.
    EXPECT_EXIT(
        {
            onFatal = printingHook;
            fatal(TCodeLocation("src/io/file.cpp", "open", 77), "cannot go on");
        },
        testing::ExitedWithCode(FatalExitStatus),
        "^hook saw: Exception in line 77 of io/file.cpp::open\\(\\)\n\"cannot go on\"$");
}

TEST(ExceptionDeathTest, FatalEndsEvenWhenHookReturnsAndWithoutFlushing) {
    // The hook returns normally and stderr is fully buffered with text pending. fatal must still
    // end with FatalExitStatus, and the pending text must never appear, so the exit does not flush
    // stdio buffers.
    EXPECT_EXIT(
        {
            onFatal = [](const CException&) {};
            static char buffer[256];
            std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
            std::fputs("still buffered", stderr);
            fatal(TCodeLocation("a.cpp", "f", 1), "x");
        },
        testing::ExitedWithCode(FatalExitStatus), "^$");
}

// Keeps the hook that was in force before the test replaced it, the default one, so
// reportCapturedBox can still call it.
FatalHook originalHook = nullptr;
void reportCapturedBox(const CException& error) {
    // Captured boxes are cleared first, so only those raised by the default hook are printed.
    Platform::clearCapturedMessages();
    originalHook(error);
    for (const Platform::CapturedMessage& box : Platform::capturedMessages())
        std::fprintf(stderr, "box [%s] style %u: %s", box.caption.c_str(), box.style, box.text.c_str());
}

TEST(ExceptionDeathTest, DefaultHookShowsFatalErrorBox) {
    // The default hook raises a message box captioned "Fatal Error" whose text begins with the
    // exception text; the platform capture makes that box visible on stderr for the regex.
    EXPECT_EXIT(
        {
            originalHook = onFatal;
            onFatal = reportCapturedBox;
            fatal(TCodeLocation("a/b.cpp", "f", 2), "bad");
        },
        testing::ExitedWithCode(FatalExitStatus),
        "^box \\[Fatal Error\\] style 16: Exception in line 2 of a/b.cpp::f\\(\\)");
}

void printMessage(const CException& error) {
    std::fputs(error.message, stderr);
}

// The failing assertions, each in a function of its own (the macros hold
// commas that the death-test macros would split).
void failCondition() {
    const int two = 2, three = 3;
    QUILL_ASSERT(two > three);
}
void failNotNull() {
    const int* none = nullptr;
    QUILL_ASSERT_NOT_NULL(none);
}
void failCompare1() {
    const unsigned count = 6;
    QUILL_ASSERT_COMPARE1(!(count % 4), count);
}
void failCompare2() {
    const int two = 2, three = 3;
    QUILL_ASSERT_COMPARE2(two > three, two, three);
}
void failCompare3() {
    const int two = 2, three = 3;
    QUILL_ASSERT_COMPARE3(two > three, two, three, -1);
}

TEST(ExceptionDeathTest, AssertionMessages) {
    struct Case {
        void (*fail)();
        const char* message;
    };
    // QUILL_ASSERT and QUILL_ASSERT_NOT_NULL put the condition text in brackets. The compare forms
    // use comparisonMessage with the argument texts as names, so the literal -1 appears as both
    // name and value.
    const Case cases[] = {
        {failCondition, "^\\[two > three\\] evaluates to false$"},
        {failNotNull, "^\\[none\\] evaluates to NULL$"},
        {failCompare1, "^!\\(count % 4\\) \\(with count='6'\\) evaluates to false$"},
        {failCompare2, "^two > three \\(with two='2' and three='3'\\) evaluates to false$"},
        {failCompare3, "^two > three \\(with two='2', three='3', and -1='-1'\\) evaluates to false$"},
    };
    // Each failing function runs in its own child with a hook that prints only the message, so the
    // anchored regex covers the whole output.
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                onFatal = printMessage;
                c.fail();
            },
            testing::ExitedWithCode(FatalExitStatus), c.message);
    }
    // Conditions that hold do nothing.
    const int two = 2, three = 3;
    // Holding conditions must neither throw nor end the process, or this test would fail here.
    QUILL_ASSERT(three > two);
    QUILL_ASSERT_NOT_NULL(&two);
    QUILL_ASSERT_COMPARE2(three > two, three, two);
}

void throwLate() {
    // QUILL_LOCATION supplies the location of this call.
    guardedThrow(QUILL_LOCATION, "late");
}

// After shutdown a guarded throw ends the process quietly with 0, flushing
// pending output first; nothing is thrown.
TEST(ExceptionDeathTest, GuardedThrowAfterShutdownEndsQuietly) {
    // With application_shutting_down set, guardedThrow flushes stderr and exits with status 0
    // instead of throwing. Neither " caught" nor " returned" is written, and the _Exit(3) is never
    // reached.
    EXPECT_EXIT(
        {
            static char buffer[256];
            std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
            std::fputs("pending", stderr);
            application_shutting_down = true;
            try {
                throwLate();
            } catch (CException*) {
                std::fputs(" caught", stderr);
            }
            std::fputs(" returned", stderr);
            std::fflush(stderr);
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "^pending$");
}

} // namespace
