/*
 * Checks composite coordinates, where an int sector plus a float offset stands for sector*size +
 * offset, and the octree built on them. Scalar wrap, compare, difference, divide, add and text are
 * checked with worked values. CCompositeEntityTree is built from the same scenes as the plain
 * float CEntityTree and must have the same shape. Its lookups are compared with a linear scan that
 * uses strict overlap on exact differences, and split-plane slabs probe the boundaries. Tree
 * traces go to std::cout, which TraceCapture redirects into a string for each test. Degenerate,
 * NaN, inverted and badly divided scenes, as well as invalid sector sizes, are checked for bounded
 * structure and exact results.
 */
#include "geometry/coordinates.h"
#include "geometry/entity_tree.h"
#include "tree_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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

using Coordinates::CComposite;

// Builds the string from the stored length instead of relying on a terminator.
std::string text(const CString& s) {
    return std::string(s.c_str(), s.length);
}

// With size 100: {0,170} becomes {1,70}; {0,-170} becomes {-1,-70}, with the offset staying
// negative; 99.5 stays as it is. {-1,250} moves two sectors to {1,50}. A size of 0 or below leaves
// the value unchanged. Next to INT_MAX only one sector fits, so 1e9-100 stays in the offset.
TEST(Coordinates, WrapMovesWholeSectorsKeepingTheOffsetsSign) {
    const struct {
        CComposite in, out;
        float size;
    } cases[] = {
        {{0, 170}, {1, 70}, 100},
        {{0, -170}, {-1, -70}, 100},
        {{2, 99.5f}, {2, 99.5f}, 100},
        {{-1, 250}, {1, 50}, 100},
        {{3, 170}, {3, 170}, 0},
        {{3, 170}, {3, 170}, -100},
        {{INT_MAX - 1, 1e9f}, {INT_MAX, 1e9f - 100}, 100},
    };
    for (const auto& c : cases) {
        CComposite value = c.in;
        value.wrap(c.size);
        EXPECT_EQ(value.sector, c.out.sector) << c.in.sector << " " << c.in.offset << " / " << c.size;
        EXPECT_FLOAT_EQ(value.offset, c.out.offset) << c.in.sector << " " << c.in.offset << " / " << c.size;
    }
    Coordinates::CSpaceCoordinates point = {{0, 0, 0}, {170, -170, 5}};
    point.wrap(100);
    EXPECT_EQ(point.sector[0], 1);
    EXPECT_EQ(point.sector[1], -1);
    EXPECT_EQ(point.offset[2], 5.0f);
}

TEST(Coordinates, ArithmeticAndText) {
    // {1,0} and {0,100} both stand for 100, so they compare equal; 99.99 is less than 100.
    EXPECT_EQ(Coordinates::compare({1, 0}, {0, 100}, 100), 0);
    EXPECT_EQ(Coordinates::compare({1, 0}, {0, 99.99f}, 100), 1);
    EXPECT_EQ(Coordinates::compare({-1, 0}, {0, -99.99f}, 100), -1);
    // (3*100+5) - (1*100+10) = 305-110 = 195.
    EXPECT_FLOAT_EQ(Coordinates::difference({3, 5}, {1, 10}, 100), 195);

    const struct {
        CComposite in;
        std::int64_t k;
        CComposite out;
    } divisions[] = {
        {{1, 0}, 2, {0, 50}}, {{-3, 10}, 2, {-1, -45}}, {{10, 20}, 5, {2, 4}}, {{7, 0}, 20, {0, 35}}};
    for (const auto& d : divisions) {
        const CComposite result = Coordinates::divide(d.in, d.k, 100);
        EXPECT_EQ(result.sector, d.out.sector);
        EXPECT_FLOAT_EQ(result.offset, d.out.offset);
    }
    const CComposite sum = Coordinates::add({INT_MAX, 1}, {5, 2});
    EXPECT_EQ(sum.sector, INT_MAX); // saturates instead of overflowing
    EXPECT_EQ(sum.offset, 3.0f);

    const Coordinates::CSpaceCoordinates point = {{1, 0, -2}, {25.5f, 3, 0}};
    // Sectors first, then offsets, then each axis's total at size 100: 1*100+25.5 = 125.5 and
    // -2*100+0 = -200.
    EXPECT_EQ(text(point.toString(100)), "[1, 0, -2] 25.5, 3, 0 (=125.5, 3, -200)");
    EXPECT_EQ(Coordinates::default_sector_size, 50000.0f);
    EXPECT_EQ(Coordinates::CSpaceCoordinates::default_sector_size, 50000.0f);
}

