/*
 * Checks the tokenizer that splits a text into registered patterns and the plain runs between
 * them. Patterns are registered with reg, which matches anywhere, or regWord, which matches only a
 * whole word. finalize() must follow before parse. Parse appends one token per match or plain run,
 * each with its ident, its text and its position. The helpers turn that output into (ident, text)
 * pairs and check each token's index on the way, so the tests compare whole token lists.
 */
#include "string/tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Tokens = std::vector<std::pair<unsigned, std::string>>;

// Checks the index of each token against its place in the output. A parse that appends to existing
// tokens must therefore keep numbering on from them, as OutputIsAppendedTo relies on.
Tokens tokensOf(CVector<TToken>& output) {
    Tokens tokens;
    for (unsigned i = 0; i < unsigned(output); ++i) {
        EXPECT_EQ(output.get(i)->index, i);
        tokens.emplace_back(output.get(i)->ident, output.get(i)->text.c_str());
    }
    return tokens;
}

// Parses into a fresh vector, so the indices start at 0.
Tokens parse(const CTokenizer& tokenizer, const char* text) {
    CVector<TToken> output;
    tokenizer.parse(CString(text), output);
    return tokensOf(output);
}

// The condition tokens of the shader templates: operators, and runs of one
// to three blanks and the tab as separators.
enum : unsigned {
    Open = 1,
    Close = 2,
    And = 7 + 2 * 4096,
    Or = 8 + 2 * 4096,
    Equal = 9 + 3 * 4096,
    NotEqual = 10 + 3 * 4096,
    Greater = 11 + 4 * 4096,
    GreaterOrEqual = 13 + 4 * 4096,
    Not = 15 + 1 * 4096,
    // The tokenizer returns these idents exactly as registered. Blank is shared by four patterns,
    // so a test tells the blank runs apart only by their text.
    Blank = 16,
};

// Blanks take three separate patterns because each pattern matches its fixed text only.
void registerConditionTokens(CTokenizer& tokenizer) {
    const std::pair<const char*, unsigned> patterns[] = {
        {"(", Open},
        {")", Close},
        {"+", 3 + 6 * 4096},
        {"-", 4 + 6 * 4096},
        {"*", 5 + 5 * 4096},
        {"/", 6 + 5 * 4096},
        {"&&", And},
        {"||", Or},
        {"==", Equal},
        {"!=", NotEqual},
        {">", Greater},
        {"<", 12 + 4 * 4096},
        {">=", GreaterOrEqual},
        {"<=", 14 + 4 * 4096},
        {"!", Not},
        {" ", Blank},
        {"  ", Blank},
        {"   ", Blank},
        {"\t", Blank},
    };
    // Plain text between patterns gets ident 0, the same ident the tests without setStringIdent
    // see for it.
    tokenizer.setStringIdent(0);
    for (const auto& pattern : patterns)
        tokenizer.reg(pattern.first, pattern.second, false, false);
    // parse throws until this runs; see ParsingRequiresFinalize.
    tokenizer.finalize();
}

} // namespace

