/*
 * Tests CStringList: its configurable splitter, quote checking, indexed and searching access,
 * editing, joining and its sorts. Splitting is incremental. split may be called many times on one
 * State, which carries the bracket level, the quote flag and a pending partial word between calls.
 * finalize then adds the pending text as the last entry. The helpers turn lists into std::vector
 * for comparison. Captured Platform messages let the test check the debug form's trace.
 */
#include "container/lists.h"

#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using Lists::CStringList;

namespace {

// Entries are read by index through get; unsigned(list) gives their count.
std::vector<std::string> entries(const CStringList& list) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < unsigned(list); ++i)
        out.push_back(list.get(i).c_str());
    return out;
}

// Entries are added in the given order, with no sorting.
CStringList listOf(std::initializer_list<const char*> texts) {
    CStringList list;
    for (const char* text : texts)
        list.add(text);
    return list;
}

// The settings the configuration reader uses for its value lines.
void configureForValueLines(CStringList& list) {
    // With no separators only operators split a line, so blanks stay inside values and trimChars
    // strips them at the ends: "title = a b  c" keeps "a b  c" whole.
    list.config.separators = "";
    list.config.openBrackets = "([{";
    list.config.closeBrackets = ")]}";
    // Operators are listed separated by blanks.
    list.config.operators = "= := += -= *= /=";
    list.config.quotes = "\"'";
    list.config.escapes = "\\";
    list.config.trimChars = " \t";
    list.config.tabsAsBlanks = true;
}

// The list is cleared and a fresh State is used, so nothing carries over from the previous line;
// finalize adds the trailing word.
std::vector<std::string> splitLine(CStringList& list, const char* line) {
    list.clear();
    CStringList::State state;
    list.split(state, line);
    list.finalize(state);
    return entries(list);
}

using Entries = std::vector<std::string>;

} // namespace

TEST(StringListSplit, ValueLinesOfTheConfiguration) {
    struct Case {
        const char* line;
        Entries expected;
    };
    // Operators inside brackets or quotes do not split, so "[b = c]" stays inside its group. A
    // close that does not match, as in "[a)b", leaves the group open. Escaped quotes and escaped
    // backslashes decide where a quote ends. Operators that touch, as in "-=-=", each become an
    // entry.
    const Case cases[] = {
        {"width = 1024", {"width", "=", "1024"}},
        {"x+=5", {"x", "+=", "5"}},
        {"a := b", {"a", ":=", "b"}},
        {"a = b = c", {"a", "=", "b", "=", "c"}},
        {"title = a b  c", {"title", "=", "a b  c"}},
        {"s = 'x=y'", {"s", "=", "'x=y'"}},
        {"v = (1 = 2)", {"v", "=", "(1 = 2)"}},
        {"v = {a [b = c] d} = e", {"v", "=", "{a [b = c] d}", "=", "e"}},
        {"v = [a)b", {"v", "=", "[a)b"}},
        {"= 5", {"=", "5"}},
        {"name\t=\tvalue", {"name", "=", "value"}},
        {"p = 'it\\'s'", {"p", "=", "'it\\'s'"}},
        {"q = \"a\\\\\" = b", {"q", "=", "\"a\\\\\"", "=", "b"}},
        {"key", {"key"}},
        {"", {}},
        {"   \t ", {}},
        {"a -=-= b", {"a", "-=", "-=", "b"}},
    };
    CStringList list;
    configureForValueLines(list);
    for (const Case& c : cases)
        EXPECT_EQ(splitLine(list, c.line), c.expected) << "line: " << c.line;
}

