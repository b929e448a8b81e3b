#include "geometry/entity_tree.h"
#include "tree_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Box : public CEntityTree::Entity {
public:
    Box(float x0, float y0, float z0, float x1, float y1, float z1) : Entity("box") {
        box = {{x0, y0, z0}, {x1, y1, z1}};
    }
    explicit Box(const CEntityTree::Volume& volume) : Entity("box") { box = volume; }
};

const float nan = std::numeric_limits<float>::quiet_NaN();

// Collects what the rebuild traces on standard output.
class TraceCapture {
public:
    TraceCapture() : saved_(std::cout.rdbuf(text_.rdbuf())) {}
    ~TraceCapture() { std::cout.rdbuf(saved_); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* saved_;
};

// Rebuilds the tree from the boxes in their order.
void remapFrom(CEntityTree& tree, const std::vector<std::unique_ptr<Box>>& boxes, unsigned int levels) {
    CBuffer<CEntityTree::Entity*> list;
    for (const auto& b : boxes)
        list << b.get();
    tree.remap(list, levels);
}

std::vector<std::unique_ptr<Box>> identical(unsigned int n, float x, float y, float z) {
    std::vector<std::unique_ptr<Box>> boxes;
    for (unsigned int i = 0; i < n; ++i)
        boxes.emplace_back(new Box(0, 0, 0, x, y, z));
    return boxes;
}

TEST(EntityTree, EmptyRemapKeepsLevelAndVolumeAndTracesNothing) {
    CEntityTree tree({{1, 2, 3}, {4, 5, 6}}, 5);
    CBuffer<CEntityTree::Entity*> none;
    TraceCapture trace;
    tree.remap(none, 0);
    EXPECT_EQ(trace.text(), "");
    EXPECT_EQ(tree.getLevel(), 5u);
    EXPECT_EQ(tree.getVolume().upper[2], 6.0f);
    EXPECT_FALSE(tree.hasChildren());
    EXPECT_EQ(tree.countElements(), 0u);
    EXPECT_EQ(tree.getChild(8), nullptr);
}

TEST(EntityTree, TwoEntitiesMakeALeafWithTwoTraceLines) {
    std::vector<std::unique_ptr<Box>> boxes;
    boxes.emplace_back(new Box(0, 0, 0, 1, 1, 1));
    boxes.emplace_back(new Box(2, -1, 0, 3, 1, 4));
    TraceCapture trace;
    CEntityTree tree;
    remapFrom(tree, boxes, 0);
    EXPECT_EQ(trace.text(), "now processing node on level 0 with 2 input entities\n determining center\n");
    EXPECT_EQ(tree.getLevel(), 0u);
    EXPECT_FALSE(tree.hasChildren());
    EXPECT_EQ(tree.countElements(), 2u);
    EXPECT_EQ(tree.getVolume().lower[1], -1.0f);
    EXPECT_EQ(tree.getVolume().upper[2], 4.0f);
}

TEST(EntityTree, ChosenLevelIsTheLogarithmOfTheCount) {
    const struct {
        unsigned int count, level;
    } cases[] = {{1, 0}, {2, 0}, {3, 1}, {7, 1}, {8, 2}, {20, 2}, {21, 3}, {100, 4}};
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<Box>> boxes;
        for (unsigned int i = 0; i < c.count; ++i)
            boxes.emplace_back(new Box(float(i), 0, 0, i + 0.5f, 1, 1));
        TraceCapture trace;
        CEntityTree tree;
        remapFrom(tree, boxes, 0);
        EXPECT_EQ(tree.getLevel(), c.level) << c.count;
    }
}

