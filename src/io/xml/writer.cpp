#include "io/xml/node.h"

#include "names.h"

#include "io/file_replace.h"
#include "io/string_file.h"
#include "string/message.h"
#include "string/string_buffer.h"

#include <cstring>
#include <vector>

namespace XML {

CString encode(const CString& text) {
    const unsigned length = text.Length();
    const unsigned textLength = unsigned(std::strlen(text.c_str()));
    if (length != textLength)
        ErrMessage(CString("input strlen mismatch (") + CString(length) + " != " + CString(textLength) + ")");
    // No XML text can hold a NUL character, so it is left out; the second
    // check reports the encoded text as it would be with the NULs kept.
    unsigned nulCount = 0;
    unsigned encodedBeforeFirstNul = 0;
    CStringBuffer out(0); // storage only once an entity is met
    unsigned copiedFrom = 0;
    const char* p = text.c_str();
    for (unsigned i = 0; i < length; ++i) {
        const char* entity;
        switch (p[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case 0:
            if (!nulCount++)
                encodedBeforeFirstNul = out.length() + (i - copiedFrom);
            entity = "";
            break;
        default:
            continue;
        }
        out << CString(p + copiedFrom, i - copiedFrom) << entity;
        copiedFrom = i + 1;
    }
    if (!copiedFrom)
        return text;
    out << CString(p + copiedFrom, length - copiedFrom);
    if (nulCount)
        ErrMessage(CString("strlen mismatch (") + CString(out.length() + nulCount) +
                   " != " + CString(encodedBeforeFirstNul) + ")");
    return out.toString();
}

namespace {

template <typename T> void writeAttributes(T& out, const CNode& node) {
    const auto& list = node.attributes;
    for (const auto* link = list.sentinel.next; link != &list.sentinel; link = link->next) {
        out << " " << link->element->name << "=\"" << encode(link->element->value) << "\"";
    }
}

// The caller's indent and one tab per level, written in pieces so that deep
// documents need no indent string per level.
struct Indent {
    const CString& base;
    unsigned level;
};

template <typename T> T& operator<<(T& out, const Indent& indent) {
    static const CString tabs("\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t");
    out << indent.base;
    unsigned level = indent.level;
    for (; level >= tabs.Length(); level -= tabs.Length())
        out << tabs;
    if (level)
        out << tabs.SubString(1, level);
    return out;
}

// Start tag and, for an element without children, its end.
template <typename T> void writeOpening(T& out, const CNode& node, bool pretty, const Indent& indent) {
    const bool hasChildren = node.children.count() != 0;
    if (pretty)
        out << indent;
    out << "<" << node.name;
    writeAttributes(out, node);
    if (!hasChildren && !node.innerText.Length())
        out << " /";
    out << ">";
    if (!pretty || !hasChildren)
        out << encode(node.innerText);
    if (pretty && hasChildren)
        out << StrStream::nl;
}

template <typename T> void writeClosing(T& out, const CNode& node, bool pretty, const Indent& indent) {
    const bool hasChildren = node.children.count() != 0;
    if (hasChildren || node.innerText.Length()) {
        if (pretty && hasChildren)
            out << indent;
        out << "</" << node.name << ">";
    }
    if (pretty)
        out << StrStream::nl;
    else
        out << encode(node.trailingText);
}

// A CStringBuffer whose line end is CR LF, for files written in one piece.
class CCrLfBuffer {
public:
    CStringBuffer buffer{1 << 16};
    CCrLfBuffer& operator<<(const char* text) {
        buffer << text;
        return *this;
    }
    CCrLfBuffer& operator<<(const CString& text) {
        buffer << text;
        return *this;
    }
    CCrLfBuffer& operator<<(const StrStream::TNewLine&) {
        buffer.write("\r\n", 2);
        return *this;
    }
};

// Whether the elements below node nest no deeper than the reader opens
// them, so that what is written loads back. Walked with a stack of its own,
// which stops growing at the limit.
bool withinReadableDepth(const CNode& node) {
    struct Frame {
        const CNode* node;
        unsigned next;
    };
    std::vector<Frame> stack{{&node, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.node->children.count()) {
            stack.pop_back();
            continue;
        }
        // The child stands at level stack.size(), its children one deeper.
        const CNode* child = frame.node->children[frame.next++];
        if (child->children.count()) {
            if (stack.size() >= CContainer::MaxDepth)
                return false;
            stack.push_back({child, 0});
        }
    }
    return true;
}

} // namespace

template <typename T>
bool writeToStream(T& out, const CNode* node, bool pretty, const CString& indent, CString* reason) {
    CString why;
    if (!checkNamesBelow(*node, why)) {
        if (reason)
            *reason = why;
        return false;
    }
    if (!withinReadableDepth(*node)) {
        if (reason)
            *reason = CString("elements nested deeper than ") + CString(CContainer::MaxDepth) +
                      " levels cannot be written";
        return false;
    }
    // The open elements, each with the index of its next child; the
    // children of stack[i] stand at level i.
    struct Frame {
        const CNode* node;
        unsigned next;
    };
    std::vector<Frame> stack{{node, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.node->children.count()) {
            const CNode* done = frame.node;
            stack.pop_back();
            if (!stack.empty())
                writeClosing(out, *done, pretty, Indent{indent, unsigned(stack.size() - 1)});
            continue;
        }
        const CNode* child = frame.node->children[frame.next++];
        const Indent childIndent{indent, unsigned(stack.size() - 1)};
        writeOpening(out, *child, pretty, childIndent);
        if (child->children.count())
            stack.push_back({child, 0});
        else
            writeClosing(out, *child, pretty, childIndent);
    }
    return true;
}

template bool writeToStream<CStringBuffer>(CStringBuffer&, const CNode*, bool, const CString&, CString*);
template bool writeToStream<StringFile::CStringFile>(StringFile::CStringFile&, const CNode*, bool,
                                                     const CString&, CString*);

bool CContainer::saveToStringBuffer(CStringBuffer& out, bool pretty) {
    if (!writeToStream(out, &root, pretty, CString(), &error))
        return false;
    error = "";
    return true;
}

bool CContainer::saveToFile(const CString& fileName, bool pretty) {
    // The whole text is made before the file is touched, so a refused tree
    // leaves an existing file as it was.
    CCrLfBuffer out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" << StrStream::nl;
    if (!writeToStream(out, &root, pretty, CString(), &error))
        return false;
    const CStringBuffer& text = out.buffer;
    // A buffer that overflowed lost text: the file is then left alone.
    const FileReplace::Result saved = text.overflowed()
                                          ? FileReplace::Result::WriteFailed
                                          : FileReplace::write(fileName.c_str(), text.root(), text.length());
    if (saved == FileReplace::Result::CannotCreate) {
        error = CString("Unable to create/overwrite file '") + fileName + "'";
        return false;
    }
    if (saved != FileReplace::Result::Ok) {
        error = CString("Unable to write file '") + fileName + "'";
        return false;
    }
    error = "";
    return true;
}

} // namespace XML
