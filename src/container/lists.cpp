/*
 * CStringList owns a vector of CString entries together with a Config that decides how text is
 * split, trimmed and dequoted. Splitting goes through a State buffer that carries the unfinished
 * piece, the bracket stack and the quote flag from one split call to the next, and finalize adds
 * the last piece. A SplitRules table, built per call, classifies each byte and lists the operators
 * longest first. Searches return 1-based positions with 0 for not found, and out-of-range reads
 * yield a shared empty string. dequote and fuse assemble their result in one static block before
 * copying it out.
 */
#include "container/lists.h"

#include "container/sort.h"
#include "platform/ascii.h"
#include "string/message.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Lists {

namespace {

// Source reported by the module's consistency checks.
const char* const ListsSource = "include/container/lists";

bool inSet(const CString& set, char c) {
    // The c != 0 test is needed because strchr finds the terminating NUL, which would otherwise
    // put the NUL byte in every set.
    return c != 0 && std::strchr(set.c_str(), c) != nullptr;
}

int compareNoCase(const char* a, const char* b) {
    return Platform::asciiCompareNoCase(a, b);
}

// The splitter's view of a configuration, built once per split call: one
// bit set per byte value, and the operators that can ever match (1 to 4
// characters), longest first and otherwise in their order.
enum : unsigned char {
    SeparatorBit = 1,
    OpenBit = 2,
    CloseBit = 4,
    QuoteBit = 8,
    EscapeBit = 16,
    TrimBit = 32,
    // Set on the first byte of each operator, so most bytes are rejected before any operator text
    // is compared.
    OperatorStartBit = 64,
};

// Points into the Config's operator string and is not NUL-terminated at length, so it stays valid
// only while that string is unchanged.
struct OperatorText {
    const char* text;
    unsigned int length;
};

class SplitRules {
public:
    unsigned char classes[256];

    // Copying is deleted because operators may point at this object's own fewOperators array,
    // which a copy would go on pointing into.
    SplitRules(const SplitRules&) = delete;
    SplitRules& operator=(const SplitRules&) = delete;
    explicit SplitRules(const CStringList::Config& config) {
        std::memset(classes, 0, sizeof classes);
        mark(config.separators, SeparatorBit);
        mark(config.openBrackets, OpenBit);
        mark(config.closeBrackets, CloseBit);
        mark(config.quotes, QuoteBit);
        mark(config.escapes, EscapeBit);
        mark(config.trimChars, TrimBit);
        collectOperators(config.operators);
    }

    bool is(char c, unsigned char bit) const { return classes[static_cast<unsigned char>(c)] & bit; }

    // The operator at text[i..n), null when none matches.
    const OperatorText* operatorAt(const char* text, std::size_t i, std::size_t n) const {
        if (!is(text[i], OperatorStartBit))
            return nullptr;
        // Operators are tried longest first, and any operator longer than the remaining text is
        // skipped, so "==" at the last byte of the text falls back to "=".
        const std::size_t remaining = n - i;
        for (const OperatorText* op = operators; op != operators + operatorCount; ++op)
            if (op->length <= remaining && std::memcmp(text + i, op->text, op->length) == 0)
                return op;
        return nullptr;
    }

private:
    // A configuration has a handful of operators; more go to the heap.
    OperatorText fewOperators[16];
    std::vector<OperatorText> manyOperators;
    OperatorText* operators = fewOperators;
    std::size_t operatorCount = 0;

    void addOperator(const OperatorText& op) {
        // On the seventeenth operator the inline ones move into the vector. After each push,
        // operators is read again from the vector, because its storage may have moved.
        if (operators == fewOperators && operatorCount == 16) {
            manyOperators.assign(fewOperators, fewOperators + 16);
            operators = nullptr;
        }
        if (operators == fewOperators) {
            fewOperators[operatorCount++] = op;
        } else {
            manyOperators.push_back(op);
            operators = manyOperators.data();
            operatorCount = manyOperators.size();
        }
    }

    void mark(const CString& set, unsigned char bit) {
        for (const char* p = set.c_str(); *p; ++p)
            classes[static_cast<unsigned char>(*p)] |= bit;
    }

