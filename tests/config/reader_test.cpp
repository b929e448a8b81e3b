/*
 * Tests loading configuration text from a file into a CContainer. Indentation sets nesting,
 * bracketed sections and "name:" lines open contexts and modes, and each faulty line adds one
 * message to report() while the rest of the file still loads. ConfigReader writes the text into a
 * temporary folder and loads it into the same container each time; every test expects the report
 * and values to reflect only the latest load. Further tests cover comments attached to attributes,
 * NUL bytes, the nesting limit, very long files and paths that are not regular files.
 */
#include "io/config/container.h"

#include "support/pipe_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>

using Config::CContainer;
using namespace std::string_literals;

namespace {

class ConfigReader : public TempDirTest {
protected:
    CContainer config;
    bool load(const std::string& text) {
        // Always writes the same file name, so each call replaces the previous text before loading
        // it.
        writeFile("test.ini", text);
        return config.loadFromFile("test.ini");
    }
    // Returns "<missing>" when nothing is found, so expectations compare text even for absent
    // entries.
    std::string value(const char* path) { return config.get(path, "<missing>").c_str(); }
};

} // namespace

TEST_F(ConfigReader, MissingEmptyAndCommentOnlyFiles) {
    EXPECT_FALSE(config.loadFromFile("absent.ini"));
    EXPECT_EQ(config.report(), "File not found: absent.ini");
    // Getters still answer with their defaults after a failed load.
    EXPECT_EQ(config.getUnsigned("display/width", 640u), 640u);

    EXPECT_TRUE(load(""));
    EXPECT_FALSE(config.hasErrors());
    // Line comments, block comments and blank lines alone load without error and leave the
    // container empty.
    EXPECT_TRUE(load("// only\n\n/* block\n still */\n   \n"));
    EXPECT_TRUE(config.isEmpty());
    EXPECT_EQ(config.report(), "");
}

TEST_F(ConfigReader, StructureTable) {
    // One tab or four spaces make one level. depth, indented only two spaces, is at level 0 and so
    // lands at root. [b] nests inside a, the two [dup] sections stay separate, "m:" opens mode m
    // on root, and [m:c] makes c inside that mode rather than a plain child.
    ASSERT_TRUE(load("x = 1\n"
                     "[display]\n"
                     "    width = 800\n"
                     "\theight = 600\n"
                     "  depth = 32\n"
                     "[a]\n"
                     "    [b]\n"
                     "        y = 2\n"
                     "[dup]\n"
                     "    v = first\n"
                     "[dup]\n"
                     "    v = second\n"
                     "m:\n"
                     "    z = 3\n"
                     "[m:c]\n"
                     "    w = 4\n"))
        << config.report().c_str();
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"x", "1"},           {"display/width", "800"}, {"display/height", "600"},
        {"depth", "32"},      {"a/b/y", "2"},           {"dup/v", "second"},
        {"m:z", "3"},         {"z", "<missing>"},       {"m:c/w", "4"},
        {"c/w", "<missing>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value(c.path), c.expected) << c.path;
    // Modes are not counted among the children.
    EXPECT_EQ(config.children.count(), 4u); // display, a, dup, dup
}

TEST_F(ConfigReader, ErrorMessagesNameTheLine) {
    // A first line indented one level has no open context to sit in; the number in parentheses
    // matches the levels open at that point.
    EXPECT_FALSE(load("    x = 1\n"));
    EXPECT_EQ(config.report(), "\nRecursive depth of line 1 exceeds stack depth (1):\n     x = 1");

    EXPECT_FALSE(load("m:\n    n:\n"));
    EXPECT_EQ(config.report(), "Mode in mode detected: 'n' in line 2:\n     n:");

    // Comment and blank lines count; the last line has no line break.
    EXPECT_FALSE(load("// c\n\nok = 1\n/* b */\nbroken"));
    // Comment and blank lines count, so the fifth text line is reported, and the earlier ok still
    // loads.
    EXPECT_EQ(config.report(), "\nSyntax error in line 5 (invalid operator):\n broken");
    EXPECT_EQ(value("ok"), "1");
}

TEST_F(ConfigReader, SyntaxTable) {
    // A bare name lacks an operator, "x =" lacks a value, a second "=" is refused too, and ":" is
    // no operator.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"x", "\nSyntax error in line 1 (invalid operator):\n x"},
        {"x =", "\nSyntax error in line 1:\n x ="},
        {"a = b = c", "\nSyntax error in line 1:\n a = b = c"},
        {"x : 5", "\nSyntax error in line 1 (invalid operator):\n x : 5"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(load(c.line)) << c.line;
        EXPECT_EQ(config.report(), c.message) << c.line;
    }
}

