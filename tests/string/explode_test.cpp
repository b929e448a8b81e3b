/*
 * Tests splitting a text into an array of strings at a separator, and joining an array back into
 * one string. Each split case runs through every overload and all must give the same pieces. The
 * overloads take a character or string separator, an optional explicit length, and a raw pointer,
 * CString or shared CStringTemplate<char> as text and as result. The helpers texts and strings
 * convert between CArray results and std::vector<std::string>, so results compare with EXPECT_EQ.
 * Later tests cover degenerate arguments, empty separators, reuse of the result array, texts that
 * live inside that array, and block sharing.
 */
#include "string/explode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TString = CStringTemplate<char>;
using Pieces = std::vector<std::string>;

namespace {

// Copies each piece by its stored Length, so a piece whose length disagrees with its terminator
// shows up in the comparison.
template <typename S> Pieces texts(const CArray<S>& pieces) {
    Pieces result;
    for (unsigned i = 0; i < pieces.length(); ++i)
        result.emplace_back(pieces[i].c_str(), pieces[i].Length());
    return result;
}

// Builds a CArray<CString> holding the given texts, used to seed a result array or as implode
// input.
CArray<CString> strings(const Pieces& from) {
    CArray<CString> result(unsigned(from.size()));
    for (unsigned i = 0; i < from.size(); ++i)
        result[i] = from[i].c_str();
    return result;
}

// A separator, a text, and the pieces every overload must produce from them.
struct Case {
    const char* separator;
    const char* text;
    Pieces expected;
};

// A leading separator yields an empty first piece, but a trailing one adds no final empty piece.
// So "a,b," gives a and b, "," gives one empty piece, and an empty text gives none.
const Case characterCases[] = {
    {",", "a,b,c", {"a", "b", "c"}},
    {",", "a,,b", {"a", "", "b"}},
    {",", ",a", {"", "a"}},
    {",", "a,b,", {"a", "b"}},
    {",", "", {}},
    {",", ",", {""}},
    {",", "a,,", {"a", ""}},
    {",", "abc", {"abc"}},
    {" ", "jpg jpeg", {"jpg", "jpeg"}},
};

// Matching runs left to right without overlap, so in "x:::y" the first "::" is taken, leaving
// ":y". Splitting "abab" at "ab" gives an empty piece before the first match and one between the
// two, but none after the last.
const Case stringCases[] = {
    {"::", "x::y", {"x", "y"}}, {"::", "x:::y", {"x", ":y"}}, {"::", "::", {""}},
    {"::", "x::", {"x"}},       {"ab", "abab", {"", ""}},     {"::", "", {}},
};

} // namespace

TEST(Explode, SplitsAtACharacterInEveryForm) {
    for (const Case& c : characterCases) {
        const char separator = c.separator[0];
        CArray<CString> a, b;
        CArray<TString> t, u;
        explode(separator, c.text, a);
        explode(separator, CString(c.text), b);
        explode(separator, c.text, t);
        explode(separator, TString(c.text), u);
        EXPECT_EQ(texts(a), c.expected) << c.text;
        EXPECT_EQ(texts(b), c.expected) << c.text;
        EXPECT_EQ(texts(t), c.expected) << c.text;
        EXPECT_EQ(texts(u), c.expected) << c.text;
    }
}

TEST(Explode, SplitsAtASeparatorStringInEveryForm) {
    // Every single-character case must also hold when the separator is given as a one-character
    // string.
    std::vector<Case> cases(std::begin(characterCases), std::end(characterCases));
    cases.insert(cases.end(), std::begin(stringCases), std::end(stringCases));
    for (const Case& c : cases) {
        const unsigned length = unsigned(std::strlen(c.separator));
        CArray<CString> s[4];
        CArray<TString> t[4];
        explode(c.separator, length, c.text, s[0]);
        explode(c.separator, c.text, s[1]);
        explode(c.separator, CString(c.text), s[2]);
        explode(CString(c.separator), CString(c.text), s[3]);
        explode(c.separator, c.text, t[0]);
        explode(c.separator, length, TString(c.text), t[1]);
        explode(c.separator, TString(c.text), t[2]);
        explode(TString(c.separator), TString(c.text), t[3]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(texts(s[i]), c.expected) << c.separator << " in " << c.text << " form " << i;
            EXPECT_EQ(texts(t[i]), c.expected) << c.separator << " in " << c.text << " form " << i;
        }
    }
}

// A null text, a null separator or a '\0' character separator is ignored, leaving the earlier
// contents in place.
TEST(Explode, DegenerateArgumentsLeaveTheArrayUnchanged) {
    const Pieces before = {"keep", "me"};
    CArray<CString> pieces = strings(before);
    CArray<TString> shared(1);
    shared[0] = "kept";
    const char* none = nullptr;

    explode(',', none, pieces);
    explode(none, "a,b", pieces);
    explode(none, 3, "a,b", pieces);
    explode(",", none, pieces);
    explode('\0', "a,b", pieces);
    explode('\0', CString("a,b"), pieces);
    EXPECT_EQ(texts(pieces), before);

    explode(',', none, shared);
    explode(none, "a,b", shared);
    explode(none, TString("a,b"), shared);
    explode('\0', TString("a,b"), shared);
    EXPECT_EQ(texts(shared), Pieces{"kept"});
}