    // Operator texts are cut at blanks and tabs.
    void collectOperators(const CString& texts) {
        const char* p = texts.c_str();
        while (*p) {
            while (*p == ' ' || *p == '\t')
                ++p;
            const char* start = p;
            while (*p && *p != ' ' && *p != '\t')
                ++p;
            const unsigned int length = unsigned(p - start);
            // Pieces longer than four characters are ignored. For " = ==  ===" the pieces are "=",
            // "==" and "===", and the sort below orders them "===", "==", "=".
            if (length >= 1 && length <= 4)
                addOperator(OperatorText{start, length});
        }
        // Longer operators win over their prefixes; equal lengths keep their
        // order.
        for (std::size_t i = 1; i < operatorCount; ++i)
            for (std::size_t j = i; j > 0 && operators[j - 1].length < operators[j].length; --j)
                std::swap(operators[j - 1], operators[j]);
        for (std::size_t i = 0; i < operatorCount; ++i)
            classes[static_cast<unsigned char>(operators[i].text[0])] |= OperatorStartBit;
    }
};

// Makes the shared block exactly size bytes.
void resizeBlock(CStrContainer& block, std::uint32_t size) {
    if (block.size == size)
        return;
    // Allocates before freeing, so a failing new leaves the old block in place; the old contents
    // are not kept.
    char* fresh = new char[size];
    delete[] block.data;
    block.data = fresh;
    block.size = size;
}

CString decimal(std::uint64_t value) {
    return CString(static_cast<unsigned long long>(value));
}

} // namespace

CStrContainer::~CStrContainer() {
    delete[] data;
}

// ---------------------------------------------------------------- statics

CString& CStringList::empty_string() {
    static CString empty;
    return empty;
}

CStrContainer& CStringList::buffer() {
    // One block is shared by dequote and fuse. Each copies its result into a new CString before
    // returning, so the block's contents matter only during one call.
    static CStrContainer block;
    return block;
}

CString& CStringList::missing() const {
    CString& empty = empty_string();
    // Emptied on every call because callers receive a writable reference and may have changed it;
    // this way the next out-of-range read again sees an empty string.
    empty = "";
    return empty;
}

// ------------------------------------------------------------------ state

namespace {
// The split buffer starts zeroed, so that no byte of it is ever undefined.
void zeroFill(CArray<char>& bytes) {
    if (bytes.length())
        std::memset(bytes.data, 0, bytes.length());
}
} // namespace

CStringList::State::State() : text(4096) {
    zeroFill(text);
}

// One byte more than the text, capped at 0xFFFFFFF0 so that size + 1 cannot wrap.
CStringList::State::State(unsigned int size) : text(size < 0xFFFFFFF0u ? size + 1 : 0xFFFFFFF0u) {
    zeroFill(text);
}

bool CStringList::State::reserveFor(std::size_t textLength) {
    // Ten bytes of slack over the pending piece and the new text, computed in 64 bits so the sum
    // cannot overflow. When the buffer cannot grow enough, the false return makes splitText drop
    // the whole text.
    const std::uint64_t needed = std::uint64_t(pending) + textLength + 10;
    if (usableSize() >= needed)
        return true;
    // The new buffer has size + 1 bytes, of which the last is not used.
    if (needed + 1 >= 0xFFFFFFF0u)
        return false;
    // At least doubled, so that a text split piece by piece is copied a
    // bounded number of times.
    const std::uint64_t doubled = 2 * std::uint64_t(usableSize());
    // For usableSize 4096, pending 100 and a 5000-byte text, needed is 5110 and the doubled 8192
    // is chosen. A doubling that would pass the cap falls back to exactly needed.
    const std::uint64_t size = doubled > needed && doubled + 1 < 0xFFFFFFF0u ? doubled : needed;
    CArray<char> grown(static_cast<unsigned int>(size));
    zeroFill(grown);
    // Only the pending piece is carried over; nothing else in the old buffer is still needed.
    if (pending)
        std::memcpy(grown.data, text.data, pending);
    text.adoptFrom(grown);
    return true;
}

// ------------------------------------------------------------ construction

CStringList::CStringList() = default;

// A null text leaves the list empty. Otherwise the whole text is split with the current config in
// one call, and its last piece is flushed.
CStringList::CStringList(const char* text) {
    if (!text)
        return;
    State state(unsigned(std::strlen(text)) + 20);
    split(state, text);
    finalize(state);
}

CStringList::CStringList(const CString& text) : CStringList(text.c_str()) {}

// Entries are copied one by one into new CString objects, starting from an empty base vector.
CStringList::CStringList(const CStringList& other) : CVector<CString>(), config(other.config) {
    addEntries(other);
}

