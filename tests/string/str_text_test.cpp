/*
 * Exercises the CString text operations and the bounded search helpers strnstr and strnchr with
 * fixed cases, reading results back through a helper that copies exactly Length() bytes. Positions
 * returned by Pos and findWord are 1-based, with 0 for no match, while SubString, Delete and both
 * insertion forms clip out-of-range arguments instead of failing. Several cases compare c_str()
 * against &zc to check that empty results keep that pointer rather than getting a new block. The
 * replace tests compare against a restart-from-the-start definition, both on random inputs and on
 * more than a million occurrences.
 */
#include "string/str_class.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Builds the std::string from the explicit length rather than stopping at the first NUL, so
// embedded zero bytes are compared too.
std::string text(const CString& s) {
    return std::string(s.c_str(), s.Length());
}

} // namespace

TEST(CStringSearch, PositionsAndWords) {
    const CString hello("hello world");
    // Positions are 1-based: the first 'o' is the fifth character, and 0 means not found.
    EXPECT_EQ(hello.Pos('o'), 5u);
    EXPECT_EQ(hello.Pos('z'), 0u);
    // The terminating NUL is found one past the last character, at Length() + 1.
    EXPECT_EQ(hello.Pos('\0'), 12u);
    EXPECT_EQ(hello.Pos("world"), 7u);
    EXPECT_EQ(hello.Pos(CString("xyz")), 0u);
    // An empty pattern matches at the first position.
    EXPECT_EQ(hello.Pos(""), 1u);
    // "wor" is followed by 'l', so this occurrence is not a whole word and findWord returns 0.
    EXPECT_EQ(hello.findWord("wor"), 0u);
    EXPECT_EQ(hello.findWord("world"), 7u);
    // The first occurrence is the start of "swordfish", so the match reported is the second one,
    // at position 11.
    EXPECT_EQ(CString("swordfish sword").findWord(CString("sword")), 11u);
    EXPECT_EQ(CString("swordfish").findWord("sword"), 0u);
    // The character before an occurrence is not examined.
    EXPECT_EQ(CString("password").findWord("word"), 5u);
    // The byte 0xE9 after the 'a' does not count as a word character here, so the match at 1
    // stands.
    EXPECT_EQ(CString("a\xE9").findWord("a"), 1u);
    EXPECT_EQ(CString("").findWord(""), 1u);
}

TEST(CStringSearch, CountsPrefixesAndSuffixes) {
    const CString a4("aaaa");
    // Occurrences do not overlap: "aaaa" holds two "aa", not three.
    EXPECT_EQ(a4.count("aa"), 2u);
    EXPECT_EQ(a4.count('a'), 4u);
    EXPECT_EQ(a4.count("b"), 0u);
    // An empty pattern counts zero occurrences, unlike Pos, which reports a match at 1.
    EXPECT_EQ(a4.count(""), 0u);
    EXPECT_EQ(CString("").count('a'), 0u);

    const CString file("config.ini");
    EXPECT_TRUE(file.beginsWith("conf"));
    EXPECT_TRUE(file.beginsWith(""));
    EXPECT_FALSE(file.beginsWith("config.ini.bak"));
    EXPECT_TRUE(file.endsWith(CString(".ini")));
    EXPECT_TRUE(file.endsWith(""));
    EXPECT_FALSE(file.endsWith(".txt"));
    // A prefix or suffix longer than the string never matches.
    EXPECT_FALSE(CString("ini").endsWith("x.ini"));
}