// Boxes that all cover the centre push the split to the walls on every axis:
// three stay a leaf at the clamped mean, four are divided, keeping the mean on
// the longest axis.
TEST(EntityTree, CollapsedAxesSplitOnlyFromFourEntities) {
    {
        auto boxes = identical(3, 10, 4, 2);
        TraceCapture trace;
        CEntityTree tree;
        remapFrom(tree, boxes, 0);
        EXPECT_FALSE(tree.hasChildren());
        EXPECT_EQ(tree.getSplitVector()[0], 5.0f);
        EXPECT_EQ(tree.getSplitVector()[1], 2.0f);
        EXPECT_NE(trace.text().find(
                      "  entity 0 intersects new split at 5\n   entity range is 0 - 10\n   rare case\n"),
                  std::string::npos);
        EXPECT_NE(trace.text().find(" all collapsed\n"), std::string::npos);
        EXPECT_EQ(trace.text().find("but split required"), std::string::npos);
    }
    auto boxes = identical(4, 10, 4, 2);
    TraceCapture trace;
    CEntityTree tree;
    remapFrom(tree, boxes, 0);
    ASSERT_TRUE(tree.hasChildren());
    EXPECT_FLOAT_EQ(tree.getSplitVector()[0], 5.0f);
    EXPECT_FLOAT_EQ(tree.getSplitVector()[1], 3.6f);
    EXPECT_FLOAT_EQ(tree.getSplitVector()[2], 1.8f);
    EXPECT_NE(trace.text().find(" all collapsed\n  but split required\n"), std::string::npos);
    EXPECT_NE(trace.text().find(" center is f(5, 2, 1)\n compactified\n"), std::string::npos);
    for (unsigned char o = 0; o < 8; ++o) {
        const CEntityTree* child = tree.getChild(o);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->countElements(), 4u);
        EXPECT_EQ(child->getVolume().lower[0], o & 4 ? tree.getSplitVector()[0] : 0.0f);
        EXPECT_EQ(child->getVolume().upper[2], o & 1 ? 2.0f : tree.getSplitVector()[2]);
    }
}

// The overlap rule: strictly overlapping on every axis, and neither box
// inverted (lower above upper) on any axis.
bool overlap(const CEntityTree::Volume& b, const CEntityTree::Volume& q) {
    bool overlap = true;
    for (int a = 0; a < 3; ++a)
        overlap &= b.upper[a] > q.lower[a] && q.upper[a] > b.lower[a] && !(b.lower[a] > b.upper[a]) &&
                   !(q.lower[a] > q.upper[a]);
    return overlap;
}

std::set<const CEntityTree::Entity*> bruteForce(const std::vector<std::unique_ptr<Box>>& boxes,
                                                const CEntityTree::Volume& q) {
    std::set<const CEntityTree::Entity*> found;
    for (const auto& b : boxes)
        if (overlap(b->box, q))
            found.insert(b.get());
    return found;
}

// Small and large boxes (the large ones span many octants) against a linear
// scan: the same entities, each once.
TEST(EntityTree, LookupFindsExactlyWhatALinearScanFinds) {
    for (unsigned int seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(0, 100), size(0.1f, 3), big(10, 60);
        std::vector<std::unique_ptr<Box>> boxes;
        for (int i = 0; i < 400; ++i) {
            const float x = position(random), y = position(random), z = position(random);
            const float s = i % 10 == 0 ? big(random) : size(random);
            boxes.emplace_back(new Box(x, y, z, x + s, y + s * 0.5f, z + s));
        }
        TraceCapture trace;
        CEntityTree tree;
        remapFrom(tree, boxes, seed == 4 ? 3 : 0);
        ASSERT_TRUE(tree.hasChildren());
        for (int q = 0; q < 200; ++q) {
            const float x = position(random), y = position(random), z = position(random);
            const float s = q % 3 == 0 ? big(random) : size(random) * 5;
            const CEntityTree::Volume query = {{x, y, z}, {x + s, y + s, z + s}};
            CBuffer<CEntityTree::Entity*> result;
            const unsigned int count = tree.lookup(query, result);
            ASSERT_EQ(count, result.count());
            const std::set<const CEntityTree::Entity*> found(result.begin, result.fillEnd);
            EXPECT_EQ(found.size(), result.count()) << "an entity was returned twice";
            EXPECT_EQ(found, bruteForce(boxes, query)) << "seed " << seed << " query " << q;
        }
        CBuffer<CEntityTree::Entity*> everything;
        tree.lookup({{-1, -1, -1}, {200, 200, 200}}, everything);
        EXPECT_EQ(everything.count(), boxes.size());
    }
}

// What the tree finds for the query, checked to hold each entity once.
std::set<const CEntityTree::Entity*> lookupOnce(CEntityTree& tree, const CEntityTree::Volume& query) {
    CBuffer<CEntityTree::Entity*> result;
    const unsigned int count = tree.lookup(query, result);
    EXPECT_EQ(count, result.count());
    const std::set<const CEntityTree::Entity*> found(result.begin, result.fillEnd);
    EXPECT_EQ(found.size(), result.count()) << "an entity was returned twice";
    return found;
}

CEntityTree::Volume grown(const CEntityTree::Volume& box, float by) {
    CEntityTree::Volume wider = box;
    for (int a = 0; a < 3; ++a) {
        wider.lower[a] -= by;
        wider.upper[a] += by;
    }
    return wider;
}