CStringList& CStringList::operator=(const CStringList& other) {
    if (&other == this)
        return *this;
    // Entries are replaced before config is copied. Self-assignment returns early above, because
    // deleteEntries would otherwise empty the source.
    deleteEntries();
    addEntries(other);
    config = other.config;
    return *this;
}

CStringList::~CStringList() = default;

// Sets only the splitting basics: blank and tab separate pieces and are trimmed, brackets and
// quotes do not split, and tabs read as blanks. Brackets, operators, quotes and escapes stay as
// they were; resetConfig clears those too.
void CStringList::setConfig() {
    config.separators = " \t";
    config.trimChars = " \t";
    config.splitAtBrackets = false;
    config.splitAtQuotes = false;
    config.tabsAsBlanks = true;
}

void CStringList::resetConfig() {
    setConfig();
    config.openBrackets = "";
    config.closeBrackets = "";
    config.operators = "";
    config.quotes = "";
    config.escapes = "";
}

// ---------------------------------------------------------- adding, removing

// The entry is owned here until the list has stored it, so that a growth
// that throws does not leak it.
void CStringList::appendOwned(std::unique_ptr<CString> text) {
    append(text.get());
    text.release();
}

void CStringList::insertOwned(std::unique_ptr<CString> text, unsigned int position) {
    CVector<CString>::insert(text.get(), position);
    text.release();
}

void CStringList::add(const CString& text) {
    appendOwned(std::make_unique<CString>(text));
}

void CStringList::add(const char* text) {
    appendOwned(std::make_unique<CString>(text));
}

CStringList& CStringList::operator<<(const CString& text) {
    add(text);
    return *this;
}

void CStringList::addTrimmed(const CString& text) {
    const char* p = text.c_str();
    unsigned int begin = 0;
    unsigned int end = text.Length();
    while (begin < end && inSet(config.trimChars, p[begin]))
        ++begin;
    if (begin == end)
        return;
    // No bound check is needed: p[begin] is not a trim character, so this scan stops at or after
    // begin.
    while (inSet(config.trimChars, p[end - 1]))
        --end;
    appendOwned(std::make_unique<CString>(p + begin, end - begin));
}

void CStringList::addEntries(const CStringList& other) {
    // Over the entries other has now, so that adding a list to itself ends.
    const unsigned int n = other;
    for (unsigned int i = 0; i < n; ++i)
        add(*other.getPointer(i));
}

void CStringList::copyEntries(const CStringList& other) {
    if (&other == this)
        return;
    deleteEntries();
    addEntries(other);
}

void CStringList::insert(unsigned int position, const CString& text) {
    insertOwned(std::make_unique<CString>(text), position);
}

void CStringList::insert(unsigned int position, const char* text) {
    insertOwned(std::make_unique<CString>(text), position);
}

void CStringList::erase(unsigned int position) {
    CVector<CString>::erase(position);
}

void CStringList::erase(unsigned int position, unsigned int count) {
    // A position past the end does nothing, and count is cut to the entries left. Each erase
    // shifts the next entry into position, so the same index is erased each time.
    const unsigned int n = *this;
    if (position >= n)
        return;
    if (count > n - position)
        count = n - position;
    while (count--)
        CVector<CString>::erase(position);
}

void CStringList::eraseOccurrences(const CString& text, bool caseSensitive) {
    // Uses the member walkSlot as its index, so any walk in progress is lost. The index advances
    // only when nothing was erased, because an erase moves the next entry into the slot.
    walkSlot = 0;
    while (walkSlot < unsigned(*this)) {
        const CString& entry = *getPointer(walkSlot);
        const int r = caseSensitive ? std::strcmp(entry.c_str(), text.c_str())
                                    : compareNoCase(entry.c_str(), text.c_str());
        if (r == 0)
            CVector<CString>::erase(walkSlot);
        else
            ++walkSlot;
    }
}

void CStringList::deleteEntries() {
    CVector<CString>::clear();
}

void CStringList::clear() {
    deleteEntries();
}

// ------------------------------------------------------------------ access

CString* CStringList::getPointer(unsigned int i) {
    return CVector<CString>::get(i);
}

const CString* CStringList::getPointer(unsigned int i) const {
    return CVector<CString>::get(i);
}

CString& CStringList::get(unsigned int i) {
    CString* entry = getPointer(i);
    // An out-of-range index returns the shared empty string from missing(). Writing into it adds
    // no entry, and the next miss empties it again.
    return entry ? *entry : missing();
}

