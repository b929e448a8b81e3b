#pragma once
// How one line of a configuration file is taken apart: its comments, what a
// mode or section line opens, and the splitter of attribute lines. The
// reader takes every line it reads through these steps; the writer takes
// every line it writes through them too, to know it reads back as meant.

#include "container/lists.h"
#include "string/str_class.h"
#include "string/string_buffer.h"

namespace Config::LineSyntax {

// Removes the comments of one line into line. inBlock carries an open "/*"
// from line to line; the removed texts are appended to comments, each after
// a blank (a buffer, since a run of comment lines can grow long). Markers
// inside a quoted run that closes on the line are text. Returns whether the
// line held any comment.
bool removeComments(const CString& raw, CString& line, bool& inBlock, CStringBuffer& comments);

// The mode and the section that a line opens, from the line without its
// comments, trimmed; both empty for an attribute line.
void opening(const CString& trimmed, CString& mode, CString& section);

// Sets up the splitter of attribute lines.
void configureTokenizer(Lists::CStringList& tokenizer);

// Replaces the tokenizer's entries by those of an attribute line; returns
// their count.
unsigned splitAttribute(Lists::CStringList& tokenizer, const CString& line);

} // namespace Config::LineSyntax