// Queries that lie on, straddle or touch the split planes of every divided
// node: flat slabs through the node on each plane, and small boxes around
// the split point.
std::vector<CEntityTree::Volume> queriesOnSplitPlanes(const CEntityTree& node) {
    std::vector<CEntityTree::Volume> queries;
    if (!node.hasChildren())
        return queries;
    const float* split = node.getSplitVector();
    for (int a = 0; a < 3; ++a) {
        CEntityTree::Volume slab = node.getVolume();
        slab.lower[a] = slab.upper[a] = split[a];
        queries.push_back(slab);
    }
    const CEntityTree::Volume point = {{split[0], split[1], split[2]}, {split[0], split[1], split[2]}};
    queries.push_back(point);
    queries.push_back(grown(point, 0.5f));
    queries.push_back(grown(point, 1));
    for (unsigned char o = 0; o < 8; ++o)
        if (const CEntityTree* child = node.getChild(o)) {
            const auto more = queriesOnSplitPlanes(*child);
            queries.insert(queries.end(), more.begin(), more.end());
        }
    return queries;
}

// A grid of boxes that keeps clear of the centre (50, 50, 50), where the
// root splits, and boxes flat on the three split planes, on the lines where
// two of them cross and at the point where all three do. The flat boxes come
// in pairs mirrored through the centre, so they leave the split in place.
TEST(EntityTree, BoxesFlatOnSplitPlanesAreFound) {
    std::vector<std::unique_ptr<Box>> boxes;
    for (int i = 0; i < 64; ++i) {
        const float x = 25.0f * (i % 4), y = 25.0f * (i / 4 % 4), z = 25.0f * (i / 16);
        boxes.emplace_back(new Box(x + 2, y + 2, z + 2, x + 23, y + 23, z + 23));
    }
    const size_t gridCount = boxes.size();
    // Per axis: flat on the centre plane, or one of two mirrored ranges.
    const float lowRange[2] = {10, 20}, highRange[2] = {80, 90};
    const bool flatAxes[][3] = {{true, false, false}, {false, true, false}, {false, false, true},
                                {true, true, false},  {true, false, true},  {false, true, true}};
    for (const auto& flat : flatAxes)
        for (const float* range : {lowRange, highRange}) {
            float lower[3], upper[3];
            for (int a = 0; a < 3; ++a) {
                lower[a] = flat[a] ? 50 : range[0];
                upper[a] = flat[a] ? 50 : range[1];
            }
            boxes.emplace_back(new Box(lower[0], lower[1], lower[2], upper[0], upper[1], upper[2]));
        }
    boxes.emplace_back(new Box(50, 50, 50, 50, 50, 50));

    TraceCapture trace;
    CEntityTree tree;
    remapFrom(tree, boxes, 2);
    ASSERT_TRUE(tree.hasChildren());
    for (int a = 0; a < 3; ++a)
        ASSERT_EQ(tree.getSplitVector()[a], 50.0f) << "axis " << a;

    for (size_t i = gridCount; i < boxes.size(); ++i) {
        const CEntityTree::Volume around = grown(boxes[i]->box, 1);
        EXPECT_EQ(lookupOnce(tree, around), bruteForce(boxes, around)) << "flat box " << i - gridCount;
        EXPECT_EQ(lookupOnce(tree, around).count(boxes[i].get()), 1u) << "flat box " << i - gridCount;
    }
    for (const CEntityTree::Volume& query : queriesOnSplitPlanes(tree))
        EXPECT_EQ(lookupOnce(tree, query), bruteForce(boxes, query));
    EXPECT_EQ(lookupOnce(tree, {{0, 0, 0}, {100, 100, 100}}).size(), boxes.size());
}