// Long files by the format's rules: one message per faulty line; a run of
// comment lines, and every comment of one line, joined (each after a blank)
// into the comment of the attribute that follows, trimmed.
TEST_F(ConfigReader, LongFilesKeepEveryMessageAndEveryComment) {
    const unsigned count = 20000;
    std::string faulty, messages, commentLines, joinedComments, pieces = "a", name = "a", pieceComments;
    for (unsigned i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        faulty += "x" + n + "\n";
        // One message per faulty line, appended in line order with nothing dropped.
        messages += "\nSyntax error in line " + n + " (invalid operator):\n x" + n;
        commentLines += "// c" + n + "\n";
        // For a count of 3, the lines "// c1", "// c2" and "// c3" before a = 1 give the comment
        // "c1  c2  c3".
        joinedComments += (i > 1 ? "  c" : "c") + n;
        pieces += "/*" + n + "*/a";
        name += "a";
        pieceComments += (i > 1 ? " " : "") + n;
    }
    EXPECT_FALSE(load(faulty));
    // Compares the whole report by its Length instead of stopping at the first zero.
    EXPECT_EQ(std::string(config.report().c_str(), config.report().Length()), messages);

    ASSERT_TRUE(load(commentLines + "a = 1\n")) << config.report().c_str();
    EXPECT_EQ(std::string(config.getAttrib("a")->comment.c_str()), joinedComments);

    ASSERT_TRUE(load(pieces + " = 1\n")) << config.report().c_str();
    ASSERT_TRUE(config.getAttrib(name.c_str()));
    EXPECT_EQ(std::string(config.getAttrib(name.c_str())->comment.c_str()), pieceComments);
}

TEST_F(ConfigReader, RedefinitionKeepsTheLaterValue) {
    // A repeated name in one file is reported, yet the later value is kept, in the same single
    // attribute.
    EXPECT_FALSE(load("a = 1\na = 2\n"));
    EXPECT_EQ(config.report(), "\nRedefining attribute 'a' to '2' in line 2:\n a = 2");
    EXPECT_EQ(value("a"), "2");
    EXPECT_EQ(config.attributes.count(), 1u);

    // Redefining an attribute whose value was an empty quoted string is no error.
    EXPECT_TRUE(load("a = \"\"\na = 2\n"));
    EXPECT_EQ(value("a"), "2");
}

TEST_F(ConfigReader, ValueTable) {
    // Quotes are removed, escaped quotes are kept, bracketed text stays whole even with "="
    // inside, and "+=" is stored as the operator beside the plain value.
    ASSERT_TRUE(load("quoted = \"hello world\"\n"
                     "escaped = \"\\\"say hi\\\"\"\n"
                     "bracket = (a = b)\n"
                     "count += 2\n"
                     "tab = \"a\tb\"\n"
                     "url = \"http://x/*y*/\" // trailing\n"
                     "list = [1, 2]\n"))
        << config.report().c_str();
    EXPECT_EQ(value("quoted"), "hello world");
    EXPECT_EQ(value("escaped"), "\"say hi\"");
    EXPECT_EQ(value("bracket"), "(a = b)");
    EXPECT_EQ(value("count"), "2");
    EXPECT_EQ(config.getOperator("count"), "+=");
    // The tab inside the quotes comes back as a space.
    EXPECT_EQ(value("tab"), "a b");
    // Comment markers inside quotes are text.
    EXPECT_EQ(value("url"), "http://x/*y*/");
    EXPECT_EQ(config.getAttrib("url")->comment, "trailing");
    // A line that does not begin with '[' is no section.
    EXPECT_EQ(value("list"), "[1, 2]");
    EXPECT_EQ(config.children.count(), 0u);
}

TEST_F(ConfigReader, CommentAttachment) {
    ASSERT_TRUE(load("size = 3 // pixels\n"
                     "// about b\n"
                     "b = 1\n"
                     "[s]\n"
                     "    // indented\n"
                     "    c = 2\n"
                     "// separated\n"
                     "\n"
                     "d = 4\n"
                     "// one /* two */\n"
                     "e = 5\n"));
    EXPECT_EQ(config.getAttrib("size")->comment, "pixels");
    EXPECT_EQ(config.getAttrib("b")->comment, "about b");
    // The indented comment line after the section header is not attached to c.
    EXPECT_EQ(config.getAttrib("s/c")->comment, "");
    // A blank line between a comment and the attribute drops the comment.
    EXPECT_EQ(config.getAttrib("d")->comment, "");
    // A block marker inside a line comment is kept as text.
    EXPECT_EQ(config.getAttrib("e")->comment, "one /* two */");
}

