// Append buffer and splitting against the standard library doing the same
// work: CStringBuffer appends vs std::string::append (both end with one
// string of the whole text), explode vs a std::string_view split into owned
// std::string pieces. Split fields are short (std::string keeps them without
// allocating) or long (both allocate per piece).

#include "string/explode.h"
#include "string/str_class.h"
#include "string/string_buffer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// 13 characters; with the newline each piece adds 14 bytes, the figure used for throughput.
const char* const piece = "uniform vec4 ";

void BM_StringBufferAppend(benchmark::State& state) {
    const int pieces = int(state.range(0));
    for (auto _ : state) {
        // Given 1024, the same figure the baseline reserves.
        CStringBuffer buffer(1024);
        for (int i = 0; i < pieces; ++i)
            buffer << piece << StrStream::nl;
        // Timing includes turning the buffer into one CString, as the baseline also ends with one
        // string.
        CString text = buffer.toString();
        benchmark::DoNotOptimize(text.c_str());
    }
    state.SetBytesProcessed(state.iterations() * pieces * 14);
}

void BM_StdStringAppend_Baseline(benchmark::State& state) {
    const int pieces = int(state.range(0));
    for (auto _ : state) {
        std::string text;
        text.reserve(1024);
        for (int i = 0; i < pieces; ++i)
            text.append(piece).append(1, '\n');
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * pieces * 14);
}

// Every field ends with a comma, the last one included; numbers cycle through 0 to 999, so count 3
// with short fields gives "field0,field1,field2," and a long field looks like
// "a_much_longer_field_7,".
std::string fields(int count, bool longFields) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (longFields ? "a_much_longer_field_" : "field") + std::to_string(i % 1000) + ",";
    return text;
}

void BM_Explode(benchmark::State& state) {
    // The generated text becomes a CString once, outside the loop.
    const CString text(fields(int(state.range(0)), state.range(1) != 0).c_str());
    for (auto _ : state) {
        CArray<CString> pieces;
        explode(',', text, pieces);
        benchmark::DoNotOptimize(pieces.data);
    }
    state.SetBytesProcessed(state.iterations() * text.Length());
}

void BM_StringViewSplit_Baseline(benchmark::State& state) {
    const std::string text = fields(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        std::vector<std::string> pieces;
        const std::string_view view(text);
        std::size_t start = 0;
        // The trailing comma leaves start equal to the text's size, so the loop ends without an
        // empty last piece.
        while (start < view.size()) {
            const std::size_t found = view.find(',', start);
            const std::size_t end = found == std::string_view::npos ? view.size() : found;
            // Each piece is copied into its own std::string, matching explode's owned pieces.
            pieces.emplace_back(view.substr(start, end - start));
            if (found == std::string_view::npos)
                break;
            start = found + 1;
        }
        benchmark::DoNotOptimize(pieces.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

BENCHMARK(BM_StringBufferAppend)->Arg(100)->Arg(10000);
BENCHMARK(BM_StdStringAppend_Baseline)->Arg(100)->Arg(10000);
// Arguments are the field count and whether fields are long; long fields run at 10000 only.
BENCHMARK(BM_Explode)->ArgNames({"fields", "long"})->Args({100, 0})->Args({10000, 0})->Args({10000, 1});
BENCHMARK(BM_StringViewSplit_Baseline)
    ->ArgNames({"fields", "long"})
    ->Args({100, 0})
    ->Args({10000, 0})
    ->Args({10000, 1});

BENCHMARK_MAIN();
