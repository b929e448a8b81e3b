// CString construction, copy, concatenation and comparison against
// std::string. Appending in a loop shows the exact-size design's quadratic
// cost; long texts are meant to be assembled in a buffer instead.
#include "string/str_class.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 10 characters, short enough for the small-string storage of common std::string implementations,
// against a long text that needs heap storage there.
const char* const shortText = "config.ini";
const char* const longText = "The quick brown fox jumps over the lazy dog and keeps running along the river.";

void BM_Construct_CString(benchmark::State& state) {
    // Argument 0 picks the short text, 1 the long one.
    const char* source = state.range(0) ? longText : shortText;
    for (auto _ : state) {
        CString s(source);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_Construct_CString)->Arg(0)->Arg(1);

void BM_Construct_Baseline_std_string(benchmark::State& state) {
    const char* source = state.range(0) ? longText : shortText;
    for (auto _ : state) {
        std::string s(source);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_Construct_Baseline_std_string)->Arg(0)->Arg(1);

void BM_Copy_CString(benchmark::State& state) {
    // The source is made once, outside the loop, so only the copy is timed.
    const CString source(state.range(0) ? longText : shortText);
    for (auto _ : state) {
        CString s(source);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_Copy_CString)->Arg(0)->Arg(1);

void BM_Copy_Baseline_std_string(benchmark::State& state) {
    const std::string source(state.range(0) ? longText : shortText);
    for (auto _ : state) {
        std::string s(source);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_Copy_Baseline_std_string)->Arg(0)->Arg(1);

void BM_Join_CString(benchmark::State& state) {
    const CString a("section."), b("key_name");
    for (auto _ : state) {
        // Three operator+ calls in a row, each making an intermediate string, ending in
        // "section.key_name=x".
        CString s = a + b + "=" + 'x';
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_Join_CString);

void BM_Join_Baseline_std_string(benchmark::State& state) {
    const std::string a("section."), b("key_name");
    for (auto _ : state) {
        std::string s = a + b + "=" + 'x';
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_Join_Baseline_std_string);

void BM_AppendLoop_CString(benchmark::State& state) {
    // Each append adds 5 characters, so 10000 appends end with a 50000-character string.
    const int appends = int(state.range(0));
    for (auto _ : state) {
        CString s;
        for (int i = 0; i < appends; ++i)
            s += "word ";
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AppendLoop_CString)->Arg(100)->Arg(1000)->Arg(10000);

void BM_AppendLoop_Baseline_std_string(benchmark::State& state) {
    const int appends = int(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < appends; ++i)
            s += "word ";
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_AppendLoop_Baseline_std_string)->Arg(100)->Arg(1000)->Arg(10000);

void BM_Compare_CString(benchmark::State& state) {
    const CString a(longText), b(longText), c("The quick brown fox jumps over the lazy cat");
    for (auto _ : state) {
        // Equal texts have to be compared over their full length.
        benchmark::DoNotOptimize(a == b);
        // a and c first differ at index 40, 'd' against 'c', so a < c is false.
        benchmark::DoNotOptimize(a < c);
        // The C string differs from a in its first character and in length.
        benchmark::DoNotOptimize(a == "config.ini");
    }
}
BENCHMARK(BM_Compare_CString);

void BM_Compare_Baseline_std_string(benchmark::State& state) {
    const std::string a(longText), b(longText), c("The quick brown fox jumps over the lazy cat");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a == b);
        benchmark::DoNotOptimize(a < c);
        benchmark::DoNotOptimize(a == "config.ini");
    }
}
BENCHMARK(BM_Compare_Baseline_std_string);

} // namespace

BENCHMARK_MAIN();