const CString& CStringList::get(unsigned int i) const {
    const CString* entry = getPointer(i);
    return entry ? *entry : missing();
}

CString& CStringList::getReverse(unsigned int i) {
    const unsigned int n = *this;
    // Counts from the end, so index 0 is the last entry.
    return i < n ? *getPointer(n - 1 - i) : missing();
}

const CString& CStringList::getReverse(unsigned int i) const {
    const unsigned int n = *this;
    return i < n ? *getPointer(n - 1 - i) : missing();
}

CString& CStringList::first() {
    return get(0);
}

const CString& CStringList::first() const {
    return get(0);
}

CString& CStringList::last() {
    return getReverse(0);
}

const CString& CStringList::last() const {
    return getReverse(0);
}

void CStringList::reset() {
    // Restarts the >> cursor, the walk index used by eraseOccurrences, and the base vector's own
    // cursor.
    readIndex = 0;
    walkSlot = 0;
    rewind();
}

bool CStringList::operator>>(CString& target) {
    const bool found = readIndex < unsigned(*this);
    if (found)
        target = *getPointer(readIndex);
    // Saturates at 0xFFFFFFFF instead of wrapping to 0, so reads past the end keep failing. On
    // failure, target is left unchanged.
    if (readIndex != 0xFFFFFFFFu)
        ++readIndex;
    return found;
}

// ------------------------------------------------------------------ search

unsigned int CStringList::findCaseSensitive(const CString& text) const {
    const unsigned int n = *this;
    for (unsigned int i = 0; i < n; ++i)
        if (std::strcmp(getPointer(i)->c_str(), text.c_str()) == 0)
            return i + 1;
    return 0;
}

unsigned int CStringList::findCaseIgnore(const CString& text) const {
    const unsigned int n = *this;
    for (unsigned int i = 0; i < n; ++i)
        if (compareNoCase(getPointer(i)->c_str(), text.c_str()) == 0)
            return i + 1;
    return 0;
}

unsigned int CStringList::find(const CString& text) const {
    // Positions are 1-based, with 0 for none. An exact match anywhere beats an earlier
    // case-insensitive one: in {"ABC", "abc"}, find("abc") gives 2.
    const unsigned int position = findCaseSensitive(text);
    return position ? position : findCaseIgnore(text);
}

unsigned int CStringList::countOccurrences(const CString& text) const {
    const unsigned int n = *this;
    unsigned int found = 0;
    for (unsigned int i = 0; i < n; ++i)
        if (std::strcmp(getPointer(i)->c_str(), text.c_str()) == 0)
            ++found;
    return found;
}

namespace {
// Binary search that assumes the list is sorted in compare's order. It returns mid + 1, so 0 means
// not found; among duplicates, any equal entry may be the one found.
template <typename Compare>
unsigned int bisect(const CStringList& list, const CString& text, Compare compare) {
    unsigned int lo = 0;
    unsigned int hi = list;
    while (lo < hi) {
        const unsigned int mid = lo + (hi - lo) / 2;
        const int r = compare(list.getPointer(mid)->c_str(), text.c_str());
        if (r > 0)
            hi = mid;
        else if (r < 0)
            lo = mid + 1;
        else
            return mid + 1;
    }
    return 0;
}
} // namespace

unsigned int CStringList::lookupCaseSensitive(const CString& text) const {
    return bisect(*this, text, std::strcmp);
}

unsigned int CStringList::lookupCaseIgnore(const CString& text) const {
    return bisect(*this, text, compareNoCase);
}

unsigned int CStringList::lookup(const CString& text) const {
    const unsigned int position = lookupCaseSensitive(text);
    // The case-insensitive pass is skipped only when the list is empty, where it would also give
    // 0.
    if (position || unsigned(*this) == 0)
        return position;
    return lookupCaseIgnore(text);
}

// ---------------------------------------------------------------- measures

namespace {
// Index of the first entry that no later entry beats; 0 when empty.
template <typename Better> unsigned int pick(const CStringList& list, Better better) {
    // better is strict, so ties keep the earliest entry: lengths 3, 5, 5 give index 1 for longest.
    // An empty list gives 0, which get turns into the shared empty string.
    const unsigned int n = list;
    if (!n)
        return 0;
    unsigned int best = 0;
    for (unsigned int i = 1; i < n; ++i)
        if (better(*list.getPointer(i), *list.getPointer(best)))
            best = i;
    return best;
}

bool longer(const CString& a, const CString& b) {
    return a.Length() > b.Length();
}
bool shorter(const CString& a, const CString& b) {
    return a.Length() < b.Length();
}
bool greater(const CString& a, const CString& b) {
    return a > b;
}
bool less(const CString& a, const CString& b) {
    return a < b;
}
} // namespace

