// The extension list: splitting a driver's extension string into the sorted
// list, and the two listings, against the baseline of the earlier code kept
// here: an insertion sort that copies every name it moves, and listings
// built one append at a time into a text that reallocates to its exact size
// on every append.
#include "engine/gl/extensions.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Two passes over the text. The first counts the words so the list is sized once. The second cuts
// out each word and insertion-sorts it into the filled prefix, copying every larger name one slot
// right. For "b a c", b lands at 0; then a copies b to slot 1 and takes slot 0; then c stays at
// slot 2.
void baselineDivide(Engine::CExtCont& list, CString text) {
    const char* s = text.c_str();
    const unsigned length = text.Length();
    unsigned words = 0;
    for (unsigned i = 0; i < length;) {
        while (i < length && isSeparator(s[i]))
            ++i;
        if (i == length)
            break;
        ++words;
        while (i < length && !isSeparator(s[i]))
            ++i;
    }
    list.resize(words);
    unsigned taken = 0;
    for (unsigned i = 0; i < length && taken < words;) {
        while (i < length && isSeparator(s[i]))
            ++i;
        unsigned start = i;
        while (i < length && !isSeparator(s[i]))
            ++i;
        // With separators already skipped, an empty word only happens at the end of the text.
        if (i == start)
            break;
        CString word(s + start, i - start);
        unsigned at = taken;
        while (at > 0 && list[at - 1] > word) {
            list[at] = list[at - 1];
            --at;
        }
        list[at] = word;
        ++taken;
    }
}

// Lays names out column-major. The row count is the name count divided by the columns, rounded up,
// and name k sits in column k / rows: for 7 names in 3 columns there are 3 rows, and the columns
// hold names 0-2, 3-5 and 6. Each column is as wide as its longest name plus 2. Every name is
// padded to that width one appended space at a time, and a columns value of 0 counts as 1.
CString baselineListColumns(const Engine::CExtCont& list, const CString& prefix, unsigned char columns) {
    const unsigned n = list.count();
    const unsigned columnCount = columns ? columns : 1;
    const unsigned rows = (n + columnCount - 1) / columnCount;
    CString text;
    // An empty list yields empty text, without even the prefix.
    if (!rows)
        return text;
    std::vector<unsigned> widths(columnCount, 0);
    for (unsigned k = 0; k < n; ++k) {
        unsigned& width = widths[k / rows];
        if (list[k].Length() + 2 > width)
            width = list[k].Length() + 2;
    }
    for (unsigned row = 0; row < rows; ++row) {
        text += prefix;
        for (unsigned column = 0; column < columnCount; ++column) {
            const unsigned k = column * rows + row;
            // Slots past the last name are left empty in their row.
            if (k >= n)
                continue;
            text += list[k];
            for (unsigned pad = list[k].Length(); pad < widths[column]; ++pad)
                text += ' ';
        }
        text += "\n";
    }
    return text;
}

// Joins names with ", " and starts a new line, again with the prefix, when the running width plus
// this name and its separator would pass maxWidth; 0 turns wrapping off. The running width ignores
// the prefix. A name of maxWidth - 1 characters or more wraps even at the start, leaving a line
// holding only the prefix.
CString baselineListExtensions(const Engine::CExtCont& list, const CString& prefix, unsigned maxWidth) {
    CString text = prefix;
    unsigned running = 0;
    for (unsigned i = 0; i < list.count(); ++i) {
        const unsigned length = list[i].Length();
        if (maxWidth && running + length + 2 > maxWidth) {
            text += "\n" + prefix;
            running = 0;
        }
        text += list[i];
        if (i + 1 < list.count())
            text += ", ";
        running += length + 2;
    }
    return text;
}

// count names of minLength to maxLength characters, in random order.
std::string namesText(unsigned count, unsigned minLength, unsigned maxLength, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
        // A name begins with "WGL_" when the draw is divisible by 5, otherwise with "GL_".
        std::string name = random() % 5 ? "GL_" : "WGL_";
        // A length no larger than the prefix leaves the bare prefix, which is never cut.
        const unsigned length = minLength + random() % (maxLength - minLength + 1);
        while (name.size() < length)
            name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz0123456789"[random() % 63];
        text += name + " ";
    }
    return text;
}

// The shape a fuzzer found: 232 names of 1 to 3 characters and one of 858,
// in one column: every row is padded to 860 characters, about 200 KB.
std::string longNameText() {
    // There are 233 names; the long one is "GL_" plus 855 letters, 858 characters. In one column
    // that makes the column 860 wide, so each of the 233 rows takes 2 + 860 + 1 characters,
    // 201,079 in all.
    std::string text =
        namesText(116, 1, 3, 64) + "GL_" + std::string(855, 'Q') + " " + namesText(116, 1, 3, 65);
    return text;
}

Engine::CExtCont dividedList(const std::string& text) {
    Engine::CExtCont list;
    list.divide(text.c_str());
    return list;
}

void BM_ListColumns_LongName(benchmark::State& state) {
    const Engine::CExtCont list = dividedList(longNameText());
    for (auto _ : state)
        benchmark::DoNotOptimize(list.listColumns("> ", 0));
}
BENCHMARK(BM_ListColumns_LongName)->Unit(benchmark::kMicrosecond);

void BM_ListColumns_LongName_Baseline_Appends(benchmark::State& state) {
    const Engine::CExtCont list = dividedList(longNameText());
    for (auto _ : state)
        benchmark::DoNotOptimize(baselineListColumns(list, "> ", 0));
}
BENCHMARK(BM_ListColumns_LongName_Baseline_Appends)->Unit(benchmark::kMicrosecond);

// Argument: the number of names divided.
void BM_Divide(benchmark::State& state) {
    // Seed 7 gives both divide benchmarks the same text for each count.
    const std::string text = namesText(unsigned(state.range(0)), 10, 40, 7);
    for (auto _ : state) {
        Engine::CExtCont list;
        list.divide(text.c_str());
        benchmark::DoNotOptimize(list.pointer());
    }
}
BENCHMARK(BM_Divide)->Arg(500)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_Divide_Baseline_InsertionSort(benchmark::State& state) {
    const std::string text = namesText(unsigned(state.range(0)), 10, 40, 7);
    for (auto _ : state) {
        Engine::CExtCont list;
        // The const char* is converted to the baseline's by-value CString, so that conversion is
        // timed too.
        baselineDivide(list, text.c_str());
        benchmark::DoNotOptimize(list.pointer());
    }
}
BENCHMARK(BM_Divide_Baseline_InsertionSort)->Arg(500)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// A driver-sized list: 500 names of 10 to 40 characters, in 3 columns and
// as a comma list wrapped at 80.
void BM_Listings_Realistic(benchmark::State& state) {
    const Engine::CExtCont list = dividedList(namesText(500, 10, 40, 7));
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.listColumns("  ", 3));
        benchmark::DoNotOptimize(list.listExtensions("  ", 80));
    }
}
BENCHMARK(BM_Listings_Realistic)->Unit(benchmark::kMicrosecond);

void BM_Listings_Realistic_Baseline_Appends(benchmark::State& state) {
    const Engine::CExtCont list = dividedList(namesText(500, 10, 40, 7));
    for (auto _ : state) {
        benchmark::DoNotOptimize(baselineListColumns(list, "  ", 3));
        benchmark::DoNotOptimize(baselineListExtensions(list, "  ", 80));
    }
}
BENCHMARK(BM_Listings_Realistic_Baseline_Appends)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
