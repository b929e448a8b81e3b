/*
 * Splits a text into tokens by registered patterns. Each pattern goes into one of 256 buckets
 * chosen by its first byte: in plain, or in wordStart when it may only begin where a word starts.
 * finalize orders every bucket longest first and must run after the last registration, since parse
 * throws otherwise. parse then walks the text byte by byte, trying the wordStart bucket at a word
 * start and then plain. The first match becomes a token, and the bytes between matches become
 * string tokens with stringIdent.
 */
#include "string/tokenizer.h"

#include "container/sort.h"
#include "container/exception.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A token text of the bytes [from, from + count), cut at a NUL byte so that
// the string's length always matches its text.
CString tokenText(const char* from, unsigned int count) {
    // The count is cut at the first NUL: from "ab\0c" with count 4 the token text is "ab".
    const void* nul = std::memchr(from, 0, count);
    if (nul)
        count = unsigned(static_cast<const char*>(nul) - from);
    return CString(from, count);
}

// A byte as it appears in the bucket listing: control bytes as \xHH so that
// every row stays one line of valid text.
std::string shownByte(unsigned int byte) {
    // Bytes 0x80 and above are shown as they are.
    if (byte < 0x20 || byte == 0x7F) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        return escaped;
    }
    return std::string(1, char(byte));
}

void listBuckets(std::string& text, const char* rowName, const CVector<CTokenizer::Pattern>* buckets) {
    for (unsigned int i = 0; i < 256; ++i) {
        text += rowName;
        text += std::to_string(i);
        text += " ('";
        text += shownByte(i);
        text += "'): ";
        const CVector<CTokenizer::Pattern>& bucket = buckets[i];
        const unsigned int n = bucket;
        for (unsigned int k = 0; k < n; ++k) {
            const CTokenizer::Pattern* pattern = bucket.get(k);
            text += "'";
            text += pattern->text.c_str();
            text += "'(";
            text += std::to_string(pattern->length);
            text += ") ";
        }
        text += "\n";
    }
}

} // namespace

CTokenizer::CTokenizer() = default;

CTokenizer::~CTokenizer() {
    clear();
}

bool CTokenizer::isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void CTokenizer::reg(const CString& text, unsigned int ident, bool wordStartOnly, bool wordEndRequired) {
    // An empty text has no first byte to pick a bucket, so it is ignored.
    if (!text.Length())
        return;
    Pattern* pattern = new Pattern(text, ident, wordStartOnly, wordEndRequired);
    const unsigned char first = static_cast<unsigned char>(text.c_str()[0]);
    (wordStartOnly ? wordStart : plain)[first].append(pattern);
    // Any registration makes parse refuse to run until finalize is called again.
    finalized = false;
}

void CTokenizer::regWord(const CString& text, unsigned int ident) {
    reg(text, ident, true, true);
}

void CTokenizer::finalize() {
    if (finalized)
        return;
    // Longest first makes matchBucket, which stops at the first hit, prefer "<=" over "<" when
    // both are registered.
    for (CVector<Pattern>* buckets : {plain, wordStart}) {
        for (unsigned int b = 0; b < 256; ++b) {
            CVector<Pattern>& bucket = buckets[b];
            CSort<LengthSort>::quickSortRAL(bucket);
            // Longest first.
            const unsigned int n = bucket;
            for (unsigned int i = 0; i < n / 2; ++i)
                swp(bucket.items[i], bucket.items[n - 1 - i]);
        }
    }
    finalized = true;
}

void CTokenizer::clear() {
    for (unsigned int b = 0; b < 256; ++b) {
        plain[b].clear();
        wordStart[b].clear();
    }
    // Empty buckets need no sorting, so a cleared tokenizer may parse at once.
    finalized = true;
}

bool CTokenizer::match(char* position, char* end, const Pattern* pattern) {
    // The length test comes first, so memcmp never reads past end.
    if (end < position || unsigned(end - position) < pattern->length)
        return false;
    if (std::memcmp(position, pattern->text.c_str(), pattern->length) != 0)
        return false;
    if (!pattern->wordEndRequired)
        return true;
    // At the end of the text the word ends too.
    char* after = position + pattern->length;
    // With regWord("if"), "ifx" is refused but "if(" is taken.
    return after == end || !isWordCharacter(*after);
}

TToken* CTokenizer::finish(char* position, const Pattern* pattern, unsigned int index) {
    return new TToken(pattern->ident, index, tokenText(position, pattern->length));
}

TToken* CTokenizer::stringElement(char* from, char* to, unsigned int index) const {
    return new TToken(stringIdent, index, tokenText(from, unsigned(to - from)));
}

bool CTokenizer::matchBucket(const CVector<Pattern>& bucket, char* position, char* end,
                             const Pattern*& found) const {
    const unsigned int n = bucket;
    for (unsigned int i = 0; i < n; ++i) {
        const Pattern* pattern = bucket.get(i);
        if (match(position, end, pattern)) {
            found = pattern;
            return true;
        }
    }
    return false;
}

void CTokenizer::parse(const CString& text, CVector<TToken>& output) const {
    if (!finalized)
        guardedThrow(TCodeLocation("include/string/tokenizer", "parse", 130),
                     "Please call finalize() before parsing");
    if (!text.Length())
        return;
    CArray<char> characters(text.Length());
    std::memcpy(characters.data, text.c_str(), text.Length() + 1);
    parse(characters, output);
}

void CTokenizer::parse(CArray<char>& characters, CVector<TToken>& output) const {
    unsigned int length = characters.length();
    if (!length)
        return;
    char* const begin = characters.data;
    // Up to two trailing NUL bytes are dropped, so a copied terminator does not turn into text.
    if (begin[length - 1] == 0) {
        --length;
        if (length && begin[length - 1] == 0)
            --length;
    }
    char* const end = begin + length;
    char* tokenStart = begin;
    char* position = begin;
    // The start of the text counts as a word start. After that the flag follows whether the
    // previous byte was a word character, so with regWord("if") the "if" inside "elif" is never
    // tried from the wordStart bucket.
    bool atWordStart = true;
    while (position < end) {
        const unsigned char c = static_cast<unsigned char>(*position);
        const Pattern* found = nullptr;
        // plain is also tried at word starts when no wordStart pattern fits.
        if (!(atWordStart && matchBucket(wordStart[c], position, end, found)))
            matchBucket(plain[c], position, end, found);
        if (found) {
            // Pending unmatched bytes are emitted before the token, so tokens stay in text order;
            // each index is taken from output as it stands.
            if (tokenStart < position)
                output.append(stringElement(tokenStart, position, output));
            output.append(finish(position, found, output));
            position += found->length;
            tokenStart = position;
            // After a token, the word-start state follows the token's last byte.
            atWordStart = !isWordCharacter(position[-1]);
        } else {
            ++position;
            atWordStart = !isWordCharacter(char(c));
        }
    }
    // Trailing unmatched bytes become one last string token.
    if (tokenStart < end)
        output.append(stringElement(tokenStart, end, output));
}

// finalize runs first, so the listing shows each bucket in matching order.
CString CTokenizer::status() {
    finalize();
    std::string text;
    listBuckets(text, "row ", plain);
    listBuckets(text, "open row ", wordStart);
    return CString(text.c_str());
}
