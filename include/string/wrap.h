#pragma once
// Breaking a text into lines that fit a width, measured by the caller's
// function (characters, or pixels of a font). White space becomes blanks;
// a line breaks after its last blank, dropping that blank, and a word longer
// than a line is cut. Lines never begin with a blank. A line is complete
// once its width reaches `width`, so a text exactly `width` wide stays one line.
//
// `lines` is resized only when the line count differs from its length. A null
// text or measure, or a width of 0 or less, leaves it unchanged.

#include "container/array.h"
#include "string/str_class.h"

// measure(from, to) gives the width of the characters from `from` up to, not
// including, `to`, and grows with `to`.
template <typename T>
void twrap(const char* text, T width, T (*measure)(const char* from, const char* to), CArray<CString>& lines);

void wrap(const char* text, unsigned width, unsigned (*measure)(const char* from, const char* to),
          CArray<CString>& lines);
// Width in characters.
void wrap(const char* text, unsigned width, CArray<CString>& lines);
// Widths as float, for proportional fonts.
void wrapf(const char* text, float width, float (*measure)(const char* from, const char* to),
           CArray<CString>& lines);

// The number of characters from `from` up to, not including, `to`.
unsigned genericLengthFunction(const char* from, const char* to);

extern template void twrap<unsigned>(const char*, unsigned, unsigned (*)(const char*, const char*),
                                     CArray<CString>&);
extern template void twrap<float>(const char*, float, float (*)(const char*, const char*), CArray<CString>&);
