/*
 * Tests CLog, a logger bound to a file in the fixture's temporary directory. The file is opened on
 * the first write, then either emptied or appended to, and each write reaches the file at once. At
 * line start the current indent level is written as tabs, and an optional time stamp follows those
 * tabs. Closed, unbound or failed logs write nothing. Short writes make log() return false, except
 * a short time-stamp write, which is fatal. isDigits and isTimeStamp check the stamp's layout, and
 * reportToStandardError lets a death test match the fatal message on stderr.
 */
#include "io/log.h"

#include "container/exception.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace {

using LogTest = TempDirTest;

// True only when count decimal digits start at from. A range running past the text fails, and a
// count of 0 inside the text passes.
bool isDigits(const std::string& text, std::size_t from, std::size_t count) {
    if (from + count > text.size())
        return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// "[2024 March 05. 17:04:09] "
bool isTimeStamp(const std::string& text) {
    static const char* const months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    // The size of at least 7 makes text[5] and the month comparison at offset 6 valid before
    // anything else is read.
    if (text.size() < 7 || text.compare(0, 1, "[") != 0 || !isDigits(text, 1, 4) || text[5] != ' ')
        return false;
    for (const char* month : months) {
        const std::string name = month;
        // The first month name found at offset 6 decides the result: after it the rest of the
        // layout must match exactly, with no trailing text.
        if (text.compare(6, name.size(), name) != 0)
            continue;
        // p is the index just past the month name. For "March", p is 11, and the tail " 05.
        // 17:04:09] " has 15 characters, so the whole stamp must be 26 long.
        const std::size_t p = 6 + name.size();
        return text.size() == p + 15 && text[p] == ' ' && isDigits(text, p + 1, 2) &&
               text.compare(p + 3, 2, ". ") == 0 && isDigits(text, p + 5, 2) && text[p + 7] == ':' &&
               isDigits(text, p + 8, 2) && text[p + 10] == ':' && isDigits(text, p + 11, 2) &&
               text.compare(p + 13, 2, "] ") == 0;
    }
    return false;
}

// Matches the onFatal handler type; it prints the exception text so the death test can match it on
// stderr.
void reportToStandardError(const CException& error) {
    std::fputs(error.toString(), stderr);
}

} // namespace

// Construction alone neither creates nor empties a file. The true flag empties the file only when
// the first write opens it, and log() adds no line feed.
TEST_F(LogTest, FileIsCreatedByTheFirstWriteOnly) {
    writeFile("old.log", "from an earlier run\n");
    {
        CLog unused("never.log", true);
        CLog log("old.log", true);
        EXPECT_TRUE(log.isActive());
        EXPECT_EQ(readFile("old.log"), "from an earlier run\n");
        EXPECT_TRUE(log.log("new"));
    }
    EXPECT_FALSE(fileExists("never.log"));
    EXPECT_EQ(readFile("old.log"), "new");
}

// With false, the first write opens the file for appending.
TEST_F(LogTest, AppendModeKeepsEarlierContent) {
    writeFile("kept.log", "first\n");
    {
        CLog log("kept.log", false);
        log << "second" << StrStream::nl;
    }
    EXPECT_EQ(readFile("kept.log"), "first\nsecond\n");
}

// readFile runs while the log is still open, so each write must already be flushed. indent(2)
// writes two spaces, not tabs.
TEST_F(LogTest, EveryWriteReachesTheFileAtOnce) {
    CLog log("live.log", true);
    log << "a";
    EXPECT_EQ(readFile("live.log"), "a");
    log << CString("b") << StrStream::nl;
    EXPECT_EQ(readFile("live.log"), "ab\n");
    log << indent(2);
    EXPECT_EQ(readFile("live.log"), "ab\n  ");
}

// Each case writes to a fresh log that is closed at the end of its block before the file is read.
TEST_F(LogTest, LinesAreIndentedByTheLevelWhenTheyBegin) {
    struct Case {
        const char* name;
        void (*write)(CLog&);
        const char* expected;
    };
    const Case cases[] = {
        {"line feed inside a text, then a line end",
         [](CLog& log) {
             log << StrStream::nl; // put the log at line start
             log.indent();
             log << "a\nb" << StrStream::nl;
         },
         "\n\ta\n\tb\n"},
        {"tabs of a line begun by a text come with that text",
         [](CLog& log) {
             // A line feed inside a text writes the next line's tabs at once, at level 1. The
             // later indent() therefore adds none before "b".
             log.indent();
             log << "a\n";
             log.indent();
             log << "b";
         },
         "a\n\tb"},
        {"tabs of a line begun by a line end come with the next text",
         [](CLog& log) {
             // After a StrStream::nl, the tabs wait for the next text, so "b" gets the level
             // current then, which is 2.
             log.indent();
             log << "a" << StrStream::nl;
             log.indent();
             log << "b";
         },
         "a\n\t\tb"},
        {"a new log is not at line start",
         [](CLog& log) {
             // A fresh log counts as mid-line, so level 2 writes no tabs before "a".
             log.indent();
             log.indent();
             log << "a";
         },
         "a"},
        {"an empty text at line start writes the tabs",
         [](CLog& log) {
             // log("") returns true and still writes the pending tab.
             log.indent();
             log << StrStream::nl;
             EXPECT_TRUE(log.log(""));
         },
         "\n\t"},
        {"outdent stops at level 0",
         [](CLog& log) {
             // Outdenting at level 0 stays at 0, so one indent gives a single tab.
             log.outdent();
             log.indent();
             log << StrStream::nl << "a";
         },
         "\n\ta"},
        {"a space run clears line start, a run of 0 too",
         [](CLog& log) {
             // indent(3) writes three spaces and ends line start, so "a" gets no tab. indent(0)
             // writes nothing but also ends line start, so "b" gets none.
             log.indent();
             log << StrStream::nl << indent(3) << "a" << StrStream::nl << indent(0) << "b";
         },
         "\n   a\nb"},
        {"a string's line feeds count like a text's",
         [](CLog& log) {
             log.indent();
             // The trailing line feed writes its tab at once, leaving "\t" at the end of the file.
             log << StrStream::nl << CString("x\ny\n");
         },
         "\n\tx\n\ty\n\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The same name is reused, and true empties it on each case's first write.
            CLog log("tabs.log", true);
            c.write(log);
        }
        EXPECT_EQ(readFile("tabs.log"), c.expected);
    }
}

