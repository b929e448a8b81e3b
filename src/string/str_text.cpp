// The text operations of CString: search, cut, insert, trim, case, words
// and replacement. Every change builds a new block of the exact size.
#include "string/str_class.h"

#include "platform/ascii.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Only these four bytes count as blanks for trimming and words; other control bytes and non-ASCII
// bytes stay part of the text.
bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The NUL test lets the terminator stop a word scan; std::isalnum gets the byte as unsigned char,
// as the C library requires for bytes above 127.
bool isWordCharacter(char c) {
    return c && std::isalnum(static_cast<unsigned char>(c));
}

// Safety net for replace() with a replacement that holds the pattern.
constexpr unsigned maxReplacements = 1u << 20;

} // namespace

// Searching

unsigned CString::Pos(const char* pattern) const {
    // Positions are 1-based, with 0 for no match: in "hello", Pos("lo") finds offset 3 and returns
    // 4. strstr stops at the first NUL, so text after an embedded terminator is not seen.
    const char* found = std::strstr(data, pattern);
    return found ? unsigned(found - data) + 1 : 0;
}

unsigned CString::Pos(const CString& pattern) const {
    return Pos(pattern.data);
}

unsigned CString::Pos(char c) const {
    const char* found = std::strchr(data, c);
    return found ? unsigned(found - data) + 1 : 0;
}

// A hit counts only when the character right after it is not a letter or digit; the character
// before it is not tested. In "cats cat", looking for "cat" first hits at offset 0, skips the rest
// of "cats" and then finds the second one, returning 6.
unsigned CString::findWord(const char* word) const {
    const char* from = data;
    for (;;) {
        const char* found = std::strstr(from, word);
        if (!found)
            return 0;
        const char* after = found + std::strlen(word);
        if (!isWordCharacter(*after))
            return unsigned(found - data) + 1;
        while (isWordCharacter(*after))
            ++after;
        // A word run that reaches the terminator leaves no text to search.
        if (!*after)
            return 0;
        from = after;
    }
}

unsigned CString::findWord(const CString& word) const {
    return findWord(word.data);
}

// Unlike the pattern count, this walks the stored length, so it also sees bytes after an embedded
// NUL.
unsigned CString::count(char c) const {
    unsigned n = 0;
    for (unsigned i = 0; i < length; ++i)
        n += data[i] == c;
    return n;
}

unsigned CString::count(const char* pattern) const {
    const size_t patternLength = std::strlen(pattern);
    if (!patternLength)
        return 0; // an empty pattern would match forever
    unsigned n = 0;
    // Each new search starts after the whole previous hit, so hits never overlap: "aaaa" holds two
    // of "aa", not three.
    for (const char* p = std::strstr(data, pattern); p; p = std::strstr(p + patternLength, pattern))
        ++n;
    return n;
}

bool CString::beginsWith(const char* s) const {
    const size_t n = std::strlen(s);
    // The length test keeps strncmp from comparing past a shorter text; an empty s always matches.
    return length >= n && std::strncmp(data, s, n) == 0;
}

bool CString::beginsWith(const CString& s) const {
    return beginsWith(s.data);
}

bool CString::endsWith(const char* s) const {
    const size_t n = std::strlen(s);
    // The suffix is compared at offset length - n: for "file.txt" and ".txt", n is 4 and the
    // compare starts at offset 4.
    return length >= n && std::strncmp(data + (length - n), s, n) == 0;
}

bool CString::endsWith(const CString& s) const {
    return endsWith(s.data);
}

// Cutting and inserting

