// Entity octree lookup against a linear scan over the same boxes with the
// same overlap test, at 1,000 and 100,000 entities, for small and for large
// query boxes. The rebuild's trace goes to a null stream outside the timing.
#include "geometry/entity_tree.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <random>
#include <vector>

namespace {

class Box : public CEntityTree::Entity {
public:
    Box() : Entity("box") {}
};

struct Scene {
    std::vector<std::unique_ptr<Box>> boxes;
    std::vector<CEntityTree::Volume> queries;
    CEntityTree tree;
};

Scene& scene(int count, float querySize) {
    static std::unique_ptr<Scene> scenes[2][2];
    std::unique_ptr<Scene>& slot = scenes[count > 1000][querySize > 1];
    if (!slot) {
        slot.reset(new Scene);
        std::mt19937 random{unsigned(count)};
        std::uniform_real_distribution<float> position(0, 1000), size(0.5f, 4);
        CBuffer<CEntityTree::Entity*> list;
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<Box> box(new Box);
            const float x = position(random), y = position(random), z = position(random), s = size(random);
            box->box = {{x, y, z}, {x + s, y + s, z + s}};
            list << box.get();
            slot->boxes.push_back(std::move(box));
        }
        for (int q = 0; q < 256; ++q) {
            const float x = position(random), y = position(random), z = position(random);
            slot->queries.push_back({{x, y, z}, {x + querySize, y + querySize, z + querySize}});
        }
        std::streambuf* saved = std::cout.rdbuf(nullptr); // the trace goes nowhere
        slot->tree.remap(list, 0);
        std::cout.rdbuf(saved);
        std::cout.clear();
    }
    return *slot;
}

void shapes(benchmark::internal::Benchmark* b) {
    for (int count : {1000, 100000})
        for (int size : {1, 100})
            b->Args({count, size});
    b->ArgNames({"entities", "query"});
}

void BM_Quill_OctreeLookup(benchmark::State& state) {
    Scene& s = scene(int(state.range(0)), float(state.range(1)));
    CBuffer<CEntityTree::Entity*> result;
    std::size_t q = 0;
    for (auto _ : state) {
        result.reset();
        benchmark::DoNotOptimize(s.tree.lookup(s.queries[q], result));
        q = (q + 1) % s.queries.size();
    }
}
BENCHMARK(BM_Quill_OctreeLookup)->Apply(shapes);

void BM_LinearScan(benchmark::State& state) {
    Scene& s = scene(int(state.range(0)), float(state.range(1)));
    CBuffer<CEntityTree::Entity*> result;
    std::size_t q = 0;
    for (auto _ : state) {
        result.reset();
        const CEntityTree::Volume& query = s.queries[q];
        for (const auto& box : s.boxes) {
            bool overlap = true;
            for (int a = 0; a < 3; ++a)
                overlap &= box->box.upper[a] > query.lower[a] && query.upper[a] > box->box.lower[a];
            if (overlap)
                result << box.get();
        }
        benchmark::DoNotOptimize(result.count());
        q = (q + 1) % s.queries.size();
    }
}
BENCHMARK(BM_LinearScan)->Apply(shapes);

} // namespace

BENCHMARK_MAIN();
