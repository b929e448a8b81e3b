#pragma once
// A streaming XML reader driven by rules. It reads a file tag by tag through
// a 4096-byte window and matches each element against a tree of rules by
// element name: a rule per element name below its parent's rule, with a flag
// asking for the element's text and an enter and a leave callback. Elements
// no rule matches go to one optional catch-all callback. Each element is
// handed to the callbacks as a short-lived node that is destroyed when the
// element closes, so memory holds only the open elements, one tag and one
// text.
//
// Its tag syntax is stricter than the document reader's: attribute values
// must be quoted right after '=', and a mapped element must be closed by its
// own name. Rules and the catch-all persist from scan to scan; the scanner
// owns every rule made by map. Single-threaded; callbacks run on the scanning
// thread.

#include "container/hashtable.h"
#include "container/linked_list.h"
#include "container/vector.h"
#include "io/xml/node.h"
#include "string/str_class.h"
#include "string/string_buffer.h"

#include <cstdio>

namespace XML {

class CScanner;
class CScannerRule;
struct TScannerNode;

using TScannerCallback = void (*)(TScannerNode* node);

// An element during a scan; valid until its element closes.
struct TScannerNode {
    CStringMappedList<TAttribute> attributes; // only for elements a rule matched
    CString text;                             // decoded; only when text is read
    TScannerNode* parent = nullptr;           // the enclosing element or the document level
    CScannerRule* rule = nullptr;             // null for an unmapped element
};

// A rule: its table maps child element names to rules it does not own.
class CScannerRule : public CHashTable<CScannerRule*> {
public:
    CScanner* scanner;
    CString name;
    bool readText;
    TScannerCallback enter; // after the start tag (and the text) are read
    TScannerCallback leave; // when the element closes

    CScannerRule(const CString& name, CScanner* scanner, bool readText, TScannerCallback enter,
                 TScannerCallback leave);

    // The child rule of that name with the flag and callbacks set; made (and
    // owned by the scanner) when missing. A rule shared by several parents
    // changes for all of them.
    CScannerRule* map(const CString& childName, bool readText, TScannerCallback enter,
                      TScannerCallback leave);
    // Enters an existing rule as a child under its own name (also below
    // itself, for recursive documents).
    CScannerRule* map(CScannerRule* rule);
    // Remove the child entry; the rule stays with the scanner. False when
    // there was none.
    bool unmap(CScannerRule* rule);
    bool unmap(const CString& childName);
};

class CScanner : public CScannerRule {
public:
    static constexpr unsigned WindowSize = 4096;

    CVector<CScannerRule> rules;       // every rule made through map
    TScannerCallback except = nullptr; // for every element no rule matches

    CScanner();

    void setExcept(TScannerCallback callback) { except = callback; }

    // Scans the file. False on failure, with the reason in the error text
    // ("Unable to open file '...'", "Empty or non XML file.", "Unexpected
    // end of file.", a closing tag or attribute message, "NUL byte in the
    // file." for a tag or a read text holding one). The error text is
    // not cleared by a scan and is meaningful only after a false result.
    bool scan(const CString& fileName);

    const CString& errorStr() const { return errorText; }
    const CString& getError() const { return errorText; }

    // Window operations over an open file. read: moves the input up to the
    // next c into out and consumes the c; false at the end of the file (out
    // then holds the rest). skip(c): discards up to and including the next c.
    // skip(text): discards up to the next occurrence of text, also one that
    // spans two fills, and consumes its first character.
    bool read(char c, CStringBuffer& out, std::FILE* file);
    bool skip(char c, std::FILE* file);
    bool skip(const char* text, std::FILE* file);

private:
    char buffer[WindowSize];
    unsigned bufferPosition = 0;
    unsigned bufferFill = 0; // unread bytes end here
    CString errorText;

    bool refill(std::FILE* file);
};

} // namespace XML