CString CString::SubString(int start, unsigned count) const {
    // start is 1-based and may be zero or negative, and a count equal to all means up to the end.
    // Positions before 1 use up count: start -2 with count 5 cuts 3, leaving 2 characters taken
    // from position 1.
    const unsigned all = 0xFFFFFFFFu;
    if (start < 1) {
        // Done in 64 bits so that even the most negative int gives an exact cut.
        const unsigned long long cut = 1ull - static_cast<long long>(start);
        if (count != all) {
            if (count <= cut)
                return CString();
            count -= static_cast<unsigned>(cut);
        }
        start = 1;
    }
    const unsigned first = static_cast<unsigned>(start);
    // A start past the end yields the empty text; otherwise count is clamped to what is left from
    // first to the end.
    if (first > length)
        return CString();
    const unsigned available = length - first + 1;
    if (count == all || count > available)
        count = available;
    return CString(data + first - 1, count);
}

// position is 1-based. Position 0 stands for a place before the text and uses one unit of count,
// so Delete(0, 3) removes two characters from position 1. A start past the end or a zero count
// changes nothing.
CString& CString::Delete(unsigned position, unsigned count) {
    if (position == 0) {
        if (count == 0)
            return *this;
        position = 1;
        --count;
    }
    if (position > length || count == 0)
        return *this;
    const unsigned available = length - position + 1;
    if (count > available)
        count = available;
    // The new block starts from the first n characters, and the tail after the cut is then written
    // over from position - 1: "abcdef" with Delete(2, 3) keeps "abc", then copies "ef" to offset
    // 1, giving "aef".
    const unsigned n = length - count;
    CString result(CStringNoConstruct{});
    result.makeCopy(data, n);
    std::memcpy(result.data + position - 1, data + position - 1 + count, length - (position - 1 + count));
    adoptFrom(result);
    return *this;
}

// offset is 0-based and clamped, so any offset past the end appends. The new block is built from
// three copies (head, text, tail) before the old block is freed.
void CString::Insert(const CString& text, unsigned offset) {
    if (offset > length)
        offset = length;
    // text may be this string itself: the old block lives until the end.
    const unsigned n = length + text.length;
    char* block = strAllocate(n + 1);
    std::memcpy(block, data, offset);
    std::memcpy(block + offset, text.data, text.length);
    std::memcpy(block + offset + text.length, data + offset, length - offset);
    block[n] = 0;
    strFree(data);
    data = block;
    length = n;
}

void CString::Insert(char c, unsigned offset) {
    if (offset > length)
        offset = length;
    // Two more bytes than the old length: one for the new character and one for the terminator.
    char* block = strAllocate(length + 2);
    std::memcpy(block, data, offset);
    block[offset] = c;
    std::memcpy(block + offset + 1, data + offset, length - offset);
    block[length + 1] = 0;
    strFree(data);
    data = block;
    ++length;
}

// Turns the 1-based position into the 0-based offset that Insert takes: position 1 inserts before
// the first character.
CString& CString::insert(unsigned position, const CString& text) {
    Insert(text, position - 1);
    return *this;
}

CString& CString::insert(unsigned position, char c) {
    Insert(c, position - 1);
    return *this;
}

// Trimming

namespace {
struct Range {
    unsigned first; // 0-based
    unsigned count;
};

// Returns a 0-based start and a count. The right scan stops at first, so an all-blank text gives a
// count of 0 instead of crossing the left scan; "  ab " gives {2, 2}.
Range trimmedRange(const char* data, unsigned length, bool left, bool right) {
    unsigned first = 0, end = length;
    if (left)
        while (first < end && isWhite(data[first]))
            ++first;
    if (right)
        while (end > first && isWhite(data[end - 1]))
            --end;
    return {first, end - first};
}
} // namespace

CString& CString::TrimThis() {
    // A text with no blank at either end is left as it is, so no new block is made.
    if (!length || (!isWhite(data[0]) && !isWhite(data[length - 1])))
        return *this;
    const Range range = trimmedRange(data, length, true, true);
    CString result(data + range.first, range.count);
    adoptFrom(result);
    return *this;
}

CString CString::Trim() const {
    const Range range = trimmedRange(data, length, true, true);
    return CString(data + range.first, range.count);
}

