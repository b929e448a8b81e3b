/*
 * Holds a tree of named contexts, each owning its child and mode contexts and holding attributes,
 * with vectors keeping the order and hash indexes for lookup by name. Lookups take a
 * slash-separated path with an optional "mode:" prefix; at each level on the way the named mode is
 * tried before the plain child. Releasing, cleaning up and lookups walk the tree with explicit
 * stacks or loops instead of recursion, so depth does not hit the call stack. Typed getters turn
 * an attribute's text into a value and fall back to the caller's default.
 */
#include "io/config/context.h"

#include "string/converter.h"
#include "string/explode.h"

#include <vector>

namespace Config {

namespace {

// Takes every element out of the vector into pending, without deleting.
void takeAll(CVector<CContext>& contexts, std::vector<CContext*>& pending) {
    for (unsigned i = 0; i < contexts.count(); ++i)
        pending.push_back(contexts[i]);
    contexts.flush();
}

// Takes an emptied context out of its vector and index and deletes it. When
// it was the indexed one of its name, the index moves to the newest
// surviving namesake.
void removeContext(CVector<CContext>& contexts, CHashTable<CContext*>& index, unsigned at) {
    CContext* context = contexts[at];
    contexts.drop(at);
    CContext* indexed = nullptr;
    if (index.query(context->name, indexed) && indexed == context) {
        index.unset(context->name);
        for (unsigned j = contexts.count(); j-- > 0;) {
            if (contexts[j]->name == context->name) {
                index.set(context->name, contexts[j]);
                break;
            }
        }
    }
    delete context;
}

template <typename Out, typename V> void exportPointers(const V& vector, CArray<Out>& out) {
    const unsigned n = vector.count();
    out.resize(n);
    for (unsigned i = 0; i < n; ++i)
        out[i] = vector[i];
}

// Splits off a "mode:" prefix of the first part; empty when there is none.
CString takeModePrefix(CArray<CString>& parts, bool& prefixed) {
    prefixed = false;
    if (!parts.length())
        return CString();
    // Pos is 1-based and 0 when absent: "m:a" gives colon 2, mode "m" and part "a"; ":a" gives an
    // empty mode yet prefixed.
    const unsigned colon = parts[0].Pos(':');
    if (!colon)
        return CString();
    prefixed = true;
    CString mode = parts[0].SubString(1, colon - 1);
    parts[0] = parts[0].SubString(int(colon) + 1, 0xFFFFFFFFu);
    return mode;
}

} // namespace

CContext::CContext() = default;

CContext::~CContext() {
    releaseSubtrees();
}

// Each context taken off the pending list first hands over its own children and modes, so the
// whole subtree is deleted without recursion.
void CContext::releaseSubtrees() {
    std::vector<CContext*> pending;
    takeAll(children, pending);
    takeAll(modes, pending);
    while (!pending.empty()) {
        CContext* context = pending.back();
        pending.pop_back();
        takeAll(context->children, pending);
        takeAll(context->modes, pending);
        delete context;
    }
}

void CContext::clear() {
    releaseSubtrees();
    children.clear();
    modes.clear();
    attributes.clear();
    childIndex.clear();
    attributeIndex.clear();
    modeIndex.clear();
}

bool CContext::isEmpty() const {
    return !children.count() && !attributes.count() && !modes.count();
}

// A known name keeps its attribute, with its operator and comment; only the value changes.
CContext::Attribute* CContext::define(const CString& attributeName, const CString& value) {
    Attribute* attribute = nullptr;
    if (attributeIndex.query(attributeName, attribute)) {
        attribute->value = value;
        return attribute;
    }
    attribute = new Attribute();
    attribute->name = attributeName;
    attribute->value = value;
    attributes.append(attribute);
    attributeIndex.set(attributeName, attribute);
    return attribute;
}

// A mode of a name is made once; later calls return it.
CContext* CContext::defineMode(const CString& modeName) {
    CContext* mode = nullptr;
    if (modeIndex.query(modeName, mode))
        return mode;
    mode = new CContext();
    mode->name = modeName;
    mode->isMode = true;
    modes.append(mode);
    modeIndex.set(modeName, mode);
    return mode;
}

// Always makes a new context, even for a known name; the index then reaches the newest one, while
// the vector keeps all in order.
CContext* CContext::createContext(const CString& childName) {
    CContext* child = new CContext();
    child->name = childName;
    children.append(child);
    childIndex.set(childName, child);
    return child;
}

CContext* CContext::defineContext(const CString& childName) {
    CContext* child = nullptr;
    if (childIndex.query(childName, child))
        return child;
    return createContext(childName);
}

CContext* CContext::createModeContext(const CString& mode, const CString& childName) {
    return defineMode(mode)->createContext(childName);
}

CContext* CContext::defineModeContext(const CString& mode, const CString& childName) {
    return defineMode(mode)->defineContext(childName);
}

void CContext::cleanup() {
    // Depth first with a stack of its own, so that a deep tree cannot
    // exhaust the call stack. A frame walks its children, then its modes;
    // next is the index in the vector being walked.
    struct Frame {
        CContext* context;
        bool inModes;
        unsigned next;
    };
    std::vector<Frame> frames{{this, false, 0}};
    while (!frames.empty()) {
        Frame& frame = frames.back();
        CVector<CContext>& contexts = frame.inModes ? frame.context->modes : frame.context->children;
        if (frame.next < contexts.count()) {
            // next is not advanced here: it still names this child when the frame is back on top.
            frames.push_back({contexts[frame.next], false, 0});
            continue;
        }
        if (!frame.inModes) {
            frame.inModes = true;
            frame.next = 0;
            continue;
        }
        frames.pop_back();
        if (frames.empty())
            break;
        // The sub-context just finished is cleaned up; it goes when empty.
        Frame& parent = frames.back();
        CVector<CContext>& siblings = parent.inModes ? parent.context->modes : parent.context->children;
        // The start context itself is never removed, only contexts below it. On removal next
        // stays, otherwise it moves on.
        if (siblings[parent.next]->isEmpty())
            removeContext(siblings, parent.inModes ? parent.context->modeIndex : parent.context->childIndex,
                          parent.next);
        else
            ++parent.next;
    }
}

void CContext::exportChildren(CArray<CContext*>& out) {
    exportPointers(children, out);
}
void CContext::exportChildren(CArray<const CContext*>& out) const {
    exportPointers(children, out);
}
void CContext::exportModes(CArray<CContext*>& out) {
    exportPointers(modes, out);
}
void CContext::exportModes(CArray<const CContext*>& out) const {
    exportPointers(modes, out);
}
void CContext::exportAttributes(CArray<Attribute*>& out) {
    exportPointers(attributes, out);
}
void CContext::exportAttributes(CArray<const Attribute*>& out) const {
    exportPointers(attributes, out);
}

// For mode m and path a/b, it tries m/a/b at this level, then a/m/b, then a/b/m, returning the
// first found.
const CContext* CContext::getContext(const CString* parts, unsigned count, const CString& mode) const {
    // One level per turn rather than one call per level, so that a long
    // path cannot exhaust the stack.
    const CContext* context = this;
    for (;;) {
        CContext* modeContext = nullptr;
        if (mode.Length() && context->modeIndex.query(mode, modeContext)) {
            // The search inside a mode passes no mode, so it goes one call deep only.
            if (const CContext* found = modeContext->getContext(parts, count, CString()))
                return found;
        }
        // With a mode, reaching the end without finding it gives null rather than the plain
        // context.
        if (!count)
            return mode.Length() ? nullptr : context;
        CContext* child = nullptr;
        if (!context->childIndex.query(parts[0], child))
            return nullptr;
        context = child;
        ++parts;
        --count;
    }
}

CContext* CContext::getContext(const CString* parts, unsigned count, const CString& mode) {
    return const_cast<CContext*>(static_cast<const CContext*>(this)->getContext(parts, count, mode));
}

const CContext* CContext::getContext(const CString& path) const {
    CArray<CString> parts;
    explode('/', path, parts);
    // A path that splits into no parts names no context.
    if (!parts.length())
        return nullptr;
    bool prefixed = false;
    const CString mode = takeModePrefix(parts, prefixed);
    return getContext(parts.data, parts.length(), mode);
}

CContext* CContext::getContext(const CString& path) {
    return const_cast<CContext*>(static_cast<const CContext*>(this)->getContext(path));
}

const CContext::Attribute* CContext::getAttrib(const CString& path) const {
    CArray<CString> parts;
    explode('/', path, parts);
    // The last part names the attribute; the parts before it name the context.
    const unsigned n = parts.length();
    if (!n)
        return nullptr;
    bool prefixed = false;
    const CString mode = takeModePrefix(parts, prefixed);
    unsigned first = 0;
    if (prefixed) {
        // "m:/a/x" and "m: a/x" both mean mode m, context a, attribute x.
        parts[0].TrimThis();
        if (!parts[0].Length())
            first = 1;
    }
    const unsigned remaining = n - first;
    if (!remaining)
        return nullptr;
    const CContext* context = this;
    // A single name without a mode is an attribute of this context; "m:x" is attribute x found
    // through mode m.
    if (remaining >= 2 || mode.Length())
        context = getContext(parts.data + first, remaining - 1, mode);
    if (!context)
        return nullptr;
    Attribute* attribute = nullptr;
    if (!context->attributeIndex.query(parts[n - 1], attribute))
        return nullptr;
    return attribute;
}

CContext::Attribute* CContext::getAttrib(const CString& path) {
    return const_cast<Attribute*>(static_cast<const CContext*>(this)->getAttrib(path));
}

// When missing, the reference returned is the caller's default, so it must outlive its use.
const CString& CContext::get(const CString& path, const CString& defaultValue) const {
    const Attribute* attribute = getAttrib(path);
    return attribute ? attribute->value : defaultValue;
}

const CString& CContext::getOperator(const CString& path) const {
    // Made once and never deleted, so the returned reference stays valid.
    static const CString* const none = new CString();
    const Attribute* attribute = getAttrib(path);
    return attribute ? attribute->op : *none;
}

namespace {
template <typename T, typename Convert>
T convertAttribute(const CContext::Attribute* attribute, T defaultValue, Convert convert) {
    T value = defaultValue;
    // A value a failed conversion may have written is not used; the default is returned.
    if (attribute && convert(attribute->value.c_str(), value))
        return value;
    return defaultValue;
}
} // namespace

bool CContext::getBool(const CString& path, bool defaultValue) const {
    return convertAttribute(getAttrib(path), defaultValue,
                            [](const char* text, bool& value) { return convertToBool(text, value); });
}

float CContext::getFloat(const CString& path, float defaultValue) const {
    return convertAttribute(getAttrib(path), defaultValue,
                            [](const char* text, float& value) { return convertToFloat(text, value); });
}

unsigned CContext::getUnsigned(const CString& path, unsigned defaultValue) const {
    return convertAttribute(getAttrib(path), defaultValue,
                            [](const char* text, unsigned& value) { return convertToUnsigned(text, value); });
}

int CContext::getInt(const CString& path, int defaultValue) const {
    return convertAttribute(getAttrib(path), defaultValue,
                            [](const char* text, int& value) { return convertToInt(text, value); });
}

Key::Name CContext::getKey(const CString& path, Key::Name defaultValue) const {
    return convertAttribute(getAttrib(path), defaultValue,
                            [](const char* text, Key::Name& value) { return convertToKey(text, value); });
}

} // namespace Config
