/*
 * Streams an XML file through a fixed window and reports elements to callbacks, without building a
 * tree. CScannerRule objects form a tree of element names whose root is the CScanner itself, named
 * "xml:document". scan reads one tag at a time between '<' and '>' and keeps a stack of
 * TScannerNode entries. For each start tag it looks up the child rule of the enclosing node,
 * collects attributes and text only when the rule or except asks for them, and calls enter, or
 * except for an unmapped element. leave is called as a mapped element closes. The window is shared
 * by refill, read and the skip methods through bufferPosition and bufferFill.
 */
#include "io/xml/scanner.h"

#include <cstring>
#include <memory>

namespace XML {

CScannerRule::CScannerRule(const CString& name, CScanner* scanner, bool readText, TScannerCallback enter,
                           TScannerCallback leave)
    : scanner(scanner), name(name), readText(readText), enter(enter), leave(leave) {}

// A child rule that already exists is updated in place, so mapping a name twice never adds a
// second rule. A new one is first listed in scanner->rules, and only then does the unique_ptr
// release it.
CScannerRule* CScannerRule::map(const CString& childName, bool childReadText, TScannerCallback childEnter,
                                TScannerCallback childLeave) {
    CScannerRule* rule = nullptr;
    if (query(childName, rule) && rule) {
        rule->readText = childReadText;
        rule->enter = childEnter;
        rule->leave = childLeave;
        return rule;
    }
    std::unique_ptr<CScannerRule> fresh(
        new CScannerRule(childName, scanner, childReadText, childEnter, childLeave));
    scanner->rules.append(fresh.get());
    rule = fresh.release();
    set(childName, rule);
    return rule;
}

// Links an existing rule under its own name, so one rule can serve several parents or itself; it
// is not added to scanner->rules again.
CScannerRule* CScannerRule::map(CScannerRule* rule) {
    if (rule)
        set(rule->name, rule);
    return rule;
}

// Removes only the link from this rule; the rule object stays listed in scanner->rules.
bool CScannerRule::unmap(CScannerRule* rule) {
    return rule && unmap(rule->name);
}

bool CScannerRule::unmap(const CString& childName) {
    if (!isset(childName))
        return false;
    unset(childName);
    return true;
}

// The scanner is the root rule and its own scanner, so rules mapped on it match top-level
// elements.
CScanner::CScanner() : CScannerRule("xml:document", this, false, nullptr, nullptr) {}

// Reads only once the window is used up; false at the end of the file or on a read error.
bool CScanner::refill(std::FILE* file) {
    if (bufferPosition < bufferFill)
        return true;
    bufferPosition = 0;
    bufferFill = unsigned(std::fread(buffer, 1, WindowSize, file));
    return bufferFill != 0;
}

// Collects everything before c across refills and consumes c without storing it. On false, out
// holds whatever was left in the file.
bool CScanner::read(char c, CStringBuffer& out, std::FILE* file) {
    out.reset();
    while (refill(file)) {
        const char* from = buffer + bufferPosition;
        const unsigned available = bufferFill - bufferPosition;
        const char* found = static_cast<const char*>(std::memchr(from, c, available));
        if (found) {
            out.write(from, unsigned(found - from));
            bufferPosition += unsigned(found - from) + 1;
            return true;
        }
        out.write(from, available);
        bufferPosition = bufferFill;
    }
    return false;
}

bool CScanner::skip(char c, std::FILE* file) {
    while (refill(file)) {
        const char* from = buffer + bufferPosition;
        const unsigned available = bufferFill - bufferPosition;
        const char* found = static_cast<const char*>(std::memchr(from, c, available));
        if (found) {
            bufferPosition += unsigned(found - from) + 1;
            return true;
        }
        bufferPosition = bufferFill;
    }
    return false;
}

// On a match, position moves one character past the match's start, not past the whole match.
bool CScanner::skip(const char* text, std::FILE* file) {
    const unsigned length = unsigned(std::strlen(text));
    if (!length)
        return true;
    // A text longer than the window could never be matched in it.
    if (length > WindowSize)
        return false;
    if (!refill(file))
        return false;
    for (;;) {
        const unsigned available = bufferFill - bufferPosition;
        for (unsigned i = 0; i + length <= available; ++i) {
            if (std::memcmp(buffer + bufferPosition + i, text, length) == 0) {
                bufferPosition += i + 1;
                return true;
            }
        }
        // Keep the tail that may begin an occurrence, then read on behind it.
        const unsigned keep = available < length - 1 ? available : length - 1;
        std::memmove(buffer, buffer + bufferFill - keep, keep);
        bufferPosition = 0;
        bufferFill = keep;
        const std::size_t got = std::fread(buffer + keep, 1, WindowSize - keep, file);
        // At the end of the file the window is emptied, so later calls see no stale bytes.
        if (!got) {
            bufferPosition = bufferFill = 0;
            return false;
        }
        bufferFill += unsigned(got);
    }
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// Returns false with errorText set on failure. Ending the file is accepted only when no element is
// left open.
bool CScanner::scan(const CString& fileName) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) {
        errorText = CString("Unable to open file '") + fileName + "'";
        return false;
    }
    bufferPosition = bufferFill = 0;

    CVector<TScannerNode> stack;
    TScannerNode* document = stack.append(new TScannerNode());
    document->rule = this;

    bool failed = false;
    // The end of the file is an error only while elements are still open.
    const auto endOfFile = [&]() {
        errorText = "Unexpected end of file.";
        if (stack.count() > 1)
            failed = true;
    };

