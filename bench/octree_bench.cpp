// Entity octree against a linear scan over the same boxes with the same
// overlap test. Lookups at 1,000 and 100,000 spread boxes, for small and for
// large query boxes, and at 1,000 boxes of the degenerate scenes: coincident
// points, identical unit boxes, and spread boxes of which every other one (the
// first among them) holds a NaN. Rebuilds of the 1,000-box scenes, of scenes
// that divide badly (points in a plane, overlapping boxes, boxes sharing a
// corner, identical boxes with a point at their corner) and of 100,000
// spread boxes, against the list a linear scan keeps (the pointers of the
// boxes that lie somewhere and their union); the counters give the entity
// pointers, nodes and list slots each holds. Every row is labelled with its
// scene. The rebuild's trace goes to a null stream.
#include "geometry/entity_tree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

enum Kind {
    Spread,
    CoincidentPoints,
    IdenticalUnitBoxes,
    HalfNaN,
    PlanePoints,
    OverlappingBoxes,
    CornerBoxes,
    IdenticalWithCornerPoint,
    OverlappingSmallerBoxes
};

const char* const kindNames[] = {"spread boxes",
                                 "coincident points",
                                 "identical unit boxes",
                                 "spread boxes, half holding a NaN",
                                 "points in a plane",
                                 "overlapping boxes, extents up to 200",
                                 "boxes sharing a corner",
                                 "identical boxes with a corner point",
                                 "overlapping boxes, extents up to 50"};
static_assert(sizeof(kindNames) / sizeof(*kindNames) == OverlappingSmallerBoxes + 1,
              "a name for every scene");

// "name, n entities"
std::string label(Kind kind, int count) {
    return std::string(kindNames[kind]) + ", " + std::to_string(count);
}

class Box : public CEntityTree::Entity {
public:
    Box() : Entity("box") {}
};

struct Scene {
    std::vector<std::unique_ptr<Box>> boxes;
    CBuffer<CEntityTree::Entity*> list;
    std::vector<CEntityTree::Volume> queries;
    CEntityTree tree;
};

// Sends the rebuild's trace nowhere while it lives.
class QuietTrace {
public:
    QuietTrace() : saved_(std::cout.rdbuf(nullptr)) {}
    ~QuietTrace() {
        std::cout.rdbuf(saved_);
        std::cout.clear();
    }

private:
    std::streambuf* saved_;
};

Scene& scene(Kind kind, int count, float querySize) {
    static std::map<std::tuple<int, int, float>, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& slot = scenes[std::make_tuple(int(kind), count, querySize)];
    if (!slot) {
        slot.reset(new Scene);
        std::mt19937 random{unsigned(count)};
        std::uniform_real_distribution<float> position(0, 1000), size(0.5f, 4);
        std::uniform_int_distribution<int> coordinate(0, 5);
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<Box> box(new Box);
            if (kind == CoincidentPoints) {
                box->box = {{3, 3, 3}, {3, 3, 3}};
            } else if (kind == IdenticalUnitBoxes) {
                box->box = {{0, 0, 0}, {1, 1, 1}};
            } else if (kind == PlanePoints) {
                const float x = position(random), y = position(random);
                box->box = {{x, y, 0}, {x, y, 0}};
            } else if (kind == OverlappingBoxes || kind == OverlappingSmallerBoxes) {
                std::uniform_real_distribution<float> extent(0.5f, kind == OverlappingBoxes ? 200 : 50);
                const float x = position(random), y = position(random), z = position(random);
                box->box = {{x, y, z}, {x + extent(random), y + extent(random), z + extent(random)}};
            } else if (kind == CornerBoxes) {
                box->box = {{0, 0, 0}, {position(random), position(random), position(random)}};
            } else if (kind == IdenticalWithCornerPoint) {
                box->box =
                    i ? CEntityTree::Volume{{0, 0, 0}, {1, 1, 1}} : CEntityTree::Volume{{0, 0, 0}, {0, 0, 0}};
            } else {
                const float x = position(random), y = position(random), z = position(random),
                            s = size(random);
                box->box = {{x, y, z}, {x + s, y + s, z + s}};
                if (kind == HalfNaN && i % 2 == 0) {
                    const int c = coordinate(random);
                    (c < 3 ? box->box.lower : box->box.upper)[c % 3] =
                        std::numeric_limits<float>::quiet_NaN();
                }
            }
            slot->list << box.get();
            slot->boxes.push_back(std::move(box));
        }
        // Queries over the scene: spread ones anywhere in it, the others
        // around the common box, most of them meeting it.
        std::uniform_real_distribution<float> around(-querySize, 4);
        for (int q = 0; q < 256; ++q) {
            float x, y, z;
            if (kind != CoincidentPoints && kind != IdenticalUnitBoxes && kind != IdenticalWithCornerPoint) {
                x = position(random), y = position(random), z = position(random);
            } else {
                x = around(random), y = around(random), z = around(random);
            }
            slot->queries.push_back({{x, y, z}, {x + querySize, y + querySize, z + querySize}});
        }
        QuietTrace quiet;
        slot->tree.remap(slot->list, 0);
    }
    return *slot;
}

