/*
 * Breaks a text into lines at the points where a caller-supplied measure between two pointers
 * reaches a given width. twrap does the work for both unsigned and float widths, and wrap and
 * wrapf only pick the type. genericLengthFunction, which counts bytes, is the default measure.
 * Lines break after blanks where possible, and inside a word only when that word alone reaches the
 * width.
 */
#include "string/wrap.h"

#include <string>
#include <vector>

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct Line {
    const char* from;
    const char* to;
};

} // namespace

template <typename T>
void twrap(const char* text, T width, T (*measure)(const char* from, const char* to),
           CArray<CString>& lines) {
    // A width no character fits would only yield empty lines.
    if (!text || !measure || !(width > T(0)))
        return;
    // All four blank kinds become spaces, so a newline or tab is only a break point and never
    // forces a new line.
    std::string copy(text);
    for (char& c : copy)
        if (isWhiteSpace(c))
            c = ' ';
    const char* const end = copy.data() + copy.size();

    std::vector<Line> found;
    const char* lineStart = copy.data();
    const char* breakPoint = lineStart; // just after the line's last blank
    for (const char* scan = lineStart; scan < end; ++scan) {
        // Every line holds at least one character, so each one ends in
        // progress whatever the measure says.
        if (scan > lineStart && measure(lineStart, scan) >= width) {
            if (breakPoint == lineStart) {
                // No blank in the line: cut the word where it reaches the width.
                const char* cut = lineStart + 1;
                while (cut < scan && measure(lineStart, cut) < width)
                    ++cut;
                found.push_back({lineStart, cut});
                breakPoint = cut;
            } else {
                // The blank just before breakPoint is left out of the line.
                found.push_back({lineStart, breakPoint - 1});
            }
            lineStart = breakPoint;
        }
        if (*scan == ' ') {
            breakPoint = scan + 1;
            // Blanks at the start of a line are skipped, not kept.
            if (scan == lineStart)
                lineStart = breakPoint;
        }
    }
    if (lineStart < end)
        found.push_back({lineStart, end});

    const unsigned count = static_cast<unsigned>(found.size());
    // Resized only when the count differs; every entry is then assigned, so an empty text leaves
    // lines empty.
    if (count != lines.length())
        lines.resize(count);
    for (unsigned i = 0; i < count; ++i)
        lines[i] = CString(found[i].from, static_cast<unsigned>(found[i].to - found[i].from));
}

template void twrap<unsigned>(const char*, unsigned, unsigned (*)(const char*, const char*),
                              CArray<CString>&);
template void twrap<float>(const char*, float, float (*)(const char*, const char*), CArray<CString>&);

void wrap(const char* text, unsigned width, unsigned (*measure)(const char* from, const char* to),
          CArray<CString>& lines) {
    twrap<unsigned>(text, width, measure, lines);
}

void wrap(const char* text, unsigned width, CArray<CString>& lines) {
    twrap<unsigned>(text, width, genericLengthFunction, lines);
}

void wrapf(const char* text, float width, float (*measure)(const char* from, const char* to),
           CArray<CString>& lines) {
    twrap<float>(text, width, measure, lines);
}

unsigned genericLengthFunction(const char* from, const char* to) {
    return static_cast<unsigned>(to - from);
}