TEST(StringListSplit, StateKeepsOpenBracketsAndQuotesAcrossCalls) {
    CStringList list;
    configureForValueLines(list);
    CStringList::State state;
    // The ")" does not match "[", so the level stays 1. finalize adds the pending "[a)b" but keeps
    // the level, so the next call's text stays grouped up to its "]".
    list.split(state, "v = [a)b");
    EXPECT_EQ(state.level, 1);
    list.finalize(state);
    // Still inside the bracket: the operator is part of the group.
    list.split(state, "x = y]");
    list.finalize(state);
    EXPECT_EQ(entries(list), (Entries{"v", "=", "[a)b", "x = y]"}));
    EXPECT_EQ(state.level, 0);

    CStringList words;
    words.config.quotes = "'";
    CStringList::State quoted;
    // A quote opened in one call continues into the next. The pieces "'b" and "c'" join with no
    // blank between them, giving "'bc'".
    words.split(quoted, "a 'b");
    words.split(quoted, "c' d");
    words.finalize(quoted);
    EXPECT_EQ(entries(words), (Entries{"a", "'bc'", "d"}));
    EXPECT_FALSE(quoted.inQuotes);
}

TEST(StringListSplit, DefaultConfigurationAndFlags) {
    // The default configuration splits at blanks and tabs and keeps no empty entries; a null text
    // gives an empty list.
    EXPECT_EQ(entries(CStringList("  a  b\tc ")), (Entries{"a", "b", "c"}));
    EXPECT_EQ(unsigned(CStringList("")), 0u);
    EXPECT_EQ(unsigned(CStringList("   ")), 0u);
    EXPECT_EQ(unsigned(CStringList(static_cast<const char*>(nullptr))), 0u);

    CStringList quotes;
    quotes.config.quotes = "'";
    // Without splitAtQuotes a quote inside a word does not split it; with the flag set, the quoted
    // part becomes an entry of its own.
    EXPECT_EQ(splitLine(quotes, "say'hello'now"), (Entries{"say'hello'now"}));
    quotes.config.splitAtQuotes = true;
    EXPECT_EQ(splitLine(quotes, "say'hello'now"), (Entries{"say", "'hello'", "now"}));

    CStringList brackets;
    brackets.config.openBrackets = "(";
    brackets.config.closeBrackets = ")";
    brackets.config.splitAtBrackets = true;
    // A stray ")" does not split "x)y"; nested brackets are counted, so "((a)b)" closes only at
    // its last ")".
    EXPECT_EQ(splitLine(brackets, "f(a b)g"), (Entries{"f", "(a b)", "g"}));
    EXPECT_EQ(splitLine(brackets, "x)y"), (Entries{"x)y"}));
    EXPECT_EQ(splitLine(brackets, "f((a)b)g"), (Entries{"f", "((a)b)", "g"}));

    CStringList operators;
    operators.config.separators = "";
    operators.config.operators = "= == abcde";
    EXPECT_EQ(splitLine(operators, "a==b"), (Entries{"a", "==", "b"}));
    EXPECT_EQ(splitLine(operators, "xabcdey"), (Entries{"xabcdey"}));
    // Many operators, the longest of them last in the list.
    operators.config.operators = "! # $ % & ( ) * + , - / : ; < > ? @ [ ] ^ ~ <= <=>";
    // The longest match wins: "<=>" becomes one entry rather than "<=" followed by ">".
    EXPECT_EQ(splitLine(operators, "1<=>2&3<=4"), (Entries{"1", "<=>", "2", "&", "3", "<=", "4"}));

    CStringList tabs;
    tabs.config.separators = ",";
    tabs.config.trimChars = "";
    // With tabsAsBlanks the tab inside "a\tb" becomes a blank in the entry; turning it off keeps
    // the tab.
    EXPECT_EQ(splitLine(tabs, "a\tb,c"), (Entries{"a b", "c"}));
    tabs.config.tabsAsBlanks = false;
    EXPECT_EQ(splitLine(tabs, "a\tb,c"), (Entries{"a\tb", "c"}));
}

TEST(StringListSplit, PendingTextSurvivesBufferGrowth) {
    CStringList list;
    // A buffer of size 2 forces growth. "abc" and "def" join into "abcdef" because no blank ends
    // the first piece.
    CStringList::State state(2);
    list.split(state, "abc");
    list.split(state, "def ghi");
    const std::string longWord(10000, 'x');
    list.split(state, (" " + longWord).c_str());
    list.split(state, "yz");
    list.finalize(state);
    EXPECT_EQ(entries(list), (Entries{"abcdef", "ghi", longWord + "yz"}));
    // finalize empties the pending text.
    EXPECT_EQ(state.pending, 0u);
}

