/*
 * Tests the scanner that turns template source into a tree of blocks: how conditions group, the
 * error messages with their line numbers and surrounding context, which directive spellings are
 * accepted, how the line offset moves, how comments are stripped, how lighting function names are
 * detected, and the nesting limits. Scanned holds a status, a block bound to it, a log and an
 * offset, and scans once on construction. Tests then read the success flag, the log, the updated
 * offset, the block tree or the variable numbers the status gave out.
 */
#include "engine/gl/block_template.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace {

std::string text(const CString& s) {
    return std::string(s.c_str(), s.Length());
}

// Returns the pieces a stored line was cut into; lines inside a light loop are cut at each
// occurrence of the loop variable.
std::vector<std::string> piecesOf(const CArray<CString>& line) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < line.length(); ++i)
        out.push_back(text(line[i]));
    return out;
}

struct Scanned {
    CGLTemplateStatus status;
    CGLBlockTemplate block{&status};
    CStringBuffer log;
    unsigned offset = 0;
    bool ok = false;

    // The offset is passed to scan by reference: a successful scan moves it on, while the error
    // test shows that a failed scan leaves it unchanged.
    explicit Scanned(const char* source, unsigned lineOffset = 0) : offset(lineOffset) {
        ok = block.scan(source, log, offset);
    }
    std::string logText() const { return text(log.toString()); }
};

} // namespace

TEST(BlockScan, ConditionsGroupByTheirClasses) {
    struct Case {
        const char* condition;
        const char* tree;  // toString of the parsed tree, or null
        const char* error; // error text when the tree is null
    } cases[] = {
        {"a == 1 && b == 2", "<<variable<a/3>, <constant<1>, variable<b/4>>>, constant<2>>", nullptr},
        {"!a && b", "<!<variable<a/3>>, variable<b/4>>", nullptr},
        {"a + b * c", "<variable<a/3>, <variable<b/4>, variable<c/5>>>", nullptr},
        {"a-b-c", "<<variable<a/3>, variable<b/4>>, variable<c/5>>", nullptr},
        {"(a || b)\t>= 2", "<<variable<a/3>, variable<b/4>>, constant<2>>", nullptr},
        {"((a))", "variable<a/3>", nullptr},
        {"a (b", "variable<a/3>", nullptr},
        {"a ) b", "variable<a/3>", nullptr},
        {"TRUE", "constant<1>", nullptr},
        {"yes", "constant<1>", nullptr},
        {"Enabled", "constant<1>", nullptr},
        {"disabled", "constant<0>", nullptr},
        {"0x10", "constant<16>", nullptr},
        {"spot && direct || omni", "<<light_type<3>, light_type<1>>, light_type<2>>", nullptr},
        {"Omni", "variable<Omni/3>", nullptr},
        {"1 2", nullptr, "Expression parsing failed"},
        {"()", nullptr, "Expression parsing failed"},
        {"(a", nullptr, "Expression parsing failed"},
        {"", nullptr, "Expression parsing failed"},
        {"a &&", nullptr, "Expression '<variable<a/3>, NULL>' failed to validate"},
        {"- 1", nullptr, "Expression '<NULL, constant<1>>' failed to validate"},
        {"! = 1", nullptr, "Expression parsing failed"},
    };
    // Multiplication binds tighter than addition, repeated minus groups to the left, and
    // parentheses override both. Words such as TRUE, yes and Enabled become constant 1 and
    // disabled becomes 0, and 0x10 is read as hex 16. Lowercase spot, direct and omni become light
    // types, while a capitalised Omni is an ordinary variable. A trailing operator still parses
    // but fails validation, because one operand is NULL.
    for (const Case& c : cases) {
        CGLTemplateStatus status;
        CGLBlockTemplate block(&status);
        CString error;
        // Each case uses a fresh status, so variable numbers start over and a, b and c receive the
        // numbers shown after the slash.
        std::unique_ptr<CGLExpression> tree(block.parseCondition(c.condition, error));
        if (c.tree) {
            ASSERT_TRUE(tree) << c.condition << ": " << error.c_str();
            EXPECT_EQ(text(tree->toString()), c.tree) << c.condition;
        } else {
            EXPECT_FALSE(tree) << c.condition;
            EXPECT_EQ(text(error), c.error) << c.condition;
        }
    }
}