void lookupShapes(benchmark::internal::Benchmark* b) {
    for (int count : {1000, 100000})
        for (int size : {1, 100})
            b->Args({Spread, count, size});
    for (int kind : {CoincidentPoints, IdenticalUnitBoxes, HalfNaN})
        for (int size : {1, 100})
            b->Args({kind, 1000, size});
    b->ArgNames({"scene", "entities", "query"});
}

void BM_Quill_OctreeLookup(benchmark::State& state) {
    Scene& s = scene(Kind(state.range(0)), int(state.range(1)), float(state.range(2)));
    state.SetLabel(label(Kind(state.range(0)), int(state.range(1))));
    CBuffer<CEntityTree::Entity*> result;
    std::size_t q = 0;
    for (auto _ : state) {
        result.reset();
        benchmark::DoNotOptimize(s.tree.lookup(s.queries[q], result));
        q = (q + 1) % s.queries.size();
    }
}
BENCHMARK(BM_Quill_OctreeLookup)->Apply(lookupShapes);

void BM_LinearScan(benchmark::State& state) {
    Scene& s = scene(Kind(state.range(0)), int(state.range(1)), float(state.range(2)));
    state.SetLabel(label(Kind(state.range(0)), int(state.range(1))));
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
BENCHMARK(BM_LinearScan)->Apply(lookupShapes);

void rebuildShapes(benchmark::internal::Benchmark* b) {
    for (int kind : {Spread, CoincidentPoints, IdenticalUnitBoxes, HalfNaN})
        b->Args({kind, 1000});
    b->Args({PlanePoints, 10000});
    b->Args({OverlappingBoxes, 3000});
    b->Args({CornerBoxes, 3000});
    b->Args({IdenticalWithCornerPoint, 100000});
    b->Args({OverlappingSmallerBoxes, 10000});
    b->Args({Spread, 100000});
    b->ArgNames({"scene", "entities"});
    b->Unit(benchmark::kMillisecond);
}

// Entity pointers, nodes and list slots of a tree.
void countTree(const CEntityTree& node, double& pointers, double& nodes, double& slots) {
    pointers += node.countElements();
    nodes += 1;
    slots += node.getElementList().capacity();
    for (unsigned char o = 0; o < 8; ++o)
        if (const CEntityTree* child = node.getChild(o))
            countTree(*child, pointers, nodes, slots);
}

void BM_Quill_OctreeRemap(benchmark::State& state) {
    Scene& s = scene(Kind(state.range(0)), int(state.range(1)), 1);
    state.SetLabel(label(Kind(state.range(0)), int(state.range(1))));
    CEntityTree tree;
    {
        QuietTrace quiet;
        for (auto _ : state) {
            tree.remap(s.list, 0);
            benchmark::ClobberMemory();
        }
    }
    double pointers = 0, nodes = 0, slots = 0;
    countTree(tree, pointers, nodes, slots);
    state.counters["pointers"] = pointers;
    state.counters["nodes"] = nodes;
    state.counters["slots"] = slots;
}
BENCHMARK(BM_Quill_OctreeRemap)->Apply(rebuildShapes);

// What a linear scan keeps: the entities that can overlap anything (no NaN,
// not inverted), and the box around them.
void BM_LinearScanRebuild(benchmark::State& state) {
    Scene& s = scene(Kind(state.range(0)), int(state.range(1)), 1);
    state.SetLabel(label(Kind(state.range(0)), int(state.range(1))));
    CBuffer<CEntityTree::Entity*> kept;
    CEntityTree::Volume bounds = {};
    for (auto _ : state) {
        kept.reset();
        bool first = true;
        for (unsigned int i = 0; i < s.list.count(); ++i) {
            const CEntityTree::Volume& box = s.list[i]->box;
            bool nowhere = false;
            for (int a = 0; a < 3; ++a)
                nowhere |=
                    std::isnan(box.lower[a]) || std::isnan(box.upper[a]) || box.lower[a] > box.upper[a];
            if (nowhere)
                continue;
            if (first)
                bounds = box;
            for (int a = 0; a < 3; ++a) {
                bounds.lower[a] = std::min(bounds.lower[a], box.lower[a]);
                bounds.upper[a] = std::max(bounds.upper[a], box.upper[a]);
            }
            first = false;
            kept << s.list[i];
        }
        benchmark::DoNotOptimize(bounds);
        benchmark::ClobberMemory();
    }
    state.counters["pointers"] = kept.count();
    state.counters["nodes"] = 1;
    state.counters["slots"] = kept.capacity();
}
BENCHMARK(BM_LinearScanRebuild)->Apply(rebuildShapes);

} // namespace

BENCHMARK_MAIN();