// A long text split piece by piece into one state gives the words of the
// whole text (runs of characters other than blanks), whatever the pieces.
TEST(StringListSplit, LongTextSplitPieceByPieceGivesItsWords) {
    std::mt19937 random(9);
    std::string scattered;
    // Characters come from "ab  c", so about two in five are blanks and words of many lengths
    // occur.
    for (unsigned i = 0; i < 300000; ++i)
        scattered += "ab  c"[random() % 5];
    for (const std::string& text : {scattered, std::string(1000000, 'w')}) {
        Entries words;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t start = text.find_first_not_of(' ', at);
            if (start == std::string::npos)
                break;
            // The reference words are runs between blanks, found with std::string searches.
            const std::size_t end = std::min(text.find(' ', start), text.size());
            words.push_back(text.substr(start, end - start));
            at = end;
        }
        for (unsigned pieceLength : {1u, 7u, 64u}) {
            SCOPED_TRACE(std::to_string(words.size()) + " words in pieces of " + std::to_string(pieceLength));
            CStringList list;
            // A small State buffer makes the one-million-character word grow it many times.
            CStringList::State state(16);
            for (std::size_t at = 0; at < text.size(); at += pieceLength)
                list.split(state, text.substr(at, pieceLength).c_str());
            list.finalize(state);
            EXPECT_EQ(entries(list), words);
        }
    }
}