// Boxes on a coarse lattice, many of them flat on one, two or three axes, in
// volumes whose split margins fall on the lattice; a whole scene flat on one
// plane; a scene of points; coincident points; identical boxes; and the solid
// scene with a box holding a NaN ahead of every box. Whatever the tree does,
// lookup finds what a linear scan finds, for random queries and for queries
// on the split planes.
TEST(EntityTree, DegenerateBoxesAreFoundExactlyAsByALinearScan) {
    enum Kind { Solid, Planar, Points, Coincident, Identical, HalfNaN };
    for (Kind kind : {Solid, Planar, Points, Coincident, Identical, HalfNaN})
        for (unsigned int seed = 1; seed <= 3; ++seed) {
            std::mt19937 random(seed);
            std::uniform_int_distribution<int> corner(0, 7), extent(0, 3), flatness(0, 2), coordinate(0, 5);
            std::vector<std::unique_ptr<Box>> boxes;
            auto add = [&](const float* lower, const float* upper) {
                if (kind == HalfNaN) {
                    float poisoned[6] = {lower[0], lower[1], lower[2], upper[0], upper[1], upper[2]};
                    poisoned[coordinate(random)] = nan;
                    boxes.emplace_back(new Box(poisoned[0], poisoned[1], poisoned[2], poisoned[3],
                                               poisoned[4], poisoned[5]));
                }
                boxes.emplace_back(new Box(lower[0], lower[1], lower[2], upper[0], upper[1], upper[2]));
            };
            if (kind == Coincident || kind == Identical) {
                const float lower[3] = {3, 3, 3}, upper[3] = {3, 3, 3}, unit[3] = {4, 4, 4};
                for (int i = 0; i < 60; ++i)
                    add(lower, kind == Identical ? unit : upper);
            } else {
                // Corners that fix the volume at 0 to 10 on the axes that are not flat.
                const float size = kind == Points ? 0 : 1;
                const float low = kind == Planar ? 4 : 0, high = kind == Planar ? 4 : 10;
                const float first[2][3] = {{0, 0, low}, {size, size, kind == Planar ? 4 : size}};
                const float last[2][3] = {{10 - size, 10 - size, kind == Planar ? 4 : high - size},
                                          {10, 10, high}};
                add(first[0], first[1]);
                add(last[0], last[1]);
                for (int i = 0, count = kind == HalfNaN ? 60 : 300; i < count; ++i) {
                    float lower[3], upper[3];
                    for (int a = 0; a < 3; ++a) {
                        lower[a] = float(corner(random));
                        upper[a] = lower[a] + (flatness(random) == 0 || kind == Points ? 0 : extent(random));
                    }
                    if (kind == Planar)
                        lower[2] = upper[2] = 4;
                    add(lower, upper);
                }
            }
            for (unsigned int levels : {0u, 3u}) {
                TraceCapture trace;
                CEntityTree tree;
                remapFrom(tree, boxes, levels);
                ASSERT_TRUE(tree.hasChildren());
                std::vector<CEntityTree::Volume> queries = queriesOnSplitPlanes(tree);
                for (int q = 0; q < 150; ++q) {
                    const float x = float(corner(random)), y = float(corner(random)),
                                z = float(corner(random));
                    queries.push_back(
                        {{x, y, z}, {x + extent(random), y + extent(random), z + extent(random)}});
                }
                size_t nonEmpty = 0;
                for (size_t q = 0; q < queries.size(); ++q) {
                    const auto expected = bruteForce(boxes, queries[q]);
                    nonEmpty += !expected.empty();
                    ASSERT_EQ(lookupOnce(tree, queries[q]), expected)
                        << "kind " << kind << " seed " << seed << " levels " << levels << " query " << q;
                }
                EXPECT_GT(nonEmpty, 0u) << "kind " << kind << " seed " << seed;
            }
        }
}

// Entity pointers listed by the node and every node below it.
unsigned int pointersHeld(const CEntityTree& node) {
    unsigned int held = node.countElements();
    for (unsigned char o = 0; o < 8; ++o)
        if (const CEntityTree* child = node.getChild(o))
            held += pointersHeld(*child);
    return held;
}

// Coincident points and identical boxes meet every octant of every node, so
// no division separates them. The root is divided once, as any four entities
// that all cover the centre are, and its children stay leaves instead of
// copying every entity into eight more children at each level below.
TEST(EntityTree, DivisionsThatSeparateNothingStop) {
    const struct {
        const char* scene;
        float lower, upper;
    } scenes[] = {{"coincident points", 3, 3}, {"identical unit boxes", 0, 1}};
    const unsigned int n = 60; // levels ln(60) = 4
    for (const auto& s : scenes) {
        std::vector<std::unique_ptr<Box>> boxes;
        for (unsigned int i = 0; i < n; ++i)
            boxes.emplace_back(new Box(s.lower, s.lower, s.lower, s.upper, s.upper, s.upper));
        TraceCapture trace;
        CEntityTree tree;
        remapFrom(tree, boxes, 0);
        ASSERT_TRUE(tree.hasChildren()) << s.scene;
        for (unsigned char o = 0; o < 8; ++o) {
            const CEntityTree* child = tree.getChild(o);
            ASSERT_NE(child, nullptr) << s.scene;
            EXPECT_EQ(child->countElements(), n) << s.scene;
            EXPECT_FALSE(child->hasChildren()) << s.scene << ", child " << int(o);
        }
        EXPECT_EQ(pointersHeld(tree), 9 * n) << s.scene;
    }

    // A single child that receives every entity has a smaller volume, in
    // which they may come apart: a box over the whole scene and eight small
    // ones in a corner all fall into child 0, which is divided again.
    std::vector<std::unique_ptr<Box>> boxes;
    boxes.emplace_back(new Box(0, 0, 0, 10, 10, 10));
    for (int i = 0; i < 8; ++i) {
        const float x = i & 4 ? 0.6f : 0.1f, y = i & 2 ? 0.6f : 0.1f, z = i & 1 ? 0.6f : 0.1f;
        boxes.emplace_back(new Box(x, y, z, x + 0.2f, y + 0.2f, z + 0.2f));
    }
    TraceCapture trace;
    CEntityTree tree;
    remapFrom(tree, boxes, 0);
    ASSERT_TRUE(tree.hasChildren());
    const CEntityTree* corner = tree.getChild(0);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->countElements(), boxes.size());
    for (unsigned char o = 1; o < 8; ++o)
        EXPECT_LT(tree.getChild(o) ? tree.getChild(o)->countElements() : 0u, boxes.size());
    EXPECT_TRUE(corner->hasChildren());
}