    // Everything before the first '<' is ignored.
    if (!skip('<', file)) {
        errorText = "Empty or non XML file.";
        failed = true;
    }
    CStringBuffer tag(256);
    CStringBuffer text(256);
    while (!failed) {
        // An empty "<>" is reported as an unexpected end.
        if (!read('>', tag, file) || !tag.length()) {
            errorText = "Unexpected end of file.";
            failed = true;
            break;
        }
        const char* t = tag.root();
        const unsigned n = tag.length();
        // No XML text holds a NUL; it would also cut the names and values.
        if (std::memchr(t, 0, n)) {
            errorText = "NUL byte in the file.";
            failed = true;
            break;
        }
        unsigned wordEnd = 0;
        while (wordEnd < n && !isBlank(t[wordEnd]))
            ++wordEnd;
        // For "<br/>" the trailing '/' is left out of the name; closing tags keep theirs, since
        // they start with '/'.
        if (wordEnd == n && wordEnd > 0 && t[wordEnd - 1] == '/' && t[0] != '/')
            --wordEnd;
        const CString word(t, wordEnd);

        if (t[0] == '?') {
            if (!skip('<', file)) {
                endOfFile();
                break;
            }
            continue;
        }
        // If the tag already ends in "--", its '>' closed the comment; otherwise the '>' lay
        // inside it, and the scan goes on to "-->".
        if (n >= 3 && t[0] == '!' && t[1] == '-' && t[2] == '-') {
            const bool complete = n >= 5 && t[n - 1] == '-' && t[n - 2] == '-';
            if ((!complete && !skip("-->", file)) || !skip('<', file)) {
                endOfFile();
                break;
            }
            continue;
        }
        TScannerNode* current = stack.last();
        if (t[0] == '/') {
            const CString closing = word.SubString(2, 0xFFFFFFFFu);
            // A closing tag at document level always fails. Below an unmapped element rule is
            // null, so any name is accepted.
            if (stack.count() == 1 || (current->rule && current->rule->name != closing)) {
                errorText = CString("Closing tag '") + closing + "' does not match opening tag '" +
                            current->rule->name + "' of this level";
                failed = true;
                break;
            }
            if (current->rule && current->rule->leave)
                current->rule->leave(current);
            stack.erase(stack.count() - 1);
            if (!skip('<', file)) {
                endOfFile();
                break;
            }
            continue;
        }

        // A start tag. Below an unmapped element everything is unmapped.
        CScannerRule* rule = nullptr;
        // query leaves rule null for an unknown name, and an unmapped parent makes no lookup at
        // all.
        if (current->rule)
            current->rule->query(word, rule);
        TScannerNode* node = stack.append(new TScannerNode());
        node->parent = current;
        node->rule = rule;

        // Attributes are parsed only for mapped elements. For id="7" k='x', each pass takes the
        // name between the blanks and the next '='.
        if (rule) {
            unsigned i = wordEnd;
            for (;;) {
                const char* equals = static_cast<const char*>(std::memchr(t + i, '=', n - i));
                if (!equals)
                    break;
                unsigned nameBegin = i;
                while (nameBegin < n && isBlank(t[nameBegin]))
                    ++nameBegin;
                const unsigned eq = unsigned(equals - t);
                const CString attributeName =
                    nameBegin < eq ? CString(t + nameBegin, eq - nameBegin) : CString();
                // The quote must come right after '='; a blank there is reported as a corrupted
                // attribute.
                const char quote = eq + 1 < n ? t[eq + 1] : 0;
                if (!attributeName.Length() || (quote != '"' && quote != '\'')) {
                    errorText = CString("Attribute '") + attributeName +
                                "' corrupted ('\"' or ''' expected but '" +
                                (quote ? CString(quote) : CString()) + "' encountered).";
                    failed = true;
                    break;
                }
                const char* close = static_cast<const char*>(std::memchr(t + eq + 2, quote, n - eq - 2));
                if (!close) {
                    errorText = "Attribute quotation not closed.";
                    failed = true;
                    break;
                }
                TAttribute& attribute = node->attributes.define(attributeName);
                attribute.name = attributeName;
                attribute.value = decode(t + eq + 2, unsigned(close - t) - eq - 2);
                i = unsigned(close - t) + 1;
            }
            if (failed)
                break;
        }
        // A tag ending in '/' is self-closing: leave is called and the node is popped right after
        // enter.
        const bool empty = t[n - 1] == '/';

        // Text is read for a mapped rule with readText, or for an unmapped element when except is
        // set. It is the text up to the next '<', before any child.
        const bool wantsText = rule ? rule->readText : except != nullptr;
        bool reachedEnd;
        if (wantsText) {
            // read consumes the '<', so the next iteration starts inside the following tag.
            reachedEnd = !read('<', text, file);
            if (std::memchr(text.root(), 0, text.length())) {
                errorText = "NUL byte in the file.";
                failed = true;
                break;
            }
            node->text = decode(text.root(), text.length());
        } else {
            reachedEnd = !skip('<', file);
        }

        if (rule) {
            if (rule->enter)
                rule->enter(node);
        } else if (except) {
            except(node);
        }
        if (empty) {
            if (rule && rule->leave)
                rule->leave(node);
            stack.erase(stack.count() - 1);
        }
        // The end of the file right after a complete top-level element is
        // the end of the document.
        if (reachedEnd) {
            endOfFile();
            break;
        }
    }
    std::fclose(file);
    // Catches a scan that stopped with elements still open but no failure recorded.
    if (!failed && stack.count() > 1) {
        errorText = "Unexpected end of file.";
        failed = true;
    }
    return !failed;
}

} // namespace XML
