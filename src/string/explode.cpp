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
template <typename S>
void split(const char* separator, std::size_t separatorLength, const char* text, std::size_t textLength,
           CArray<S>& pieces) {
    if (!text || !separator)
        return;
    separatorLength = strnlen(separator, separatorLength);
    if (separatorLength == 0)
        return;
    // A private copy: text may be an element of pieces itself.
    const std::string copy(text, strnlen(text, textLength));
    const std::string_view view(copy);
    const std::string_view cut(separator, separatorLength);

    unsigned count = 0;
    forEachPiece(view, cut, [&](std::size_t, std::size_t) { ++count; });
    if (count != pieces.length())
        pieces.resize(count);
    unsigned index = 0;
    forEachPiece(view, cut, [&](std::size_t start, std::size_t length) {
        assignPiece(pieces[index++], copy.data() + start, length);
    });
}

constexpr std::size_t wholeText = std::size_t(-1);

CString join(const char* separator, std::size_t separatorLength, const CArray<CString>& pieces) {
    const unsigned n = pieces.length();
    if (n == 0)
        return CString();
    std::uint64_t total = std::uint64_t(separatorLength) * (n - 1);
    for (unsigned i = 0; i < n; ++i)
        total += pieces[i].Length();
    // A text the string's 32-bit length cannot hold.
    if (total >= 0xFFFFFFFFull)
        return CString();
    CString result;
    result.SetLength(static_cast<unsigned>(total));
    char* out = result.c_str();
    for (unsigned i = 0; i < n; ++i) {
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
    split(&separator, 1, text, wholeText, pieces);
}

void explode(char separator, const CString& text, CArray<CString>& pieces) {
    split(&separator, 1, text.c_str(), text.Length(), pieces);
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
    split(&separator, 1, text, wholeText, pieces);
}

void explode(char separator, const TString& text, CArray<TString>& pieces) {
    split(&separator, 1, text.c_str(), text.length(), pieces);
}

void explode(const char* separator, const char* text, CArray<TString>& pieces) {
    split(separator, wholeText, text, wholeText, pieces);
}

void explode(const char* separator, unsigned separatorLength, const TString& text, CArray<TString>& pieces) {
    split(separator, separatorLength, text.c_str(), text.length(), pieces);
}

void explode(const char* separator, const TString& text, CArray<TString>& pieces) {
    split(separator, wholeText, text.c_str(), text.length(), pieces);
}

void explode(const TString& separator, const TString& text, CArray<TString>& pieces) {
    split(separator.c_str(), separator.length(), text.c_str(), text.length(), pieces);
}

CString implode(char separator, const CArray<CString>& pieces) {
    return join(&separator, 1, pieces);
}

CString implode(const CString& separator, const CArray<CString>& pieces) {
    return join(separator.c_str(), separator.Length(), pieces);
}
