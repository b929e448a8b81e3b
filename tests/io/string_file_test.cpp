/*
 * Tests CStringFile as a line reader and as a writer. Reading tests write bytes to in.txt, open
 * the file with option bits and call >> until it returns false. Each line is recorded with the
 * lineNumber and comments the reader holds right after that call, and the expected vectors spell
 * out line ends, comment stripping and collecting, and NUL handling. StringFileTest creates the
 * trace log stringfile.log before each test and closes it after, so trace tests can compare the
 * log's text. Write tests check the bytes on disk, that writes without a writable stream do
 * nothing, and that a failed write or close ends a child process through the fatal handler.
 */
#include "io/string_file.h"

#include "container/exception.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using StringFile::CStringFile;

namespace {

// Each test traces into its own directory's "stringfile.log".
class StringFileTest : public TempDirTest {
protected:
    // The base SetUp runs first, so the relative log path is created in the directory it provides,
    // and the log stays open until TearDown.
    void SetUp() override {
        TempDirTest::SetUp();
        StringFile::logfile().create("stringfile.log", true);
    }
    // The log is closed before the base TearDown runs, the reverse of the order in SetUp.
    void TearDown() override {
        StringFile::logfile().close();
        TempDirTest::TearDown();
    }
};

// One returned line: its text, and the reader's lineNumber and comments read right after the >>
// that returned it.
struct Line {
    std::string text;
    std::uint32_t number;
    std::string comments;
    // All three fields are compared, so EXPECT_EQ on vectors of lines checks numbers and comments
    // too.
    bool operator==(const Line& other) const {
        return text == other.text && number == other.number && comments == other.comments;
    }
};

// Lets gtest print a mismatching line as {"text", number, "comments"}.
std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << "{\"" << line.text << "\", " << line.number << ", \"" << line.comments << "\"}";
}

// Reads until >> returns false. The guard stops after 10000 lines, so a reader that never reports
// the end fails the comparison instead of hanging. The text is built with Length, not c_str alone,
// so any bytes past an embedded NUL would show in the comparison.
std::vector<Line> readAll(CStringFile& file) {
    std::vector<Line> lines;
    CString line;
    for (int guard = 0; guard < 10000 && file >> line; ++guard)
        lines.push_back({std::string(line.c_str(), line.Length()), file.lineNumber, file.comments.c_str()});
    return lines;
}

std::vector<Line> readAll(const std::string& content, unsigned options) {
    // Binary mode writes CR and LF bytes unchanged. The stream is a temporary, so it is flushed
    // and closed at the end of this statement, before the reader opens the file.
    std::ofstream("in.txt", std::ios::binary) << content;
    CStringFile file("in.txt", options);
    return readAll(file);
}

void reportToStandardError(const CException& error) {
    std::fputs(error.toString(), stderr);
}

constexpr unsigned Keep = CStringFile::keepEmptyLines;
constexpr unsigned Both = CStringFile::stripLineComments | CStringFile::stripBlockComments;
constexpr unsigned Collect = Both | CStringFile::collectComments; // 0x13, as config.ini is read

struct ReadCase {
    const char* name;
    std::string content;
    unsigned options;
    std::vector<Line> expected;
};

// SCOPED_TRACE adds the case name to any failure, and one failing case does not stop the others.
void checkCases(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAll(c.content, c.options), c.expected);
    }
}

} // namespace

TEST_F(StringFileTest, LineEnds) {
    checkCases({
        {"CR LF, empty line skipped", "a\r\n\r\nb", 0, {{"a", 1, ""}, {"b", 3, ""}}},
        {"CR LF, empty line kept", "a\r\n\r\nb", Keep, {{"a", 1, ""}, {"", 2, ""}, {"b", 3, ""}}},
        {"LF", "a\nb\n", 0, {{"a", 1, ""}, {"b", 2, ""}}},
        {"CR", "a\rb\r", Keep, {{"a", 1, ""}, {"b", 2, ""}}},
        {"LF CR is two line ends", "a\n\rb", Keep, {{"a", 1, ""}, {"", 2, ""}, {"b", 3, ""}}},
        {"CR CR is two line ends", "a\r\rb", Keep, {{"a", 1, ""}, {"", 2, ""}, {"b", 3, ""}}},
        {"final line end gives no extra line", "a\r\n", Keep, {{"a", 1, ""}}},
        {"empty lines only", "\n\r\n", Keep, {{"", 1, ""}, {"", 2, ""}}},
        {"empty file", "", Keep, {}},
        {"blanks are kept", " a \t\n", 0, {{" a \t", 1, ""}}},
        {"NUL drops the rest of the line", std::string("ab\0cd\nef", 8), 0, {{"ab", 1, ""}, {"ef", 2, ""}}},
    });
}

