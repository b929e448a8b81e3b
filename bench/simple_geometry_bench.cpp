// Recording coloured vertices into the simple geometry against a
// std::vector of the same records given the same starting room (1024), both
// for a fresh recorder and for one emptied and refilled every frame.
#include "geometry/simple_geometry.h"

#include <benchmark/benchmark.h>

#include <vector>

using Engine::CSimpleGeometry;
using Engine::TColorVertex;

namespace {

// Sets a colour and then a vertex for each of the n records; green cycles through 256 values by i
// & 255, and y is i >> 1, so i = 5 gives x 5 and y 2.
void fill(CSimpleGeometry& geometry, int n) {
    for (int i = 0; i < n; ++i) {
        geometry.color(0.5f, float(i & 255) / 255.0f, 0.25f, 1.0f);
        geometry.vertex(float(i), float(i >> 1), 0.0f, 1.0f);
    }
}

// The same values as the geometry's fill, written into one reused record that is copied into the
// list; every field is set on each pass.
void fill(std::vector<TColorVertex>& list, int n) {
    TColorVertex current{0, 0, 0, 1, 1, 1, 1, 1};
    for (int i = 0; i < n; ++i) {
        current.red = 0.5f;
        current.green = float(i & 255) / 255.0f;
        current.blue = 0.25f;
        current.alpha = 1.0f;
        current.x = float(i);
        current.y = float(i >> 1);
        current.z = 0.0f;
        current.w = 1.0f;
        list.push_back(current);
    }
}

void BM_GeometryFresh(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        CSimpleGeometry geometry;
        fill(geometry, n);
        // Using the recorded triangles keeps the fill from being optimised away.
        benchmark::DoNotOptimize(geometry.triangles().begin);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_VectorFresh(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::vector<TColorVertex> list;
        list.reserve(1024);
        fill(list, n);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_GeometryRefill(benchmark::State& state) {
    const int n = int(state.range(0));
    CSimpleGeometry geometry;
    for (auto _ : state) {
        // The recorder is kept across iterations and emptied with reset before each refill.
        geometry.reset();
        fill(geometry, n);
        benchmark::DoNotOptimize(geometry.triangles().begin);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_VectorRefill(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<TColorVertex> list;
    list.reserve(1024);
    for (auto _ : state) {
        // clear keeps the capacity: 1000 records fit in the reserved 1024, while with 10000 or
        // 100000 the first iteration grows the vector and later iterations reuse that room.
        list.clear();
        fill(list, n);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

// Each size runs for all four variants, so fresh and refill results can be compared at the same n.
BENCHMARK(BM_GeometryFresh)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_VectorFresh)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_GeometryRefill)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_VectorRefill)->Arg(1000)->Arg(10000)->Arg(100000);

BENCHMARK_MAIN();
