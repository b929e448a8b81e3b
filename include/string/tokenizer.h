#pragma once
// Cuts a text into tokens by a table of literal patterns. At each position
// the patterns that begin with the byte there are tried longest first; the
// first that matches becomes a token with its identifier, and the text
// between matches becomes a token with the common string identifier.
// Patterns may be bound to the start of a word and may require the end of a
// word after them, so that keywords do not match inside identifiers.

#include "container/array.h"
#include "container/vector.h"
#include "string/str_class.h"

#include <cstdint>

struct TToken {
    std::uint32_t ident;
    std::uint32_t index; // position in the output vector
    CString text;

    TToken(std::uint32_t ident_, std::uint32_t index_, const CString& text_)
        : ident(ident_), index(index_), text(text_) {}
};

class CTokenizer {
public:
    struct Pattern {
        CString text;
        std::uint32_t ident;
        std::uint32_t length; // bytes of text
        bool wordStartOnly;
        bool wordEndRequired; // the byte after a match must not be a word character

        Pattern(const CString& text_, std::uint32_t ident_, bool wordStartOnly_, bool wordEndRequired_)
            : text(text_), ident(ident_), length(text_.Length()), wordStartOnly(wordStartOnly_),
              wordEndRequired(wordEndRequired_) {}
    };

    CTokenizer();
    virtual ~CTokenizer();
    CTokenizer(const CTokenizer&) = delete;
    CTokenizer& operator=(const CTokenizer&) = delete;

    // An empty text is ignored.
    void reg(const CString& text, unsigned int ident, bool wordStartOnly, bool wordEndRequired);
    // A whole word: only at a word start and followed by a non-word byte.
    void regWord(const CString& text, unsigned int ident);
    void setStringIdent(unsigned int ident) { stringIdent = ident; }
    // Orders every bucket longest first; required after registering.
    void finalize();
    bool isFinalized() const { return finalized; }
    void clear();

    // Appends the tokens of text to output (which is not emptied). Throws
    // when patterns were registered without a finalize since.
    void parse(const CString& text, CVector<TToken>& output) const;
    // The same over a byte array, which may end in one or two NUL bytes;
    // no finalize check.
    void parse(CArray<char>& characters, CVector<TToken>& output) const;

    static bool match(char* position, char* end, const Pattern* pattern);
    static TToken* finish(char* position, const Pattern* pattern, unsigned int index);
    TToken* stringElement(char* from, char* to, unsigned int index) const;

    // Finalizes, then lists every bucket, one line per byte value.
    CString status();

    static bool isWordCharacter(char c);

private:
    CVector<Pattern> plain[256];
    CVector<Pattern> wordStart[256];
    std::uint32_t stringIdent = 0;
    bool finalized = true;

    bool matchBucket(const CVector<Pattern>& bucket, char* position, char* end, const Pattern*& found) const;
};
