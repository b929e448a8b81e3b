#pragma once
// Which names the writer can put into a tag so that the reader takes them
// back unchanged. The writer puts an element name right after "<" and after
// "</", and an attribute name between a blank and "=\""; the reader cuts a
// name at a blank, '=', '>' or "/>" outside quotes, and looks at the first
// characters after "<" for "?", "!--" and "/".

#include "string/str_class.h"

namespace XML {

class CNode;

bool isWritableElementName(const char* name, unsigned length);
bool isWritableAttributeName(const char* name, unsigned length);

// True when every element and attribute name below node (node's own ones
// not included) is writable; otherwise false with the first bad one named in
// reason.
bool checkNamesBelow(const CNode& node, CString& reason);

} // namespace XML
