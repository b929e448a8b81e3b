/*
 * Takes one configuration line apart for the reader and the writer alike. removeComments scans
 * once, left to right, jumping over quoted runs that close on the line, so markers inside them
 * stay text, and keeps what lies outside the comments. opening tells a trailing-colon mode line
 * and a bracketed section, with an optional mode before a colon, from an attribute line. The
 * tokenizer's operators match the ones CContainer::isOperator accepts.
 */
#include "line_syntax.h"

namespace Config::LineSyntax {

namespace {

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// Index of the quote that closes the run opened at open (the tokenizer's
// rule: any quote character closes, a backslash protects the next one), or
// length when the run does not close on this line.
unsigned closingQuote(const char* text, unsigned length, unsigned open) {
    bool escape = false;
    // A backslash flips escape, so two in a row protect nothing: in "a\\" the last quote closes.
    for (unsigned i = open + 1; i < length; ++i) {
        const char c = text[i];
        if (c == '\\')
            escape = !escape;
        else if (isQuote(c) && !escape)
            return i;
        else
            escape = false;
    }
    return length;
}

} // namespace

bool removeComments(const CString& raw, CString& line, bool& inBlock, CStringBuffer& comments) {
    const char* text = raw.c_str();
    const unsigned length = raw.Length();
    // A line that starts inside an open block already holds a comment.
    bool hadComment = inBlock;
    CStringBuffer kept(0);
    unsigned i = 0;
    unsigned keptFrom = 0;
    auto keepUpTo = [&](unsigned end) {
        if (end > keptFrom)
            kept << CString(text + keptFrom, end - keptFrom);
    };
    auto addComment = [&](unsigned from, unsigned end) {
        comments << " " << CString(text + from, end - from);
    };
    while (i < length) {
        if (inBlock) {
            unsigned end = i;
            while (end + 1 < length && !(text[end] == '*' && text[end + 1] == '/'))
                ++end;
            if (end + 1 >= length) {
                addComment(i, length);
                i = keptFrom = length;
                break;
            }
            addComment(i, end);
            inBlock = false;
            i = keptFrom = end + 2;
            continue;
        }
        const char c = text[i];
        if (isQuote(c)) {
            const unsigned close = closingQuote(text, length, i);
            // A quote that does not close skips only itself, so later markers still start
            // comments.
            i = close < length ? close + 1 : i + 1;
            continue;
        }
        if (c == '/' && i + 1 < length && text[i + 1] == '/') {
            keepUpTo(i);
            addComment(i + 2, length);
            hadComment = true;
            i = keptFrom = length;
            break;
        }
        if (c == '/' && i + 1 < length && text[i + 1] == '*') {
            keepUpTo(i);
            inBlock = hadComment = true;
            i = keptFrom = i + 2;
            continue;
        }
        ++i;
    }
    keepUpTo(length);
    line = kept.toString();
    return hadComment;
}

void opening(const CString& trimmed, CString& mode, CString& section) {
    mode = section = CString();
    if (!trimmed.Length())
        return;
    // "net:" opens mode "net"; the text before the colon is not trimmed.
    if (trimmed.lastChar() == ':') {
        mode = trimmed.SubString(1, trimmed.Length() - 1);
    } else if (trimmed.firstChar() == '[' && trimmed.Pos(']')) {
        // From after '[' up to the first ']'; text after ']' is ignored.
        const CString sectionText = trimmed.SubString(2, trimmed.Pos(']') - 2).Trim();
        // "[a:b]" gives mode a and section b; "[:a:b]" gives an empty mode and section "a:b".
        if (const unsigned colon = sectionText.Pos(':')) {
            mode = sectionText.SubString(1, colon - 1).Trim();
            section = sectionText.SubString(int(colon) + 1, 0xFFFFFFFFu).Trim();
        } else {
            section = sectionText;
        }
    }
}

void configureTokenizer(Lists::CStringList& tokenizer) {
    Lists::CStringList::Config& config = tokenizer.config;
    config.separators = "";
    config.openBrackets = "([{";
    config.closeBrackets = ")]}";
    // These are the operators CContainer::isOperator accepts.
    config.operators = "= := += -= *= /=";
    config.quotes = "\"'";
    config.escapes = "\\";
    config.trimChars = " \t";
}

unsigned splitAttribute(Lists::CStringList& tokenizer, const CString& line) {
    tokenizer.clear();
    Lists::CStringList::State state(line.Length() + 20);
    tokenizer.split(state, line.c_str());
    tokenizer.finalize(state);
    return tokenizer;
}

} // namespace Config::LineSyntax