TEST(Tokenizer, LongestPatternFirstAndWordBoundaries) {
    CTokenizer ampersands;
    // Registered shortest first, yet "&&&" yields "&&" then "&": the longest pattern wins whatever
    // the order of registration.
    ampersands.reg("&", 2, false, false);
    ampersands.reg("&&", 1, false, false);
    ampersands.finalize();
    EXPECT_EQ(parse(ampersands, "a&&b"), (Tokens{{0, "a"}, {1, "&&"}, {0, "b"}}));
    EXPECT_EQ(parse(ampersands, "&&&"), (Tokens{{1, "&&"}, {2, "&"}}));
    EXPECT_EQ(parse(ampersands, "&"), (Tokens{{2, "&"}}));
    // An empty text gives no tokens at all, not one empty plain token.
    EXPECT_EQ(parse(ampersands, ""), Tokens{});

    CTokenizer equals;
    equals.reg("==", 1, false, false);
    equals.finalize();
    // A lone "=" does not match "==", so it stays inside the plain run.
    EXPECT_EQ(parse(equals, "a=b"), (Tokens{{0, "a=b"}}));
    EXPECT_EQ(parse(equals, "a="), (Tokens{{0, "a="}}));

    CTokenizer keyword;
    // "if" counts only as a whole word. In "gif x" the g before it, and in "ifx" the x after it,
    // leave only the anywhere pattern "i" to match, while parentheses and the ends of the text
    // count as word boundaries.
    keyword.regWord("if", 7);
    keyword.reg("i", 3, false, false);
    keyword.finalize();
    EXPECT_EQ(parse(keyword, "if x"), (Tokens{{7, "if"}, {0, " x"}}));
    EXPECT_EQ(parse(keyword, "gif x"), (Tokens{{0, "g"}, {3, "i"}, {0, "f x"}}));
    EXPECT_EQ(parse(keyword, "ifx"), (Tokens{{3, "i"}, {0, "fx"}}));
    EXPECT_EQ(parse(keyword, "(if)"), (Tokens{{0, "("}, {7, "if"}, {0, ")"}}));
    EXPECT_EQ(parse(keyword, "if"), (Tokens{{7, "if"}}));

    CTokenizer onlyKeyword;
    onlyKeyword.regWord("if", 7);
    onlyKeyword.setStringIdent(99);
    onlyKeyword.finalize();
    // With setStringIdent(99) plain runs carry 99. "if" is not a whole word in any of these texts,
    // so each stays one plain token; the underscore in "x_if" joins words like a letter.
    EXPECT_EQ(parse(onlyKeyword, "gif x"), (Tokens{{99, "gif x"}}));
    EXPECT_EQ(parse(onlyKeyword, "ifx"), (Tokens{{99, "ifx"}}));
    EXPECT_EQ(parse(onlyKeyword, "x_if"), (Tokens{{99, "x_if"}}));
}

TEST(Tokenizer, BlankRuns) {
    CTokenizer single;
    single.reg(" ", 1, false, false);
    single.finalize();
    // Without a two-blank pattern, each blank is its own token.
    EXPECT_EQ(parse(single, "  x"), (Tokens{{1, " "}, {1, " "}, {0, "x"}}));
    // Registering and finalizing again after a parse adds the pattern; the two-blank run then
    // beats two single blanks.
    single.reg("  ", 2, false, false);
    single.finalize();
    EXPECT_EQ(parse(single, "  x"), (Tokens{{2, "  "}, {0, "x"}}));
}

TEST(Tokenizer, ConditionTokens) {
    CTokenizer tokenizer;
    registerConditionTokens(tokenizer);
    // ">=" is taken whole rather than ">" followed by a plain "=", and the two blanks before "!"
    // form one Blank token.
    EXPECT_EQ(parse(tokenizer, "a >= 1 &&  !b"), (Tokens{{0, "a"},
                                                         {Blank, " "},
                                                         {GreaterOrEqual, ">="},
                                                         {Blank, " "},
                                                         {0, "1"},
                                                         {Blank, " "},
                                                         {And, "&&"},
                                                         {Blank, "  "},
                                                         {Not, "!"},
                                                         {0, "b"}}));
    // Four blanks exceed the longest blank pattern of three, so the run splits into "   " then "
    // ".
    EXPECT_EQ(parse(tokenizer, "x    y"), (Tokens{{0, "x"}, {Blank, "   "}, {Blank, " "}, {0, "y"}}));
    EXPECT_EQ(parse(tokenizer, "(a!=b)||!\tc"), (Tokens{{Open, "("},
                                                        {0, "a"},
                                                        {NotEqual, "!="},
                                                        {0, "b"},
                                                        {Close, ")"},
                                                        {Or, "||"},
                                                        {Not, "!"},
                                                        {Blank, "\t"},
                                                        {0, "c"}}));
    // A blank between "!" and "=" means there is no "!=": "!" is Not and the lone "=" is plain
    // text.
    EXPECT_EQ(parse(tokenizer, "! ="), (Tokens{{Not, "!"}, {Blank, " "}, {0, "="}}));
}

TEST(Tokenizer, OutputIsAppendedTo) {
    CTokenizer tokenizer;
    tokenizer.reg("+", 1, false, false);
    tokenizer.finalize();
    CVector<TToken> output;
    // The second parse appends to the first one's tokens, and its indices go on at 3 and 4.
    tokenizer.parse(CString("a+b"), output);
    tokenizer.parse(CString("+c"), output);
    EXPECT_EQ(tokensOf(output), (Tokens{{0, "a"}, {1, "+"}, {0, "b"}, {1, "+"}, {0, "c"}}));
}

