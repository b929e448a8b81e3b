// The bzip2 wrapper against libbz2 called directly with the same settings,
// so the figures show the wrapper's own cost (none expected).
#include "io/bz2.h"

#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Builds the input once, on the first call, and reuses it afterwards: 1 << 18 = 262,144 bytes of
// word-like text. Because the seed is fixed and mt19937 is fully specified, every run compresses
// the same bytes. After about one word in five a random byte is appended, so the data is not pure
// text. The final resize trims the last word's overshoot.
const std::vector<unsigned char>& sample() {
    static std::vector<unsigned char> data;
    if (data.empty()) {
        static const char* words[] = {"quill ", "mere ", "skill ", "tree ", "node ", "\n", "0123 "};
        std::mt19937 generator(9);
        while (data.size() < (1u << 18)) {
            const char* w = words[generator() % 7];
            data.insert(data.end(), w, w + std::char_traits<char>::length(w));
            if (generator() % 5 == 0)
                data.push_back(static_cast<unsigned char>(generator()));
        }
        data.resize(1u << 18);
    }
    return data;
}

// Compresses the sample once with the wrapper into a buffer twice the input size, then trims it to
// the returned length. Both decompression benchmarks use the result as their input.
const std::vector<unsigned char>& packed() {
    static std::vector<unsigned char> out;
    if (out.empty()) {
        out.resize(sample().size() * 2);
        unsigned length = BZ2::compress(sample().data(), static_cast<unsigned>(sample().size()), out.data(),
                                        static_cast<unsigned>(out.size()));
        out.resize(length);
    }
    return out;
}

void BM_Quill_BZ2compress(benchmark::State& state) {
    const auto& data = sample();
    // The output buffer is allocated outside the timed loop, so only compression is measured.
    std::vector<unsigned char> out(data.size() * 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(BZ2::compress(data.data(), static_cast<unsigned>(data.size()), out.data(),
                                               static_cast<unsigned>(out.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Quill_BZ2compress)->Unit(benchmark::kMillisecond);

void BM_Libbz2_compress(benchmark::State& state) {
    const auto& data = sample();
    std::vector<char> out(data.size() * 2);
    for (auto _ : state) {
        // Reset on every pass because libbz2 overwrites length with the number of bytes it wrote.
        unsigned length = static_cast<unsigned>(out.size());
        // blockSize100k 9, verbosity 0, workFactor 30.
        benchmark::DoNotOptimize(BZ2_bzBuffToBuffCompress(
            out.data(), &length, reinterpret_cast<char*>(const_cast<unsigned char*>(data.data())),
            static_cast<unsigned>(data.size()), 9, 0, 30));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Libbz2_compress)->Unit(benchmark::kMillisecond);

void BM_Quill_BZ2decompress(benchmark::State& state) {
    const auto& in = packed();
    // Sized to the original sample, so the decompressed data fits exactly.
    std::vector<unsigned char> out(sample().size());
    for (auto _ : state)
        benchmark::DoNotOptimize(BZ2::decompress(in.data(), static_cast<unsigned>(in.size()), out.data(),
                                                 static_cast<unsigned>(out.size())));
    // Throughput is counted in uncompressed bytes, so the compression and decompression figures
    // are comparable.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_Quill_BZ2decompress)->Unit(benchmark::kMillisecond);

void BM_Libbz2_decompress(benchmark::State& state) {
    const auto& in = packed();
    std::vector<char> out(sample().size());
    for (auto _ : state) {
        unsigned length = static_cast<unsigned>(out.size());
        benchmark::DoNotOptimize(BZ2_bzBuffToBuffDecompress(
            out.data(), &length, reinterpret_cast<char*>(const_cast<unsigned char*>(in.data())),
            static_cast<unsigned>(in.size()), 0, 0));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_Libbz2_decompress)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
