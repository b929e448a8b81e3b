// Content look-up: the data table's find (CRC of the bytes, then the AVL
// walk) against std::unordered_map keyed by the same bytes.
#include "io/data_table.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr unsigned ModuleCount = 1000;

// Seed 3 makes every call with the same size return the same 1000 random blocks, so both
// benchmarks look up identical content.
std::vector<std::string> blocks(std::size_t size) {
    std::mt19937 generator(3);
    std::vector<std::string> result(ModuleCount, std::string(size, '\0'));
    for (auto& block : result)
        for (auto& c : block)
            c = static_cast<char>(generator());
    return result;
}

void BM_Quill_dataTableFind(benchmark::State& state) {
    auto contents = blocks(static_cast<std::size_t>(state.range(0)));
    CModularDataTable<unsigned int> table;
    // Each entry is added by feeding its bytes through a sequence, calling find, then inserting
    // with the value i + 1, so the values run from 1 to 1000.
    for (unsigned i = 0; i < ModuleCount; ++i) {
        table.initSequence();
        table.next(contents[i].data(), static_cast<std::uint32_t>(contents[i].size()));
        table.find();
        table.insertSelection(i + 1);
    }
    auto queries = contents; // equal bytes at other addresses
    unsigned i = 0;
    for (auto _ : state) {
        // Queries cycle through all 1000 blocks in turn, so every query has a matching entry.
        const auto& q = queries[i++ % ModuleCount];
        table.initSequence();
        table.next(q.data(), static_cast<std::uint32_t>(q.size()));
        benchmark::DoNotOptimize(table.find());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Quill_dataTableFind)->Arg(64)->Arg(4096)->Arg(256 << 10);

void BM_Std_unorderedMapFind(benchmark::State& state) {
    auto contents = blocks(static_cast<std::size_t>(state.range(0)));
    // Keys are views into contents, which outlives the map. The queries are separate strings, so
    // each find hashes and compares bytes rather than addresses.
    std::unordered_map<std::string_view, unsigned> map;
    for (unsigned i = 0; i < ModuleCount; ++i)
        map.emplace(contents[i], i + 1);
    auto queries = contents;
    unsigned i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(queries[i++ % ModuleCount]));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Std_unorderedMapFind)->Arg(64)->Arg(4096)->Arg(256 << 10);

} // namespace

BENCHMARK_MAIN();
