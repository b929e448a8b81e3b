/*
 * Checks the wrap functions, which split a text into lines no wider than a limit. Width is counted
 * either in characters or by a caller's function that measures a span of text. The character form
 * and the form measured with genericLengthFunction must give the same lines in every case.
 * Degenerate widths, texts or measures must leave the output array untouched.
 */
#include "string/wrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace {

Lines texts(const CArray<CString>& lines) {
    Lines result;
    for (unsigned i = 0; i < lines.length(); ++i)
        result.emplace_back(lines[i].c_str(), lines[i].Length());
    return result;
}

// Gives 8 per character, so a width of 40 holds five characters, and "efghij" splits into "efghi"
// and "j".
float eightPixelsEach(const char* from, const char* to) {
    return 8.0f * float(to - from);
}

// Every span is too wide, so each line still takes one character in order to make progress.
unsigned alwaysWide(const char*, const char*) {
    return 100;
}

} // namespace

TEST(Wrap, BreaksAtBlanksAndCutsLongWords) {
    struct Case {
        unsigned width;
        const char* text;
        Lines expected;
    } cases[] = {
        {5, "aaa bbb ccc", {"aaa", "bbb", "ccc"}},
        {5, "abcdefgh", {"abcde", "fgh"}},
        {5, "aaaaa", {"aaaaa"}},
        {5, "hello ", {"hello"}},
        {10, "hello ", {"hello "}},
        {5, "", {}},
        {5, "   ", {}},
        {5, "a\tb\nc\rd", {"a b", "c d"}},
        {3, "aaaa bb", {"aaa", "a", "bb"}},
        {1, "abc", {"a", "b", "c"}},
        {5, "  ab  cd", {"ab ", "cd"}},
        {80, "one two", {"one two"}},
    };
    // Blanks are dropped at line starts and at breaks, but one trailing blank stays when it fits
    // ("hello " at 10, "ab " at 5). Words wider than the limit are cut. The tab and carriage
    // return come out as blanks, and the newline ends a line even though "a b c" would fit in
    // five.
    for (const Case& c : cases) {
        CArray<CString> byCharacters, measured;
        wrap(c.text, c.width, byCharacters);
        wrap(c.text, c.width, genericLengthFunction, measured);
        EXPECT_EQ(texts(byCharacters), c.expected) << c.width << " '" << c.text << "'";
        EXPECT_EQ(texts(measured), c.expected) << c.width << " '" << c.text << "'";
    }
}

TEST(Wrap, MeasuresProportionalWidths) {
    CArray<CString> lines;
    wrapf("ab cd efghij", 40.0f, eightPixelsEach, lines);
    EXPECT_EQ(texts(lines), (Lines{"ab", "cd", "efghi", "j"}));
    // Narrower than one character: every line still takes one.
    wrapf("ab c", 3.0f, eightPixelsEach, lines);
    EXPECT_EQ(texts(lines), (Lines{"a", "b", "c"}));
    wrap("abc", 5, alwaysWide, lines);
    EXPECT_EQ(texts(lines), (Lines{"a", "b", "c"}));
}

TEST(Wrap, DegenerateArgumentsLeaveTheLinesUnchanged) {
    // Each call has a zero, null, negative or NaN width or measure, and the one "kept" line must
    // survive all of them.
    CArray<CString> lines(1);
    lines[0] = "kept";
    wrap("some text", 0, lines);
    wrap("some text", 0, genericLengthFunction, lines);
    wrap(nullptr, 5, lines);
    wrap("some text", 5, nullptr, lines);
    wrapf("some text", 0.0f, eightPixelsEach, lines);
    wrapf("some text", -8.0f, eightPixelsEach, lines);
    wrapf("some text", std::nanf(""), eightPixelsEach, lines);
    EXPECT_EQ(texts(lines), Lines{"kept"});
}

TEST(Wrap, KeepsTheArrayWhenTheCountMatches) {
    CArray<CString> lines(2);
    const CString* storage = lines.data;
    wrap("aaa bbb", 4, lines);
    // Two lines written into a two-element array reuse its storage.
    EXPECT_EQ(lines.data, storage);
    EXPECT_EQ(texts(lines), (Lines{"aaa", "bbb"}));
    // A different line count resizes the array to one line.
    wrap("aaa", 4, lines);
    EXPECT_EQ(texts(lines), Lines{"aaa"});
}

TEST(Wrap, GenericLengthCountsCharacters) {
    const char* text = "abcdef";
    EXPECT_EQ(genericLengthFunction(text, text), 0u);
    EXPECT_EQ(genericLengthFunction(text + 1, text + 4), 3u);
}
