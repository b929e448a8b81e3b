#pragma once
// One node of an indentation-structured configuration: named attributes
// (name, operator, value, comment), named child contexts and named mode
// sub-contexts, each kept in creation order and found by exact,
// case-sensitive name through a hash index. Values are addressed by a slash
// path with an optional "mode:" prefix and read through typed getters that
// fall back to the caller's default when the attribute is missing or its
// text does not convert.
//
// A context owns its whole subtree; pointers returned by lookups, exports and
// the define/create operations stay valid until the context holding them is
// destroyed or cleared, or until cleanup removes them. Single-threaded.

#include "container/array.h"
#include "container/hashtable.h"
#include "container/vector.h"
#include "string/key_names.h"
#include "string/str_class.h"
#include "string/string_buffer.h"

namespace Config {

class CContext {
public:
    struct Attribute {
        CString name;
        CString op;    // operator text as written ("=", ":=", "+=" ...); never applied
        CString value; // without enclosing quotes
        CString comment;
        bool disabled = false; // written as a commented-out line
    };

    CVector<CContext> children;
    CHashTable<CContext*> childIndex; // the newest child of each name
    CVector<Attribute> attributes;
    CHashTable<Attribute*> attributeIndex;
    CVector<CContext> modes;
    CHashTable<CContext*> modeIndex;
    bool isMode = false;
    CString name;

    CContext();
    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;
    // Releases the subtree level by level, so a deep tree does not exhaust
    // the stack.
    virtual ~CContext();

    // Deletes every child, mode and attribute; name and isMode stay.
    virtual void clear();
    bool isEmpty() const;

    // Sets the value of the attribute of that name, appending a new one
    // (empty operator and comment) when there is none.
    Attribute* define(const CString& name, const CString& value);
    // The mode of that name, created empty when missing.
    CContext* defineMode(const CString& name);
    // Always a new child; the index then refers to it.
    CContext* createContext(const CString& name);
    // The indexed child of that name, or a new one.
    CContext* defineContext(const CString& name);
    CContext* createModeContext(const CString& mode, const CString& name);
    CContext* defineModeContext(const CString& mode, const CString& name);

    // Removes empty sub-contexts, depth first; attributes are never touched
    // and this context itself stays. When a removed context was the indexed
    // one of its name, the index moves to the newest surviving namesake.
    // Like the path lookups and the writer's walks, it keeps its own stack,
    // so a deep tree does not exhaust the call stack.
    void cleanup();

    // Resizes the array to the element count and fills it with non-owning
    // pointers in creation order.
    void exportChildren(CArray<CContext*>& out);
    void exportChildren(CArray<const CContext*>& out) const;
    void exportModes(CArray<CContext*>& out);
    void exportModes(CArray<const CContext*>& out) const;
    void exportAttributes(CArray<Attribute*>& out);
    void exportAttributes(CArray<const Attribute*>& out) const;

    // Path lookups; null when the path names nothing. A path holding only a
    // mode prefix ("m:") names no attribute.
    CContext* getContext(const CString& path);
    const CContext* getContext(const CString& path) const;
    // One step of the path walk over count parts: the mode is tried first at
    // every level, then the path goes on by name.
    CContext* getContext(const CString* parts, unsigned count, const CString& mode);
    const CContext* getContext(const CString* parts, unsigned count, const CString& mode) const;
    Attribute* getAttrib(const CString& path);
    const Attribute* getAttrib(const CString& path) const;

    // Typed getters: the default when the attribute is missing or its value
    // does not convert.
    const CString& get(const CString& path, const CString& defaultValue) const;
    // The attribute's operator, or a shared empty string.
    const CString& getOperator(const CString& path) const;
    bool getBool(const CString& path, bool defaultValue) const;
    float getFloat(const CString& path, float defaultValue) const;
    unsigned getUnsigned(const CString& path, unsigned defaultValue) const;
    int getInt(const CString& path, int defaultValue) const;
    Key::Name getKey(const CString& path, Key::Name defaultValue) const;

    // Writer support. Raises the widths to the widest name and value (plus
    // 2) of the subtree as written; indent is 4 per level of this context.
    void retrieveMaxNameValueLength(unsigned& nameWidth, unsigned& valueWidth, unsigned indent) const;
    // Appends this context's attributes, modes and children, each line
    // started by indent and ended by CR LF.
    void writeContent(CStringBuffer& out, unsigned nameWidth, unsigned valueWidth,
                      const CString& indent) const;

private:
    void releaseSubtrees();
};

} // namespace Config
