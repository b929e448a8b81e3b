#pragma once
// The string list: an owning vector of CString entries that never fails on
// access (a shared empty string stands in for a missing entry), with
// searches, sorts, joining and an incremental, configurable splitter.
//
// The splitter cuts text into entries by the rules in `config`: separators,
// bracket pairs that keep a group together, operators that become entries
// of their own, quote characters with escapes, and characters trimmed from
// every entry. Quotes stay in the entries until `dequote` strips them.
//
// The module's shared objects (the empty entry, the scratch block and the
// path splitter of the group tree) are built on first use and used from one
// thread.

#include "container/array.h"
#include "container/vector.h"
#include "string/str_class.h"

#include <cstdint>
#include <memory>

namespace Lists {

// One heap character block, shared scratch space of the list module.
class CStrContainer {
public:
    char* data = nullptr;
    std::uint32_t size = 0;

    CStrContainer() = default;
    CStrContainer(const CStrContainer&) = delete;
    CStrContainer& operator=(const CStrContainer&) = delete;
    virtual ~CStrContainer();
};

class CStringList : public CVector<CString> {
public:
    // The splitter's settings. A character belongs to a set when the set's
    // text contains it.
    struct Config {
        CString separators = " \t";   // end an entry at bracket level 0; dropped
        CString openBrackets;         // opening bracket characters
        CString closeBrackets;        // k-th closes the k-th of openBrackets
        CString operators;            // texts separated by blanks or tabs; 1-4 characters match
        CString quotes;               // any one opens a quoted run, any one closes it
        CString escapes;              // inside quotes: the next character is ordinary
        CString trimChars = " \t";    // removed from both ends of every split entry
        bool splitAtBrackets = false; // a bracketed group at level 0 is an entry of its own
        bool splitAtQuotes = false;   // a quoted run at level 0 is an entry of its own
        bool tabsAsBlanks = true;     // a tab is read and stored as a blank
    };

    // The state of one incremental split: the pending entry, the bracket
    // stack and whether a quoted run is open. `finalize` empties only the
    // pending entry, so brackets and quotes carry over to the next text.
    class State {
    public:
        CArray<char> text; // pending entry, zeroed at start; its last byte is never used
        char brackets[256] = {};
        std::uint32_t pending = 0;
        std::uint8_t level = 0; // open brackets, counted modulo 256
        bool inQuotes = false;

        State();                           // 4097 bytes
        explicit State(unsigned int size); // size + 2 bytes

        unsigned int usableSize() const { return text.length() - 1; }
        // Grows the buffer (keeping the pending bytes) so that a text of
        // the given length fits, to at least twice its size; false when the
        // size needed cannot be had.
        bool reserveFor(std::size_t textLength);
    };

    Config config;
    // Set by every call of the non-const `dequote`: true when its argument
    // was not a quotation and came back unchanged.
    bool lastUnquoted = false;

    CStringList();
    CStringList(const char* text);
    CStringList(const CString& text);
    CStringList(const CStringList& other);
    CStringList& operator=(const CStringList& other);
    ~CStringList() override;

    // Separators and trim characters back to blank and tab, flags to their
    // defaults; `resetConfig` also empties brackets, operators, quotes and
    // escapes.
    void setConfig();
    void resetConfig();

    // Adding and removing.
    void add(const CString& text);
    void add(const char* text);
    CStringList& operator<<(const CString& text);
    void addTrimmed(const CString& text);
    void addEntries(const CStringList& other);
    void copyEntries(const CStringList& other);
    void insert(unsigned int position, const CString& text);
    void insert(unsigned int position, const char* text);
    void erase(unsigned int position);
    void erase(unsigned int position, unsigned int count);
    void eraseOccurrences(const CString& text, bool caseSensitive);
    // Deletes every entry; the configuration stays.
    void clear();

    // Access by 0-based index. A missing entry is the shared empty string,
    // emptied again by every such access: do not keep or write to it.
    CString& get(unsigned int i);
    const CString& get(unsigned int i) const;
    CString& getReverse(unsigned int i);
    const CString& getReverse(unsigned int i) const;
    CString* getPointer(unsigned int i);
    const CString* getPointer(unsigned int i) const;
    CString& first();
    const CString& first() const;
    CString& last();
    const CString& last() const;
    void reset();
    // Reads the next entry into target; false after the last one.
    bool operator>>(CString& target);

    // Searches give 1-based positions, 0 for none.
    unsigned int findCaseSensitive(const CString& text) const;
    unsigned int findCaseIgnore(const CString& text) const;
    unsigned int find(const CString& text) const;
    unsigned int countOccurrences(const CString& text) const;
    // Bisection in a list sorted by the same comparison.
    unsigned int lookupCaseSensitive(const CString& text) const;
    unsigned int lookupCaseIgnore(const CString& text) const;
    unsigned int lookup(const CString& text) const;

    // Measures; ties keep the earliest entry.
    CString& longest();
    const CString& longest() const;
    CString& shortest();
    const CString& shortest() const;
    CString& max();
    const CString& max() const;
    CString& min();
    const CString& min() const;
    unsigned int charactersInCommon() const;

    // Sorting ascending by strcmp; only the entry pointers move.
    void quickSort();
    void heapSort();
    void mergeSort(); // stable
    void bubbleSort();
    bool isSorted() const;
    void radixSort(); // stable, by unsigned bytes

    // Splitting. `split` adds the entries that text completes and keeps the
    // unfinished rest in state; `finalize` adds the rest.
    void split(State& state, const char* text);
    void finalize(State& state);
    // The same, tracing every step in message boxes.
    void splitDebug(State& state, const char* text);
    void finalizeDebug(State& state);

    // Length of the dequoted text plus one when text is one quotation,
    // otherwise 0.
    unsigned int checkQuotation(const CString& text) const;
    // text without its enclosing quotes and with escapes resolved when it
    // is one quotation, otherwise an unchanged copy.
    CString dequote(const CString& text);
    CString dequote(const CString& text) const;

    // count entries from first on, joined with separatorLength bytes.
    CString fuse(unsigned int first, unsigned int count, const char* separator,
                 unsigned int separatorLength) const;
    CString list() const;

    // The module's shared objects.
    static CString& empty_string();
    static CStrContainer& buffer();

private:
    std::uint32_t walkSlot = 0;  // index of the walk position
    std::uint32_t readIndex = 0; // entry read by the next operator>>

    void appendOwned(std::unique_ptr<CString> text);
    void insertOwned(std::unique_ptr<CString> text, unsigned int position);
    template <bool Debug> void splitText(State& state, const char* text);
    void flush(State& state);
    void addRange(const char* text, unsigned int length, const unsigned char* trimTable);
    void deleteEntries();
    CString& missing() const;
};

} // namespace Lists