class CompositeBox : public CCompositeEntityTree::Entity {
public:
    CompositeBox(const Coordinates::CSpaceCoordinates& lower, const Coordinates::CSpaceCoordinates& upper) {
        // The box is set directly from the two given corners.
        box = {lower, upper};
    }
};

class PlainBox : public CEntityTree::Entity {
public:
    PlainBox(const float* lower, const float* upper) : Entity("box") {
        for (int a = 0; a < 3; ++a) {
            box.lower[a] = lower[a];
            box.upper[a] = upper[a];
        }
    }
};

// The same scene in both trees: as plain floats, and split into sectors of
// 10 with the offsets below one sector.
struct Scene {
    std::vector<std::unique_ptr<PlainBox>> plain;
    std::vector<std::unique_ptr<CompositeBox>> composite;
    CBuffer<CEntityTree::Entity*> plainList;
    CBuffer<CCompositeEntityTree::Entity*> compositeList;

    // Floors to the sector and keeps the remainder, so offsets fall in [0,10). For example, 25.75
    // becomes sector 2, offset 5.75, and -2.5 becomes sector -1, offset 7.5.
    static Coordinates::CSpaceCoordinates split(const float* v) {
        Coordinates::CSpaceCoordinates c;
        for (int a = 0; a < 3; ++a) {
            c.sector[a] = int(std::floor(v[a] / 10));
            c.offset[a] = v[a] - 10.0f * c.sector[a];
        }
        return c;
    }

    explicit Scene(unsigned int seed) {
        std::mt19937 random(seed);
        // Lower corners fall in 0..100 and extents in 0.25..10, all multiples of 0.25.
        std::uniform_int_distribution<int> cell(0, 400), extent(1, 40);
        for (int i = 0; i < 120; ++i) {
            // Quarter units keep every value exact in both forms.
            const float lower[3] = {cell(random) * 0.25f, cell(random) * 0.25f, cell(random) * 0.25f};
            const float upper[3] = {lower[0] + extent(random) * 0.25f, lower[1] + extent(random) * 0.25f,
                                    lower[2] + extent(random) * 0.25f};
            plain.emplace_back(new PlainBox(lower, upper));
            composite.emplace_back(new CompositeBox(split(lower), split(upper)));
            plainList << plain.back().get();
            compositeList << composite.back().get();
        }
    }
};