CString CString::TrimLeft() const {
    const Range range = trimmedRange(data, length, true, false);
    return CString(data + range.first, range.count);
}

CString CString::TrimRight() const {
    const Range range = trimmedRange(data, length, false, true);
    return CString(data + range.first, range.count);
}

// The length the text would have after Trim, found without building it.
unsigned CString::trimmedLength() const {
    return trimmedRange(data, length, true, true).count;
}

// Case (ASCII letters only, as in the C locale)

CString CString::LowerCase() const {
    // The copy is converted, so this string stays as it is.
    CString result(*this);
    Platform::asciiLowerInPlace(result.data);
    return result;
}

CString CString::UpperCase() const {
    CString result(*this);
    Platform::asciiUpperInPlace(result.data);
    return result;
}

CString& CString::convertToLowerCase() {
    Platform::asciiLowerInPlace(data);
    return *this;
}

CString& CString::convertToUpperCase() {
    Platform::asciiUpperInPlace(data);
    return *this;
}

// Delimited texts, end characters and words

CString CString::getBetween(const CString& open, const CString& close) const {
    // The closing text is searched only after the end of the opening one, so "a[b]c" with "[" and
    // "]" gives "b". If either is missing, the result is empty.
    const char* start = std::strstr(data, open.data);
    if (!start)
        return CString();
    start += open.length;
    const char* end = std::strstr(start, close.data);
    if (!end)
        return CString();
    return CString(start, unsigned(end - start));
}

char& CString::firstChar() {
    // On an empty text a reference to this function-local static is handed out, so a write through
    // it cannot reach the text; clearStrayWrite is called on it before each hand-out.
    static char spare;
    if (length)
        return data[0];
    clearStrayWrite(spare);
    return spare;
}

char& CString::lastChar() {
    static char spare;
    if (length)
        return data[length - 1];
    clearStrayWrite(spare);
    return spare;
}

// The const forms return 0 for an empty text instead.
char CString::firstChar() const {
    return length ? data[0] : 0;
}

char CString::lastChar() const {
    return length ? data[length - 1] : 0;
}

// Leading blanks are skipped and the word ends at the next blank; an empty or all-blank text gives
// the empty text.
CString CString::firstWord() const {
    unsigned first = 0;
    while (first < length && isWhite(data[first]))
        ++first;
    unsigned end = first;
    while (end < length && !isWhite(data[end]))
        ++end;
    return CString(data + first, end - first);
}

// Mirrors firstWord from the end: trailing blanks are skipped, and the word starts after the blank
// before it.
CString CString::lastWord() const {
    unsigned end = length;
    while (end > 0 && isWhite(data[end - 1]))
        --end;
    unsigned first = end;
    while (first > 0 && !isWhite(data[first - 1]))
        --first;
    return CString(data + first, end - first);
}

// Replacing

CString& CString::replace(char from, char to) {
    // Works in place over the whole stored length, including any bytes after an embedded NUL.
    for (unsigned i = 0; i < length; ++i)
        if (data[i] == from)
            data[i] = to;
    return *this;
}