CString& CStringList::longest() {
    return get(pick(*this, longer));
}
const CString& CStringList::longest() const {
    return get(pick(*this, longer));
}
CString& CStringList::shortest() {
    return get(pick(*this, shorter));
}
const CString& CStringList::shortest() const {
    return get(pick(*this, shorter));
}
CString& CStringList::max() {
    return get(pick(*this, greater));
}
const CString& CStringList::max() const {
    return get(pick(*this, greater));
}
CString& CStringList::min() {
    return get(pick(*this, less));
}
const CString& CStringList::min() const {
    return get(pick(*this, less));
}

unsigned int CStringList::charactersInCommon() const {
    const unsigned int n = *this;
    if (!n)
        return 0;
    const CString& head = *getPointer(0);
    unsigned int common = head.Length();
    // Shrinks common to the prefix shared so far and stops at 0. For example, "abcd", "abxy" and
    // "ab" give 2, and a single entry gives its own length.
    for (unsigned int i = 1; i < n && common; ++i) {
        const CString& entry = *getPointer(i);
        unsigned int k = 0;
        while (k < common && k < entry.Length() && entry.c_str()[k] == head.c_str()[k])
            ++k;
        common = k;
    }
    return common;
}

// ----------------------------------------------------------------- sorting

void CStringList::quickSort() {
    // Each of these sorts reorders the base vector's entries through CSort with its OperatorSort
    // policy.
    CSort<OperatorSort>::quickSortRAL(static_cast<CVector<CString>&>(*this));
}

void CStringList::heapSort() {
    CSort<OperatorSort>::heapSortRAL(static_cast<CVector<CString>&>(*this));
}

void CStringList::mergeSort() {
    CSort<OperatorSort>::mergeSortRAL(static_cast<CVector<CString>&>(*this));
}

void CStringList::bubbleSort() {
    CSort<OperatorSort>::bubbleSortRAL(static_cast<CVector<CString>&>(*this));
}

bool CStringList::isSorted() const {
    return CSort<OperatorSort>::isSorted(static_cast<const CVector<CString>&>(*this));
}

void CStringList::radixSort() {
    const unsigned int n = *this;
    unsigned int longestLength = 0;
    for (unsigned int i = 0; i < n; ++i)
        if (getPointer(i)->Length() > longestLength)
            longestLength = getPointer(i)->Length();
    if (!longestLength)
        return;

    struct Node {
        CString* entry;
        Node* next;
    };
    std::vector<Node> nodes(n);
    Node* firstOf[256];
    Node* lastOf[256];
    for (unsigned int b = 0; b < 256; ++b)
        firstOf[b] = lastOf[b] = nullptr;

    CString** slots = items;
    // Least significant byte first: pass p buckets each entry by byte p - 1, an entry shorter than
    // p going to bucket 0, and each bucket keeps the order of the previous pass. For "b", "ab",
    // "a", pass 2 gives b, a, ab and pass 1 gives a, ab, b. Bytes compare as unsigned, and a NUL
    // byte sorts like a missing one.
    for (unsigned int p = longestLength; p >= 1; --p) {
        unsigned int used = 0;
        // Local counters: the list's own read position must survive a sort.
        for (unsigned int slot = 0; slot < n; ++slot) {
            CString* entry = slots[slot];
            const unsigned char key =
                entry->Length() >= p ? static_cast<unsigned char>(entry->c_str()[p - 1]) : 0;
            // nodes is reused on every pass; used restarts at 0 and never exceeds n.
            Node* node = &nodes[used++];
            node->entry = entry;
            node->next = nullptr;
            if (lastOf[key])
                lastOf[key]->next = node;
            else
                firstOf[key] = node;
            lastOf[key] = node;
        }
        unsigned int written = 0;
        for (unsigned int b = 0; b < 256; ++b) {
            for (Node* node = firstOf[b]; node; node = node->next)
                if (written < n)
                    slots[written++] = node->entry;
            // Buckets are cleared after reading, so the next pass starts empty.
            firstOf[b] = lastOf[b] = nullptr;
        }
        // Every entry lands in exactly one bucket, so a count other than n raises radix-error.
        if (written != n)
            guardedThrow(TCodeLocation(ListsSource, "radixSort", 1056), "radix-error");
    }
}

