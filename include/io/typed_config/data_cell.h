#pragma once
// The value of one field of a record, set up from its template: a single
// value, one value per key of the definition, one choice or a list of
// choices. A cell presents its value as rows for an editor, and writes and
// reads it as a binary record (no header or tag: a record is read back only
// by a cell over an equal template).
//
// The template is not owned and must outlive the cell. Multikey and
// selection cells edit the template's definition, which all cells over that
// template share. A cell over a faulty template (see CDataNode::isFaulty)
// holds nothing: it has one row, lists "", and saves and loads nothing.

#include "io/typed_config/data_node.h"

#include <cstdint>
#include <cstdio>

namespace Config {

class CDataCell {
public:
    CDataNode* dataNode;             // the template; not owned
    CDataElement* element = nullptr; // simple fields; owned
    CGroupNode* values = nullptr;    // multikey and multiselection fields; owned, named "DataCell"
    std::uint32_t selected = 0;      // selection fields: index into the definition
    bool appendable = false;         // the last row is "<append new>"
    std::int32_t address = -1;       // file position of the last save (-1 beyond 2 GiB)

    explicit CDataCell(CDataNode* node);
    CDataCell(const CDataCell&) = delete;
    CDataCell& operator=(const CDataCell&) = delete;
    ~CDataCell();

    void setupData();

    // Rows: the values (plus the append row when appendable), else 1.
    unsigned rowCount() const;
    bool stringInput() const;
    unsigned activeCount() const;
    // Three bytes: appendable + 1, kind + 1, type + 1 (FormatTypeUndefined
    // for a type that is none of the four).
    CString format() const;

    // Editing by row. Each returns false when it does not apply or the row
    // is out of range, and then changes nothing.
    // Steps a choice by delta (below 0 goes to the last entry, past the last
    // to the first) or flips a bool.
    bool strafe(char delta, unsigned row);
    // On the append row adds a default row; elsewhere flips a bool.
    bool hit(unsigned row);
    // Sets a simple or multikey value from text; on the append row of an
    // open multikey adds a key made from text.
    bool fetchInput(const CString& text, unsigned row);
    // Removes the last row of an appendable cell.
    bool drop();
    // Takes the definition's last active entry into *out.
    bool popActive(CString* out);

    CString list() const;
    CString listRow(unsigned row) const;
    CString listFull() const;

    // Records address and writes the record. False, with nothing written,
    // for a faulty template or a choice, key or value list that does not
    // fit the definition (it could not be read back). A short write is fatal.
    bool save(std::FILE* f);
    // Reads a record into the cell. False on a truncated or damaged record,
    // a count the rest of the file cannot hold, or a number choice that
    // matches no entry (after the warning box); the cell keeps its values
    // then. A string choice that matches nothing throws "unable to find
    // string ..." and leaves the value read as the definition's last entry.
    // Surplus values of a fixed multikey record are skipped.
    bool load(std::FILE* f);
    // Appends an entry read from f to the definition; false when there is
    // no definition, it has no data type, or the read fails.
    bool append(std::FILE* f);
    // The same; a string entry is then set to its text without enclosing
    // double quotes, followed by "//" and suffix.
    bool append(std::FILE* f, const CString& suffix);

private:
    eFieldKind effectiveKind() const;
    bool isAppendRow(unsigned row) const;
    CString definitionText(std::int64_t index) const;
};

// Positions f at the record whose position is entry n of the address table
// at the end of the file (entry 0 is the last 4 bytes), then offset bytes
// further. False when the table entry or the position it names lies
// outside the file.
bool seekPos(unsigned n, std::FILE* f);
bool seekPos(unsigned n, std::FILE* f, long offset);

} // namespace Config