// Where two trees first differ in their nodes, levels, volumes, splits or
// entity counts ("" where nowhere); b's root may list `extra` more entities.
std::string firstDifference(const CEntityTree& a, const CEntityTree& b, unsigned int extra,
                            const std::string& path = "root") {
    if (a.getLevel() != b.getLevel() || a.hasChildren() != b.hasChildren() ||
        a.countElements() + extra != b.countElements())
        return path + ": level, division or count";
    for (int axis = 0; axis < 3; ++axis)
        if (a.getVolume().lower[axis] != b.getVolume().lower[axis] ||
            a.getVolume().upper[axis] != b.getVolume().upper[axis] ||
            a.getSplitVector()[axis] != b.getSplitVector()[axis])
            return path + ": volume or split on axis " + std::to_string(axis);
    for (unsigned char o = 0; o < 8; ++o) {
        const CEntityTree *childA = a.getChild(o), *childB = b.getChild(o);
        if (!childA != !childB)
            return path + ": child " + std::to_string(o);
        if (childA) {
            const std::string difference =
                firstDifference(*childA, *childB, 0, path + "/" + std::to_string(o));
            if (!difference.empty())
                return difference;
        }
    }
    return "";
}

// Boxes holding a NaN lie nowhere. Added to a scene, the first box among
// them, they leave its tree as it was (only the vector form's root lists
// them), and no lookup returns them.
TEST(EntityTree, BoxesHoldingNaNChangeNothing) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(0, 100), size(0.5f, 20);
    std::vector<CEntityTree::Volume> clean, mixed;
    for (int i = 0; i < 150; ++i) {
        const float x = position(random), y = position(random), z = position(random), s = size(random);
        clean.push_back({{x, y, z}, {x + s, y + s, z + s}});
    }
    for (size_t i = 0; i < clean.size(); ++i) {
        if (i % 3 == 0) { // a copy with one coordinate NaN, each of the six in turn
            CEntityTree::Volume poisoned = clean[i];
            (i / 3 % 2 ? poisoned.upper : poisoned.lower)[i / 6 % 3] = nan;
            mixed.push_back(poisoned);
        }
        mixed.push_back(clean[i]);
    }
    const unsigned int nanCount = unsigned(mixed.size() - clean.size());

    for (bool vectorForm : {false, true}) {
        CVector<CEntityTree::Entity> cleanBoxes, mixedBoxes;
        CEntityTree expected, tree;
        TraceCapture trace;
        for (auto* scene : {&clean, &mixed}) {
            CVector<CEntityTree::Entity>& owned = scene == &clean ? cleanBoxes : mixedBoxes;
            for (const CEntityTree::Volume& volume : *scene)
                owned.append(new Box(volume));
            CEntityTree& built = scene == &clean ? expected : tree;
            if (vectorForm) {
                built.remap(owned, 4);
            } else {
                CBuffer<CEntityTree::Entity*> list;
                for (unsigned int i = 0; i < owned.count(); ++i)
                    list << owned[i];
                built.remap(list, 4);
            }
        }
        ASSERT_TRUE(expected.hasChildren());
        EXPECT_EQ(firstDifference(expected, tree, vectorForm ? nanCount : 0), "")
            << (vectorForm ? "vector form" : "buffer form");

        const auto found = lookupOnce(tree, {{-1, -1, -1}, {200, 200, 200}});
        EXPECT_EQ(found.size(), clean.size());
        for (const CEntityTree::Entity* entity : found)
            for (int a = 0; a < 3; ++a)
                EXPECT_FALSE(std::isnan(entity->box.lower[a]) || std::isnan(entity->box.upper[a]));
    }
}