TEST(StringListSplit, SplitBuffersStartZeroed) {
    auto allZero = [](const CArray<char>& bytes) {
        for (unsigned i = 0; i < bytes.length(); ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    };
    CStringList::State standard;
    // The debug trace reports the default buffer as size 4096.
    EXPECT_EQ(standard.text.length(), 4097u);
    EXPECT_TRUE(allZero(standard.text));
    CStringList::State sized(3);
    EXPECT_EQ(sized.text.length(), 5u);
    EXPECT_TRUE(allZero(sized.text));

    // A grown buffer keeps the pending bytes and is zero behind them.
    CStringList list;
    list.split(sized, "ab");
    const std::string longWord(5000, 'x');
    list.split(sized, longWord.c_str());
    ASSERT_GT(sized.text.length(), 5000u);
    EXPECT_EQ(std::string(sized.text.data, 2), "ab");
    // Every byte from the pending count to the end of the grown buffer must still be zero.
    for (unsigned i = sized.pending; i < sized.text.length(); ++i)
        ASSERT_EQ(sized.text[i], 0) << "byte " << i;
}

TEST(StringListSplit, DebugFormTracesAndSplitsAlike) {
    Platform::clearCapturedMessages();
    CStringList list;
    configureForValueLines(list);
    CStringList::State state;
    // The debug forms must give the same entries as split and finalize, and also post each step as
    // a message captioned "message".
    list.splitDebug(state, "a = 'b'");
    list.finalizeDebug(state);
    EXPECT_EQ(entries(list), (Entries{"a", "=", "'b'"}));

    const auto messages = Platform::capturedMessages();
    ASSERT_GE(messages.size(), 5u);
    for (const auto& message : messages)
        EXPECT_EQ(message.caption, "message");
    EXPECT_EQ(messages[0].text,
              "state: buffer size: 4096, buffer usage: 0, recursion level: 0, in string: 0");
    EXPECT_EQ(messages[1].text, "line is 'a = 'b''");
    EXPECT_EQ(messages[2].text, "recursion level 0, operator found. adding string before operator 'a '");
    EXPECT_EQ(messages[3].text, "recursion level 0, operator found. adding '='");
    EXPECT_EQ(messages.back().text, "finalizing. adding ' 'b''");
    Platform::clearCapturedMessages();

    // Empty input still posts the state and line messages before the third, which reports it and
    // returns.
    list.splitDebug(state, "");
    ASSERT_EQ(Platform::capturedMessages().size(), 3u);
    EXPECT_EQ(Platform::capturedMessages()[2].text, "input is empty. returning");
    Platform::clearCapturedMessages();
}

TEST(StringListQuoting, CheckAndDequote) {
    struct Case {
        const char* text;
        unsigned quotation;
        const char* dequoted;
    };
    // A nonzero quotation marks quoted text. A zero marks text that dequote returns unchanged, and
    // the mutable dequote then sets lastUnquoted.
    const Case cases[] = {
        {"'abc'", 4, "abc"},      {"''", 1, ""},         {"'", 0, "'"},
        {"abc", 0, "abc"},        {"'ab", 0, "'ab"},     {"'a'b'", 0, "'a'b'"},
        {"'it\\'s'", 5, "it's"},  {"'a\\b'", 4, "a\\b"}, {"'a\\\\b'", 4, "a\\b"},
        {"\"mixed'", 6, "mixed"}, {"'end\\'", 4, "end"},
    };
    CStringList list;
    list.config.quotes = "\"'";
    list.config.escapes = "\\";
    const CStringList& constant = list;
    for (const Case& c : cases) {
        EXPECT_EQ(list.checkQuotation(c.text), c.quotation) << c.text;
        EXPECT_STREQ(list.dequote(c.text).c_str(), c.dequoted) << c.text;
        EXPECT_EQ(list.lastUnquoted, c.quotation == 0) << c.text;
        EXPECT_STREQ(constant.dequote(c.text).c_str(), c.dequoted) << c.text;
    }
    // The constant form leaves the flag alone.
    list.dequote("plain");
    constant.dequote("'q'");
    EXPECT_TRUE(list.lastUnquoted);
}

TEST(StringListAccess, MissingEntriesAndSearches) {
    CStringList list = listOf({"b", "a", "B"});
    EXPECT_STREQ(list.get(3).c_str(), "");
    EXPECT_STREQ(list.getReverse(3).c_str(), "");
    EXPECT_STREQ(list.getReverse(0).c_str(), "B");
    EXPECT_EQ(list.getPointer(3), nullptr);
    EXPECT_STREQ(list.first().c_str(), "b");
    EXPECT_STREQ(list.last().c_str(), "B");

    // A write into the stand-in is gone at the next miss.
    list.get(7) = "scribble";
    EXPECT_STREQ(list.get(9).c_str(), "");
    EXPECT_STREQ(CStringList().first().c_str(), "");

    // Positions are one-based and 0 means a miss. find is case-sensitive, returning 3 for "B"
    // rather than 1 for "b", while the case-ignoring search matches "a" at 2.
    EXPECT_EQ(list.findCaseSensitive("A"), 0u);
    EXPECT_EQ(list.findCaseIgnore("A"), 2u);
    EXPECT_EQ(list.find("B"), 3u);
    EXPECT_EQ(list.find("a"), 2u);
    EXPECT_EQ(list.countOccurrences("b"), 1u);
    // max and min compare bytes, so the capital "B" is the smallest.
    EXPECT_STREQ(list.max().c_str(), "b");
    EXPECT_STREQ(list.min().c_str(), "B");

    list.reset();
    CString read;
    std::vector<std::string> seen;
    // After reset, >> reads successive entries and returns false at the end, leaving read at the
    // last entry.
    while (list >> read)
        seen.push_back(read.c_str());
    EXPECT_EQ(seen, (Entries{"b", "a", "B"}));
    EXPECT_STREQ(read.c_str(), "B");

    list.quickSort();
    EXPECT_EQ(entries(list), (Entries{"B", "a", "b"}));
    // The lookups are called on lists that are in sort order; they return one-based positions and
    // 0 on a miss.
    EXPECT_EQ(list.lookupCaseSensitive("a"), 2u);
    EXPECT_EQ(list.lookupCaseSensitive("c"), 0u);

    // With false, "B" and "b" are both erased, so case is ignored.
    list.eraseOccurrences("B", false);
    EXPECT_EQ(entries(list), (Entries{"a"}));
}

TEST(StringListAccess, CaseIgnoringLookup) {
    // Sorted by the case-ignoring order, which compares lower-case forms:
    // '_' comes before the letters.
    CStringList list = listOf({"_under", "alpha", "Beta", "gamma"});
    EXPECT_EQ(list.lookupCaseIgnore("BETA"), 3u);
    EXPECT_EQ(list.lookupCaseIgnore("_UNDER"), 1u);
    EXPECT_EQ(list.lookupCaseSensitive("GAMMA"), 0u);
    // lookup finds "GAMMA" at 4 where the case-sensitive form misses.
    EXPECT_EQ(list.lookup("GAMMA"), 4u);
    EXPECT_EQ(list.lookup("delta"), 0u);
    EXPECT_EQ(CStringList().lookup("x"), 0u);
}

TEST(StringListEdit, AddingErasingAndCopying) {
    CStringList list = listOf({"a", "b", "c"});
    // Insert at 0 prepends, and an index past the end appends.
    list.insert(0, "z");
    list.insert(99, CString("end"));
    EXPECT_EQ(entries(list), (Entries{"z", "a", "b", "c", "end"}));
    // An index out of range is ignored. A count of 0xFFFFFFFF erases from index 1 to the end.
    list.erase(4);
    list.erase(17);
    list.erase(1, 0xFFFFFFFFu);
    EXPECT_EQ(entries(list), (Entries{"z"}));
    list.erase(5, 2);
    list << ""
         << "x";
    // << adds an empty entry, but addTrimmed adds nothing for text that trims to empty.
    list.addTrimmed("  \t ");
    list.addTrimmed(" y\t");
    EXPECT_EQ(entries(list), (Entries{"z", "", "x", "y"}));

    list.config.operators = "==";
    list.config.quotes = "'";
    list.config.splitAtQuotes = true;
    // Copy construction and assignment bring the configuration along with the entries.
    CStringList copy(list);
    EXPECT_EQ(entries(copy), entries(list));
    EXPECT_STREQ(copy.config.operators.c_str(), "==");
    EXPECT_TRUE(copy.config.splitAtQuotes);

    CStringList assigned = listOf({"old"});
    assigned = list;
    EXPECT_EQ(entries(assigned), entries(list));
    EXPECT_STREQ(assigned.config.quotes.c_str(), "'");

    // Working on itself keeps (or doubles) the entries.
    assigned = assigned;
    EXPECT_EQ(entries(assigned), entries(list));
    // copyEntries from itself keeps the 4 entries; addEntries from itself doubles them to 8.
    assigned.copyEntries(assigned);
    EXPECT_EQ(unsigned(assigned), 4u);
    assigned.addEntries(assigned);
    EXPECT_EQ(entries(assigned), (Entries{"z", "", "x", "y", "z", "", "x", "y"}));

    CStringList target;
    target.config.separators = ";";
    // copyEntries takes only entries, so target keeps its ";" separators.
    target.copyEntries(list);
    EXPECT_EQ(entries(target), entries(list));
    EXPECT_STREQ(target.config.separators.c_str(), ";");

    // clear removes entries but keeps the configuration; resetConfig restores blank-and-tab
    // separators and no quotes.
    target.clear();
    EXPECT_EQ(unsigned(target), 0u);
    EXPECT_STREQ(target.config.separators.c_str(), ";");
    target.resetConfig();
    EXPECT_STREQ(target.config.separators.c_str(), " \t");
    EXPECT_STREQ(target.config.quotes.c_str(), "");
    // setConfig with no arguments turns splitAtQuotes off but leaves quotes at "'".
    list.setConfig();
    EXPECT_STREQ(list.config.quotes.c_str(), "'");
    EXPECT_FALSE(list.config.splitAtQuotes);
}

TEST(StringListJoin, FuseMeasuresAndListing) {
    CStringList list = listOf({"a", "b", "c"});
    // Starting at 1, a count of 5 stops at the end, giving "b.c". A start at or past the end gives
    // an empty string, and a null separator joins with nothing between.
    EXPECT_STREQ(list.fuse(1, 5, ".", 1).c_str(), "b.c");
    EXPECT_STREQ(list.fuse(0, 2, ", ", 2).c_str(), "a, b");
    EXPECT_STREQ(list.fuse(3, 1, ".", 1).c_str(), "");
    EXPECT_STREQ(list.fuse(0xFFFFFFFFu, 0xFFFFFFFFu, ".", 1).c_str(), "");
    EXPECT_STREQ(list.fuse(0, 3, nullptr, 4).c_str(), "abc");
    // The listing is "StringList (n)" followed by each entry on its own line, indented by one
    // blank.
    EXPECT_STREQ(list.list().c_str(), "StringList (3)\n a\n b\n c");
    EXPECT_STREQ(CStringList().list().c_str(), "StringList (0)");

    // The result is the length of the prefix all entries share: "abc", "abd" and "ab" share "ab",
    // so 2.
    EXPECT_EQ(listOf({"abc", "abd", "ab"}).charactersInCommon(), 2u);
    EXPECT_EQ(listOf({"x", "y"}).charactersInCommon(), 0u);
    EXPECT_EQ(listOf({"abc"}).charactersInCommon(), 3u);
    EXPECT_EQ(CStringList().charactersInCommon(), 0u);

    CStringList sizes = listOf({"ab", "cd", "e"});
    // "ab" and "cd" tie for longest and the first is returned; an empty list gives an empty
    // shortest.
    EXPECT_EQ(&sizes.longest(), sizes.getPointer(0));
    EXPECT_EQ(&sizes.shortest(), sizes.getPointer(2));
    EXPECT_STREQ(CStringList().shortest().c_str(), "");
}

TEST(StringListSort, AllSortsOrderByBytes) {
    // Byte order puts "" first, capitals before small letters, and a prefix before its longer
    // forms.
    const Entries input = {"pear", "apple", "Zed", "", "apple", "fig", "apples", "b"};
    const Entries sorted = {"", "Zed", "apple", "apple", "apples", "b", "fig", "pear"};
    // Member pointers let each sort run on a fresh copy of the same input.
    void (CStringList::*sorts[])() = {&CStringList::quickSort, &CStringList::heapSort,
                                      &CStringList::mergeSort, &CStringList::bubbleSort,
                                      &CStringList::radixSort};
    for (auto sort : sorts) {
        CStringList list;
        for (const std::string& text : input)
            list.add(text.c_str());
        EXPECT_FALSE(list.isSorted());
        (list.*sort)();
        EXPECT_EQ(entries(list), sorted);
        EXPECT_TRUE(list.isSorted());
    }
}

TEST(StringListSort, RadixSortIsStableAndUnsigned) {
    // "\xE9" sorts after "z", so bytes compare as unsigned. The pointer checks show the entries
    // themselves move and the two "ab" keep their input order.
    CStringList list = listOf({"b", "ab", "a", "", "ab", "\xE9", "z"});
    CString* firstAb = list.getPointer(1);
    CString* secondAb = list.getPointer(4);
    list.radixSort();
    EXPECT_EQ(entries(list), (Entries{"", "a", "ab", "ab", "b", "z", "\xE9"}));
    EXPECT_EQ(list.getPointer(2), firstAb);
    EXPECT_EQ(list.getPointer(3), secondAb);

    CStringList empties = listOf({"", ""});
    empties.radixSort();
    EXPECT_EQ(unsigned(empties), 2u);
}

TEST(StringListSort, SortingKeepsTheReadPosition) {
    CStringList list = listOf({"c", "b", "a"});
    CString read;
    // The read position survives the sort: the next >> yields the second entry of the sorted list,
    // "b".
    ASSERT_TRUE(list >> read);
    EXPECT_EQ(std::string(read.c_str()), "c");
    list.radixSort();
    ASSERT_TRUE(list >> read); // the second entry of the sorted list
    EXPECT_EQ(std::string(read.c_str()), "b");
}