// Each collected piece is appended after one space, without its markers: "text // note" gives " "
// + " note" = "  note". Pieces from skipped lines, such as comment-only lines or inner lines of a
// block comment, stay with the next returned line. Quotes do not hide markers.
TEST_F(StringFileTest, Comments) {
    checkCases({
        {"line comment", "text // note\n", Collect, {{"text ", 1, "  note"}}},
        {"block comment across lines",
         "/* some words\nmore */ text",
         Collect,
         {{" text", 2, "  some words more "}}},
        {"across lines without collecting", "/* some words\nmore */ text", Both, {{" text", 2, ""}}},
        {"comment lines are skipped, their texts kept",
         "// one\n/* two */\nvalue",
         Collect,
         {{"value", 3, "  one  two "}}},
        {"block comment through several lines",
         "a /* b\nc\nd */ e\nf",
         Collect,
         {{"a ", 1, "  b"}, {" e", 3, " c d "}, {"f", 4, ""}}},
        {"block then line comment", "a /* b */ c // d", Collect, {{"a  c ", 1, "  b   d"}}},
        {"line marker inside a block comment", "a /*// b */ c", Collect, {{"a  c", 1, " // b "}}},
        {"block marker after a line comment",
         "a // b /* c\nd",
         Collect,
         {{"a ", 1, "  b /* c"}, {"d", 2, ""}}},
        {"closing marker before the opening one", "x */ y /* z */ w", Collect, {{"x */ y  w", 1, "  z "}}},
        {"opening marker does not close itself", "/*/ x */ y", Collect, {{" y", 1, " / x "}}},
        {"markers inside quotes are markers",
         "url = \"http://host\" // c",
         Collect,
         {{"url = \"http:", 1, " host\" // c"}}},
        {"unclosed block comment runs to the end", "a /* b\nc\n", Collect, {{"a ", 1, "  b"}}},
        {"comment-only last line without line end", "a\n// b", Collect, {{"a", 1, ""}}},
        {"no comment options", "a // b /* c */", 0, {{"a // b /* c */", 1, ""}}},
        {"line comments only", "a /* b */ c // d", CStringFile::stripLineComments, {{"a /* b */ c ", 1, ""}}},
        {"block comments only", "a // b /* c */ d", CStringFile::stripBlockComments, {{"a // b  d", 1, ""}}},
        {"kept empty comment line", "// one\nvalue", Collect | Keep, {{"", 1, "  one"}, {"value", 2, ""}}},
    });
}

// Long lines made of the pieces of a table, each with the text it leaves and
// the comment text it gives, then a line comment; and a block comment
// through many lines. A removed block comment joins the text before it to
// the text after it: without line comments, a "/" kept before it and a "*"
// after it open the next one.
TEST_F(StringFileTest, LongLinesFollowThePieceTable) {
    // Each piece adds text to the input line, kept to the expected text and comment to the
    // expected comments, so the input and its expectation are built side by side.
    struct Piece {
        const char* text;
        const char* kept;
        const char* comment;
    };
    const std::vector<Piece> withLineComments = {
        {"a", "a", ""},
        {" ", " ", ""},
        {"*", "*", ""},
        {"/*c*/", "", " c"},
        {"/*/ x */", "", " / x "},
        {"x */ y", "x */ y", ""},
    };
    const std::vector<Piece> blocksOnly = {
        {"a", "a", ""},
        {"/*c*/", "", " c"},
        {"// x", "// x", ""},
        {"//*j*/*k*/", "", " j k"},
    };
    // A fixed seed builds the same lines on every run, so a failure repeats.
    std::mt19937 random(17);
    for (unsigned options :
         {Collect, unsigned(CStringFile::stripBlockComments | CStringFile::collectComments)}) {
        const std::vector<Piece>& pieces = options == Collect ? withLineComments : blocksOnly;
        // No piece is longer than 10 bytes, so 100 pieces stay within one 4096-byte fill, while
        // 200000 pieces make a line that crosses many fills.
        for (unsigned count : {100u, 200000u}) {
            SCOPED_TRACE(std::to_string(options) + ", " + std::to_string(count) + " pieces");
            std::string line, kept, comments;
            for (unsigned i = 0; i < count; ++i) {
                const Piece& piece = pieces[random() % pieces.size()];
                line += piece.text;
                kept += piece.kept;
                comments += piece.comment;
            }
            // The tail adds one separator space plus " tail"; only the Collect run strips line
            // comments.
            if (options == Collect) {
                line += "// tail";
                comments += "  tail";
            }
            // The second line checks that reading resumes after the long line, with number 2 and
            // empty comments.
            EXPECT_EQ(readAll(line + "\nnext", options),
                      (std::vector<Line>{{kept, 1, comments}, {"next", 2, ""}}));
        }
    }

    std::string lines = "/*\n", comments = " ";
    for (unsigned i = 0; i < 100000; ++i) {
        lines += "x\n";
        comments += " x";
    }
    EXPECT_EQ(readAll(lines + "*/a", Collect), (std::vector<Line>{{"a", 100002, comments + " "}}));
}

