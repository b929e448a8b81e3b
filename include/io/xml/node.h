#pragma once
// In-memory XML documents: a tree of element nodes with a name, the text
// before the first child (innerText), the text after the end tag
// (trailingText), attributes in first-definition order and child elements in
// document order. Texts are stored decoded.
//
// A node owns its children and attribute records; destroying, copying or
// assigning a node walks its subtree without recursion, so a deep tree cannot
// exhaust the stack. Pointers returned by find, create, newChild and set stay
// valid until their node or record is removed (clear, a new load, assignment
// to an ancestor, unset, or destruction of an ancestor). Single-threaded: the
// non-const find moves the child vectors' own cursors.

#include "container/linked_list.h"
#include "container/vector.h"
#include "string/str_class.h"
#include "string/string_buffer.h"

namespace XML {

struct TAttribute {
    CString name;
    CString value; // decoded
};

class CNode {
public:
    CString name; // empty for the document root
    CString innerText;
    CString trailingText;
    CNode* parent = nullptr; // not owned; null for a root or a copy
    CVector<CNode> children;
    CStringMappedList<TAttribute> attributes;

    CNode();
    // Deep copy with a null parent.
    CNode(const CNode& other);
    // Deep copy of other as it was before the assignment (other may be this
    // node or lie inside its subtree); this node's parent stays.
    CNode& operator=(const CNode& other);
    ~CNode();

    // The node the slash path leads to below this one, following only the
    // first child of each name; null when there is none.
    CNode* find(const CString& path);
    const CNode* find(const CString& path) const;

    // Copies the attribute's value into value and returns true; false with
    // value untouched when there is no such attribute.
    bool query(const CString& attributeName, CString& value) const;
    // The same through a node pointer that may be null (then false).
    static bool query(const CNode* node, const CString& attributeName, CString& value);

    // Sets the attribute (a new one goes last, an existing one keeps its
    // place) and returns its record, owned by the node.
    TAttribute* set(const CString& attributeName, const CString& value);
    void unset(const CString& attributeName);

    // Builds the path below this node: every segment but the last reuses the
    // first child of that name or appends one; the last always appends a new
    // node with innerText text, which is returned. Null for an empty path.
    CNode* create(const CString& path, const CString& text);
    CNode* newChild(const CString& childName);

private:
    // Copies name, texts and attributes, not the children.
    void copyShallow(const CNode& other);
    // Appends deep copies of source's children, without recursion.
    void appendCopiesOfChildren(const CNode& source);
    // Deletes every child subtree, without recursion.
    void deleteChildren();
};

CNode* findFrom(CNode* node, const CString& path);
const CNode* findFromConst(const CNode* node, const CString& path);
CNode* createFrom(CNode* node, const CString& path, const CString& text);

// The text with the five predefined entities and numeric character
// references (written as UTF-8) replaced. Anything else after an '&' is kept
// as it stands.
CString decode(const CString& text);
CString decode(const char* text, unsigned length);
// The text with '&', '"', '\'', '<' and '>' replaced by entities. A text
// holding a NUL character is reported in two error messages, one on the
// input and one on the encoded text, and the NUL is left out.
CString encode(const CString& text);

// Writes the children of node (never node itself) with their subtrees. The
// pretty layout puts every element on a line of its own, indented by one tab
// per level after indent, and leaves out the inner text of elements that
// have children and every trailing text; the compact layout adds nothing and
// writes every text in place. T takes C texts, CStrings and StrStream::nl.
// Names are written as they are; when one would not read back as itself
// (an empty element name, one holding a blank, '=', '>', a quote or a NUL,
// one starting with '/', '?' or "!--" or ending with '/'; an empty
// attribute name, "/", or one with a blank, '=' or '>' outside quotes or an
// unclosed quote), nothing is written and the result is false, with the
// name in *reason when reason is given. The same holds for elements nested
// deeper below node than CContainer::MaxDepth levels, which no load reads.
template <typename T>
bool writeToStream(T& out, const CNode* node, bool pretty, const CString& indent, CString* reason = nullptr);

// A document: a root node without name, texts or attributes whose children
// are the top-level elements.
class CContainer {
public:
    // Nesting deeper than this fails a load.
    static constexpr unsigned MaxDepth = 10000;

    CNode root;

    CContainer();
    ~CContainer();

    CNode* find(const CString& path) { return findFrom(&root, path); }
    const CNode* find(const CString& path) const { return findFromConst(&root, path); }
    CNode* create(const CString& path, const CString& text) { return createFrom(&root, path, text); }
    void clear();

    // Replace the document by the file's or the text's elements. False when
    // the file cannot be opened (the document is then kept), read whole, or
    // fits no 32-bit size, when the text holds a NUL byte, or when it is
    // malformed (a start tag whose element name is empty or could not be
    // written back counts as malformed); the elements read up to a failure
    // stay.
    bool loadFromFile(const CString& fileName);
    bool loadFromString(const CString& text);
    // Appends the elements of the text (which ends at its first NUL or at
    // the array's end) after the existing ones. The array is not changed.
    bool loadFromCharArray(CArray<char>& text);
    // Why the last load or save failed; empty after a success.
    const CString& getError() const { return error; }

    // The declaration line and the document, lines ended by CR LF, put in
    // the file's place whole (see io/file_replace.h). False, with the
    // reason in getError(), when a name cannot be written or the elements
    // nest too deep (see writeToStream), or when the file cannot be created
    // or fully written; an existing file then keeps its bytes.
    bool saveToFile(const CString& fileName, bool pretty);
    // Appends the document without declaration, lines ended by LF. False,
    // appending nothing, when a name cannot be written or the elements nest
    // too deep.
    bool saveToStringBuffer(CStringBuffer& out, bool pretty);

private:
    CString error;
};

} // namespace XML
