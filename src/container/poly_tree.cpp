#include "container/poly_tree.h"

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace Lists {

namespace {

// One component of a dotted path: the text up to the first "." and whether
// it steps ("^" in front, not part of the name).
struct PathComponent {
    CString name;
    bool stepping;
    const char* rest; // text after the ".", null for the last component

    explicit PathComponent(const char* path) {
        const char* dot = std::strchr(path, '.');
        stepping = path[0] == '^';
        const char* start = path + (stepping ? 1 : 0);
        if (dot) {
            // "^" directly before the "." leaves an empty name.
            name = dot > start ? CString(start, unsigned(dot - start)) : CString();
            rest = dot + 1;
        } else {
            name = CString(start);
            rest = nullptr;
        }
    }
};

void appendText(std::string& out, const CString& text) {
    out.append(text.c_str(), text.Length());
}

// The start of a plain node's listing: its name in double quotes and a colon.
void writeNodeHead(std::string& out, const CTreeNode& node) {
    out += '"';
    appendText(out, node.name);
    out += "\":";
}

// The listing of a level and everything below it, written into one text. A
// plain node's listing, which holds its level's, is written in place rather
// than through its list(), so each level's text is written once instead of
// being copied again at every level above it. Nodes of other kinds list
// themselves.
void writeListing(std::string& out, CPolyTree& top, const CString& indent) {
    struct OpenLevel {
        CPolyTree* level;
        unsigned int next;   // node to list next
        unsigned int blanks; // indent of the level: the caller's and this many blanks
    };
    const auto writeIndent = [&](unsigned int blanks) {
        appendText(out, indent);
        out.append(blanks, ' ');
    };
    std::vector<OpenLevel> open{{&top, 0, 0}};
    while (!open.empty()) {
        const OpenLevel current = open.back();
        const unsigned int n = *current.level;
        if (current.next == n) {
            writeIndent(current.blanks);
            out += "Count: ";
            appendText(out, CString(n));
            open.pop_back();
            if (!open.empty())
                out += '\n'; // ends the line of the node that owns the level
            continue;
        }
        ++open.back().next;
        CTreeNode* node = current.level->get(current.next);
        writeIndent(current.blanks);
        appendText(out, node->type);
        out += ' ';
        if (typeid(*node) != typeid(CTreeNode)) {
            const std::string inner =
                std::string(indent.c_str(), indent.Length()) + std::string(current.blanks + 1, ' ');
            appendText(out, node->list(CString(inner.data(), unsigned(inner.size()))));
            out += '\n';
            continue;
        }
        writeNodeHead(out, *node);
        if (!node->subtree) {
            out += "NA\n";
            continue;
        }
        out += '\n';
        open.push_back({node->subtree, 0, current.blanks + 2});
    }
}

} // namespace

// ------------------------------------------------------------------- nodes

CTreeNode::CTreeNode(const CString& name_) : type("Default"), name(name_) {}

CTreeNode::CTreeNode(const CString& name_, CPolyTree* subtree_)
    : type("Default"), name(name_), subtree(subtree_) {
    if (subtree)
        subtree->owner = this;
}

CTreeNode::~CTreeNode() {
    // The levels below are taken apart from a work list: each level hands
    // the levels of its groups over before it is deleted, so its nodes die
    // without a subtree and the depth of a tree costs no stack.
    if (!subtree)
        return;
    std::vector<CPolyTree*> pending{subtree};
    subtree = nullptr;
    while (!pending.empty()) {
        CPolyTree* level = pending.back();
        pending.pop_back();
        const unsigned int n = *level;
        for (unsigned int i = 0; i < n; ++i) {
            CTreeNode* node = level->get(i);
            if (node->subtree) {
                pending.push_back(node->subtree);
                node->subtree = nullptr;
            }
        }
        delete level;
    }
}

bool CTreeNode::isGroup() const {
    return subtree && type == "Default";
}

CString CTreeNode::list(const CString& indent) {
    std::string text;
    writeNodeHead(text, *this);
    if (subtree) {
        text += '\n';
        writeListing(text, *subtree, indent + " ");
    } else {
        text += "NA";
    }
    return CString(text.data(), unsigned(text.size()));
}

CKeyNode::CKeyNode(const CString& name_, const CString& value_) : CTreeNode(name_), value(value_) {
    type = "Key";
}

CKeyNode::CKeyNode(const CString& name_, const CString& operatorText_, const CString& value_)
    : CTreeNode(name_), operatorText(operatorText_), value(value_) {
    type = "Key";
}

CKeyNode::~CKeyNode() = default;

CString CKeyNode::list(const CString&) {
    return name + "(" + value + ")";
}

// ------------------------------------------------------------------ levels

CStringList& CPolyTree::div() {
    static CStringList splitter;
    return splitter;
}

CPolyTree::CPolyTree(eTreeMode mode_) : CPolyTree(mode_, nullptr) {}

CPolyTree::CPolyTree(eTreeMode mode_, CTreeNode* owner_) : owner(owner_), mode(mode_) {
    for (Cursor& cursor : cursorStack)
        cursor = Cursor{0, 0};
    CStringList& splitter = div();
    splitter.config.separators = ".";
    splitter.config.trimChars = " ";
}

CPolyTree::~CPolyTree() = default;

void CPolyTree::add(CTreeNode* node) {
    if (!node)
        return;
    CVector<CTreeNode>::append(node);
    node->parentTree = this;
}

CPolyTree* CPolyTree::add(const CString& path) {
    CStringList& components = div();
    components.clear();
    CStringList::State state(path.Length() + 20);
    components.split(state, path.c_str());
    components.finalize(state);

    // Each level decides about its own component with its own mode. A path
    // without components names the group with the empty name.
    const unsigned int count = components;
    const unsigned int steps = count ? count : 1;
    CPolyTree* level = this;
    for (unsigned int k = 0; k < steps; ++k) {
        const CString component = count ? components.get(k) : CString();
        const bool onlyOneLeft = count && k + 1 == count;
        CTreeNode* group = level->findLastTree(component);
        if (!group || (level->mode == TreeAppend && onlyOneLeft)) {
            group = new CTreeNode(component, new CPolyTree(level->mode));
            level->CVector<CTreeNode>::append(group); // no parentTree, unlike add(CTreeNode*)
        }
        level = group->subtree;
    }
    return level;
}

CPolyTree* CPolyTree::addInMode(const CString& path, eTreeMode callMode) {
    const eTreeMode saved = mode;
    mode = callMode;
    CPolyTree* result = add(path);
    mode = saved;
    return result;
}

CPolyTree* CPolyTree::append(const CString& path) {
    return addInMode(path, TreeAppend);
}

CPolyTree* CPolyTree::enrich(const CString& path) {
    return addInMode(path, TreeEnrich);
}

void CPolyTree::reduceTo(unsigned int n) {
    while (unsigned(*this) > n)
        erase(unsigned(*this) - 1);
}

void CPolyTree::clear() {
    CVector<CTreeNode>::clear();
    cursorDepth = 0;
}

// ---------------------------------------------------------------- searches

// The two passes of a search: from searchStart to the end, then from the
// first node up to searchStart. `looped` tells whether the second pass ran
// for a stepping search.
template <typename Match> int CPolyTree::searchLevel(bool stepping, Match match) {
    const unsigned int n = *this;
    const unsigned int start = searchStart;
    for (unsigned int i = start; i < n; ++i)
        if (match(get(i)))
            return int(i);
    looped = stepping;
    const unsigned int stop = start < n ? start : n;
    for (unsigned int i = 0; i < stop; ++i)
        if (match(get(i)))
            return int(i);
    return -1;
}

// A search of this level that keeps its cursor: the node found becomes
// lastFound (and, when stepping, the next search starts after it); a miss
// resets the cursor.
template <typename Match> CTreeNode* CPolyTree::findMatching(bool advance, Match match) {
    const int i = searchLevel(advance, match);
    if (i < 0) {
        searchStart = lastFound = 0;
        return nullptr;
    }
    lastFound = unsigned(i);
    if (advance)
        searchStart = unsigned(i) + 1;
    return get(unsigned(i));
}

CTreeNode* CPolyTree::find(bool advance, const char* name_) {
    if (!name_)
        return nullptr;
    return findMatching(advance, [&](CTreeNode* node) { return node->name == name_; });
}

CTreeNode* CPolyTree::findTree(bool advance, const char* name_) {
    if (!name_)
        return nullptr;
    return findMatching(advance, [&](CTreeNode* node) { return node->isGroup() && node->name == name_; });
}

CTreeNode* CPolyTree::findLastTree(const CString& name_) {
    for (unsigned int i = *this; i > 0; --i) {
        CTreeNode* node = get(i - 1);
        if (node->isGroup() && node->name == name_)
            return node;
    }
    return nullptr;
}

CTreeNode* CPolyTree::resolve(const char* path, bool wantTree) {
    if (!path)
        return nullptr;
    const PathComponent component(path);
    if (!component.rest)
        return wantTree ? findTree(component.stepping, component.name)
                        : find(component.stepping, component.name);

    CTreeNode* found = nullptr;
    const int i = searchLevel(component.stepping, [&](CTreeNode* node) {
        if (!node->isGroup() || node->name != component.name)
            return false;
        found = node->subtree->resolve(component.rest, false);
        return found != nullptr;
    });
    if (i < 0) {
        searchStart = lastFound = 0;
        return nullptr;
    }
    lastFound = unsigned(i);
    if (component.stepping)
        searchStart = unsigned(i) + 1;
    return found;
}

CTreeNode* CPolyTree::resolveInstance(const char* path, unsigned int instance, bool wantTree) {
    if (!path)
        return nullptr;
    const PathComponent component(path);
    if (!component.rest) {
        const unsigned int n = *this;
        unsigned int seen = 0;
        for (unsigned int i = 0; i < n; ++i) {
            CTreeNode* node = get(i);
            if (node->name != component.name)
                continue;
            if (seen++ != instance)
                continue;
            if (wantTree && !node->isGroup())
                return nullptr;
            lastFound = i;
            searchStart = i + 1;
            return node;
        }
        return nullptr;
    }

    CTreeNode* found = nullptr;
    const int i = searchLevel(component.stepping, [&](CTreeNode* node) {
        if (!node->isGroup() || node->name != component.name)
            return false;
        found = node->subtree->resolveInstance(component.rest, instance, wantTree);
        return found != nullptr;
    });
    if (i < 0)
        return nullptr;
    if (component.stepping)
        searchStart = unsigned(i) + 1;
    return found;
}

std::uint32_t CPolyTree::countInstances(const char* path, bool wantTree) {
    if (!path)
        return 0;
    const PathComponent component(path);
    if (!component.rest) {
        const unsigned int n = *this;
        std::uint32_t found = 0;
        for (unsigned int i = 0; i < n; ++i) {
            CTreeNode* node = get(i);
            if (node->name == component.name && (!wantTree || node->isGroup()))
                ++found;
        }
        return found;
    }

    std::uint32_t found = 0;
    const int i = searchLevel(component.stepping, [&](CTreeNode* node) {
        if (!node->isGroup() || node->name != component.name)
            return false;
        found = node->subtree->countInstances(component.rest, wantTree);
        return found != 0;
    });
    if (i < 0)
        return 0;
    lastFound = unsigned(i);
    if (component.stepping)
        searchStart = unsigned(i) + 1;
    return found;
}

CTreeNode* CPolyTree::findAncestor(const CString& name_) {
    for (CTreeNode* node = owner; node;) {
        if (node->name == name_)
            return node;
        if (!node->parentTree)
            break;
        node = node->parentTree->owner;
    }
    return nullptr;
}

// ----------------------------------------------------------------- naming

CString CPolyTree::getPath() {
    if (!owner)
        return "Unnamed";
    CString path = owner->name;
    for (CPolyTree* level = owner->parentTree; level && level->owner; level = level->owner->parentTree)
        path = level->owner->name + "." + path;
    return path;
}

CString CPolyTree::name() {
    return owner ? owner->name : CString("Unnamed");
}

CString CPolyTree::list(const CString& indent) {
    std::string text;
    writeListing(text, *this, indent);
    return CString(text.data(), unsigned(text.size()));
}

// ----------------------------------------------------------------- cursor

void CPolyTree::backupCursor() {
    if (cursorDepth >= CursorStackSize)
        return;
    cursorStack[cursorDepth++] = Cursor{lastFound, searchStart};
}

void CPolyTree::restoreCursor() {
    if (!cursorDepth)
        return;
    const Cursor& saved = cursorStack[--cursorDepth];
    lastFound = saved.lastFound;
    searchStart = saved.searchStart;
}

void CPolyTree::resetCursor() {
    lastFound = 0;
    searchStart = 0;
    looped = false;
}

// From a work list, so that the depth of a tree costs no stack.
void CPolyTree::resetCursorRec() {
    std::vector<CPolyTree*> pending{this};
    while (!pending.empty()) {
        CPolyTree* level = pending.back();
        pending.pop_back();
        const unsigned int n = *level;
        for (unsigned int i = 0; i < n; ++i) {
            CTreeNode* node = level->get(i);
            if (node->isGroup())
                pending.push_back(node->subtree);
        }
        level->resetCursor();
    }
}

bool CPolyTree::loopedRec() {
    for (CPolyTree* level = this; level;) {
        if (level->looped)
            return true;
        CTreeNode* node = level->get(level->lastFound);
        level = node && node->isGroup() ? node->subtree : nullptr;
    }
    return false;
}

} // namespace Lists