class TraceCapture {
public:
    // text_ is declared before saved_ and so is constructed first, which this initializer needs
    // for text_.rdbuf(). Output stays captured until the destructor puts the old buffer back.
    TraceCapture() : saved_(std::cout.rdbuf(text_.rdbuf())) {}
    ~TraceCapture() { std::cout.rdbuf(saved_); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* saved_;
};

// Recurses through all eight children, requiring the same child slots, counts, levels and leaf
// status in both trees.
void expectSameShape(const CEntityTree* plain, const CCompositeEntityTree* composite) {
    ASSERT_EQ(plain == nullptr, composite == nullptr);
    if (!plain)
        return;
    EXPECT_EQ(plain->countElements(), composite->countElements());
    EXPECT_EQ(plain->hasChildren(), composite->hasChildren());
    EXPECT_EQ(plain->getLevel(), composite->getLevel());
    for (unsigned char o = 0; o < 8; ++o)
        expectSameShape(plain->getChild(o), composite->getChild(o));
}

TEST(CompositeEntityTree, BuildsTheSameTreeAsThePlainOneAndFindsWhatAScanFinds) {
    for (unsigned int seed = 1; seed <= 3; ++seed) {
        Scene scene(seed);
        TraceCapture trace;
        CEntityTree plain;
        plain.remap(scene.plainList, 0);
        CCompositeEntityTree composite;
        composite.remap(scene.compositeList, 10, 0);
        EXPECT_EQ(composite.sectorSize, 10.0f);
        ASSERT_TRUE(composite.hasChildren());
        expectSameShape(&plain, &composite);
        // Building the composite tree must print a line about its split vector.
        EXPECT_NE(trace.text().find(" split vector component determined at ["), std::string::npos);

        std::mt19937 random(seed + 100);
        // Queries reach from -2.5 to past 105, so some fall partly or wholly outside the scene.
        std::uniform_int_distribution<int> cell(-10, 420), extent(1, 80);
        for (int q = 0; q < 100; ++q) {
            const float lower[3] = {cell(random) * 0.25f, cell(random) * 0.25f, cell(random) * 0.25f};
            const float upper[3] = {lower[0] + extent(random) * 0.25f, lower[1] + extent(random) * 0.25f,
                                    lower[2] + extent(random) * 0.25f};
            const CCompositeEntityTree::Volume query = {Scene::split(lower), Scene::split(upper)};
            CBuffer<CCompositeEntityTree::Entity*> result;
            composite.lookup(query, result);
            std::set<size_t> found, expected;
            for (unsigned int i = 0; i < result.count(); ++i)
                for (size_t e = 0; e < scene.composite.size(); ++e)
                    if (scene.composite[e].get() == result[i])
                        found.insert(e);
            // A set no smaller than the result shows that no entity was returned twice.
            EXPECT_EQ(found.size(), result.count());
            for (size_t e = 0; e < scene.plain.size(); ++e) {
                bool overlap = true;
                for (int a = 0; a < 3; ++a)
                    overlap &=
                        scene.plain[e]->box.upper[a] > lower[a] && upper[a] > scene.plain[e]->box.lower[a];
                if (overlap)
                    expected.insert(e);
            }
            EXPECT_EQ(found, expected) << "seed " << seed << " query " << q;
        }

        // A copy must keep both the sector size and the full tree shape.
        CCompositeEntityTree copy(composite);
        EXPECT_EQ(copy.sectorSize, 10.0f);
        expectSameShape(&plain, &copy);
    }
}

using CompositeVolume = CCompositeEntityTree::Volume;

// Strict overlap on the exact difference; an inverted box (lower above
// upper on some axis) overlaps nothing.
bool compositeOverlap(const CompositeVolume& a, const CompositeVolume& b, float size) {
    for (int axis = 0; axis < 3; ++axis) {
        const CComposite aLower{a.lower.sector[axis], a.lower.offset[axis]};
        const CComposite aUpper{a.upper.sector[axis], a.upper.offset[axis]};
        const CComposite bLower{b.lower.sector[axis], b.lower.offset[axis]};
        const CComposite bUpper{b.upper.sector[axis], b.upper.offset[axis]};
        // difference(x,y) > 0 means x lies above y. Both upper bounds must be above the other
        // box's lower bound, and either box being inverted on the axis rules out a match.
        if (!(Coordinates::difference(aUpper, bLower, size) > 0 &&
              Coordinates::difference(bUpper, aLower, size) > 0) ||
            Coordinates::difference(aLower, aUpper, size) > 0 ||
            Coordinates::difference(bLower, bUpper, size) > 0)
            return false;
    }
    return true;
}

std::set<const CCompositeEntityTree::Entity*>
compositeScan(const std::vector<std::unique_ptr<CompositeBox>>& boxes, const CompositeVolume& query,
              float size) {
    std::set<const CCompositeEntityTree::Entity*> found;
    for (const auto& b : boxes)
        if (compositeOverlap(b->box, query, size))
            found.insert(b.get());
    return found;
}

std::set<const CCompositeEntityTree::Entity*> compositeLookup(CCompositeEntityTree& tree,
                                                              const CompositeVolume& query) {
    CBuffer<CCompositeEntityTree::Entity*> result;
    tree.lookup(query, result);
    // The result's filled range runs from begin to fillEnd.
    const std::set<const CCompositeEntityTree::Entity*> found(result.begin, result.fillEnd);
    EXPECT_EQ(found.size(), result.count()) << "an entity was returned twice";
    return found;
}

// Flat slabs through every divided node on its split planes, and the split
// point itself.
void addSplitPlaneQueries(const CCompositeEntityTree& node, std::vector<CompositeVolume>& queries) {
    if (!node.hasChildren())
        return;
    const Coordinates::CSpaceCoordinates& split = node.getSplitVector();
    for (int a = 0; a < 3; ++a) {
        CompositeVolume slab = node.getVolume();
        // The node's volume is flattened to zero thickness on axis a, exactly at the split
        // coordinate, so entities lying on the plane test the boundary rule.
        slab.lower.sector[a] = slab.upper.sector[a] = split.sector[a];
        slab.lower.offset[a] = slab.upper.offset[a] = split.offset[a];
        queries.push_back(slab);
    }
    // A zero-size query at the split point itself.
    queries.push_back({split, split});
    for (unsigned char o = 0; o < 8; ++o)
        if (const CCompositeEntityTree* child = node.getChild(o))
            addSplitPlaneQueries(*child, queries);
}

// Lattice boxes, many flat on one or more axes, in a volume whose split
// margins fall on the lattice (as in the plain tree's test). Sectors one
// step wide put every plane on a sector boundary; three steps wide put most
// of them inside a sector.
TEST(CompositeEntityTree, DegenerateBoxesAreFoundExactlyAsByALinearScan) {
    for (float sectorSize : {1.0f, 3.0f})
        for (unsigned int seed = 1; seed <= 3; ++seed) {
            std::mt19937 random(seed);
            // Corners are 0..7 and extents 0..3. A flatness draw of 0 (one chance in three) makes
            // that axis of the box flat.
            std::uniform_int_distribution<int> corner(0, 7), extent(0, 3), flatness(0, 2);
            auto at = [sectorSize](int value) {
                // For value 7 and size 3, this gives sector 2, offset 1; at size 1 it gives sector
                // 7, offset 0.
                const int sector = int(std::floor(value / sectorSize));
                return CComposite{sector, value - sector * sectorSize};
            };
            auto point = [&](const int* v) {
                Coordinates::CSpaceCoordinates p;
                for (int a = 0; a < 3; ++a) {
                    p.sector[a] = at(v[a]).sector;
                    p.offset[a] = at(v[a]).offset;
                }
                return p;
            };
            std::vector<std::unique_ptr<CompositeBox>> boxes;
            CBuffer<CCompositeEntityTree::Entity*> list;
            auto add = [&](const int* lower, const int* upper) {
                boxes.emplace_back(new CompositeBox(point(lower), point(upper)));
                list << boxes.back().get();
            };
            const int origin[3] = {0, 0, 0}, one[3] = {1, 1, 1}, nine[3] = {9, 9, 9}, ten[3] = {10, 10, 10};
            // The two corner boxes fix the scene's extent at 0..10 on every axis.
            add(origin, one);
            add(nine, ten);
            for (int i = 0; i < 300; ++i) {
                int lower[3], upper[3];
                for (int a = 0; a < 3; ++a) {
                    lower[a] = corner(random);
                    upper[a] = lower[a] + (flatness(random) == 0 ? 0 : extent(random));
                }
                add(lower, upper);
            }
            TraceCapture trace;
            CCompositeEntityTree tree;
            tree.remap(list, sectorSize, 3);
            ASSERT_TRUE(tree.hasChildren());
            std::vector<CompositeVolume> queries;
            addSplitPlaneQueries(tree, queries);
            for (int q = 0; q < 150; ++q) {
                const int lower[3] = {corner(random), corner(random), corner(random)};
                const int upper[3] = {lower[0] + extent(random), lower[1] + extent(random),
                                      lower[2] + extent(random)};
                queries.push_back({point(lower), point(upper)});
            }
            // ASSERT stops at the first mismatch, so only that query is reported.
            for (size_t q = 0; q < queries.size(); ++q)
                ASSERT_EQ(compositeLookup(tree, queries[q]), compositeScan(boxes, queries[q], sectorSize))
                    << "sector size " << sectorSize << " seed " << seed << " query " << q;
        }
}

// The tree's volume holds every box exactly, also one that lies outside the
// first box by less than the comparison tolerance.
TEST(CompositeEntityTree, BoxesJustOutsideTheFirstBoxAreFound) {
    std::vector<std::unique_ptr<CompositeBox>> boxes;
    CBuffer<CCompositeEntityTree::Entity*> list;
    for (int i = 0; i < 40; ++i) {
        const float x = float(i % 4) * 2.5f, y = float(i / 4 % 4) * 2.5f, z = float(i / 16) * 3;
        // Forty boxes, all in sector 0, in a 4 x 4 x 3 grid with offsets from 0 up to 9.5.
        boxes.emplace_back(new CompositeBox({{0, 0, 0}, {x, y, z}}, {{0, 0, 0}, {x + 2, y + 2, z + 2}}));
        list << boxes.back().get();
    }
    // This box lies entirely below x = 0, between -5e-7 and -4e-7, just outside every other box.
    boxes.emplace_back(new CompositeBox({{0, 0, 0}, {-5e-7f, 1, 1}}, {{0, 0, 0}, {-4e-7f, 2, 2}}));
    list << boxes.back().get();
    TraceCapture trace;
    CCompositeEntityTree tree;
    tree.remap(list, 10, 2);
    ASSERT_TRUE(tree.hasChildren());
    // The query's upper x of -4.5e-7 is above -5e-7 but not above 0, so only the tiny box meets
    // it.
    const CompositeVolume query = {{{0, 0, 0}, {-1, 0, 0}}, {{0, 0, 0}, {-4.5e-7f, 3, 3}}};
    const auto expected = compositeScan(boxes, query, 10);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(compositeLookup(tree, query), expected);
}

// Coincident points in sectors of 10, each after a box that holds a NaN
// (the first box among them): the volume is the point, no node takes a NaN
// box, and the points are not divided below the root's children.
TEST(CompositeEntityTree, CoincidentPointsAmongBoxesHoldingNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Coordinates::CSpaceCoordinates point = {{1, 1, 1}, {2.5f, 2.5f, 2.5f}};
    std::vector<std::unique_ptr<CompositeBox>> boxes;
    CBuffer<CCompositeEntityTree::Entity*> list;
    const unsigned int n = 60;
    for (unsigned int i = 0; i < n; ++i) {
        Coordinates::CSpaceCoordinates poisoned = point;
        // The NaN moves across the axes in turn, and the poisoned corner alternates between upper
        // and lower.
        poisoned.offset[i % 3] = nan;
        boxes.emplace_back(i % 2 ? new CompositeBox(point, poisoned) : new CompositeBox(poisoned, point));
        // A clean zero-size box at the same point follows each poisoned box.
        boxes.emplace_back(new CompositeBox(point, point));
    }
    for (const auto& box : boxes)
        list << box.get();
    TraceCapture trace;
    CCompositeEntityTree tree;
    tree.remap(list, 10, 0); // levels ln(120) = 4
    for (int a = 0; a < 3; ++a)
        for (const Coordinates::CSpaceCoordinates* corner :
             {&tree.getVolume().lower, &tree.getVolume().upper}) {
            // The volume must be the point itself, so the NaN boxes must not have widened or
            // poisoned it.
            EXPECT_EQ(corner->sector[a], 1);
            EXPECT_EQ(corner->offset[a], 2.5f);
        }
    // Only the n clean boxes are counted; the NaN boxes end up in no node.
    EXPECT_EQ(tree.countElements(), n);
    ASSERT_TRUE(tree.hasChildren());
    for (unsigned char o = 0; o < 8; ++o) {
        const CCompositeEntityTree* child = tree.getChild(o);
        ASSERT_NE(child, nullptr);
        // All the points lie on every split plane, so each child holds all n of them and none is
        // divided further.
        EXPECT_EQ(child->countElements(), n);
        EXPECT_FALSE(child->hasChildren()) << "child " << int(o);
    }
    const CompositeVolume around = {{{1, 1, 1}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}};
    const auto expected = compositeScan(boxes, around, 10);
    // Comparisons with NaN are false, so the scan also leaves out the poisoned boxes, leaving the
    // n points.
    EXPECT_EQ(expected.size(), n);
    EXPECT_EQ(compositeLookup(tree, around), expected);
}

// Puts the same sector on all three axes.
Coordinates::CSpaceCoordinates at(std::int32_t sector, float x, float y, float z) {
    return {{sector, sector, sector}, {x, y, z}};
}

// The plain tree's bounds hold here too: points in a plane (the flat axis
// is not divided), boxes sharing a corner, two points a float step apart
// and points over many sectors at huge levels, and a scene with inverted
// boxes. No spare list room, at most 64 pointers an entity, the depth that
// floats allow, and lookups (inverted queries among them) that find what a
// linear scan finds.
TEST(CompositeEntityTree, BadlyDividedScenesStayBoundedAndInvertedBoxesMeetNothing) {
    enum Kind { Plane, Corner, FloatStep, Sectors, Inverted };
    const struct {
        Kind kind;
        const char* name;
        unsigned int n, levels;
    } scenes[] = {
        {Plane, "points in a plane", 300, 12},
        {Corner, "boxes sharing a corner", 200, 0},
        {FloatStep, "two points a float step apart", 2, 100000},
        {FloatStep, "two points a float step apart", 2, UINT_MAX},
        {Sectors, "points over many sectors", 300, UINT_MAX},
        {Inverted, "grid boxes and inverted boxes", 40, 0},
    };
    const float size = 10;
    for (const auto& scene : scenes) {
        std::mt19937 random(scene.n);
        std::uniform_real_distribution<float> offset(0, 10);
        std::uniform_int_distribution<int> sector(-1000, 1000);
        std::vector<std::unique_ptr<CompositeBox>> boxes;
        CBuffer<CCompositeEntityTree::Entity*> list;
        for (unsigned int i = 0; i < scene.n; ++i) {
            const float x = offset(random), y = offset(random), z = offset(random);
            switch (scene.kind) {
            case Plane:
                // All the points get sector 0 and offset 0 on z, so they lie in one plane while
                // their x and y sectors range over 0..2.
                boxes.emplace_back(new CompositeBox(at(i % 3, x, y, 0), at(i % 3, x, y, 0)));
                boxes.back()->box.lower.sector[2] = boxes.back()->box.upper.sector[2] = 0;
                break;
            case Corner:
                // Every box starts at the origin and ends at a random corner in sectors 0..3.
                boxes.emplace_back(new CompositeBox(at(0, 0, 0, 0), at(i % 4, x, y, z)));
                break;
            case FloatStep: {
                // The first point is at 5.0 and the second at the next float above it; no split
                // can fall between them at any finite depth.
                const float step = i ? std::nextafter(5.0f, 6.0f) : 5.0f;
                boxes.emplace_back(new CompositeBox(at(2, step, step, step), at(2, step, step, step)));
                break;
            }
            case Sectors: {
                Coordinates::CSpaceCoordinates p = at(0, x, y, z);
                // One axis gets a sector in -1000..1000, and every fifth point multiplies it by
                // 1000, reaching about a million sectors.
                p.sector[i % 3] = sector(random) * (i % 5 == 0 ? 1000 : 1);
                boxes.emplace_back(new CompositeBox(p, p));
                break;
            }
            case Inverted:
                // Every eighth box is inverted, with its lower corner at 6 and its upper corner at
                // 4.
                if (i % 8 == 0)
                    boxes.emplace_back(new CompositeBox(at(i % 3, 6, 6, 6), at(i % 3, 4, 4, 4)));
                else
                    boxes.emplace_back(
                        new CompositeBox(at(i % 3, float(i % 4), 1, 2), at(i % 3, float(i % 4) + 2, 3, 4)));
                break;
            }
            list << boxes.back().get();
        }
        TraceCapture trace;
        CCompositeEntityTree tree;
        tree.remap(list, size, scene.levels);
        Held held;
        measure(tree, held);
        EXPECT_LE(held.pointers, 64ul * scene.n) << scene.name;
        EXPECT_EQ(held.spareRoom, 0u) << scene.name;
        EXPECT_LT(held.depth, 2000u) << scene.name;

        std::vector<CompositeVolume> queries;
        addSplitPlaneQueries(tree, queries);
        std::uniform_real_distribution<float> grow(0, 3);
        for (const auto& b : boxes) {
            CompositeVolume around = b->box;
            const float by = grow(random);
            for (int a = 0; a < 3; ++a) {
                // Each box is grown by a random 0..3 plus 1e-5, so that zero-size boxes meet their
                // own query under strict overlap.
                around.lower.offset[a] -= by + 1e-5f;
                around.upper.offset[a] += by + 1e-5f;
            }
            queries.push_back(around);
            // Inverted inside the box, so that the overlap rule alone would
            // let it meet the box: finds nothing.
            CompositeVolume inside = b->box;
            for (int a = 0; a < 3; ++a) {
                // The lower bound is set 0.25 above the middle and the upper bound 0.25 below it,
                // inverting the query by 0.5 on every axis.
                const float middle = (b->box.lower.offset[a] + b->box.upper.offset[a]) * 0.5f;
                inside.lower.offset[a] = middle + 0.25f;
                inside.upper.offset[a] = middle - 0.25f;
            }
            queries.push_back(inside);
        }
        for (std::int32_t s = 0; s < 3; ++s) // holding the inverted boxes' ranges
            queries.push_back({at(s, 3, 3, 3), at(s, 7, 7, 7)});
        size_t nonEmpty = 0;
        for (size_t q = 0; q < queries.size(); ++q) {
            const auto expected = compositeScan(boxes, queries[q], size);
            // Counts the queries that have hits, so that a tree returning nothing could not pass
            // by matching empty scans.
            nonEmpty += !expected.empty();
            ASSERT_EQ(compositeLookup(tree, queries[q]), expected) << scene.name << ", query " << q;
        }
        EXPECT_GT(nonEmpty, 0u) << scene.name;
    }
}

// A sector size of zero or below would drop the sectors from every value or
// turn their order round, making ordinary boxes inverted. Such a size, and
// one that is not finite, gives way to the default one.
TEST(CompositeEntityTree, SectorSizesThatAreNotPositiveUseTheDefault) {
    Scene scene(9);
    const float defaultSize = Coordinates::CSpaceCoordinates::default_sector_size;
    // Zero, negative, NaN and infinite sizes are all expected to fall back to the default size.
    for (float size : {0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN(), INFINITY}) {
        TraceCapture trace;
        CCompositeEntityTree tree;
        tree.remap(scene.compositeList, size, 0);
        EXPECT_EQ(tree.sectorSize, defaultSize) << size;
        ASSERT_TRUE(tree.hasChildren());
        std::mt19937 random(3);
        std::uniform_int_distribution<int> cell(-10, 420), extent(1, 80);
        for (int q = 0; q < 100; ++q) {
            const float lower[3] = {cell(random) * 0.25f, cell(random) * 0.25f, cell(random) * 0.25f};
            const float upper[3] = {lower[0] + extent(random) * 0.25f, lower[1] + extent(random) * 0.25f,
                                    lower[2] + extent(random) * 0.25f};
            const CompositeVolume query = {Scene::split(lower), Scene::split(upper)};
            // The scan uses the default size, because that is the size the tree is expected to
            // have adopted.
            ASSERT_EQ(compositeLookup(tree, query), compositeScan(scene.composite, query, defaultSize))
                << "size " << size << ", query " << q;
        }
    }
    // A size set on the tree by hand is read the same way.
    TraceCapture trace;
    CCompositeEntityTree tree;
    tree.remap(scene.compositeList, defaultSize, 0);
    // The size is changed after the build; the lookup below must still behave as if it were the
    // default.
    tree.sectorSize = -1;
    // Spans sectors -100..100 on every axis, which covers the whole scene.
    const CompositeVolume everywhere = {at(-100, 0, 0, 0), at(100, 0, 0, 0)};
    EXPECT_EQ(compositeLookup(tree, everywhere), compositeScan(scene.composite, everywhere, defaultSize));
}

TEST(CompositeEntityTree, TwoEntityTraceAndEmptyRemap) {
    CompositeBox a({{0, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {2, 2, 2}});
    CompositeBox b({{1, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {2, 2, 2}});
    CBuffer<CCompositeEntityTree::Entity*> list;
    list << &a << &b;
    TraceCapture trace;
    CCompositeEntityTree tree;
    // Before any remap, the volume's upper offset reads zero.
    EXPECT_EQ(tree.getVolume().upper.offset[0], 0.0f);
    tree.remap(list, 100, 0);
    // Two entities give only the level-0 lines, with no split-vector line.
    EXPECT_EQ(trace.text(), "now processing node on level 0 with 2 input entities\n determining center\n");
    // Box b's upper corner is in sector 1, so the volume reaches it.
    EXPECT_EQ(tree.getVolume().upper.sector[0], 1);
    CBuffer<CCompositeEntityTree::Entity*> none;
    // An empty remap leaves no elements but keeps the volume from the previous build, so the upper
    // sector is still 1.
    tree.remap(none, 50, 0);
    EXPECT_EQ(tree.countElements(), 0u);
    EXPECT_EQ(tree.getVolume().upper.sector[0], 1);
}

} // namespace