TEST(Tokenizer, ByteArraysWithAndWithoutTerminators) {
    CTokenizer tokenizer;
    tokenizer.regWord("ab", 5);
    tokenizer.finalize();
    struct Case {
        std::vector<char> bytes;
        Tokens expected;
    };
    const Case cases[] = {
        {{'a', 'b'}, {{5, "ab"}}},
        {{'a', 'b', 0}, {{5, "ab"}}},
        {{'a', 'b', 0, 0}, {{5, "ab"}}},
        {{'a', 'b', 'c', 0}, {{0, "abc"}}},
        {{0}, {}},
        {{0, 0}, {}},
    };
    // Trailing zero bytes add nothing and a text of zeros gives no tokens, while "abc" is plain
    // because "ab" does not end a word there.
    for (const Case& c : cases) {
        CArray<char> characters(unsigned(c.bytes.size()) - 1);
        std::memcpy(characters.data, c.bytes.data(), c.bytes.size());
        CVector<TToken> output;
        tokenizer.parse(characters, output);
        EXPECT_EQ(tokensOf(output), c.expected) << c.bytes.size();
        // The characters are as they were.
        EXPECT_EQ(std::memcmp(characters.data, c.bytes.data(), c.bytes.size()), 0);
    }
}

TEST(Tokenizer, ParsingRequiresFinalize) {
    CTokenizer tokenizer;
    // A fresh tokenizer counts as finalized, and an empty pattern leaves it so; only a real
    // pattern calls for finalize() again.
    EXPECT_TRUE(tokenizer.isFinalized());
    tokenizer.reg("", 1, false, false);
    EXPECT_TRUE(tokenizer.isFinalized());
    tokenizer.reg("+", 1, false, false);
    EXPECT_FALSE(tokenizer.isFinalized());

    CVector<TToken> output;
    try {
        // parse throws a heap-allocated CException pointer, which the catcher deletes, and leaves
        // the output empty.
        tokenizer.parse(CString("a+b"), output);
        ADD_FAILURE() << "no exception";
    } catch (CException* error) {
        EXPECT_STREQ(error->message, "Please call finalize() before parsing");
        EXPECT_STREQ(error->location, "line 130 of string/tokenizer::parse()");
        delete error;
    }
    EXPECT_EQ(unsigned(output), 0u);

    // clear() drops every pattern and needs no finalize(); afterwards the whole text is one plain
    // token.
    tokenizer.clear();
    EXPECT_TRUE(tokenizer.isFinalized());
    EXPECT_EQ(parse(tokenizer, "a+b"), (Tokens{{0, "a+b"}}));
}

TEST(Tokenizer, StatusListsEveryBucket) {
    CTokenizer fresh;
    // A fresh status has 512 lines, each ending in "'): " with no pattern after it. start reaching
    // the size shows that the text ends with a newline.
    const std::string empty = fresh.status().c_str();
    unsigned lines = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = empty.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        EXPECT_EQ(empty.compare(end - 4, 4, "'): "), 0) << empty.substr(start, end - start);
    EXPECT_EQ(lines, 512u);
    EXPECT_EQ(start, empty.size());
    // Rows are named by byte value, and control bytes such as 0 and 10 are shown as hex escapes.
    EXPECT_NE(empty.find("row 0 ('\\x00'): \n"), std::string::npos);
    EXPECT_NE(empty.find("row 10 ('\\x0A'): \n"), std::string::npos);
    EXPECT_NE(empty.find("open row 255 ('\xFF'): \n"), std::string::npos);

    CTokenizer tokenizer;
    tokenizer.reg("a", 1, false, false);
    tokenizer.reg("abc", 2, false, false);
    tokenizer.reg("ab", 3, false, false);
    // status() is called without finalize() and leaves the tokenizer finalized.
    tokenizer.regWord("word", 4);
    const std::string status = tokenizer.status().c_str();
    EXPECT_TRUE(tokenizer.isFinalized());
    // Row 97 lists the anywhere patterns that start with "a", longest first, each as
    // 'text'(ident). The word pattern starting with "w" appears in the open row of "w" instead.
    EXPECT_NE(status.find("\nrow 97 ('a'): 'abc'(3) 'ab'(2) 'a'(1) \n"), std::string::npos);
    EXPECT_NE(status.find("\nopen row 119 ('w'): 'word'(4) \n"), std::string::npos);
}
