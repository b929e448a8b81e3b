#pragma once
// A typed value list of the configuration tree (type text "Group"): owned
// data elements in order, all of one data type. Built from the braced value
// lists of a configuration text or with a count of default values; used as
// the keys or choices of a template and as a data cell's own values.

#include "container/lists.h"
#include "container/vector.h"
#include "io/typed_config/data_element.h"
#include "io/typed_config/data_types.h"

#include <cstdint>
#include <cstdio>

namespace Config {

class CGroupNode : public Lists::CTreeNode, public CVector<CDataElement> {
public:
    // indexSeekLast found no earlier entry equal to the last one.
    static constexpr unsigned NotFound = 0xFFFFFFFFu;

    eDataType type = DataUndefined; // shadows the tree node's type text
    bool open = false;
    CString operatorText;

    // Parses a value list (the text between the braces) into the group; see
    // solve. code is written only when a fault is found.
    CGroupNode(const CString& name, const CString& operatorText, const CString& text, int& code,
               Lists::CStringList& errors, Lists::CPolyTree* root);
    CGroupNode(const CString& name, const CString& text, int& code, Lists::CStringList& errors,
               Lists::CPolyTree* root);
    // count default values of the type.
    CGroupNode(const CString& name, const CString& operatorText, unsigned count, eDataType type);
    CGroupNode(const CString& name, unsigned count, eDataType type);
    ~CGroupNode() override;

    // Value list: comma-separated entries that are quoted strings, ints,
    // floats, boolean words, "(NAME)" references to a group NAME of the
    // root's "definitions" section, or "open TYPE". Every fault appends a
    // message to errors and sets code (-4 mismatch, -5 untypable, -7 missing
    // definition); the list goes on and keeps what was accepted.
    void solve(const CString& text, int& code, Lists::CStringList& errors, Lists::CPolyTree* root);

    // Reads with defaults; an index out of range gives "" or the default.
    CString getAsString(unsigned i) const;
    CString getString(unsigned i) const { return getAsString(i); }
    int getInt(unsigned i, int fallback) const;
    float getFloat(unsigned i, float fallback) const;
    bool getBool(unsigned i, bool fallback) const;

    // Writes. The text forms return false and change nothing when the text
    // does not convert; the typed appends throw "trying to append ..." on a
    // group of another type.
    bool setAsString(const CString& text, unsigned i);
    bool addAsString(const CString& text);
    void addEmpty();
    void addInt(int value);
    void addFloat(float value);
    void addBool(bool value);
    void addString(const CString& value);

    // Active entries: string entries beginning with "__" (any case).
    bool isActive(unsigned i) const;
    unsigned activeCount() const;
    // Takes out the last entry when it is active and returns its text
    // without the marker; "" and no change otherwise.
    CString popActive();

    // Finds the earliest entry equal to the last one, removes the last one
    // and returns the hit's index. Numbers compare their value bytes; on no
    // hit a warning box is shown, the last entry removed and NotFound
    // returned. Strings try the whole text, then the part behind the first
    // "//", then the part before it; on no hit the last entry stays and the
    // library exception "unable to find string ..." is thrown. An empty
    // group gives NotFound.
    unsigned indexSeekLast();

    // Binary transfers at the file's position. save and loadUpdate need a
    // valid index (false for loadUpdate otherwise); load appends a value
    // read from the file. The loads return false on a short or malformed
    // read and then change nothing.
    void save(unsigned i, std::FILE* f) const;
    bool loadUpdate(unsigned i, std::FILE* f);
    bool load(std::FILE* f);

    // "name(count) [type]", then one line per entry, then "(...)" if open.
    CString list(const CString& indent) override;

private:
    void appendChecked(eDataType wanted, const char* word, const char* function, unsigned line,
                       CDataElement* element);
    void removeLast();
};

} // namespace Config
