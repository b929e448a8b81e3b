#include "names.h"

#include "io/xml/node.h"

#include <string>
#include <vector>

namespace XML {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The name for a message, with a NUL shown as "\0" (a CString holding a NUL
// cannot be joined with others).
CString shown(const CString& name) {
    std::string out;
    for (unsigned i = 0; i < name.Length(); ++i) {
        if (name.c_str()[i])
            out += name.c_str()[i];
        else
            out += "\\0";
    }
    return CString(out.c_str());
}

} // namespace

bool isWritableElementName(const char* name, unsigned length) {
    if (length == 0)
        return false;
    // Read as a processing instruction, a comment or a closing tag.
    if (name[0] == '/' || name[0] == '?')
        return false;
    if (length >= 3 && name[0] == '!' && name[1] == '-' && name[2] == '-')
        return false;
    // A closing '/' would make "<a/>" of "<a/>text</a/>".
    if (name[length - 1] == '/')
        return false;
    // Quotes would join the name with what follows it, up to the next
    // quote, and a '>' inside them ends the closing tag early.
    for (unsigned i = 0; i < length; ++i) {
        const char c = name[i];
        if (c == 0 || isBlank(c) || c == '=' || c == '>' || c == '"' || c == '\'')
            return false;
    }
    return true;
}

bool isWritableAttributeName(const char* name, unsigned length) {
    // A lone "/" reads as the end of an empty element.
    if (length == 0 || (length == 1 && name[0] == '/'))
        return false;
    // Quoted runs are read as part of the name, so only what stands outside
    // them must avoid the reader's stop characters, and each must close.
    char quote = 0;
    for (unsigned i = 0; i < length; ++i) {
        const char c = name[i];
        if (c == 0)
            return false;
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (isBlank(c) || c == '=' || c == '>') {
            return false;
        }
    }
    return quote == 0;
}

bool checkNamesBelow(const CNode& node, CString& reason) {
    std::vector<const CNode*> pending{&node};
    while (!pending.empty()) {
        const CNode* parent = pending.back();
        pending.pop_back();
        for (unsigned i = 0; i < parent->children.count(); ++i) {
            const CNode* child = parent->children[i];
            if (!isWritableElementName(child->name.c_str(), child->name.Length())) {
                reason = CString("element name '") + shown(child->name) + "' cannot be written";
                return false;
            }
            const auto& list = child->attributes;
            for (const auto* link = list.sentinel.next; link != &list.sentinel; link = link->next) {
                const CString& name = link->element->name;
                if (!isWritableAttributeName(name.c_str(), name.Length())) {
                    reason = CString("attribute name '") + shown(name) + "' of element '" +
                             shown(child->name) + "' cannot be written";
                    return false;
                }
            }
            pending.push_back(child);
        }
    }
    return true;
}

} // namespace XML
