/*
 * Implements an XML element tree whose nodes own their children. Copying, assignment and
 * destruction walk the tree with explicit stacks rather than recursion, so deep trees do not
 * exhaust the call stack. Paths are child names joined by slashes. find follows the first child
 * with each name, while create reuses existing steps but always adds a new last node.
 */
#include "io/xml/node.h"

#include "string/explode.h"

#include <utility>
#include <vector>

namespace XML {

CNode::CNode() = default;

CNode::CNode(const CNode& other) {
    // Copies this node's own fields, then builds copies of the whole subtree below it.
    copyShallow(other);
    appendCopiesOfChildren(other);
}

CNode& CNode::operator=(const CNode& other) {
    // Copy first: other may be this node or one of its descendants.
    CNode copy(other);
    deleteChildren();
    copyShallow(copy);
    // The copy's children are moved over, with their parent reset to this node.
    for (unsigned i = 0; i < copy.children.count(); ++i) {
        CNode* child = copy.children[i];
        child->parent = this;
        children.append(child);
    }
    // Emptied so that the copy's destructor finds no children and the moved nodes survive.
    copy.children.flush();
    return *this;
}

CNode::~CNode() {
    attributes.clear();
    deleteChildren();
}

void CNode::copyShallow(const CNode& other) {
    name = other.name;
    innerText = other.innerText;
    trailingText = other.trailingText;
    attributes = other.attributes;
}

void CNode::appendCopiesOfChildren(const CNode& source) {
    // Each pair links a source node to its new copy. Copies get their fields when created and
    // their children when the pair is popped.
    std::vector<std::pair<const CNode*, CNode*>> pending{{&source, this}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        for (unsigned i = 0; i < from->children.count(); ++i) {
            const CNode* child = from->children[i];
            CNode* copy = to->children.append(new CNode());
            copy->copyShallow(*child);
            copy->parent = to;
            pending.emplace_back(child, copy);
        }
    }
}

void CNode::deleteChildren() {
    std::vector<CNode*> pending;
    for (unsigned i = 0; i < children.count(); ++i)
        pending.push_back(children[i]);
    // Detaching first means each node is deleted with an empty list, so its own destructor deletes
    // nothing further.
    children.flush();
    while (!pending.empty()) {
        CNode* node = pending.back();
        pending.pop_back();
        for (unsigned i = 0; i < node->children.count(); ++i)
            pending.push_back(node->children[i]);
        node->children.flush();
        delete node;
    }
}

CNode* CNode::find(const CString& path) {
    return findFrom(this, path);
}

const CNode* CNode::find(const CString& path) const {
    return findFromConst(this, path);
}

bool CNode::query(const CString& attributeName, CString& value) const {
    const TAttribute* attribute = attributes.lookup(attributeName);
    if (!attribute)
        return false;
    value = attribute->value;
    return true;
}

bool CNode::query(const CNode* node, const CString& attributeName, CString& value) {
    return node && node->query(attributeName, value);
}

TAttribute* CNode::set(const CString& attributeName, const CString& value) {
    // define returns the existing attribute of that name or a new one, so setting a name twice
    // replaces its value.
    TAttribute& attribute = attributes.define(attributeName);
    attribute.name = attributeName;
    attribute.value = value;
    return &attribute;
}

void CNode::unset(const CString& attributeName) {
    attributes.unset(attributeName);
}

CNode* CNode::create(const CString& path, const CString& text) {
    return createFrom(this, path, text);
}

CNode* CNode::newChild(const CString& childName) {
    CNode* child = children.append(new CNode());
    child->name = childName;
    child->parent = this;
    return child;
}

namespace {
// Splits path at its first '/' into head and tail.
void splitHead(const char*& path, const char*& end, CString& head) {
    const char* slash = path;
    while (slash != end && *slash != '/')
        ++slash;
    head = CString(path, unsigned(slash - path));
    // A trailing slash leaves nothing after it, so "a/" finds child a just as "a" would.
    path = slash == end ? end : slash + 1;
}
} // namespace

CNode* findFrom(CNode* node, const CString& path) {
    const char* rest = path.c_str();
    const char* end = rest + path.Length();
    CString head;
    for (;;) {
        splitHead(rest, end, head);
        CNode* match = nullptr;
        // The mutable search walks with the list's rewind/next cursor; the const one below uses
        // indices.
        node->children.rewind();
        while (CNode* child = node->children.next()) {
            if (child->name == head) {
                match = child;
                break;
            }
        }
        // Only the first child with the name is taken. "a/b" descends into the first a and returns
        // its first b, or null if that a has none, even when a later a has one.
        if (!match || rest == end)
            return match;
        node = match;
    }
}

const CNode* findFromConst(const CNode* node, const CString& path) {
    const char* rest = path.c_str();
    const char* end = rest + path.Length();
    CString head;
    for (;;) {
        splitHead(rest, end, head);
        const CNode* match = nullptr;
        for (unsigned i = 0; i < node->children.count(); ++i) {
            if (node->children[i]->name == head) {
                match = node->children[i];
                break;
            }
        }
        if (!match || rest == end)
            return match;
        node = match;
    }
}

CNode* createFrom(CNode* node, const CString& path, const CString& text) {
    CArray<CString> segments;
    explode('/', path, segments);
    const unsigned n = segments.length();
    if (!n)
        return nullptr;
    // Every segment but the last reuses the first matching child, or creates it.
    for (unsigned s = 0; s + 1 < n; ++s) {
        CNode* next = nullptr;
        for (unsigned i = 0; i < node->children.count() && !next; ++i)
            if (node->children[i]->name == segments[s])
                next = node->children[i];
        node = next ? next : node->newChild(segments[s]);
    }
    // The last segment is always a new node, so creating "a/b" twice gives one a holding two b
    // nodes.
    CNode* last = node->newChild(segments[n - 1]);
    last->innerText = text;
    return last;
}

CContainer::CContainer() = default;
CContainer::~CContainer() = default;

void CContainer::clear() {
    // Assigning an empty node deletes the old tree through operator=.
    root = CNode();
}

} // namespace XML
