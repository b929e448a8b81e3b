// Number texts and text-to-number readers against the C library and
// <charconv>. The texts are whole string objects on both sides: the
// baselines format into a buffer and make a std::string of it, as the
// library makes a CString.
#include "string/converter.h"
#include "string/number_format.h"
#include "string/str_class.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit in an int, so a plain
// negated literal would not have type int.
const std::vector<int> ints = {0, 7, -42, 1234, -98765, 2147483647, -2147483647 - 1, 31337, 65536, -1};
const std::vector<float> floats = {2.5f, -0.25f, 100.0f, 0.05f, 1.0f / 3.0f, 1234.5678f, 123456.7f, 1e10f};
// Every text here is in range for an int, INT_MAX being the largest.
const std::vector<std::string> intTexts = {"0", "7", "-42", "1234", "-98765", "2147483647", "31337", "65536"};
const std::vector<std::string> floatTexts = {"2.5", "-0.25", "100", "0.05", "0.33333", "1234.56774", "1e10"};

void BM_IntToStr(benchmark::State& state) {
    // i keeps counting and the modulo picks the input, so the iterations cycle through the list.
    // Every benchmark below follows the same pattern.
    size_t i = 0;
    for (auto _ : state) {
        CString s = IntToStr(ints[i++ % ints.size()]);
        // Handing the text pointer to DoNotOptimize keeps the conversion and the CString from
        // being dropped in each iteration.
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_IntToStr);

void BM_IntToStr_Baseline_snprintf(benchmark::State& state) {
    size_t i = 0;
    char buffer[32];
    for (auto _ : state) {
        // snprintf returns the length without the terminator. 32 bytes hold the longest value,
        // -2147483648, with room to spare.
        int n = std::snprintf(buffer, sizeof buffer, "%d", ints[i++ % ints.size()]);
        std::string s(buffer, std::size_t(n));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_IntToStr_Baseline_snprintf);

void BM_IntToStr_Baseline_to_chars(benchmark::State& state) {
    size_t i = 0;
    char buffer[32];
    for (auto _ : state) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, ints[i++ % ints.size()]);
        // to_chars writes no terminator; result.ptr marks the end, so the string is built from
        // that range.
        std::string s(buffer, result.ptr);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_IntToStr_Baseline_to_chars);

void BM_FloatToStr(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        CString s = FloatToStr(floats[i++ % floats.size()]);
        benchmark::DoNotOptimize(s.c_str());
    }
}
BENCHMARK(BM_FloatToStr);

void BM_FloatToStr_Baseline_snprintf(benchmark::State& state) {
    size_t i = 0;
    char buffer[64];
    for (auto _ : state) {
        // Five fixed decimals, as in the to_chars baseline, so the two baselines print the same
        // text. For example, 2.5 gives 2.50000 and 1e10 gives 10000000000.00000, which fits the
        // 64-byte buffer.
        int n = std::snprintf(buffer, sizeof buffer, "%.5f", double(floats[i++ % floats.size()]));
        std::string s(buffer, std::size_t(n));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_FloatToStr_Baseline_snprintf);

void BM_FloatToStr_Baseline_to_chars(benchmark::State& state) {
    size_t i = 0;
    char buffer[64];
    for (auto _ : state) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, floats[i++ % floats.size()],
                                    std::chars_format::fixed, 5);
        std::string s(buffer, result.ptr);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_FloatToStr_Baseline_to_chars);

void BM_extractInt(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(extractInt(intTexts[i++ % intTexts.size()].c_str()));
}
BENCHMARK(BM_extractInt);

// strtol needs the terminated text, while from_chars below takes an explicit range and needs no
// terminator.
void BM_extractInt_Baseline_strtol(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtol(intTexts[i++ % intTexts.size()].c_str(), nullptr, 10));
}
BENCHMARK(BM_extractInt_Baseline_strtol);

void BM_extractInt_Baseline_from_chars(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        const std::string& t = intTexts[i++ % intTexts.size()];
        int value = 0;
        // Errors are not checked; if a text did not parse, value would stay 0.
        std::from_chars(t.data(), t.data() + t.size(), value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_extractInt_Baseline_from_chars);

void BM_convertToInt(benchmark::State& state) {
    size_t i = 0;
    int value = 0;
    for (auto _ : state) {
        // Both the return value and value, written through the reference, are kept, so neither
        // result of the call can be dropped.
        benchmark::DoNotOptimize(convertToInt(intTexts[i++ % intTexts.size()].c_str(), value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_convertToInt);

// extractDouble and extractFloat read the same texts, and the baselines parse only as double.
void BM_extractDouble(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(extractDouble(floatTexts[i++ % floatTexts.size()].c_str()));
}
BENCHMARK(BM_extractDouble);

void BM_extractFloat(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(extractFloat(floatTexts[i++ % floatTexts.size()].c_str()));
}
BENCHMARK(BM_extractFloat);

void BM_extractDouble_Baseline_strtod(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtod(floatTexts[i++ % floatTexts.size()].c_str(), nullptr));
}
BENCHMARK(BM_extractDouble_Baseline_strtod);

void BM_extractDouble_Baseline_from_chars(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        const std::string& t = floatTexts[i++ % floatTexts.size()];
        double value = 0;
        // The default format is general, so the exponent in 1e10 is accepted, as it is by strtod.
        std::from_chars(t.data(), t.data() + t.size(), value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_extractDouble_Baseline_from_chars);

void BM_convertToFloat(benchmark::State& state) {
    size_t i = 0;
    float value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(convertToFloat(floatTexts[i++ % floatTexts.size()].c_str(), value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_convertToFloat);

} // namespace

BENCHMARK_MAIN();