// --------------------------------------------------------------- splitting

void CStringList::flush(State& state) {
    // Trims with config.trimChars, since no SplitRules table exists outside a split call.
    addRange(state.text.data, state.pending, nullptr);
    state.pending = 0;
}

void CStringList::addRange(const char* text, unsigned int length, const unsigned char* trimTable) {
    unsigned int begin = 0;
    unsigned int end = length;
    // trimTable, when given, is a SplitRules class table, and only its TrimBit is read; a null
    // table falls back to config.trimChars. An empty or fully trimmed range adds nothing, so runs
    // of separators produce no empty entries.
    auto trimmed = [&](char c) {
        return trimTable ? (trimTable[static_cast<unsigned char>(c)] & TrimBit) != 0
                         : inSet(config.trimChars, c);
    };
    while (begin < end && trimmed(text[begin]))
        ++begin;
    if (begin == end)
        return;
    while (trimmed(text[end - 1]))
        --end;
    appendOwned(std::make_unique<CString>(text + begin, end - begin));
}

// split may be called several times on one State. The unfinished piece, the bracket depth and the
// quote state carry over between calls, and finalize adds the last piece.
void CStringList::split(State& state, const char* text) {
    splitText<false>(state, text);
}

void CStringList::splitDebug(State& state, const char* text) {
    splitText<true>(state, text);
}

void CStringList::finalize(State& state) {
    flush(state);
}

void CStringList::finalizeDebug(State& state) {
    ShowMessage(CString("finalizing. adding '") + CString(state.text.data, state.pending) + "'");
    finalize(state);
}