// Whether some divided node has a child in the upper half of an axis on
// which its volume has no extent, while it has extent on another axis.
bool dividesAFlatAxis(const CEntityTree& node) {
    if (!node.hasChildren())
        return false;
    const CEntityTree::Volume& v = node.getVolume();
    const bool flat[3] = {v.lower[0] == v.upper[0], v.lower[1] == v.upper[1], v.lower[2] == v.upper[2]};
    for (unsigned char o = 0; o < 8; ++o)
        if (const CEntityTree* child = node.getChild(o)) {
            for (int a = 0; a < 3; ++a)
                if (flat[a] && !(flat[0] && flat[1] && flat[2]) && (o >> (2 - a)) & 1)
                    return true;
            if (dividesAFlatAxis(*child))
                return true;
        }
    return false;
}

// Scenes that do not divide well: nodes full of boxes that cover them, or
// entities that every division copies into several children. Each holds at
// most 64 entity pointers per entity and no spare list room, and lookups
// still find what a linear scan finds. The old code listed each of these
// scenes' entities 100 to 2,000 times, and 1,024 slots in every leaf.
TEST(EntityTree, BadlyDividedScenesStayBounded) {
    enum Kind {
        Plane,
        Line,
        Overlapping,
        Corner,
        IdenticalWithCornerPoint,
        IdenticalWithPointsInside,
        Lattice
    };
    const struct {
        Kind kind;
        const char* name;
        unsigned int n, levels;
    } scenes[] = {
        {Plane, "random points in a plane", 300, 12},
        {Line, "random points on a line", 100, 0},
        {Overlapping, "overlapping boxes with extents up to 200", 300, 0},
        {Corner, "boxes sharing a corner", 200, 0},
        {IdenticalWithCornerPoint, "identical boxes with a point at their corner", 300, 0},
        {IdenticalWithPointsInside, "identical boxes with points inside", 300, 0},
        {Lattice, "integer lattice boxes", 400, 0},
    };
    for (const auto& scene : scenes) {
        std::mt19937 random(scene.n);
        std::uniform_real_distribution<float> position(0, 1000), unit(0, 1), extent(0.5f, 200);
        std::uniform_int_distribution<int> cell(0, 12), step(0, 6);
        std::vector<std::unique_ptr<Box>> boxes;
        for (unsigned int i = 0; i < scene.n; ++i) {
            const float x = position(random), y = position(random), z = position(random);
            switch (scene.kind) {
            case Plane:
                boxes.emplace_back(new Box(x, y, 0, x, y, 0));
                break;
            case Line:
                boxes.emplace_back(new Box(x, 5, 5, x, 5, 5));
                break;
            case Overlapping: // a cube a third as wide, as densely covered as 3,000 boxes in the whole
                boxes.emplace_back(new Box(x / 3, y / 3, z / 3, x / 3 + extent(random),
                                           y / 3 + extent(random), z / 3 + extent(random)));
                break;
            case Corner:
                boxes.emplace_back(new Box(0, 0, 0, x, y, z));
                break;
            case IdenticalWithCornerPoint:
                boxes.emplace_back(i ? new Box(0, 0, 0, 1, 1, 1) : new Box(0, 0, 0, 0, 0, 0));
                break;
            case IdenticalWithPointsInside:
                if (i % 3 == 0) {
                    const float a = unit(random), b = unit(random), c = unit(random);
                    boxes.emplace_back(new Box(a, b, c, a, b, c));
                } else {
                    boxes.emplace_back(new Box(0, 0, 0, 1, 1, 1));
                }
                break;
            case Lattice: {
                const float a = float(cell(random)), b = float(cell(random)), c = float(cell(random));
                boxes.emplace_back(new Box(a, b, c, a + step(random), b + step(random), c + step(random)));
                break;
            }
            }
        }
        TraceCapture trace;
        CEntityTree tree;
        remapFrom(tree, boxes, scene.levels);
        Held held;
        measure(tree, held);
        EXPECT_LE(held.pointers, 64 * scene.n) << scene.name;
        EXPECT_EQ(held.spareRoom, 0u) << scene.name;
        EXPECT_FALSE(dividesAFlatAxis(tree)) << scene.name;

        std::vector<CEntityTree::Volume> queries = queriesOnSplitPlanes(tree);
        std::uniform_real_distribution<float> size(0, 100);
        for (int q = 0; q < 100; ++q) {
            const CEntityTree::Volume& near = boxes[q % boxes.size()]->box;
            const float s = size(random);
            queries.push_back(grown(near, q % 2 ? s : 0.25f));
        }
        size_t nonEmpty = 0;
        for (size_t q = 0; q < queries.size(); ++q) {
            const auto expected = bruteForce(boxes, queries[q]);
            nonEmpty += !expected.empty();
            ASSERT_EQ(lookupOnce(tree, queries[q]), expected) << scene.name << ", query " << q;
        }
        EXPECT_GE(nonEmpty, 100u) << scene.name; // each box meets the query grown around it

        // The vector form builds the same tree over its own entities.
        CVector<CEntityTree::Entity> owned;
        for (const auto& b : boxes)
            owned.append(new Box(b->box));
        CEntityTree fromVector;
        fromVector.remap(owned, scene.levels);
        EXPECT_EQ(firstDifference(tree, fromVector, 0), "") << scene.name;
        for (size_t q = 0; q < queries.size(); ++q) {
            // Each found once, each overlapping, as many as the scan finds.
            const auto found = lookupOnce(fromVector, queries[q]);
            for (const CEntityTree::Entity* entity : found)
                EXPECT_TRUE(overlap(entity->box, queries[q])) << scene.name << ", query " << q;
            ASSERT_EQ(found.size(), bruteForce(boxes, queries[q]).size()) << scene.name << ", query " << q;
        }
    }
}