TEST(CStringCutting, SubString) {
    const CString s("abcdef");
    // SubString keeps the characters at 1-based positions start through start + count - 1, clipped
    // to 1..Length() and computed without 32-bit wraparound: {0, 2} spans positions 0 and 1 and
    // yields "a", {-5, 3} spans -5..-3 and yields nothing, and {INT_MIN, 2147483649} ends at
    // position 0, so it is empty.
    struct Case {
        int start;
        unsigned count;
        const char* expected;
    } cases[] = {
        {2, 3, "bcd"},
        {4, 0xFFFFFFFFu, "def"},
        {5, 10, "ef"},
        {7, 1, ""},
        {0, 2, "a"},
        {0, 1, ""},
        {-5, 3, ""},
        {0, 0xFFFFFFFFu, "abcdef"},
        {3, 0xFFFFFFFEu, "cdef"},
        {-2147483647 - 1, 0xFFFFFFFEu, "abcdef"},
        {-2147483647 - 1, 2147483649u, ""},
        {6, 1, "f"},
        {1, 0, ""},
        {-1, 0xFFFFFFFFu, "abcdef"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(s.SubString(c.start, c.count)), c.expected) << c.start << "," << c.count;
    // A default-constructed string yields an empty substring for any window.
    EXPECT_EQ(text(CString().SubString(1, 5)), "");
}

TEST(CStringCutting, Delete) {
    // Delete uses the same clipped window as SubString: {0, 2} covers positions 0 and 1, so it
    // removes only 'a'; {2, 0xFFFFFFFF} removes everything from 'b' on; and a position past the
    // end, as in {9, 1}, changes nothing.
    struct Case {
        unsigned position, count;
        const char* expected;
    } cases[] = {
        {2, 2, "adef"}, {0, 2, "bcdef"}, {0, 0, "abcdef"}, {9, 1, "abcdef"},      {5, 100, "abcd"},
        {1, 6, ""},     {6, 1, "abcde"}, {3, 0, "abcdef"}, {2, 0xFFFFFFFFu, "a"},
    };
    for (const Case& c : cases) {
        CString s("abcdef");
        EXPECT_EQ(text(s.Delete(c.position, c.count)), c.expected) << c.position << "," << c.count;
    }
}

TEST(CStringCutting, InsertByOffsetAndPosition) {
    struct Case {
        unsigned where;
        const char* expected;
    };
    // Insert takes a 0-based offset clipped to the length, so 99 appends just as 3 does.
    for (const Case& c : {Case{0, "XYabc"}, Case{3, "abcXY"}, Case{99, "abcXY"}, Case{1, "aXYbc"}}) {
        CString s("abc");
        s.Insert(CString("XY"), c.where);
        EXPECT_EQ(text(s), c.expected);
    }
    // Lower-case insert takes a 1-based position instead, where 1 puts the text first and 0
    // appends it.
    for (const Case& c : {Case{1, "XYabc"}, Case{0, "abcXY"}, Case{3, "abXYc"}}) {
        CString s("abc");
        EXPECT_EQ(text(s.insert(c.where, CString("XY"))), c.expected);
    }
    CString s("abc");
    s.Insert('-', 1);
    EXPECT_EQ(text(s), "a-bc");
    EXPECT_EQ(text(s.insert(0, '!')), "a-bc!");
    EXPECT_EQ(text(s.insert(1, '>')), ">a-bc!");

    CString self("ab");
    // Inserting a string into itself must use its text as it was before the insertion began.
    self.Insert(self, 1);
    EXPECT_EQ(text(self), "aabb");
    CString empty;
    // Inserting an empty string into an empty one keeps c_str() at &zc.
    empty.Insert(CString(), 0);
    EXPECT_EQ(empty.c_str(), &zc);
}

TEST(CStringTrimming, AllForms) {
    const CString padded(" \t a b \r\n");
    // The Trim forms return copies, so padded is unchanged for each following call.
    EXPECT_EQ(text(padded.Trim()), "a b");
    EXPECT_EQ(text(padded.TrimLeft()), "a b \r\n");
    EXPECT_EQ(text(padded.TrimRight()), " \t a b");
    // trimmedLength counts the characters Trim would keep, without building the copy.
    EXPECT_EQ(padded.trimmedLength(), 3u);

    CString blanks("   ");
    EXPECT_EQ(blanks.trimmedLength(), 0u);
    EXPECT_EQ(text(blanks.Trim()), "");
    // TrimThis trims in place; trimming every character leaves c_str() at &zc.
    EXPECT_EQ(blanks.TrimThis().c_str(), &zc);

    CString kept("a b");
    const char* before = kept.c_str();
    kept.TrimThis();
    EXPECT_EQ(kept.c_str(), before); // nothing to trim: no new block
    CString both("\ta\n");
    EXPECT_EQ(text(both.TrimThis()), "a");
    EXPECT_EQ(text(CString("\v x").Trim()), "\v x"); // only the four white-space characters
}

TEST(CStringCase, AsciiLettersOnly) {
    const CString mixed("MiXeD 123 \xC4\xE4");
    // Only ASCII letters change case; digits, blanks and the bytes 0xC4 and 0xE4 pass through, and
    // LowerCase and UpperCase leave mixed itself untouched.
    EXPECT_EQ(text(mixed.LowerCase()), "mixed 123 \xC4\xE4");
    EXPECT_EQ(text(mixed.UpperCase()), "MIXED 123 \xC4\xE4");
    EXPECT_EQ(text(mixed), "MiXeD 123 \xC4\xE4");
    CString s("Abc");
    // The convert forms change s in place and return it, so the second call starts from "ABC".
    EXPECT_EQ(text(s.convertToUpperCase()), "ABC");
    EXPECT_EQ(text(s.convertToLowerCase()), "abc");
}

TEST(CStringFragments, BetweenCharactersAndWords) {
    EXPECT_EQ(text(CString("a<bc>d").getBetween("<", ">")), "bc");
    EXPECT_EQ(text(CString("a<bc").getBetween("<", ">")), "");
    // The closing delimiter must come after the opening one; a '>' before the '<' gives an empty
    // result.
    EXPECT_EQ(text(CString("a>b<c").getBetween("<", ">")), "");
    // Delimiters may be several characters long.
    EXPECT_EQ(text(CString("[[x]]").getBetween("[[", "]]")), "x");

    CString s("xyz");
    EXPECT_EQ(s.firstChar(), 'x');
    EXPECT_EQ(s.lastChar(), 'z');
    // lastChar returns a writable reference, so assigning through it changes the string.
    s.lastChar() = 'Z';
    EXPECT_EQ(text(s), "xyZ");
    CString empty;
    EXPECT_EQ(empty.firstChar(), 0);
    // On an empty string the references can still be written; the following checks require that zc
    // stays 0 and that both accessors still read 0 afterwards.
    empty.firstChar() = 'q';
    empty.lastChar() = 'q';
    EXPECT_EQ(zc, 0);
    EXPECT_EQ(empty.firstChar(), 0);
    EXPECT_EQ(empty.lastChar(), 0);
    const CString& constEmpty = empty;
    EXPECT_EQ(constEmpty.firstChar(), 0);
    EXPECT_EQ(constEmpty.lastChar(), 0);

    const CString words("  alpha beta ");
    // firstWord and lastWord skip the surrounding blanks and stop at the next blank.
    EXPECT_EQ(text(words.firstWord()), "alpha");
    EXPECT_EQ(text(words.lastWord()), "beta");
    EXPECT_EQ(text(CString("alpha").firstWord()), "alpha");
    EXPECT_EQ(text(CString("alpha").lastWord()), "alpha");
    // A string of blanks has no words, so both return an empty string.
    EXPECT_EQ(text(CString(" \t ").firstWord()), "");
    EXPECT_EQ(text(CString(" \t ").lastWord()), "");
}

TEST(CStringReplace, CharactersAndPatterns) {
    CString s("a.b.c");
    EXPECT_EQ(text(s.replace('.', '/')), "a/b/c");

    struct Case {
        const char *source, *pattern, *replacement, *expected;
    } cases[] = {
        {"aaab", "ab", "b", "b"}, // the search restarts after each replacement
        {"aab", "ab", "bb", "bbb"},       {"x-y-z", "-", "::", "x::y::z"},
        {"abc", "", "zz", "abc"},     // empty pattern: no change
        {"aXa", "a", "aa", "aaXaa"},  // replacement holds the pattern: one pass
        {"aaa", "a", "ba", "bababa"}, // likewise
        {"nothing", "q", "r", "nothing"}, {"$a$a", "$a", "", ""},
    };
    for (const Case& c : cases) {
        CString t(c.source);
        EXPECT_EQ(text(t.replace(CString(c.pattern), CString(c.replacement))), c.expected) << c.source;
    }
    CString self("ab");
    // Using the string itself as the pattern replaces its whole text once.
    self.replace(self, CString("c"));
    EXPECT_EQ(text(self), "c");
}

// Against the plain definition: replace the leftmost occurrence, search
// again from the start, until none is left.
TEST(CStringReplace, MatchesRestartingFromTheStart) {
    // The fixed seed makes every run draw the same 3000 cases, so a failure can be reproduced from
    // the printed operands.
    std::mt19937 generator(5);
    // Draws a length from 0 to maxLength and fills it with 'a' and 'b'; a two-letter alphabet
    // makes overlapping and newly formed occurrences frequent.
    auto randomText = [&](std::size_t maxLength) {
        std::string t(generator() % (maxLength + 1), 'a');
        for (char& c : t)
            c = "ab"[generator() % 2];
        return t;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string source = randomText(14), pattern = randomText(3), replacement = randomText(3);
        // Skips empty patterns, which replace leaves unchanged, and replacements that contain the
        // pattern, for which restarting from the start would never end.
        if (pattern.empty() || replacement.find(pattern) != std::string::npos)
            continue;
        std::string expected = source;
        // Reference result: replace the leftmost occurrence, then search again from the start.
        for (std::size_t at; (at = expected.find(pattern)) != std::string::npos;)
            expected.replace(at, pattern.size(), replacement);
        CString s(source.c_str());
        EXPECT_EQ(text(s.replace(CString(pattern.c_str()), CString(replacement.c_str()))), expected)
            << source << " " << pattern << " -> " << replacement;
    }
}

// More occurrences than the bound that keeps a self-feeding replacement
// finite: an ordinary replacement still replaces them all.
TEST(CStringReplace, ReplacesEveryOccurrenceOfALongText) {
    // 1000 more separators than 1 << 20.
    const std::size_t count = (1u << 20) + 1000;
    std::string source;
    for (std::size_t i = 0; i < count; ++i)
        source += "x;";
    CString s(source.c_str());
    s.replace(CString(";"), CString(","));
    // Pos returning 0 shows that no ';' is left; the length is unchanged because ';' and ',' have
    // the same length.
    EXPECT_EQ(s.Pos(";"), 0u);
    EXPECT_EQ(s.Length(), source.size());
    // With 1-based indexing, s[s.Length()] is the last character, which is the final separator.
    EXPECT_EQ(s[s.Length()], ',');
}

TEST(RangeSearch, IgnoresTerminatorsInsideTheRange) {
    char range[] = "x-->";
    // strnstr looks only at the given number of bytes and needs the whole needle inside them: with
    // 3 bytes, "-->" would end past the range.
    EXPECT_EQ(strnstr(range, "-->", 4), range + 1);
    EXPECT_EQ(strnstr(range, "-->", 3), nullptr);
    EXPECT_EQ(strnstr(range, "x-->", 4), range);
    // A needle longer than the range never matches.
    EXPECT_EQ(strnstr(range, "x-->!", 4), nullptr);
    char withNul[] = {'a', 0, 'b', 'c'};
    // A NUL inside the range does not end the search, so "bc" after it is still found.
    EXPECT_EQ(strnstr(withNul, "bc", 4), withNul + 2);
    EXPECT_EQ(strnchr(withNul, 4, 'c'), withNul + 3);
    // strnchr can search for the NUL byte itself.
    EXPECT_EQ(strnchr(withNul, 4, 0), withNul + 1);
    EXPECT_EQ(strnchr(withNul, 3, 'c'), nullptr);
    // A zero length searches nothing.
    EXPECT_EQ(strnchr(withNul, 0, 'a'), nullptr);
}