template <bool Debug> void CStringList::splitText(State& state, const char* text) {
    auto show = [&](const char* what) {
        if (Debug)
            ShowMessage(CString(what) + CString(state.text.data, state.pending) + "'");
    };
    if (Debug)
        ShowMessage(CString("state: buffer size: ") + CString(state.usableSize()) +
                    ", buffer usage: " + CString(unsigned(state.pending)) + ", recursion level: " +
                    CString(unsigned(state.level)) + ", in string: " + CString(state.inQuotes ? "1" : "0"));
    if (!text)
        return;
    if (Debug)
        ShowMessage(CString("line is '") + text + "'");
    const std::size_t n = std::strlen(text);
    // Grows the buffer for the whole text up front; when that is impossible, the text is dropped.
    if (!state.reserveFor(n))
        return;
    if (n == 0) {
        if (Debug)
            ShowMessage("input is empty. returning");
        return;
    }

    // Built from config on each call, so a config change between calls takes effect on the next
    // call.
    const SplitRules rules(config);
    // Flushes the pending text through the trim table built for this call.
    auto flushPending = [&]() {
        addRange(state.text.data, state.pending, rules.classes);
        state.pending = 0;
    };
    bool escape = false;       // the next character inside quotes is ordinary
    bool escapeWindow = false; // that character is being taken
    // escape and escapeWindow make an escape affect only the character after it: appending the
    // escape opens the window, and the next appended character closes both. Two escapes in a row
    // cancel, and an escaped quote is kept as text instead of closing the quotation.
    auto appendChar = [&](char c) {
        if (state.pending + 1 < state.usableSize()) {
            state.text.data[state.pending++] = c;
        } else {
            // Reached when the pending piece fills the buffer: the piece is added as an entry, and
            // this character starts a new one.
            show("buffer overflow detected. adding '");
            flushPending();
            state.text.data[0] = c;
            state.pending = 1;
        }
        if (escapeWindow) {
            escapeWindow = false;
            escape = false;
            if (Debug)
                ShowMessage("double escape detected. unescaping");
        } else if (escape) {
            escapeWindow = true;
        }
    };

    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '\t' && config.tabsAsBlanks)
            c = ' ';

        // Inside quotes, brackets, separators and operators are plain text. Only escapes and an
        // unescaped quote byte matter, and any quote byte can close.
        if (state.inQuotes) {
            if (rules.is(c, EscapeBit)) {
                escape = !escape;
                appendChar(c);
            } else if (rules.is(c, QuoteBit) && !escape) {
                state.inQuotes = false;
                appendChar(c);
                // With splitAtQuotes at top level, the quotation, with its quote bytes, becomes an
                // entry of its own.
                if (state.level == 0 && config.splitAtQuotes) {
                    show("recursion level 0, end of string, string break set true. adding '");
                    flushPending();
                }
            } else {
                appendChar(c);
            }
            continue;
        }

        // Quotes are checked before brackets, so a close bracket inside a quotation within
        // brackets does not close them.
        if (rules.is(c, QuoteBit)) {
            escape = false;
            state.inQuotes = true;
            if (state.level == 0 && config.splitAtQuotes) {
                show("recursion level 0, beginning of string, string break set true. adding '");
                flushPending();
                // Written directly instead of through appendChar: the buffer was just flushed, and
                // escape was cleared above.
                state.text.data[0] = c;
                state.pending = 1;
            } else {
                appendChar(c);
            }
            continue;
        }

        if (rules.is(c, OpenBit)) {
            if (state.level == 0 && config.splitAtBrackets) {
                show("recursion level 0, beginning of paranthesis, recursion break set true. adding '");
                flushPending();
            }
            // The open byte is pushed on the state's bracket stack, and every later byte is
            // appended until the matching close brings the level back to 0.
            state.brackets[state.level] = c;
            ++state.level;
            appendChar(c);
            continue;
        }

        if (state.level > 0) {
            bool closes = false;
            if (rules.is(c, CloseBit)) {
                const char* close = std::strchr(config.closeBrackets.c_str(), c);
                const char* open = std::strchr(config.openBrackets.c_str(), state.brackets[state.level - 1]);
                // A close byte matches only when it sits at the same index in closeBrackets as the
                // innermost open byte has in openBrackets. With "([" and ")]", a ")" after "["
                // stays text.
                closes = close && open && state.brackets[state.level - 1] != 0 &&
                         close - config.closeBrackets.c_str() == open - config.openBrackets.c_str();
            }
            if (closes) {
                --state.level;
                if (state.level == 0) {
                    appendChar(c);
                    if (config.splitAtBrackets) {
                        show("recursion level 0, end of paranthesis, recursion break set true. adding '");
                        flushPending();
                    }
                    continue;
                }
            }
            appendChar(c);
            continue;
        }

        // Operators count only at top level outside quotes. Each operator becomes its own
        // untrimmed entry after the pending piece: with operators "= ==", "a==b" gives "a", "==",
        // "b".
        if (const OperatorText* op = rules.operatorAt(text, i, n)) {
            show("recursion level 0, operator found. adding string before operator '");
            flushPending();
            if (Debug)
                ShowMessage(CString("recursion level 0, operator found. adding '") +
                            CString(op->text, op->length) + "'");
            appendOwned(std::make_unique<CString>(op->text, op->length));
            state.pending = 0;
            // Skips the operator's remaining bytes; the loop's ++i moves past its last byte.
            i += op->length - 1;
            continue;
        }
        // The separator itself is dropped, and consecutive separators add no empty entry because
        // addRange skips empty pieces.
        if (rules.is(c, SeparatorBit)) {
            show("recursion level 0, main separator found. adding '");
            flushPending();
            continue;
        }
        appendChar(c);
    }
}

// ----------------------------------------------------------------- quoting

unsigned int CStringList::checkQuotation(const CString& text) const {
    const unsigned int n = text.Length();
    const char* p = text.c_str();
    // Returns one more than the length of the unescaped inside, or 0 when text is not a quotation.
    // A quotation needs at least two bytes, a quote byte at each end (not necessarily the same
    // one), and no unescaped quote between them. For the six bytes "a\"b", quotes included, with
    // escapes set to \, the count is 4, for the three characters a"b.
    if (n < 2 || !inSet(config.quotes, p[0]))
        return 0;
    unsigned int count = 1;
    bool escape = false;
    for (unsigned int i = 1; i + 1 < n; ++i) {
        const char c = p[i];
        if (inSet(config.escapes, c)) {
            if (escape) {
                ++count;
                escape = false;
            } else {
                escape = true;
            }
        } else if (inSet(config.quotes, c)) {
            if (!escape)
                return 0;
            ++count;
            escape = false;
        } else {
            // An escape before an ordinary character is kept, so both bytes count; only quotes and
            // escapes are unescaped. A lone escape just before the closing quote is not counted.
            count += escape ? 2 : 1;
            escape = false;
        }
    }
    return inSet(config.quotes, p[n - 1]) ? count : 0;
}