TEST_F(ConfigReader, FaultyLinesDoNotStopTheRest) {
    // The overdeep line and the garbage line are skipped with one message each; every other line
    // is applied.
    EXPECT_FALSE(load("[a]\n"
                      "        deep = 1\n"
                      "    x = 1\n"
                      "garbage\n"
                      "y = 2\n"));
    EXPECT_EQ(value("a/x"), "1");
    EXPECT_EQ(value("y"), "2");
    EXPECT_EQ(value("a/deep"), "<missing>");
    EXPECT_EQ(config.report(), "\nRecursive depth of line 2 exceeds stack depth (2):\n         deep = 1"
                               "\nSyntax error in line 4 (invalid operator):\n garbage");
}

TEST_F(ConfigReader, NestingBeyondTheLimitIsRefused) {
    std::string text;
    // Builds MaxNesting + 1 sections, each one tab deeper than the last, so only the final one
    // passes the limit.
    for (unsigned depth = 0; depth <= CContainer::MaxNesting; ++depth)
        text += std::string(depth, '\t') + "[d]\n";
    EXPECT_FALSE(load(text));
    EXPECT_NE(config.report().Pos("exceeds 1000 levels"), 0u);
    // Everything up to the limit was read.
    const Config::CContext* context = &config;
    unsigned levels = 0;
    // Follows first children down; exactly MaxNesting levels mean that only the section past the
    // limit was dropped.
    while (context->children.count()) {
        context = context->children[0];
        ++levels;
    }
    EXPECT_EQ(levels, CContainer::MaxNesting);
}

TEST(ConfigStatics, OperatorsAndDepth) {
    for (const char* op : {"=", ":=", "+=", "-=", "*=", "/="})
        EXPECT_TRUE(CContainer::isOperator(op)) << op;
    for (const char* op : {"", ":", "==", "!=", "=+"})
        EXPECT_FALSE(CContainer::isOperator(op)) << op;
    EXPECT_EQ(CContainer::getDepth("x"), 0u);
    // Fewer than four spaces make no level, so three spaces stay at 0. In "\t  \t x" the two tabs
    // count and the three spaces do not, giving 2.
    EXPECT_EQ(CContainer::getDepth("   x"), 0u);
    EXPECT_EQ(CContainer::getDepth("    x"), 1u);
    EXPECT_EQ(CContainer::getDepth("\t  \t x"), 2u);
}

TEST_F(ConfigReader, LineHoldingNulIsFaultyAndDoesNotApply) {
    // The name line and the section line each hold a NUL, so neither is applied. With no section
    // s, the indented x has only root open. Each message quotes its line only up to the NUL.
    EXPECT_FALSE(load("a = 1\nname = abc\0def\n[s\0]\n    x = 2\nb = 2\n"s));
    EXPECT_EQ(value("a"), "1");
    EXPECT_EQ(value("name"), "<missing>");
    EXPECT_EQ(value("b"), "2");
    EXPECT_EQ(config.children.count(), 0u);
    EXPECT_EQ(config.report(), "\nNUL character in line 2:\n name = abc"
                               "\nNUL character in line 3:\n [s"
                               "\nRecursive depth of line 4 exceeds stack depth (1):\n     x = 2");

    // Also inside a comment: the bytes after it are lost to the comment.
    EXPECT_FALSE(load("// note \0 x\nc = 3\n"s));
    // A NUL inside a comment also makes the line faulty, yet the next line still loads.
    EXPECT_EQ(config.report(), "\nNUL character in line 1:\n // note ");
    EXPECT_EQ(value("c"), "3");
}

TEST_F(ConfigReader, WhatIsNoRegularFileLoadsLikeAMissingFile) {
    // A folder and a device are refused with the same message as a missing file.
    ASSERT_EQ(mkdir("folder.ini", 0700), 0);
    for (const char* name : {"folder.ini", "/dev/null"}) {
        EXPECT_FALSE(config.loadFromFile(name)) << name;
        EXPECT_EQ(config.report(), CString("File not found: ") + name);
    }

    // A pipe, which the load must neither read nor wait at.
    PipeWriter writer("pipe.ini", "x = 1\n");
    ASSERT_TRUE(writer.made());
    // The load returns at once with the missing-file message while the pipe stays open for
    // writing.
    EXPECT_FALSE(config.loadFromFile("pipe.ini"));
    EXPECT_EQ(config.report(), "File not found: pipe.ini");
    writer.release();
}
