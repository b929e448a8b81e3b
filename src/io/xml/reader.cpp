/*
 * Parses XML text held in memory into a CNode tree, and decodes entity references in its text and
 * values. decode turns the five predefined entities and numeric references into characters, and
 * leaves any other '&' as it is. CDocumentReader walks the text once, splitting it at each '<'.
 * The text before a '<' goes to the open element's innerText or the last closed element's
 * trailingText. The markup after it is then skipped (a processing instruction or comment), pops
 * current (a closing tag), or is read by startTag, which adds a child with its attributes. The
 * three CContainer loaders reduce a file, a string or a char array to a range with no NUL, and run
 * one reader over root.
 */
#include "io/xml/node.h"

#include "names.h"

#include "container/exception.h"
#include "io/whole_file.h"
#include "string/string_buffer.h"

#include <cstdio>
#include <cstring>

namespace XML {

namespace {

// Appends the UTF-8 form of a code point; false for one that is no
// character (a surrogate, beyond U+10FFFF, or 0).
bool appendUtf8(CString& out, unsigned long code) {
    // Zero is refused too, so "&#0;" stays as literal text in decode.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    char bytes[4];
    unsigned n;
    if (code < 0x80) {
        bytes[0] = char(code);
        n = 1;
    } else if (code < 0x800) {
        bytes[0] = char(0xC0 | (code >> 6));
        bytes[1] = char(0x80 | (code & 0x3F));
        n = 2;
    } else if (code < 0x10000) {
        bytes[0] = char(0xE0 | (code >> 12));
        bytes[1] = char(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = char(0x80 | (code & 0x3F));
        n = 3;
    } else {
        bytes[0] = char(0xF0 | (code >> 18));
        bytes[1] = char(0x80 | ((code >> 12) & 0x3F));
        bytes[2] = char(0x80 | ((code >> 6) & 0x3F));
        bytes[3] = char(0x80 | (code & 0x3F));
        n = 4;
    }
    out += CString(bytes, n);
    return true;
}

// The code point of "#123" or "#x1F"; false when the name is not one.
bool numericReference(const char* name, unsigned length, unsigned long& code) {
    // A lone "#" is too short to be a reference.
    if (length < 2 || name[0] != '#')
        return false;
    // Only a lowercase 'x' marks hex; in "#X1F" the 'X' is no decimal digit, so the name is
    // refused.
    const bool hex = name[1] == 'x';
    unsigned i = hex ? 2 : 1;
    // "#x" with no digits is refused here.
    if (i == length)
        return false;
    code = 0;
    for (; i < length; ++i) {
        const char c = name[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return false;
        code = code * (hex ? 16 : 10) + digit;
        // Checking after each digit keeps code bounded, so long digit runs cannot wrap around.
        if (code > 0x10FFFF)
            return false;
    }
    return true;
}

// Longest entity accepted between '&' and ';': "#x10FFFF" and "#1114111".
constexpr unsigned MaxEntityName = 8;

} // namespace

CString decode(const char* text, unsigned length) {
    // The shortest reference, such as "&lt;", takes four characters, so a shorter text, or one
    // without '&', comes back unchanged.
    if (length <= 3 || !std::memchr(text, '&', length))
        return CString(text, length);
    // Decoding never lengthens a text, so the buffer never grows. Pieces
    // go through CString(text, n), which turns what follows a NUL into NULs.
    CStringBuffer out(length + 1);
    // The start of the input not yet copied to out; text between references is copied in whole
    // runs.
    unsigned copiedFrom = 0;
    for (unsigned i = 0; i < length; ++i) {
        if (text[i] != '&')
            continue;
        unsigned semicolon = i + 1;
        // The search for ';' stops a few characters past MaxEntityName, so an '&' with no nearby
        // ';' costs no scan to the end of the text.
        while (semicolon < length && semicolon <= i + 1 + MaxEntityName && text[semicolon] != ';')
            ++semicolon;
        // An unterminated or overlong reference is not an error: the '&' stays literal and the
        // scan goes on.
        if (semicolon >= length || text[semicolon] != ';')
            continue;
        const char* name = text + i + 1;
        const unsigned nameLength = semicolon - i - 1;
        static const struct {
            const char* name;
            char c;
        } predefined[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        CString replacement;
        bool known = false;
        for (const auto& entity : predefined) {
            // Comparing the lengths first keeps "ampx" from matching "amp".
            if (std::strlen(entity.name) == nameLength && std::memcmp(entity.name, name, nameLength) == 0) {
                replacement = CString(entity.c);
                known = true;
            }
        }
        unsigned long code = 0;
        // Numeric references are tried only when no predefined name matched, and appendUtf8
        // refuses the code points that are no character.
        if (!known && numericReference(name, nameLength, code))
            known = appendUtf8(replacement, code);
        if (!known)
            continue;
        // For "a&lt;b", "a" and then "<" are written, and i jumps to the ';', so the loop goes on
        // at "b".
        out << CString(text + copiedFrom, i - copiedFrom) << replacement;
        i = semicolon;
        copiedFrom = semicolon + 1;
    }
    // Whatever follows the last decoded reference, or the whole text when none was decoded.
    out << CString(text + copiedFrom, length - copiedFrom);
    return out.toString();
}

CString decode(const CString& text) {
    return decode(text.c_str(), text.Length());
}

namespace {

// The four XML whitespace characters.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One read of a document text [begin, end), which is never written to.
class CDocumentReader {
public:
    // Parsing starts with root as the open parent; error is the caller's string, and it receives
    // each failure reason.
    CDocumentReader(CNode& root, const char* begin, const char* end, CString& error)
        : root(root), position(begin), end(end), error(error), current(&root) {}

    bool read();

private:
    // Read is a nonempty token. Empty means a stop character came straight after the blanks.
    // Failed means the end was reached first, even with characters taken.
    enum class Token { Read, Empty, Failed };

    CNode& root;
    const char* position;
    const char* const end;
    CString& error;
    // The element that new children and closing tags apply to.
    CNode* current;
    // Receives the text that follows the most recently closed element.
    CNode* lastClosed = nullptr;
    // True between a start tag and the next closing tag, while text belongs to current's
    // innerText.
    bool open = false;
    // Open elements below root, checked against CContainer::MaxDepth before each new one.
    unsigned depth = 0;

    bool fail(const char* reason) {
        error = reason;
        return false;
    }
    // Null when from is already at or past end, or when c does not occur.
    const char* findChar(const char* from, char c) const {
        return from < end ? static_cast<const char*>(std::memchr(from, c, size_t(end - from))) : nullptr;
    }
    // A '/' stops a token only when directly followed by '>'; p[1] is read only inside the range.
    bool isStop(const char* p) const {
        return isBlank(*p) || *p == '=' || *p == '>' || (*p == '/' && p + 1 < end && p[1] == '>');
    }
    // Skips blanks, then takes characters up to a stop character outside
    // quotes. `from` moves past the token.
    Token readToken(const char*& from, const char*& tokenBegin, const char*& tokenEnd) const;
    void closeEmptyElement(CNode* node) {
        open = false;
        lastClosed = node;
        current = node->parent;
        --depth;
    }
    bool startTag(const char* lessThan);
};

// Quotes let blanks, '=' and '>' sit inside a value: in a="x > y" the value token is "x > y" with
// its quotes.
CDocumentReader::Token CDocumentReader::readToken(const char*& from, const char*& tokenBegin,
                                                  const char*& tokenEnd) const {
    const char* p = from;
    while (p < end && isBlank(*p))
        ++p;
    tokenBegin = p;
    char quote = 0;
    for (; p < end; ++p) {
        if (quote) {
            if (*p == quote)
                quote = 0;
            continue;
        }
        if (isStop(p))
            break;
        if (*p == '"' || *p == '\'')
            quote = *p;
    }
    tokenEnd = from = p;
    if (p == end)
        return Token::Failed;
    return p == tokenBegin ? Token::Empty : Token::Read;
}

// Reads the name, adds the element under current and makes it current, reads its attributes, then
// moves position past the closing '>'.
bool CDocumentReader::startTag(const char* lessThan) {
    if (depth >= CContainer::MaxDepth)
        return fail("elements nested deeper than the reader's limit");
    const char* p = lessThan + 1;
    const char* tokenBegin;
    const char* tokenEnd;
    // The result is not needed here: a missing name shows up as an empty token, which the check
    // below refuses.
    readToken(p, tokenBegin, tokenEnd);
    const CString elementName(tokenBegin, unsigned(tokenEnd - tokenBegin));
    // No sound document has such a name, and no saved one could hold it.
    if (!elementName.Length())
        return fail("element without a name");
    if (!isWritableElementName(elementName.c_str(), elementName.Length())) {
        error = CString("element name '") + elementName + "' is not allowed";
        return false;
    }
    CNode* node = current->newChild(elementName);
    current = node;
    ++depth;
    open = true;

    for (;;) {
        const char* before = p;
        // No further attribute. Going back to before and skipping blanks leaves p at the '>' or
        // "/>", so findChar below finds the tag's end.
        if (readToken(p, tokenBegin, tokenEnd) != Token::Read) {
            p = before;
            while (p < end && isBlank(*p))
                ++p;
            break;
        }
        // A '/' followed by a blank is read as its own token, so "<a / >" also closes the element.
        if (tokenEnd - tokenBegin == 1 && *tokenBegin == '/') {
            closeEmptyElement(node);
            break;
        }
        const CString attributeName(tokenBegin, unsigned(tokenEnd - tokenBegin));
        while (p < end && isBlank(*p))
            ++p;
        // An attribute needs a value; a bare word would otherwise take the
        // next attribute's value.
        if (p == end || *p != '=') {
            error = CString("attribute '") + attributeName + "' has no value";
            return false;
        }
        ++p;
        if (readToken(p, tokenBegin, tokenEnd) != Token::Read)
            return fail(p == end ? "attribute value not closed" : "attribute value missing");
        const char* valueBegin = tokenBegin;
        const char* valueEnd = tokenEnd;
        // At most one quote is stripped from each end; an unquoted value such as a=1 is kept as
        // "1".
        if (*valueBegin == '"' || *valueBegin == '\'')
            ++valueBegin;
        if (valueEnd > valueBegin && (valueEnd[-1] == '"' || valueEnd[-1] == '\''))
            --valueEnd;
        node->set(attributeName, decode(valueBegin, unsigned(valueEnd - valueBegin)));
    }

    const char* greater = findChar(p, '>');
    if (!greater)
        return fail("start tag not closed");
    // A "/>" end closes the element, unless the "/ " token above already closed it.
    if (greater > lessThan + 1 && greater[-1] == '/' && open)
        closeEmptyElement(node);
    position = greater + 1;
    return true;
}

// Each pass hands the text before the next '<' to its owner, then deals with one piece of markup;
// the read succeeds only if the text ends with root as current.
bool CDocumentReader::read() {
    const char* lastPass = nullptr;
    for (;;) {
        // Every pass below ends further on; a pass that does not would loop.
        if (position == lastPass)
            fatal(TCodeLocation("E:\\include\\io\\xml", "loadFromCharArray", 247),
                  "[c!=last_c] evaluates to false");
        // Every pass must move position, or the loop would never end.
        lastPass = position;

        const char* lessThan = findChar(position, '<');
        // Text after the last '<' is not stored; the document is complete only when every element
        // was closed.
        if (!lessThan) {
            if (current != &root)
                return fail("document ends inside an element");
            return true;
        }
        const CString text = decode(position, unsigned(lessThan - position));
        // Each piece is assigned, not appended; text before the first element, with nothing open
        // or closed, is dropped.
        if (open)
            current->innerText = text;
        else if (lastClosed)
            lastClosed->trailingText = text;

        const char* after = lessThan + 1;
        const std::size_t left = size_t(end - after);
        // A processing instruction is skipped up to its first '>'.
        if (left >= 1 && after[0] == '?') {
            const char* greater = findChar(after, '>');
            if (!greater)
                return fail("processing instruction not closed");
            position = greater + 1;
        } else if (left >= 3 && after[0] == '!' && after[1] == '-' && after[2] == '-') {
            const char* close = nullptr;
            // The search for "-->" starts after "<!--" and needs three characters left in the
            // text.
            for (const char* p = lessThan + 4; p + 3 <= end && !close; ++p)
                if (p[0] == '-' && p[1] == '-' && p[2] == '>')
                    close = p;
            if (!close)
                return fail("comment not closed");
            position = close + 3;
        } else if (left >= 1 && after[0] == '/') {
            const char* p = after + 1;
            const char* tokenBegin;
            const char* tokenEnd;
            readToken(p, tokenBegin, tokenEnd);
            // The root keeps empty texts: a stray top-level closing tag
            // closes nothing.
            if (current != &root)
                lastClosed = current;
            if (current != &root && current->name == CString(tokenBegin, unsigned(tokenEnd - tokenBegin))) {
                current = current->parent;
                --depth;
            }
            open = false;
            const char* greater = findChar(lessThan, '>');
            if (!greater)
                return fail("closing tag not closed");
            position = greater + 1;
        } else if (!startTag(lessThan)) {
            return false;
        }
        // Ending right after markup is checked here, because findChar would return null for a
        // position at end.
        if (position == end) {
            if (current != &root)
                return fail("document ends inside an element");
            return true;
        }
    }
}

} // namespace

// The text ends at its first NUL, if there is one; null data reads as an empty document, which
// succeeds with an empty root.
bool CContainer::loadFromCharArray(CArray<char>& text) {
    error = "";
    const unsigned length = text.length();
    const char* begin = text.data;
    const char* nul = length ? static_cast<const char*>(std::memchr(begin, 0, length)) : nullptr;
    const char* end = nul ? nul : begin + length;
    CDocumentReader reader(root, begin ? begin : "", begin ? end : "", error);
    return reader.read();
}

// A strlen shorter than Length means an embedded NUL, which would hide the rest of the text from
// the reader.
bool CContainer::loadFromString(const CString& text) {
    clear();
    if (std::strlen(text.c_str()) != text.Length()) {
        error = "NUL byte in the document";
        return false;
    }
    CDocumentReader reader(root, text.c_str(), text.c_str() + text.Length(), error);
    error = "";
    return reader.read();
}

// A file that cannot be opened leaves the current tree in place; any later failure leaves it
// cleared.
bool CContainer::loadFromFile(const CString& fileName) {
    std::vector<unsigned char> bytes;
    // The text, its terminator and the reader's slack must fit 32 bits.
    const WholeFile::Result read = WholeFile::read(fileName.c_str(), bytes, 0xFFFFFFFFul - 3);
    if (read == WholeFile::Result::CannotOpen) {
        error = CString("Unable to open file '") + fileName + "'";
        return false;
    }
    clear();
    if (read != WholeFile::Result::Ok) {
        error = CString("Unable to read file '") + fileName + "'";
        return false;
    }
    // The size fits unsigned because of the read limit above.
    const unsigned length = unsigned(bytes.size());
    if (length && std::memchr(bytes.data(), 0, length)) {
        error = "NUL byte in the document";
        return false;
    }
    // One extra element holds the terminator that loadFromCharArray's caller arrays are given.
    CArray<char> text(length + 1);
    if (length)
        std::memcpy(text.data, bytes.data(), length);
    text[length] = 0;
    return loadFromCharArray(text);
}

} // namespace XML
