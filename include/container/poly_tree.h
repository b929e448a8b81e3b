#pragma once
// A tree of named nodes, one level per CPolyTree. A node that owns the level
// below it is a group. Nodes are addressed by dotted paths ("a.b.c"), and a
// component that begins with "^" steps through the same-named nodes of its
// level one after the other, with a search position kept per level that
// wraps around at the end (and then sets `looped`).

#include "container/lists.h"
#include "container/vector.h"
#include "string/str_class.h"

#include <cstdint>

namespace Lists {

class CPolyTree;

enum eTreeMode {
    TreeAppend = 0, // the last component of an added path always gets a new group
    TreeEnrich = 1, // an existing group of that name is reused
};

class CTreeNode {
public:
    CString type; // "Default", "Key", or the kind a derived node sets
    CString name;
    CPolyTree* parentTree = nullptr; // level holding the node, set by CPolyTree::add(CTreeNode*)
    CPolyTree* subtree = nullptr;    // owned

    explicit CTreeNode(const CString& name);
    CTreeNode(const CString& name, CPolyTree* subtree);
    CTreeNode(const CTreeNode&) = delete;
    CTreeNode& operator=(const CTreeNode&) = delete;
    virtual ~CTreeNode();

    virtual CString list(const CString& indent);

    // A plain node with a level below it; nodes of other kinds never are.
    bool isGroup() const;
};

// The leaf for a named value.
class CKeyNode : public CTreeNode {
public:
    CString operatorText; // operator of the definition that made the key
    CString value;

    CKeyNode(const CString& name, const CString& value);
    CKeyNode(const CString& name, const CString& operatorText, const CString& value);
    ~CKeyNode() override;

    CString list(const CString& indent) override;
};

class CPolyTree : public CVector<CTreeNode> {
public:
    static constexpr unsigned int CursorStackSize = 16;

    struct Cursor {
        std::uint32_t lastFound;
        std::uint32_t searchStart;
    };

    Cursor cursorStack[CursorStackSize];
    std::uint32_t cursorDepth = 0;
    std::uint32_t lastFound = 0;   // index the last successful search found
    std::uint32_t searchStart = 0; // index at which the next search begins
    CTreeNode* owner = nullptr;    // node whose subtree this level is
    eTreeMode mode;
    bool looped = false; // a stepping search had to wrap around

    explicit CPolyTree(eTreeMode mode);
    CPolyTree(eTreeMode mode, CTreeNode* owner);
    CPolyTree(const CPolyTree&) = delete;
    CPolyTree& operator=(const CPolyTree&) = delete;
    ~CPolyTree() override;

    // The vector's append of a node stays visible beside append(path).
    using CVector<CTreeNode>::append;

    // Appends the node (the level takes it) and makes this its parentTree.
    void add(CTreeNode* node);
    // Adds the groups of a dotted path, reusing the last group of each name
    // for leading components; returns the level of the last one. Groups
    // made here have no parentTree.
    CPolyTree* add(const CString& path);
    CPolyTree* append(const CString& path);
    CPolyTree* enrich(const CString& path);
    void reduceTo(unsigned int n);
    void clear();

    CTreeNode* find(bool advance, const char* name);
    CTreeNode* findTree(bool advance, const char* name);
    CTreeNode* findLastTree(const CString& name);
    CTreeNode* resolve(const char* path, bool wantTree);
    CTreeNode* resolveInstance(const char* path, unsigned int instance, bool wantTree);
    std::uint32_t countInstances(const char* path, bool wantTree);
    CTreeNode* findAncestor(const CString& name);

    CString getPath();
    CString name();
    CString list(const CString& indent);

    // Up to 16 saved cursors; further saves are ignored.
    void backupCursor();
    void restoreCursor();
    void resetCursor();
    void resetCursorRec();
    bool loopedRec();

    // The shared splitter of dotted paths.
    static CStringList& div();

private:
    template <typename Match> int searchLevel(bool stepping, Match match);
    template <typename Match> CTreeNode* findMatching(bool advance, Match match);
    // add(path) with this level's mode set to callMode for the call.
    CPolyTree* addInMode(const CString& path, eTreeMode callMode);
};

} // namespace Lists
