#pragma once
// Splitting a text into pieces at a separator, and joining pieces with one.
//
// A piece starts at the text's start and after every separator: empty pieces
// between two separators or at the start are kept, a separator at the very
// end adds no empty piece, and the empty text has no piece. The array is
// resized only when the piece count differs from its length; otherwise its
// elements are overwritten in place. An empty separator string makes the
// whole text the one element, also when the text is empty. A null text or
// separator, or a NUL separator character, leaves the array unchanged. A text
// is read up to its first NUL.

#include "container/array.h"
#include "string/str_class.h"
#include "string/string_template.h"

void explode(char separator, const char* text, CArray<CString>& pieces);
void explode(char separator, const CString& text, CArray<CString>& pieces);
// The separator is its first separatorLength characters (fewer when it ends
// before).
void explode(const char* separator, unsigned separatorLength, const char* text, CArray<CString>& pieces);
void explode(const char* separator, const char* text, CArray<CString>& pieces);
void explode(const char* separator, const CString& text, CArray<CString>& pieces);
void explode(const CString& separator, const CString& text, CArray<CString>& pieces);

// The same into shared strings; every piece gets a block of its own, except
// that an empty separator leaves a shared-string text whole in one element
// that shares its block.
void explode(char separator, const char* text, CArray<CStringTemplate<char>>& pieces);
void explode(char separator, const CStringTemplate<char>& text, CArray<CStringTemplate<char>>& pieces);
void explode(const char* separator, const char* text, CArray<CStringTemplate<char>>& pieces);
void explode(const char* separator, unsigned separatorLength, const CStringTemplate<char>& text,
             CArray<CStringTemplate<char>>& pieces);
void explode(const char* separator, const CStringTemplate<char>& text, CArray<CStringTemplate<char>>& pieces);
void explode(const CStringTemplate<char>& separator, const CStringTemplate<char>& text,
             CArray<CStringTemplate<char>>& pieces);

// The pieces' texts in order with the separator between each two; an empty
// array gives the empty string.
CString implode(char separator, const CArray<CString>& pieces);
CString implode(const CString& separator, const CArray<CString>& pieces);
