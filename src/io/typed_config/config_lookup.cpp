// Lookups by dotted path, typed getters and the current-section stack of
// typed configuration files.
#include "io/typed_config/config_file.h"

#include "string/converter.h"

namespace Config {

namespace {

// Matches the node's type text against the tag, and passes a null node through as null.
template <typename Node> Node* ofType(Lists::CTreeNode* node, const char* type) {
    return node && node->type == type ? static_cast<Node*>(node) : nullptr;
}

} // namespace

bool CConfigFile::defined(const CString& path) {
    return resolve(path.c_str(), false) != nullptr;
}

bool CConfigFile::defined(const CString& path, const CString& type) {
    return getType(path, type) != nullptr;
}

// The pointer refers to the node's own type text and stays valid only while the node lives.
const char* CConfigFile::getType(const CString& path) {
    Lists::CTreeNode* node = resolve(path.c_str(), false);
    return node ? node->type.c_str() : nullptr;
}

Lists::CTreeNode* CConfigFile::getType(const CString& path, const CString& type) {
    Lists::CTreeNode* node = resolve(path.c_str(), false);
    return node && node->type == type ? node : nullptr;
}

Lists::CKeyNode* CConfigFile::getKey(const CString& path) {
    return ofType<Lists::CKeyNode>(resolve(path.c_str(), false), "Key");
}

CGroupNode* CConfigFile::getGroup(const CString& path) {
    return ofType<CGroupNode>(resolve(path.c_str(), false), "Group");
}

// Data nodes carry the type tag "Template", not "Data".
CDataNode* CConfigFile::getData(const CString& path) {
    return ofType<CDataNode>(resolve(path.c_str(), false), "Template");
}

// Only keys and groups carry an operator. Any other node, or no node, gives an empty text.
CString CConfigFile::getOperator(const CString& path) {
    Lists::CTreeNode* node = resolve(path.c_str(), false);
    if (Lists::CKeyNode* key = ofType<Lists::CKeyNode>(node, "Key"))
        return key->operatorText;
    if (CGroupNode* group = ofType<CGroupNode>(node, "Group"))
        return group->operatorText;
    return CString();
}

// The fallback is returned both when the path is missing and when it names something other than a
// key.
CString CConfigFile::getString(const CString& path, const CString& fallback) {
    const Lists::CKeyNode* key = getKey(path);
    return key ? key->value : fallback;
}

namespace {

// The converted value of a key's text, or the fallback; failed tells which.
template <typename T, typename Convert>
T convertKey(const Lists::CKeyNode* key, T fallback, bool& failed, Convert convert) {
    // failed is cleared only on a successful conversion. The converter starts from the fallback,
    // so a partial conversion is never returned.
    failed = true;
    T value = fallback;
    if (key && convert(key->value.c_str(), value)) {
        failed = false;
        return value;
    }
    return fallback;
}

} // namespace

// lookupFailed records whether this getter fell back, and each typed getter overwrites it.
int CConfigFile::getInt(const CString& path, int fallback) {
    return convertKey(getKey(path), fallback, lookupFailed,
                      [](const char* text, int& value) { return convertToInt(text, value); });
}

unsigned CConfigFile::getUnsigned(const CString& path, unsigned fallback) {
    return convertKey(getKey(path), fallback, lookupFailed,
                      [](const char* text, unsigned& value) { return convertToUnsigned(text, value); });
}

float CConfigFile::getFloat(const CString& path, float fallback) {
    return convertKey(getKey(path), fallback, lookupFailed,
                      [](const char* text, float& value) { return convertToFloat(text, value); });
}

bool CConfigFile::getBool(const CString& path, bool fallback) {
    return convertKey(getKey(path), fallback, lookupFailed,
                      [](const char* text, bool& value) { return convertToBool(text, value); });
}

Key::Name CConfigFile::getKey(const CString& path, Key::Name fallback) {
    return convertKey(getKey(path), fallback, lookupFailed,
                      [](const char* text, Key::Name& value) { return convertToKey(text, value); });
}

unsigned CConfigFile::count(const CString& path) {
    return countInstances(path.c_str(), false);
}

void CConfigFile::select(const CString& path, unsigned n) {
    Lists::CTreeNode* node = resolveInstance(path.c_str(), n, true);
    // The context becomes null when no n-th instance exists or when it has no subtree.
    context = node && node->subtree ? node->subtree : nullptr;
}

bool CConfigFile::push() {
    // The stack holds ContextStackSize entries. push reports false when full and pop when empty,
    // leaving the context unchanged.
    if (stackTop >= ContextStackSize)
        return false;
    contextStack[stackTop++] = context;
    return true;
}

bool CConfigFile::pop() {
    if (!stackTop)
        return false;
    context = contextStack[--stackTop];
    return true;
}

unsigned CConfigFile::getIndexOfSubGroup(const CString& path, const CString& keyName, const CString& keyValue,
                                         const CString& subName, const CString& subKeyName,
                                         const CString& subKeyValue) {
    // The tree's search cursor is saved and restored on every exit, so a caller's ongoing search
    // is not disturbed.
    lookupFailed = false;
    const std::uint32_t savedLastFound = lastFound;
    const std::uint32_t savedSearchStart = searchStart;
    const bool savedLooped = looped;
    const auto restore = [&] {
        lastFound = savedLastFound;
        searchStart = savedSearchStart;
        looped = savedLooped;
    };
    resetCursor();

    const auto holdsKey = [](Lists::CPolyTree* level, const CString& name, const CString& value) {
        for (unsigned i = 0; i < unsigned(*level); ++i) {
            const Lists::CKeyNode* key = ofType<Lists::CKeyNode>(level->get(i), "Key");
            if (key && key->name == name && key->value == value)
                return true;
        }
        return false;
    };

    const CString stepping = "^" + path;
    // Each pass resolves the same "^" path. The loop ends only on a null result or once looped is
    // set.
    for (;;) {
        Lists::CTreeNode* node = resolve(stepping.c_str(), false);
        // The search wrapping around means every match has been seen.
        if (!node || looped)
            break;
        Lists::CPolyTree* level = node->subtree;
        if (!level || !holdsKey(level, keyName, keyValue))
            continue;
        // The position is 1-based among subgroups named subName within the matching level. If the
        // third such group holds the key, the result is 3. A result of 0, with lookupFailed set,
        // means no match.
        unsigned position = 1;
        for (unsigned i = 0; i < unsigned(*level); ++i) {
            Lists::CTreeNode* sub = level->get(i);
            if (!sub->isGroup() || sub->name != subName)
                continue;
            if (holdsKey(sub->subtree, subKeyName, subKeyValue)) {
                restore();
                return position;
            }
            ++position;
        }
    }
    restore();
    lookupFailed = true;
    return 0;
}

} // namespace Config
