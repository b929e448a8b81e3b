// Reading counted serial forms: what a damaged count costs against a
// well-formed form of the same size, and what a large well-formed read
// costs, with steps that grow with what arrives against the baseline of
// fixed 1 MiB steps (the first step allocated and zero-filled in full,
// whatever arrives).
#include "container/array.h"
#include "container/serializable.h"
#include "string/str_class.h"

// The memory stream the serialization fuzz targets read from.
#include "../fuzz/support/memory_streams.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

// The baseline: every step 1 MiB, the first one included.
template <typename Bytes> bool readInFixedSteps(IReadStream& stream, unsigned int size, Bytes& bytes) {
    constexpr unsigned int stepBytes = 1u << 20;
    bytes.clear();
    for (unsigned int done = 0; done < size;) {
        const unsigned int step = size - done < stepBytes ? size - done : stepBytes;
        bytes.resize(static_cast<decltype(bytes.size())>(done) + step);
        if (!stream.read(&bytes[done], step))
            return false;
        done += step;
    }
    return true;
}

// A count followed by present bytes.
std::string countedForm(unsigned count, size_t present) {
    std::string form(4 + present, 'q');
    for (int i = 0; i < 4; ++i)
        form[size_t(i)] = char(count >> (8 * i));
    return form;
}

constexpr unsigned damagedStringClaim = 256u << 20;
constexpr unsigned damagedArrayClaim = (1u << 20) / 4; // ints: 1 MiB
constexpr unsigned largeBytes = 64u << 20;

void BM_String_DamagedCount(benchmark::State& state) {
    const std::string form = countedForm(damagedStringClaim, 4);
    for (auto _ : state) {
        CString s;
        FuzzReadStream in(form);
        benchmark::DoNotOptimize(s.deserialize(in, ISerializable::OwnCount));
    }
}
BENCHMARK(BM_String_DamagedCount);

void BM_String_WellFormedOfTheSameSize(benchmark::State& state) {
    const std::string form = countedForm(4, 4);
    for (auto _ : state) {
        CString s;
        FuzzReadStream in(form);
        benchmark::DoNotOptimize(s.deserialize(in, ISerializable::OwnCount));
    }
}
BENCHMARK(BM_String_WellFormedOfTheSameSize);

void BM_String_DamagedCount_Baseline_FixedSteps(benchmark::State& state) {
    const std::string form = countedForm(damagedStringClaim, 4);
    for (auto _ : state) {
        std::string text;
        FuzzReadStream in(form);
        unsigned count = 0;
        benchmark::DoNotOptimize(readSerialCount(in, count) && readInFixedSteps(in, count, text));
    }
}
BENCHMARK(BM_String_DamagedCount_Baseline_FixedSteps);

void BM_IntArray_DamagedCount(benchmark::State& state) {
    const std::string form = countedForm(damagedArrayClaim, 4);
    for (auto _ : state) {
        CArray<int> array;
        FuzzReadStream in(form);
        benchmark::DoNotOptimize(array.deserialize(in, ISerializable::OwnCount));
    }
}
BENCHMARK(BM_IntArray_DamagedCount);

void BM_IntArray_WellFormedOfTheSameSize(benchmark::State& state) {
    const std::string form = countedForm(1, 4);
    for (auto _ : state) {
        CArray<int> array;
        FuzzReadStream in(form);
        benchmark::DoNotOptimize(array.deserialize(in, ISerializable::OwnCount));
    }
}
BENCHMARK(BM_IntArray_WellFormedOfTheSameSize);

void BM_IntArray_DamagedCount_Baseline_FixedSteps(benchmark::State& state) {
    const std::string form = countedForm(damagedArrayClaim, 4);
    for (auto _ : state) {
        std::vector<unsigned char> bytes;
        FuzzReadStream in(form);
        unsigned count = 0;
        benchmark::DoNotOptimize(readSerialCount(in, count) && readInFixedSteps(in, count * 4, bytes));
    }
}
BENCHMARK(BM_IntArray_DamagedCount_Baseline_FixedSteps);

// 64 MiB of well-formed data, into a string's and an array's byte container.
// With argument 1, the heap's free memory goes back to the system before each
// read (untimed), so that every read meets fresh memory, as the first large
// read of a process does; with 0, a read reuses what the last one left.
void handBackFreeMemoryIf(benchmark::State& state) {
    if (!state.range(0))
        return;
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

template <typename Bytes, bool (*read)(IReadStream&, unsigned int, Bytes&)>
void BM_Large(benchmark::State& state) {
    const std::string form(largeBytes, 'q');
    for (auto _ : state) {
        handBackFreeMemoryIf(state);
        Bytes bytes;
        FuzzReadStream in(form);
        benchmark::DoNotOptimize(read(in, largeBytes, bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * largeBytes);
}
using Text = std::string;
using Bytes = std::vector<unsigned char>;
BENCHMARK_TEMPLATE(BM_Large, Text, readBytesInSteps<Text>)
    ->Name("BM_Large_GrowingSteps<std::string>")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Large, Bytes, readBytesInSteps<Bytes>)
    ->Name("BM_Large_GrowingSteps<std::vector>")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Large, Text, readInFixedSteps<Text>)
    ->Name("BM_Large_Baseline_FixedSteps<std::string>")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Large, Bytes, readInFixedSteps<Bytes>)
    ->Name("BM_Large_Baseline_FixedSteps<std::vector>")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