TEST(BlockScan, ErrorsNameTheLineAndShowItsContext) {
    struct Case {
        const char* source;
        unsigned offset;
        const char* log;
    } cases[] = {
        {"a\nb\n#ifdef X\n", 10,
         "unsupported precompiler directive '#ifdef' found in line 13\n\n     a\n     b\n >>> #ifdef X\n"},
        {"#else", 0, "misplaced #else in line 1\n\n >>> #else\n"},
        {"#if a\n#else\n#elif b\n#endif", 0,
         "misplaced #elif in line 3\n\n     #if a\n     #else\n >>> #elif b\n     #endif\n"},
        {"#if a\n#light <I>\n#else\n#endif", 0,
         "misplaced #else in line 3\n\n     #if a\n     #light <I>\n >>> #else\n     #endif\n"},
        {"#light <I>\n#endif", 0,
         "misplaced #endif in line 2\n    (expected #endlight)\n\n     #light <I>\n >>> #endif\n"},
        {"#if a\n#endlight", 0,
         "misplaced #endlight in line 2\n    (expected #endif)\n\n     #if a\n >>> #endlight\n"},
        {"#endif", 0, "misplaced #endif in line 1\n\n >>> #endif\n"},
        {"#light I", 0,
         "illformatted lightloop variable 'I' found in line 1. Variables must be formatted '<NAME>'.\n\n >>> "
         "#light I\n"},
        {"#light <I> x", 0,
         "illformatted lightloop variable '<I> x' found in line 1. Variables must be formatted '<NAME>'.\n\n"
         " >>> #light <I> x\n"},
        {"x\n#if a\ny", 4, "missing #endif directive at line 3\n\n     x\n     #if a\n >>> y\n"},
        {"#light <I>\n", 0, "missing #endif directive at line 1\n\n >>> #light <I>\n"},
        {"#if 1 2 // two operands", 0,
         "Condition parse error 'Expression parsing failed' in line 1\n\n >>> #if 1 2\n"},
        {"#if a\n#elif\n#endif", 0,
         "Condition parse error 'Expression parsing failed' in line 2\n\n     #if a\n >>> #elif\n     "
         "#endif\n"},
    };
    for (const Case& c : cases) {
        Scanned s(c.source, c.offset);
        EXPECT_FALSE(s.ok) << c.source;
        EXPECT_EQ(s.logText(), c.log) << c.source;
        // A failed scan leaves the caller's offset as it was.
        EXPECT_EQ(s.offset, c.offset) << c.source;
    }
}

TEST(BlockScan, AcceptedDirectivesAndLineOffset) {
    // Spaces after the #, the spelling #lights, and the #version and #extension lines all scan
    // without any log output.
    const char* accepted[] = {
        "#  if x\n#endif",
        "#lights <I>\n#endlight",
        "#if a\n#elif b\n#elif c\n#else\n#endif",
        "#version 120\n#extension GL_EXT_geometry_shader4 : enable\nvoid main(){}",
        "#if a\n#light <I>\n#endlight\n#else\n#endif",
    };
    for (const char* source : accepted) {
        Scanned s(source);
        EXPECT_TRUE(s.ok) << source << "\n" << s.logText();
        EXPECT_EQ(s.logText(), "");
    }
    Scanned three("a\nb\nc\n", 5);
    // This matches the offset ending at its start plus the line count minus one: three lines from
    // 5 give 7, and zero lines from 0 wrap to 0xFFFFFFFF.
    EXPECT_EQ(three.offset, 7u);
    Scanned empty("", 0);
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.offset, 0xFFFFFFFFu);
}