namespace {
// Writes the inside of a quotation with its escapes resolved, at most
// capacity characters; returns the number of characters it meant to write.
unsigned int unescape(const CString& text, const CStringList::Config& config, char* target,
                      unsigned int capacity) {
    const char* p = text.c_str();
    const unsigned int n = text.Length();
    unsigned int written = 0;
    // Counts past capacity without writing, so the caller can compare the return with the size it
    // expected.
    auto put = [&](char c) {
        if (written < capacity)
            target[written] = c;
        ++written;
    };
    bool held = false; // an escape character waits for the next one
    char heldChar = 0;
    for (unsigned int i = 1; i + 1 < n; ++i) {
        const char c = p[i];
        if (held) {
            // The held escape is dropped only before a quote or another escape, which matches what
            // checkQuotation counted.
            if (!inSet(config.quotes, c) && !inSet(config.escapes, c))
                put(heldChar);
            put(c);
            held = false;
        } else if (inSet(config.escapes, c)) {
            held = true;
            heldChar = c;
        } else {
            put(c);
        }
    }
    return written;
}
} // namespace

CString CStringList::dequote(const CString& text) {
    const unsigned int q = checkQuotation(text);
    if (!q) {
        lastUnquoted = true;
        return text;
    }
    // Unlike the const overload, this one records in lastUnquoted whether text was returned as it
    // was.
    lastUnquoted = false;
    CStrContainer& block = buffer();
    resizeBlock(block, q);
    // The block has q bytes, and q - 1 characters are written. The result is copied into a new
    // CString before the shared block can be reused.
    const unsigned int written = unescape(text, config, block.data, q - 1);
    if (written != q - 1)
        guardedThrow(TCodeLocation(ListsSource, "dequote", 706), "dequote-fault");
    return CString(block.data, written);
}

CString CStringList::dequote(const CString& text) const {
    const unsigned int q = checkQuotation(text);
    if (!q)
        return text;
    CString result;
    // Writes straight into result's own new block, so no shared buffer is involved.
    result.SetLength(q - 1);
    const unsigned int written = unescape(text, config, result.c_str(), q - 1);
    if (written != q - 1)
        guardedThrow(TCodeLocation(ListsSource, "dequote", 736), "dequote-fault");
    return result;
}

// ----------------------------------------------------------------- joining

CString CStringList::fuse(unsigned int first, unsigned int count, const char* separator,
                          unsigned int separatorLength) const {
    const unsigned int n = *this;
    // first and count are cut to the list, and a null separator means none. For "a", "bc", "d"
    // with ", ", the total is 4 + 2 × 2 = 8 and the result is "a, bc, d".
    if (first > n)
        first = n;
    if (count > n - first)
        count = n - first;
    if (!count)
        return CString();
    if (!separator)
        separatorLength = 0;

    std::uint64_t total = std::uint64_t(separatorLength) * (count - 1);
    for (unsigned int i = first; i < first + count; ++i)
        total += getPointer(i)->Length();
    // The block needs total + 1 bytes for the NUL, and that size must fit in 32 bits; a larger
    // result gives an empty string.
    if (total >= 0xFFFFFFFFu)
        return CString();

    CStrContainer& block = buffer();
    resizeBlock(block, static_cast<std::uint32_t>(total + 1));
    std::uint64_t written = 0;
    for (unsigned int i = first; i < first + count; ++i) {
        if (i > first && separatorLength) {
            std::memcpy(block.data + written, separator, separatorLength);
            written += separatorLength;
        }
        const CString& entry = *getPointer(i);
        std::memcpy(block.data + written, entry.c_str(), entry.Length());
        written += entry.Length();
    }
    block.data[written] = 0;
    if (written != total)
        guardedThrow(TCodeLocation(ListsSource, "fuse", 147), CString("critical fuse-error (") +
                                                                  decimal(written + 1) +
                                                                  " != " + decimal(total + 1) + ")");
    return CString(block.data);
}

CString CStringList::list() const {
    const unsigned int n = *this;
    // Gives a header with the count and one indented line per entry, for example "StringList (2)\n
    // a\n b".
    std::string text = "StringList (" + std::to_string(n) + ")";
    for (unsigned int i = 0; i < n; ++i) {
        text += "\n ";
        text += getPointer(i)->c_str();
    }
    return CString(text.c_str());
}

} // namespace Lists