// Levels far beyond what floats can divide: two points one float step apart
// on every axis (one child keeps its parent's whole volume at every level),
// and points spread over the whole float range. The rebuild ends where
// floats can no longer divide; the old code recursed once per level.
TEST(EntityTree, HugeLevelsEndWhereFloatsCannotDivide) {
    const float one = 1, next = std::nextafter(one, 2.0f);
    std::vector<std::unique_ptr<Box>> pair;
    pair.emplace_back(new Box(one, one, one, one, one, one));
    pair.emplace_back(new Box(next, next, next, next, next, next));
    std::vector<std::unique_ptr<Box>> spread;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> mantissa(1, 2);
    for (int i = 0; i < 300; ++i) {
        const float x = std::ldexp(mantissa(random), i % 250 - 125), y = float(i % 7), z = -x;
        spread.emplace_back(new Box(x, y, z, x, y, z));
    }
    for (const auto* boxes : {&pair, &spread})
        for (unsigned int levels : {30000u, 100000u, std::numeric_limits<unsigned int>::max()}) {
            TraceCapture trace;
            CEntityTree tree;
            remapFrom(tree, *boxes, levels);
            EXPECT_EQ(tree.getLevel(), levels);
            Held held;
            measure(tree, held);
            EXPECT_LT(held.depth, 2000u) << boxes->size() << " entities, levels " << levels;
            EXPECT_LE(held.pointers, 64 * boxes->size());
            for (const auto& b : *boxes) {
                const CEntityTree::Volume around = grown(b->box, std::fabs(b->box.lower[0]) * 1e-6f);
                EXPECT_EQ(lookupOnce(tree, around), bruteForce(*boxes, around));
            }
            CEntityTree copy(tree); // copies and destroys as deep a tree
            EXPECT_EQ(copy.countElements(), boxes->size());
        }
}

// A box inverted on some axis meets nothing, as a box holding a NaN does:
// added to a scene it leaves the tree as it was and no lookup returns it,
// and an inverted query finds nothing, also where it holds a box's range.
TEST(EntityTree, InvertedBoxesAndQueriesMeetNothing) {
    std::vector<std::unique_ptr<Box>> grid, mixed;
    for (int i = 0; i < 27; ++i) {
        const float x = 4.0f * (i % 3), y = 4.0f * (i / 3 % 3), z = 4.0f * (i / 9);
        grid.emplace_back(new Box(x, y, z, x + 2, y + 2, z + 2));
    }
    const CEntityTree::Volume invertedBoxes[] = {
        {{6, 6, 6}, {4, 4, 4}}, {{5, 1, 1}, {3, 3, 3}}, {{1, 1, 3}, {3, 3, 1}}, {{20, 20, 20}, {-5, -5, -5}}};
    for (size_t i = 0; i < grid.size(); ++i) {
        if (i % 7 == 0)
            mixed.emplace_back(new Box(invertedBoxes[i / 7]));
        mixed.emplace_back(new Box(grid[i]->box));
    }
    for (unsigned int levels : {0u, 1u, 3u}) {
        CEntityTree expected, tree;
        TraceCapture trace;
        remapFrom(expected, grid, levels);
        remapFrom(tree, mixed, levels);
        EXPECT_EQ(firstDifference(expected, tree, 0), "") << "levels " << levels;

        const CEntityTree::Volume queries[] = {
            {{3, 3, 3}, {7, 7, 7}}, {{0, 0, 0}, {6, 6, 6}}, {{-9, -9, -9}, {30, 30, 30}}};
        for (const CEntityTree::Volume& query : queries) {
            const auto found = lookupOnce(tree, query);
            EXPECT_EQ(found, bruteForce(mixed, query));
            for (const CEntityTree::Entity* entity : found)
                for (int a = 0; a < 3; ++a)
                    EXPECT_LE(entity->box.lower[a], entity->box.upper[a]);
        }
        // Queries around each grid box, inverted on one axis inside the box:
        // the overlap rule alone would let them meet it.
        for (const auto& b : grid) {
            const CEntityTree::Volume& box = b->box;
            for (int a = 0; a < 3; ++a) {
                CEntityTree::Volume query = grown(box, 1);
                const float middle = (box.lower[a] + box.upper[a]) * 0.5f;
                query.lower[a] = middle + 0.25f;
                query.upper[a] = middle - 0.25f;
                EXPECT_TRUE(lookupOnce(tree, query).empty()) << "levels " << levels << " axis " << a;
            }
        }
    }

    // The vector form's root lists the inverted boxes; its scan skips them.
    CVector<CEntityTree::Entity> owned;
    owned.append(new Box(6, 6, 6, 4, 4, 4));
    owned.append(new Box(3.5f, 3.5f, 3.5f, 4.5f, 4.5f, 4.5f));
    TraceCapture trace;
    CEntityTree tree;
    tree.remap(owned, 0);
    ASSERT_FALSE(tree.hasChildren());
    EXPECT_EQ(tree.countElements(), 2u);
    CBuffer<CEntityTree::Entity*> result;
    EXPECT_EQ(tree.lookup({{3, 3, 3}, {7, 7, 7}}, result), 1u);
    EXPECT_EQ(result[0], owned[1]);
}