TEST_F(StringFileTest, LinesSpanningBufferFills) {
    // 5000 bytes need two 4096-byte fills, and the trace logs the line in its fill pieces: 4096
    // bytes, then "   +" and the other 904 (4096 + 904 = 5000).
    const std::string longLine(5000, 'x');
    EXPECT_EQ(readAll(longLine + "\nb", 0), (std::vector<Line>{{longLine, 1, ""}, {"b", 2, ""}}));
    const std::string log = readFile("stringfile.log");
    const std::string fill = "reached buffer end. reading 4096 more bytes\n";
    const std::size_t first = log.find(fill);
    const std::size_t second = log.find(fill, first + 1);
    ASSERT_NE(second, std::string::npos);
    // The second fill is logged before the first end of line, so the line is held across fills
    // rather than cut at the first fill's end.
    EXPECT_LT(second, log.find("reached end of line: "));
    EXPECT_NE(
        log.find("reached end of line: " + std::string(4096, 'x') + "\n   +" + std::string(904, 'x') + "\n"),
        std::string::npos);

    // CR as the last byte of one fill, LF as the first of the next.
    const std::string split = std::string(4095, 'y') + "\r\nz";
    // The CR is byte 4096, the last of the first fill. With keepEmptyLines, an empty line would
    // appear between y and z if the LF opening the next fill counted as a second line end.
    EXPECT_EQ(readAll(split, Keep), (std::vector<Line>{{std::string(4095, 'y'), 1, ""}, {"z", 2, ""}}));
}

// Each >> logs the fill that found data or the end, then the line's pieces and, for a nonempty
// line, the comment stripping and its result.
TEST_F(StringFileTest, TraceOfAReadingRun) {
    writeFile("in.txt", "a // x\n\nb");
    CStringFile file("in.txt", Collect);
    CString line;
    EXPECT_TRUE(file >> line);
    // The empty second line is traced without stripping and skipped, so this call returns b after
    // a fill that meets the end of the file.
    EXPECT_TRUE(file >> line);
    // At the end, every further call tries another fill, logs it and the end again, and returns
    // false.
    EXPECT_FALSE(file >> line);
    EXPECT_FALSE(file >> line);
    EXPECT_EQ(readFile("stringfile.log"), "reading 'in.txt'\n"
                                          "reached buffer end. reading 4096 more bytes\n"
                                          "reached end of line: \n"
                                          "   +a // x\n"
                                          "stripping comments of 'a // x'\n"
                                          " => 'a '\n"
                                          "reached end of line: \n"
                                          "   +\n"
                                          "reached buffer end. reading 4096 more bytes\n"
                                          "reached end of file. finalizing\n"
                                          "stripping comments of 'b'\n"
                                          " => 'b'\n"
                                          "reached buffer end. reading 4096 more bytes\n"
                                          "reached end of file. finalizing\n"
                                          "reached buffer end. reading 4096 more bytes\n"
                                          "reached end of file. finalizing\n");
}

using StringFileLogTest = TempDirTest;

