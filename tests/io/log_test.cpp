#include "io/log.h"

#include "general/exception.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

namespace {

using LogTest = TempDirTest;

void reportToStandardError(const CException& error) {
    std::fputs(error.toString(), stderr);
}

} // namespace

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

TEST_F(LogTest, AppendModeKeepsEarlierContent) {
    writeFile("kept.log", "first\n");
    {
        CLog log("kept.log", false);
        log << "second" << StrStream::nl;
    }
    EXPECT_EQ(readFile("kept.log"), "first\nsecond\n");
}

TEST_F(LogTest, EveryWriteReachesTheFileAtOnce) {
    CLog log("live.log", true);
    log << "a";
    EXPECT_EQ(readFile("live.log"), "a");
    log << CString("b") << StrStream::nl;
    EXPECT_EQ(readFile("live.log"), "ab\n");
    log << indent(2);
    EXPECT_EQ(readFile("live.log"), "ab\n  ");
}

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
             log.indent();
             log << "a\n";
             log.indent();
             log << "b";
         },
         "a\n\tb"},
        {"tabs of a line begun by a line end come with the next text",
         [](CLog& log) {
             log.indent();
             log << "a" << StrStream::nl;
             log.indent();
             log << "b";
         },
         "a\n\t\tb"},
        {"a new log is not at line start",
         [](CLog& log) {
             log.indent();
             log.indent();
             log << "a";
         },
         "a"},
        {"an empty text at line start writes the tabs",
         [](CLog& log) {
             log.indent();
             log << StrStream::nl;
             EXPECT_TRUE(log.log(""));
         },
         "\n\t"},
        {"outdent stops at level 0",
         [](CLog& log) {
             log.outdent();
             log.indent();
             log << StrStream::nl << "a";
         },
         "\n\ta"},
        {"a space run clears line start, a run of 0 too",
         [](CLog& log) {
             log.indent();
             log << StrStream::nl << indent(3) << "a" << StrStream::nl << indent(0) << "b";
         },
         "\n   a\nb"},
        {"a string's line feeds count like a text's",
         [](CLog& log) {
             log.indent();
             log << StrStream::nl << CString("x\ny\n");
         },
         "\n\tx\n\ty\n\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CLog log("tabs.log", true);
            c.write(log);
        }
        EXPECT_EQ(readFile("tabs.log"), c.expected);
    }
}

TEST_F(LogTest, TimeStampStandsAfterTheTabsAndBeforeTheText) {
    {
        CLog log("stamp.log", true);
        log.indent();
        log.indent();
        log << StrStream::nl;
        EXPECT_TRUE(log.log("text", true));
        log << StrStream::nl;
        log.timeStamp();
    }
    const std::regex stamp(R"(\[\d{4} (January|February|March|April|May|June|July|August|September|October|)"
                           R"(November|December) \d{2}\. \d{2}:\d{2}:\d{2}\] )");
    const std::string content = readFile("stamp.log");
    std::smatch first;
    const std::regex whole("\n\t\t(" + std::string(R"(\[[^\]]*\] )") + ")text\n(.*)");
    ASSERT_TRUE(std::regex_match(content, first, whole)) << content;
    EXPECT_TRUE(std::regex_match(first[1].str(), stamp)) << first[1];
    // A stamp alone writes no tabs: it is not a text.
    EXPECT_TRUE(std::regex_match(first[2].str(), stamp)) << first[2];
}

TEST_F(LogTest, ClosedOrUnboundLogWritesNothing) {
    CLog unbound;
    EXPECT_FALSE(unbound.isActive());
    EXPECT_FALSE(unbound.log("x"));
    EXPECT_FALSE(unbound.begin());

    CLog log("closed.log", true);
    log << "a";
    log.close();
    EXPECT_FALSE(log.isActive());
    EXPECT_FALSE(log.log("b"));
    log << "c" << StrStream::nl << indent(4);
    log.timeStamp();
    EXPECT_EQ(readFile("closed.log"), "a");
}

TEST_F(LogTest, FailedOpenIsNotRetried) {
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
    writeFile("a.log", "old");
    CLog log;
    EXPECT_TRUE(log.open("a.log", false, true)); // deferred: nothing opened yet
    EXPECT_TRUE(log.isActive());
    log << "+1";
    EXPECT_EQ(readFile("a.log"), "old+1");
    log.clear();
    EXPECT_EQ(readFile("a.log"), "");
    log << "2";
    EXPECT_EQ(readFile("a.log"), "2");

    writeFile("b.log", "old");
    EXPECT_TRUE(log.create("b.log", false)); // opened (and emptied) at once
    EXPECT_EQ(readFile("b.log"), "");
    log << "3";
    EXPECT_EQ(readFile("a.log"), "2");
    EXPECT_EQ(readFile("b.log"), "3");

    EXPECT_FALSE(log.create("missing-folder/c.log", false));
    EXPECT_FALSE(log.isActive());
}

TEST_F(LogTest, ShortTextWriteReturnsFalse) {
    CLog log("/dev/full", true);
    EXPECT_FALSE(log.log("no room"));
    log << StrStream::nl; // ignores its result
    log.indent();
    EXPECT_FALSE(log.log("")); // the tab fails
}

TEST_F(LogTest, ShortTimeStampWriteIsFatal) {
    EXPECT_EXIT(
        {
            onFatal = reportToStandardError;
            CLog log("/dev/full", true);
            log.log("text", true);
        },
        testing::ExitedWithCode(FatalExitStatus),
        R"(line 98 of io/log::timeStamp\(\).*\[fwrite\(output,1,len,f\)==len\] evaluates to false)");
}