TEST_F(LogTest, TimeStampStandsAfterTheTabsAndBeforeTheText) {
    {
        // Expected layout: "\n\t\t", a stamp, "text\n", then a second stamp without tabs.
        CLog log("stamp.log", true);
        log.indent();
        log.indent();
        log << StrStream::nl;
        EXPECT_TRUE(log.log("text", true));
        log << StrStream::nl;
        log.timeStamp();
    }
    const std::string content = readFile("stamp.log");
    const std::size_t stampEnd = content.find("] ");
    ASSERT_NE(stampEnd, std::string::npos) << content;
    ASSERT_EQ(content.substr(0, 3), "\n\t\t");
    // The stamp runs from just after the tabs through its closing "] ".
    const std::string stamp = content.substr(3, stampEnd + 2 - 3);
    EXPECT_TRUE(isTimeStamp(stamp)) << stamp;
    // The 5 characters "text\n" follow, so the second stamp starts at stampEnd + 7.
    EXPECT_EQ(content.substr(stampEnd + 2, 5), "text\n");
    // A stamp alone writes no tabs: it is not a text.
    EXPECT_TRUE(isTimeStamp(content.substr(stampEnd + 7))) << content;
}

TEST_F(LogTest, ClosedOrUnboundLogWritesNothing) {
    // A default-constructed log has no file; log() and begin() both report false.
    CLog unbound;
    EXPECT_FALSE(unbound.isActive());
    EXPECT_FALSE(unbound.log("x"));
    EXPECT_FALSE(unbound.begin());

    CLog log("closed.log", true);
    log << "a";
    log.close();
    EXPECT_FALSE(log.isActive());
    EXPECT_FALSE(log.log("b"));
    // Texts, line ends, space runs and stamps on a closed log leave the file as it was.
    log << "c" << StrStream::nl << indent(4);
    log.timeStamp();
    EXPECT_EQ(readFile("closed.log"), "a");
}

TEST_F(LogTest, FailedOpenIsNotRetried) {
    // The open fails on the first write, the log becomes inactive, and the second log() does not
    // try again.
    CLog log("missing-folder/x.log", true);
    EXPECT_FALSE(log.log("a"));
    EXPECT_FALSE(log.isActive());
    EXPECT_FALSE(log.log("a"));
    // Binding a reachable name again works.
    EXPECT_TRUE(log.open("x.log", false, false));
    EXPECT_TRUE(log.log("a"));
    EXPECT_EQ(readFile("x.log"), "a");
}

TEST_F(LogTest, OpenCreateAndClear) {
    // Through open() and create() the second argument chooses emptying; false keeps "old", as the
    // appended "+1" shows.
    writeFile("a.log", "old");
    CLog log;
    EXPECT_TRUE(log.open("a.log", false, true)); // deferred: nothing opened yet
    EXPECT_TRUE(log.isActive());
    log << "+1";
    EXPECT_EQ(readFile("a.log"), "old+1");
    // clear() empties the bound file, and later writes start from the beginning.
    log.clear();
    EXPECT_EQ(readFile("a.log"), "");
    log << "2";
    EXPECT_EQ(readFile("a.log"), "2");

    writeFile("b.log", "old");
    // Rebinding moves output to b.log and leaves a.log with its last content.
    EXPECT_TRUE(log.create("b.log", false)); // opened (and emptied) at once
    EXPECT_EQ(readFile("b.log"), "");
    log << "3";
    EXPECT_EQ(readFile("a.log"), "2");
    EXPECT_EQ(readFile("b.log"), "3");

    // A failed create leaves the log unbound rather than still writing to b.log.
    EXPECT_FALSE(log.create("missing-folder/c.log", false));
    EXPECT_FALSE(log.isActive());
}

TEST_F(LogTest, ShortTextWriteReturnsFalse) {
    // /dev/full takes no data, so every write comes up short.
    CLog log("/dev/full", true);
    EXPECT_FALSE(log.log("no room"));
    log << StrStream::nl; // ignores its result
    log.indent();
    // The newline left the log at line start, so the empty text tries to write the tab, and that
    // write fails.
    EXPECT_FALSE(log.log("")); // the tab fails
}

TEST_F(LogTest, ShortTimeStampWriteIsFatal) {
    // onFatal is set inside the child, so only the child's stderr carries the message naming
    // timeStamp and the failed fwrite check.
    EXPECT_EXIT(
        {
            onFatal = reportToStandardError;
            CLog log("/dev/full", true);
            log.log("text", true);
        },
        testing::ExitedWithCode(FatalExitStatus),
        R"(line 98 of io/log::timeStamp\(\).*\[fwrite\(output,1,len,f\)==len\] evaluates to false)");
}
