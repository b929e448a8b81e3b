#pragma once
// The typed configuration file: line-oriented text with sections in square
// brackets holding typed entries, named value lists ([DEFINITIONS]), key
// declarations with value templates ([KEY]) and include entries
// ([EXTERNAL], file = "name") read at their place. The file object is the
// root of a tree of sections, keys, groups and templates; every fault is
// collected as a message naming the line and the file, and reading goes on.
//
// One object parses at a time: all instances share the line splitter.

#include "container/lists.h"
#include "container/poly_tree.h"
#include "io/log.h"
#include "io/typed_config/data_node.h"
#include "io/typed_config/group_node.h"
#include "string/key_names.h"

#include <cstdint>

namespace Config {

class CConfigFile : public Lists::CPolyTree {
public:
    // Saved contexts of push and pop.
    static constexpr unsigned ContextStackSize = 256;
    // Files open at once through nested includes, the top-level file
    // included; a deeper include is reported and not read.
    static constexpr unsigned MaxIncludeDepth = 32;
    // Dotted components of a section header, and so the depth of the tree;
    // a longer header is reported and opens no section.
    static constexpr unsigned MaxHeaderComponents = 1000;

    std::int32_t error = 0;              // code of the last fault, 0 for none
    Lists::CStringList errors;           // every message, in order
    Lists::CStringList includeChain;     // including files whose reading is suspended, outermost first
    Lists::CPolyTree* context = nullptr; // subtree of the current section
    CString fileName = "<>";             // file being read
    CString errorContext;                // fileName when the last fault arose
    bool inExternal = false;
    bool inDefinitions = false;
    std::int32_t lineNumber = 0;
    Lists::CPolyTree* contextStack[ContextStackSize] = {};
    std::uint32_t stackTop = 0; // used slots of contextStack
    bool lookupFailed = false;  // the last typed getter returned its default

    CConfigFile();
    ~CConfigFile() override;

    // The number of top-level nodes stays reachable beside count(path).
    using Lists::CPolyTree::count;

    // The line splitter shared by every instance, built on first use.
    static Lists::CStringList& div();

    // Back to a constructed object's state, apart from errorContext,
    // lineNumber and lookupFailed.
    void reset();
    // Reads a file at top level; true when no fault is recorded at its end.
    // An object with a recorded fault reads nothing until reset.
    bool import(const char* path);
    // Reads an include entry's file at this point, unless it is being read
    // already (a loop) or the include depth is reached.
    void subImport(const CString& path);
    // Parses one line: 0 after an empty line or a header, -3 for an entry
    // before any header, else the current error code. A line holding a NUL
    // byte is reported and does not apply.
    int parseLine(const CString& line);

    int getError() const { return error; }
    CString getErrorContext() const { return errorContext; }
    // The last fault arose while no file was read (a missing top-level file).
    bool primaryFileNotFound() const;
    // "(no errors)", or " (0) first\n (1) second...".
    CString listErrors() const;
    // Operator text of the key or group at the dotted path, else "".
    CString getOperator(const CString& path);
    // 1-based position, among the sub-sections named subName, of the first
    // one holding the key subKeyName = subKeyValue, within the sections at
    // path holding keyName = keyValue; 0 (and lookupFailed) when none.
    unsigned getIndexOfSubGroup(const CString& path, const CString& keyName, const CString& keyValue,
                                const CString& subName, const CString& subKeyName,
                                const CString& subKeyValue);

    // Lookups by dotted path from the root. The type texts are "Default"
    // (a section), "Key", "Group" and "Template".
    bool defined(const CString& path);
    bool defined(const CString& path, const CString& type);
    // The node's type text (owned by the node), null when there is none.
    const char* getType(const CString& path);
    Lists::CTreeNode* getType(const CString& path, const CString& type);
    Lists::CKeyNode* getKey(const CString& path);
    CGroupNode* getGroup(const CString& path);
    CDataNode* getData(const CString& path);

    // Values of key nodes. getString leaves lookupFailed alone; the others
    // set it when they return the default and clear it otherwise. getBool
    // starts from the default, so "TOGGLE" gives its inverse.
    CString getString(const CString& path, const CString& fallback);
    int getInt(const CString& path, int fallback);
    unsigned getUnsigned(const CString& path, unsigned fallback);
    float getFloat(const CString& path, float fallback);
    bool getBool(const CString& path, bool fallback);
    Key::Name getKey(const CString& path, Key::Name fallback);

    // Same-named nodes at the level the path leads to.
    unsigned count(const CString& path);
    // Makes the subtree of the n-th (from 0) section of that name current,
    // or no section when there is none.
    void select(const CString& path, unsigned n);
    // The context stack. push is false when the stack is full and pop false
    // when it is empty; neither changes anything then.
    bool push();
    bool pop();

private:
    void fault(int code, const CString& message);
    CString suffix() const;
    void readFile(const char* path);
    void parseEntry(const CString& name, const CString& operatorText, const CString& value);
};

// "(included from 'last entry')", or "" for an empty chain.
CString makePath(Lists::CStringList& chain);
// A copy with every tab replaced by a blank.
CString killTabs(const CString& text);

// The configuration's log, bound to "configuration.log"; nothing writes to
// it, so the file is never created. Built on first use.
CLog& logfile();

} // namespace Config

// The program's typed configuration, built empty on first use and
// destroyed at exit.
Config::CConfigFile& config();