TEST(EntityTree, TouchingBoxesDoNotOverlap) {
    std::vector<std::unique_ptr<Box>> boxes;
    boxes.emplace_back(new Box(0, 0, 0, 1, 1, 1));
    boxes.emplace_back(new Box(1, 0, 0, 2, 1, 1));
    boxes.emplace_back(new Box(0, 0, 0, 2, 1, 0)); // flat on the volume's lower z wall
    TraceCapture trace;
    CEntityTree tree;
    remapFrom(tree, boxes, 1);
    CBuffer<CEntityTree::Entity*> result;
    EXPECT_EQ(tree.lookup({{2, 0, 0}, {3, 1, 1}}, result), 0u);
    EXPECT_EQ(tree.lookup({{0.5f, 0.5f, 0.5f}, {1, 0.6f, 0.6f}}, result), 1u);
    EXPECT_EQ(result[0], boxes[0].get());
}

TEST(EntityTree, CopiesAreDeepAndSelfAssignmentKeepsTheTree) {
    std::vector<std::unique_ptr<Box>> boxes;
    for (int i = 0; i < 40; ++i)
        boxes.emplace_back(
            new Box(float(i % 5) * 3, float(i / 5) * 3, 0, float(i % 5) * 3 + 1, float(i / 5) * 3 + 1, 1));
    TraceCapture trace;
    CEntityTree tree;
    remapFrom(tree, boxes, 0);
    ASSERT_TRUE(tree.hasChildren());
    CEntityTree copy(tree);
    CEntityTree assigned;
    assigned = tree;
    assigned = assigned;
    tree.clear();
    EXPECT_FALSE(tree.hasChildren());
    for (CEntityTree* other : {&copy, &assigned}) {
        EXPECT_TRUE(other->hasChildren());
        EXPECT_EQ(other->countElements(), 40u);
        CBuffer<CEntityTree::Entity*> result;
        other->lookup({{-1, -1, -1}, {1.5f, 1.5f, 2}}, result);
        ASSERT_EQ(result.count(), 1u);
        EXPECT_EQ(result[0], boxes[0].get());
        CBuffer<CEntityTree::Entity*> elements;
        EXPECT_EQ(other->getElements(elements), 40u);
    }
}

TEST(EntityTree, VectorFormListsTheVectorsEntities) {
    CVector<CEntityTree::Entity> owned;
    for (int i = 0; i < 12; ++i)
        owned.append(new Box(float(i), 0, 0, i + 0.5f, 1, 1));
    TraceCapture trace;
    CEntityTree tree;
    tree.remap(owned, 0);
    EXPECT_EQ(tree.countElements(), 12u);
    EXPECT_EQ(tree.getElementList()[0], owned[0]);
    CBuffer<CEntityTree::Entity*> result;
    EXPECT_EQ(tree.lookup({{3.2f, 0, 0}, {5.2f, 1, 1}}, result), 3u); // 3, 4 and 5
}

} // namespace
