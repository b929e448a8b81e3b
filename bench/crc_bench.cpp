// CRC-32 throughput: our table-driven implementation against zlib's crc32 over
// the same buffers, and fastCompare against memcmp.
#include "io/crc32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Keeps one buffer for every benchmark and grows it to the largest size asked for. On growth it
// refills all bytes from a generator seeded with 1, so the first N bytes are the same for any
// size, and a caller asking for less reads a prefix. A returned reference stays valid until a
// later call grows the buffer.
const std::vector<unsigned char>& buffer(std::size_t size) {
    static std::vector<unsigned char> bytes;
    if (bytes.size() < size) {
        bytes.resize(size);
        std::mt19937 generator(1);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(generator());
    }
    return bytes;
}

void sizes(benchmark::internal::Benchmark* b) {
    // Three sizes: 4 KiB, 1 MiB and 16 MiB.
    b->Arg(4 << 10)->Arg(1 << 20)->Arg(16 << 20);
}

void BM_Quill_getChecksum(benchmark::State& state) {
    const auto& bytes = buffer(static_cast<std::size_t>(state.range(0)));
    unsigned length = static_cast<unsigned>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC32::getChecksum(bytes.data(), length));
    // Iterations times bytes per iteration lets the report show throughput that can be compared
    // across the implementations.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Quill_getChecksum)->Apply(sizes);

void BM_Zlib_crc32(benchmark::State& state) {
    const auto& bytes = buffer(static_cast<std::size_t>(state.range(0)));
    // zlib's crc32 takes a uInt length, and its running value starts from the 0L passed here.
    uInt length = static_cast<uInt>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, bytes.data(), length));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Zlib_crc32)->Apply(sizes);

void BM_Quill_sequence4K(benchmark::State& state) {
    const auto& bytes = buffer(1 << 20);
    for (auto _ : state) {
        CRC32::beginSequence();
        // The 1 MiB buffer is split into 256 calls of 4096 bytes. This shows what the sequence
        // interface costs over one whole-buffer call.
        for (unsigned offset = 0; offset < (1u << 20); offset += 4096)
            CRC32::calcNext(bytes.data() + offset, 4096);
        benchmark::DoNotOptimize(CRC32::endSequence());
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_Quill_sequence4K);

void BM_Quill_fastCompare(benchmark::State& state) {
    const auto& bytes = buffer(1 << 20);
    // The copy holds equal bytes at another address, so no mismatch ends the comparison early and
    // both buffers are read in full. The 1 MiB source covers the largest argument.
    std::vector<unsigned char> copy(bytes.begin(), bytes.begin() + state.range(0));
    unsigned length = static_cast<unsigned>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(fastCompare(bytes.data(), copy.data(), length));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Quill_fastCompare)->Arg(4 << 10)->Arg(1 << 20);

void BM_Std_memcmp(benchmark::State& state) {
    const auto& bytes = buffer(1 << 20);
    std::vector<unsigned char> copy(bytes.begin(), bytes.begin() + state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            std::memcmp(bytes.data(), copy.data(), static_cast<std::size_t>(state.range(0))));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Std_memcmp)->Arg(4 << 10)->Arg(1 << 20);

} // namespace

BENCHMARK_MAIN();