// An empty separator, or any separator with length 0, yields the whole text as one piece. Even an
// empty text gives one empty piece, unlike a comma on "", which gives none.
TEST(Explode, AnEmptySeparatorGivesTheWholeTextAsOneElement) {
    for (const char* text : {"a,b", ""}) {
        const Pieces whole{text};
        CArray<CString> s[5];
        // Seeded with three strings to show that a longer array is cut down to one element.
        s[1] = strings({"x", "y", "z"});
        explode("", text, s[0]);
        explode("", 0, text, s[1]);
        explode(",", 0, text, s[2]);
        explode("", CString(text), s[3]);
        explode(CString(), CString(text), s[4]);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(texts(s[i]), whole) << '"' << text << "\" form " << i;

        CArray<TString> copied(3);
        explode("", text, copied);
        EXPECT_EQ(texts(copied), whole);
    }
}

// With an empty separator and a shared-string text, each result element shares the text's block
// instead of copying it.
TEST(Explode, AnEmptySeparatorLeavesASharedTextInOneElementSharingItsBlock) {
    const TString text("a,b");
    CArray<TString> t[3];
    explode("", 0, text, t[0]);
    explode("", text, t[1]);
    explode(TString(), text, t[2]);
    for (const CArray<TString>& pieces : t) {
        ASSERT_EQ(pieces.length(), 1u);
        EXPECT_EQ(pieces[0].c_str(), text.c_str());
    }
    // The four holders are the text itself and one element in each of the three arrays.
    EXPECT_EQ(text.shareCount(), 4u);

    // A copy of a plain text gets a block of its own.
    CArray<TString> copied;
    explode("", text.c_str(), copied);
    ASSERT_EQ(copied.length(), 1u);
    EXPECT_NE(copied[0].c_str(), text.c_str());

    // The text may be the array's own element.
    CArray<TString> self(2);
    self[1] = "p::q";
    // self[1] is both the text and part of the result array. It ends up as the only element, and
    // its block is no longer shared.
    explode(TString(), self[1], self);
    EXPECT_EQ(texts(self), Pieces{"p::q"});
    EXPECT_EQ(self[0].shareCount(), 1u);
}

// The explicit length is used only up to the separator's terminator: 1 takes just the ',' of ",;",
// and 50 on "," acts as 1.
TEST(Explode, SeparatorLengthIsClippedToTheSeparatorText) {
    CArray<CString> pieces;
    explode(",;", 1, "a,b;c", pieces);
    EXPECT_EQ(texts(pieces), (Pieces{"a", "b;c"}));
    explode(",", 50, "a,b", pieces);
    EXPECT_EQ(texts(pieces), (Pieces{"a", "b"}));
}

TEST(Explode, KeepsTheArrayWhenTheCountMatches) {
    CArray<CString> pieces = strings({"old", "old"});
    // When the piece count equals the current length, the array's storage is reused in place.
    const CString* storage = pieces.data;
    explode(',', "x,y", pieces);
    EXPECT_EQ(pieces.data, storage);
    EXPECT_EQ(texts(pieces), (Pieces{"x", "y"}));
    explode(',', "x,y,z", pieces);
    EXPECT_EQ(texts(pieces), (Pieces{"x", "y", "z"}));
    // An empty text shrinks the array to zero elements.
    explode(',', "", pieces);
    EXPECT_EQ(pieces.length(), 0u);
}

TEST(Explode, TextMayBeAnElementOfTheResult) {
    CArray<CString> pieces = strings({"a,b,c"});
    // The text is the array's own first element, which the split overwrites; the pieces must still
    // come from the original text.
    explode(',', pieces[0], pieces);
    EXPECT_EQ(texts(pieces), (Pieces{"a", "b", "c"}));

    CArray<TString> shared(2);
    shared[1] = "p::q";
    explode("::", shared[1], shared);
    EXPECT_EQ(texts(shared), (Pieces{"p", "q"}));
}

// Splitting at a real separator copies each piece into a block of its own, and the text's share
// count stays 1 afterwards.
TEST(Explode, SharedPiecesGetBlocksOfTheirOwn) {
    const TString text("a,b");
    CArray<TString> pieces;
    explode(',', text, pieces);
    ASSERT_EQ(pieces.length(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(pieces[i].shareCount(), 1u);
        EXPECT_NE(pieces[i].c_str(), text.c_str());
    }
    EXPECT_EQ(text.shareCount(), 1u);
}

// implode puts the separator only between pieces. No pieces give "", two empty pieces give just
// the separator, and an empty separator plainly concatenates.
TEST(Implode, JoinsWithTheSeparatorBetweenPieces) {
    struct JoinCase {
        Pieces pieces;
        const char* withComma;
        const char* withDashes;
    } cases[] = {
        {{"a", "b", "c"}, "a,b,c", "a--b--c"},
        {{"only"}, "only", "only"},
        {{}, "", ""},
        {{"", ""}, ",", "--"},
        {{"a", "", "c"}, "a,,c", "a----c"},
    };
    for (const JoinCase& c : cases) {
        const CArray<CString> pieces = strings(c.pieces);
        const CString comma = implode(',', pieces);
        const CString dashes = implode(CString("--"), pieces);
        EXPECT_STREQ(comma.c_str(), c.withComma);
        // The stored length must match the terminator position, so no trailing bytes are hidden.
        EXPECT_EQ(comma.Length(), std::strlen(c.withComma));
        EXPECT_STREQ(dashes.c_str(), c.withDashes);
        std::string concatenated;
        for (const std::string& piece : c.pieces)
            concatenated += piece;
        EXPECT_EQ(std::string(implode(CString(), pieces).c_str()), concatenated);
    }
}