namespace {

// Repeated replacement of the leftmost occurrence, restarting from the start
// each time, in one pass: the output holds no occurrence, so the next one is
// the first that ends in the input still to come; a replacement is put in
// front of that input, because an occurrence may start inside it. The
// pattern automaton's state after every output character is kept, so that
// removing an occurrence from the output's end restores the state before it.
std::string replaceRestarting(const char* text, std::size_t n, const char* pattern, std::size_t m,
                              const char* with, std::size_t r) {
    // fallback[i] is the length of the longest proper prefix of the pattern that also ends at
    // pattern[i], as in Knuth-Morris-Pratt; for "aab" it is {0, 1, 0}.
    std::vector<std::uint32_t> fallback(m, 0);
    for (std::size_t i = 1, k = 0; i < m; ++i) {
        while (k && pattern[i] != pattern[k])
            k = fallback[k - 1];
        if (pattern[i] == pattern[k])
            ++k;
        fallback[i] = std::uint32_t(k);
    }
    struct Pending {
        const char* next;
        const char* end;
    };
    // A stack of sources: the text comes first, and each pushed replacement is read in full before
    // the rest of the source under it.
    std::vector<Pending> input{{text, text + n}};
    std::string out;
    std::vector<std::uint32_t> matched;
    out.reserve(n);
    matched.reserve(n);
    while (!input.empty()) {
        Pending& source = input.back();
        if (source.next == source.end) {
            input.pop_back();
            continue;
        }
        const char c = *source.next++;
        // Matching resumes from the state after the last kept output character, so after a removal
        // it goes on as if the occurrence had never been written. With pattern "ab" and
        // replacement "b", "aab" becomes "a" plus a pending "b". That "b" completes "ab" again,
        // leaving just "b", as restarting from the start would.
        std::size_t k = matched.empty() ? 0 : matched.back();
        while (k && pattern[k] != c)
            k = fallback[k - 1];
        if (pattern[k] == c)
            ++k;
        out.push_back(c);
        matched.push_back(std::uint32_t(k));
        // A full match drops its m characters and their m states together, so both stacks keep the
        // same length.
        if (k == m) {
            out.resize(out.size() - m);
            matched.resize(matched.size() - m);
            if (r)
                input.push_back({with, with + r});
        }
    }
    return out;
}

} // namespace

// The pattern length is taken up to its first NUL, which is what strstr searches for.
CString& CString::replace(const CString& pattern, const CString& replacement) {
    const std::size_t m = std::strlen(pattern.data);
    if (!m)
        return *this; // an empty pattern would match forever
    // Copies, since either may be this string itself.
    const CString what(pattern), with(replacement);
    const std::size_t searched = std::strlen(data);
    std::string result;
    // For example, replacing "a" with "aa" in "aba" takes this single pass and gives "aabaa".
    if (std::strstr(with.data, what.data)) {
        // A replacement holding the pattern would be found again at once:
        // one pass over the text instead, bounded in count as well.
        std::size_t from = 0;
        // Each search resumes after the replaced occurrence in the original text, so inserted text
        // is never searched. After maxReplacements hits, the rest is copied unchanged.
        for (unsigned done = 0; done < maxReplacements; ++done) {
            const char* found = std::strstr(data + from, what.data);
            if (!found)
                break;
            const std::size_t at = std::size_t(found - data);
            result.append(data + from, at - from);
            result.append(with.data, with.length);
            from = at + m;
        }
        result.append(data + from, searched - from);
    } else {
        result = replaceRestarting(data, searched, what.data, m, with.data, with.length);
    }
    // Characters after an embedded terminator are not searched; they stay.
    result.append(data + searched, length - searched);
    // The result must fit the unsigned length with room left for the terminator.
    if (result.size() >= 0xFFFFFFFFu)
        throw std::length_error("CString::replace: result too long");
    const unsigned n = unsigned(result.size());
    char* block = strAllocate(n + 1);
    std::memcpy(block, result.data(), n);
    block[n] = 0;
    replaceBlock(block, n);
    return *this;
}

// Bounded searches

char* strnchr(char* data, unsigned length, char c) {
    // A zero length returns null without calling memchr; the search runs across NUL bytes, as
    // memchr does.
    return length ? static_cast<char*>(std::memchr(data, c, length)) : nullptr;
}

// Finds pattern within the first length bytes of data, ignoring any NULs there; the pattern itself
// ends at its NUL. An empty pattern matches at data.
char* strnstr(char* data, const char* pattern, unsigned length) {
    const size_t n = std::strlen(pattern);
    if (length < n)
        return nullptr;
    for (size_t start = 0; start + n <= length; ++start)
        if (std::memcmp(data + start, pattern, n) == 0)
            return data + start;
    return nullptr;
}
