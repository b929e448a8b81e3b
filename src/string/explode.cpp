/*
 * Splits a text at a separator character or string into a CArray of pieces, and joins pieces back
 * together with a separator. Splitting copies the text first, counts the pieces in one pass and
 * fills them in a second. The array is resized only when the count differs, so existing elements
 * are overwritten in place. A piece starts only where text remains: "a,,b" gives "a", "", "b",
 * while "a," gives just "a" and an empty text gives no pieces. A null text or separator, or a NUL
 * separator character, leaves the array untouched.
 */
#include "string/explode.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using TString = CStringTemplate<char>;

// Calls piece(start, length) for every piece of text.
template <typename Visit>
void forEachPiece(std::string_view text, std::string_view separator, Visit&& piece) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t found =
            separator.size() == 1 ? text.find(separator[0], start) : text.find(separator, start);
        // A piece is reported only while start is inside the text, so a separator at the very end
        // adds no empty piece after it.
        if (start < text.size())
            piece(start, (found == std::string_view::npos ? text.size() : found) - start);
        if (found == std::string_view::npos)
            return;
        start = found + separator.size();
    }
}

void assignPiece(CString& target, const char* text, std::size_t length) {
    target = CString(text, static_cast<unsigned>(length));
}

void assignPiece(TString& target, const char* text, std::size_t length) {
    target.assign(text, static_cast<unsigned>(length));
}

// text is taken up to textLength characters or its first NUL; separator up to
// separatorLength characters or its first NUL.
template <typename S> void resizeIfNeeded(CArray<S>& pieces, unsigned count) {
    if (count != pieces.length())
        pieces.resize(count);
}

template <typename S>
void split(const char* separator, std::size_t separatorLength, const char* text, std::size_t textLength,
           CArray<S>& pieces) {
    if (!text || !separator)
        return;
    // A private copy: text may be an element of pieces itself.
    const std::string copy(text, strnlen(text, textLength));
    // With wholeText, strnlen reads to the first NUL; an explicit length stops earlier.
    separatorLength = strnlen(separator, separatorLength);
    if (separatorLength == 0) {
        // Nothing to split at: the whole text is the one piece, even when empty.
        resizeIfNeeded(pieces, 1);
        assignPiece(pieces[0], copy.data(), copy.size());
        return;
    }
    const std::string_view view(copy);
    const std::string_view cut(separator, separatorLength);

    // Counting first lets pieces be resized once to the exact size before the second pass fills
    // it.
    unsigned count = 0;
    forEachPiece(view, cut, [&](std::size_t, std::size_t) { ++count; });
    resizeIfNeeded(pieces, count);
    unsigned index = 0;
    forEachPiece(view, cut, [&](std::size_t start, std::size_t length) {
        // index stays below count because both passes walk the same view with the same separator.
        assignPiece(pieces[index++], copy.data() + start, length);
    });
}

// A NUL separator character never occurs inside a text.
template <typename S>
void splitAt(char separator, const char* text, std::size_t textLength, CArray<S>& pieces) {
    // A NUL separator returns at once, with pieces unchanged.
    if (separator)
        split(&separator, 1, text, textLength, pieces);
}

// As split, but with an empty separator the one piece shares text's block.
void splitShared(const char* separator, std::size_t separatorLength, const TString& text,
                 CArray<TString>& pieces) {
    // A null separator falls through to split, which leaves pieces unchanged.
    if (separator && strnlen(separator, separatorLength) == 0) {
        const TString whole(text); // text may be an element of pieces
        resizeIfNeeded(pieces, 1);
        pieces[0] = whole;
        return;
    }
    split(separator, separatorLength, text.c_str(), text.length(), pieces);
}

// The largest size_t, so strnlen stops only at the NUL.
constexpr std::size_t wholeText = std::size_t(-1);

CString join(const char* separator, std::size_t separatorLength, const CArray<CString>& pieces) {
    const unsigned n = pieces.length();
    if (n == 0)
        return CString();
    // Summed in 64 bits: n - 1 separators plus every piece. For example, ", " joining "a" and "bc"
    // gives 2 + 1 + 2 = 5, "a, bc".
    std::uint64_t total = std::uint64_t(separatorLength) * (n - 1);
    for (unsigned i = 0; i < n; ++i)
        total += pieces[i].Length();
    // A text the string's 32-bit length cannot hold.
    if (total >= 0xFFFFFFFFull)
        return CString();
    CString result;
    // The length is set once, then filled by memcpy through out, which ends exactly at the
    // computed total.
    result.SetLength(static_cast<unsigned>(total));
    char* out = result.c_str();
    for (unsigned i = 0; i < n; ++i) {
        // A separator goes before every piece except the first.
        if (i && separatorLength) {
            std::memcpy(out, separator, separatorLength);
            out += separatorLength;
        }
        if (pieces[i].Length()) {
            std::memcpy(out, pieces[i].c_str(), pieces[i].Length());
            out += pieces[i].Length();
        }
    }
    return result;
}

} // namespace

void explode(char separator, const char* text, CArray<CString>& pieces) {
    splitAt(separator, text, wholeText, pieces);
}

void explode(char separator, const CString& text, CArray<CString>& pieces) {
    splitAt(separator, text.c_str(), text.Length(), pieces);
}

void explode(const char* separator, unsigned separatorLength, const char* text, CArray<CString>& pieces) {
    split(separator, separatorLength, text, wholeText, pieces);
}

void explode(const char* separator, const char* text, CArray<CString>& pieces) {
    split(separator, wholeText, text, wholeText, pieces);
}

void explode(const char* separator, const CString& text, CArray<CString>& pieces) {
    split(separator, wholeText, text.c_str(), text.Length(), pieces);
}

void explode(const CString& separator, const CString& text, CArray<CString>& pieces) {
    split(separator.c_str(), separator.Length(), text.c_str(), text.Length(), pieces);
}

void explode(char separator, const char* text, CArray<TString>& pieces) {
    splitAt(separator, text, wholeText, pieces);
}

void explode(char separator, const TString& text, CArray<TString>& pieces) {
    splitAt(separator, text.c_str(), text.length(), pieces);
}

void explode(const char* separator, const char* text, CArray<TString>& pieces) {
    split(separator, wholeText, text, wholeText, pieces);
}

void explode(const char* separator, unsigned separatorLength, const TString& text, CArray<TString>& pieces) {
    splitShared(separator, separatorLength, text, pieces);
}

void explode(const char* separator, const TString& text, CArray<TString>& pieces) {
    splitShared(separator, wholeText, text, pieces);
}

void explode(const TString& separator, const TString& text, CArray<TString>& pieces) {
    splitShared(separator.c_str(), separator.length(), text, pieces);
}

CString implode(char separator, const CArray<CString>& pieces) {
    // The char is passed by address with length 1, so it needs no NUL terminator.
    return join(&separator, 1, pieces);
}

CString implode(const CString& separator, const CArray<CString>& pieces) {
    return join(separator.c_str(), separator.Length(), pieces);
}