TEST(BlockScan, TreeHoldsChainsTailsAndCutLines) {
    Scanned s("head\n#if a\nA\n#else\nB\n#endif\nafter\n#light <I>\na<I>b<I>\n<I>\n#endlight\nend<I>");
    ASSERT_TRUE(s.ok) << s.logText();
    // The root keeps text before the first directive as its own lines. The #if and #else of one
    // chain become sibling children, and text after a closing directive is stored as the tail of
    // the block it closes.
    const CGLBlock& root = s.block.root;
    ASSERT_EQ(root.lines.length(), 1u);
    EXPECT_EQ(piecesOf(root.lines[0]), std::vector<std::string>{"head"});
    ASSERT_EQ(root.children.count(), 3u);
    EXPECT_EQ(root.children[0]->kind, CGLBlock::If);
    EXPECT_EQ(root.children[0]->tail.length(), 0u);
    const CGLBlock& otherwise = *root.children[1];
    EXPECT_EQ(otherwise.kind, CGLBlock::Else);
    EXPECT_EQ(otherwise.condition, nullptr);
    ASSERT_EQ(otherwise.tail.length(), 1u);
    EXPECT_EQ(piecesOf(otherwise.tail[0]), std::vector<std::string>{"after"});
    const CGLBlock& loop = *root.children[2];
    EXPECT_EQ(loop.kind, CGLBlock::LightLoop);
    EXPECT_EQ(text(loop.variable), "<I>");
    ASSERT_EQ(loop.lines.length(), 2u);
    // Cutting "a<I>b<I>" at each <I> gives a, b and an empty piece, and a line holding only <I>
    // gives two empty pieces.
    EXPECT_EQ(piecesOf(loop.lines[0]), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(piecesOf(loop.lines[1]), (std::vector<std::string>{"", ""}));
    // The tail belongs to the root, whose text has no loop variable.
    ASSERT_EQ(loop.tail.length(), 1u);
    EXPECT_EQ(piecesOf(loop.tail[0]), std::vector<std::string>{"end<I>"});
    // The variable a received number 3 when the condition was parsed, and locate returns that
    // number.
    EXPECT_EQ(s.status.locate("a"), 3u);
}

TEST(BlockScan, CommentsAreRemovedAndLinesTrimmed) {
    struct Case {
        const char* source;
        const char* assembled;
    } cases[] = {
        {"a /* b\nc */ d", "a\nd\n"},
        {"x // y /* z", "x\n"},
        {"p /*/ q */ r", "p  q */ r\n"}, // "/*/" closes itself
        {"a/*x*/b/*y*/c", "abc\n"},
        {"/* a\nb\n*/ c", "\n\nc\n"},
        {"  \tk = 1;\r", "k = 1;\n"},
        {"s = \"//\";", "s = \"\n"},
        {"u / v", "u / v\n"},
    };
    for (const Case& c : cases) {
        Scanned s(c.source);
        ASSERT_TRUE(s.ok) << c.source;
        // Quotes are not treated specially: the // inside the string literal still starts a
        // comment. Leading whitespace and a trailing carriage return are trimmed.
        EXPECT_EQ(text(s.block.assemble()), c.assembled) << c.source;
    }
}

TEST(BlockScan, FunctionMentionsSetTheFlags) {
    struct Case {
        const char* source;
        bool shade, customShade, spot, omni, direct;
    } cases[] = {
        {"x = shade(p,n,r);", true, false, false, false, false},
        {"shader shade2", false, false, false, false, false},
        {"// customShade spotLight_ omniLight\ndirectLight", false, true, true, true, true},
        {"Shade SPOTLIGHT", false, false, false, false, false},
        {"shadeshade", true, false, false, false, false},
    };
    // Mentions inside a // comment still count, and matching is case-sensitive. A trailing 2 or r
    // prevents a match, but a trailing underscore does not, and shadeshade still sets the shade
    // flag.
    for (const Case& c : cases) {
        Scanned s(c.source);
        EXPECT_EQ(s.block.useShade, c.shade) << c.source;
        EXPECT_EQ(s.block.useCustomShade, c.customShade) << c.source;
        EXPECT_EQ(s.block.useSpotLight, c.spot) << c.source;
        EXPECT_EQ(s.block.useOmniLight, c.omni) << c.source;
        EXPECT_EQ(s.block.useDirectLight, c.direct) << c.source;
    }
}

TEST(BlockScan, LogLineShowsTwoNeighboursEachSide) {
    CArray<CString> lines(10);
    for (unsigned i = 0; i < 10; ++i)
        lines[i] = CString(i);
    struct Case {
        unsigned index;
        const char* log;
    } cases[] = {
        {0, "\n >>> 0\n     1\n     2\n     ...\n"},
        {5, "\n     ...\n     3\n     4\n >>> 5\n     6\n     7\n     ...\n"},
        {9, "\n     ...\n     7\n     8\n >>> 9\n"},
    };
    for (const Case& c : cases) {
        CStringBuffer log;
        // Up to two lines are shown on each side of the marked line, with "..." wherever more
        // lines lie beyond that window; at either end of the array nothing is printed on the
        // missing side.
        logLine(lines, c.index, log);
        EXPECT_EQ(text(log.toString()), c.log) << c.index;
    }
}

TEST(BlockScan, NestingIsBounded) {
    struct Case {
        const char* opening;
        const char* closing;
        unsigned allowed;
        const char* message;
    } cases[] = {
        {"#if 1\n", "#endif\n", 64, "too deeply nested #if in line 65\n"},
        {"#light <I>\n", "#endlight\n", 4, "too deeply nested #light in line 5\n"},
    };
    for (const Case& c : cases) {
        std::string deepest, tooDeep;
        // Wraps the text once per level, so deepest nests exactly the allowed number of levels: 64
        // for #if and 4 for light loops. One more level fails on the line that opens it.
        for (unsigned i = 0; i < c.allowed; ++i)
            deepest = c.opening + deepest + c.closing;
        Scanned fits(deepest.c_str());
        EXPECT_TRUE(fits.ok) << fits.logText();
        tooDeep = c.opening + deepest + c.closing;
        Scanned fails(tooDeep.c_str());
        EXPECT_FALSE(fails.ok);
        // Only the opening message is compared; the context lines that follow are ignored.
        EXPECT_EQ(fails.logText().substr(0, std::string(c.message).size()), c.message);
    }
    // A condition is at most 1024 tokens long.
    std::string sum = "1";
    // 600 additions give 1201 tokens, which is beyond the 1024-token limit.
    for (int i = 0; i < 600; ++i)
        sum += "+1";
    CGLTemplateStatus status;
    CGLBlockTemplate block(&status);
    CString error;
    EXPECT_EQ(block.parseCondition(sum.c_str(), error), nullptr);
    EXPECT_EQ(text(error), "Expression too long");
}