// The log is pre-filled with older text. The child exits with 0 only if the log then holds just
// the reader's line, so the first trace write must empty the file rather than append.
TEST_F(StringFileLogTest, TraceIsBoundToStringFileLogAndEmptiedByTheFirstWrite) {
    // In a fresh process the trace log is first used here, in this test's
    // working directory.
    EXPECT_EXIT(
        {
            writeFile("stringfile.log", "from an earlier run\n");
            CStringFile file(CString("missing.txt"), 0);
            std::exit(readFile("stringfile.log") == "reading 'missing.txt'\n" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(StringFileTest, FailedOpen) {
    // The failed open is still traced, and neither reading nor reset succeeds on the inactive
    // reader.
    CStringFile file(CString("missing.txt"), 0);
    EXPECT_FALSE(file.isActive());
    CString line;
    EXPECT_FALSE(file >> line);
    EXPECT_FALSE(file.reset());
    EXPECT_EQ(readFile("stringfile.log"), "reading 'missing.txt'\n");
}

TEST_F(StringFileTest, ResetAndClose) {
    writeFile("in.txt", "a\nb\n");
    CStringFile file("in.txt", 0);
    CString line;
    ASSERT_TRUE(file >> line);
    ASSERT_TRUE(file >> line);
    EXPECT_EQ(file.lineNumber, 2u);
    // reset starts again from the first line and restarts the line count.
    EXPECT_TRUE(file.reset());
    ASSERT_TRUE(file >> line);
    EXPECT_STREQ(line.c_str(), "a");
    EXPECT_EQ(file.lineNumber, 1u);
    file.close();
    EXPECT_FALSE(file.isActive());
    EXPECT_FALSE(file >> line);
}

TEST_F(StringFileTest, AssignedStreamIsReadFromItsStartAndNotClosed) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // fputs leaves the position after "two", yet both lines come back.
    std::fputs("one\ntwo", stream);
    {
        CStringFile file(stream, 0);
        EXPECT_TRUE(file.isActive());
        EXPECT_EQ(readAll(file), (std::vector<Line>{{"one", 1, ""}, {"two", 2, ""}}));
        // Assigning null detaches the stream and leaves the reader inactive.
        file.assign(nullptr);
        EXPECT_FALSE(file.isActive());
        // The stream is attached again, so the reader is destroyed with a stream attached.
        file.assign(stream);
    }
    // Still open after the reader is gone.
    EXPECT_EQ(std::fseek(stream, 0, SEEK_END), 0);
    // ftell reports the 7 bytes of "one\ntwo" on a stream still usable after the reader is gone.
    EXPECT_EQ(std::ftell(stream), 7);
    std::fclose(stream);
}

TEST_F(StringFileTest, WritesEveryKind) {
    {
        // The file is closed when the writer is destroyed at the end of the block, before it is
        // read back.
        CStringFile file(0);
        EXPECT_TRUE(file.create("out.txt"));
        CStringTemplate<char> shared;
        shared = "shared";
        file << "text " << 'c' << CString(" string ") << shared << StrStream::nl;
        // TSpace(40) writes 40 blanks, while TSpace(0) and TSpace(-3) write none, which gives
        // "||". nl writes CR LF.
        file << StrStream::TSpace(40) << "|" << StrStream::TSpace(0) << StrStream::TSpace(-3) << "|"
             << StrStream::nl;
        file << -5 << ' ' << 7u << ' ' << -6L << ' ' << 8UL << ' ' << short(-9) << ' ' << (unsigned short)10
             << ' ' << -11LL << ' ' << 12ULL << ' ' << (unsigned char)65 << ' ' << 1.5 << ' ' << 2.25f;
    }
    // Floating values are expected in CString's own formatting, so the test fixes no digit count.
    const std::string expected = "text c string shared\r\n" + std::string(40, ' ') + "||\r\n" +
                                 "-5 7 -6 8 -9 10 -11 12 65 " + CString(1.5).c_str() + " " +
                                 CString(2.25f).c_str();
    EXPECT_EQ(readFile("out.txt"), expected);
}

TEST_F(StringFileTest, CreateEmptiesAppendAppends) {
    writeFile("out.txt", "old\r\n");
    {
        CStringFile file(0);
        // append keeps the old bytes and writes after them.
        ASSERT_TRUE(file.append("out.txt"));
        file << "more";
    }
    EXPECT_EQ(readFile("out.txt"), "old\r\nmore");
    {
        CStringFile file(0);
        ASSERT_TRUE(file.create("out.txt"));
        file << "new";
        // flush puts the bytes on disk while the writer is still open, and create has already
        // emptied the file.
        file.flush();
        EXPECT_EQ(readFile("out.txt"), "new");
    }
    EXPECT_EQ(readFile("out.txt"), "new");
}

TEST_F(StringFileTest, WritersDoNothingOutsideWriteMode) {
    writeFile("in.txt", "a\n");
    CStringFile reader("in.txt", 0);
    // A reader has no write mode, so every kind of write leaves the file unchanged.
    reader << "x" << 'y' << CString("z") << StrStream::nl << StrStream::TSpace(3) << 5 << 2.5;
    EXPECT_EQ(readFile("in.txt"), "a\n");

    CStringFile failed(0);
    // The folder does not exist, so create fails and the writer stays inactive.
    EXPECT_FALSE(failed.create("missing-folder/out.txt"));
    EXPECT_FALSE(failed.isActive());
    failed << "x" << 5 << StrStream::nl; // no stream: must not crash
}

// A full device: every kind of write ends on the fatal road once the
// stream's buffer has to go out.
TEST_F(StringFileTest, FailedWritesAreFatal) {
    // Regex for the fatal report of the failed fwrite check, with its parentheses and brackets
    // escaped.
    const char* const awriteReport =
        R"(line 23 of io/string_file::awrite\(\).*\[fwrite\(data,a,b,f\)==b\] evaluates to false)";
    struct Case {
        const char* name;
        void (*write)(CStringFile&);
    };
    const Case cases[] = {
        {"characters", [](CStringFile& f) { f << 'x'; }},
        {"C strings", [](CStringFile& f) { f << "text"; }},
        {"strings", [](CStringFile& f) { f << CString(std::string(5000, 's').c_str()); }},
        {"shared strings",
         [](CStringFile& f) {
             CStringTemplate<char> text;
             text = "text";
             f << text;
         }},
        {"numbers", [](CStringFile& f) { f << 12345; }},
        {"blanks", [](CStringFile& f) { f << StrStream::TSpace(40); }},
        {"line ends", [](CStringFile& f) { f << StrStream::nl; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In each child, onFatal prints the report to stderr, where the regex is matched. 100000
        // writes fill the buffer so it must go to /dev/full. Exit 1 (open failed) or exit 2 (no
        // fatal) fails the expected status.
        EXPECT_EXIT(
            {
                onFatal = reportToStandardError;
                CStringFile file(0);
                if (!file.create("/dev/full"))
                    std::exit(1);
                for (int i = 0; i < 100000; ++i)
                    c.write(file);
                std::exit(2);
            },
            testing::ExitedWithCode(FatalExitStatus), awriteReport);
    }
    // The last buffered bytes are written when the file is closed.
    EXPECT_EXIT(
        {
            onFatal = reportToStandardError;
            {
                CStringFile file(0);
                if (!file.create("/dev/full"))
                    std::exit(1);
                file << "a few bytes";
            }
            std::exit(2);
        },
        testing::ExitedWithCode(FatalExitStatus), R"(\[fclose\(f\)==0\] evaluates to false)");
}

TEST_F(StringFileTest, NulIsToldWithTheLineThatLostBytesToIt) {
    const std::string content("ab\0cd\nef\n\0z\ng", 13);
    // options is 0 or Keep, and the expectation below is chosen by whether it is nonzero.
    for (unsigned options : {0u, Keep}) {
        SCOPED_TRACE(options);
        std::ofstream("in.txt", std::ios::binary) << content;
        CStringFile file("in.txt", options);
        std::vector<std::pair<std::string, bool>> lines;
        CString line;
        // lineHeldNul is read after each >>, as lineNumber is.
        while (file >> line)
            lines.push_back({line.c_str(), file.lineHeldNul});
        // Without keepEmptyLines the emptied third line is skipped and the
        // next line returned carries its NUL, as it carries its comments.
        const std::vector<std::pair<std::string, bool>> expected =
            options ? std::vector<std::pair<std::string, bool>>{{"ab", true},
                                                                {"ef", false},
                                                                {"", true},
                                                                {"g", false}}
                    : std::vector<std::pair<std::string, bool>>{{"ab", true}, {"ef", false}, {"g", true}};
        EXPECT_EQ(lines, expected);
    }
}
