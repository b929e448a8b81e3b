#include "geometry/coordinates.h"
#include "geometry/entity_tree.h"

#include <gtest/gtest.h>

#include <climits>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Coordinates::CComposite;

std::string text(const CString& s) {
    return std::string(s.c_str(), s.length);
}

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
    EXPECT_EQ(Coordinates::compare({1, 0}, {0, 100}, 100), 0);
    EXPECT_EQ(Coordinates::compare({1, 0}, {0, 99.99f}, 100), 1);
    EXPECT_EQ(Coordinates::compare({-1, 0}, {0, -99.99f}, 100), -1);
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
    EXPECT_EQ(text(point.toString(100)), "[1, 0, -2] 25.5, 3, 0 (=125.5, 3, -200)");
    EXPECT_EQ(Coordinates::default_sector_size, 50000.0f);
    EXPECT_EQ(Coordinates::CSpaceCoordinates::default_sector_size, 50000.0f);
}

class CompositeBox : public CCompositeEntityTree::Entity {
public:
    CompositeBox(const Coordinates::CSpaceCoordinates& lower, const Coordinates::CSpaceCoordinates& upper) {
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
    TraceCapture() : saved_(std::cout.rdbuf(text_.rdbuf())) {}
    ~TraceCapture() { std::cout.rdbuf(saved_); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* saved_;
};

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
        EXPECT_NE(trace.text().find(" split vector component determined at ["), std::string::npos);

        std::mt19937 random(seed + 100);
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

        CCompositeEntityTree copy(composite);
        EXPECT_EQ(copy.sectorSize, 10.0f);
        expectSameShape(&plain, &copy);
    }
}

TEST(CompositeEntityTree, TwoEntityTraceAndEmptyRemap) {
    CompositeBox a({{0, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {2, 2, 2}});
    CompositeBox b({{1, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {2, 2, 2}});
    CBuffer<CCompositeEntityTree::Entity*> list;
    list << &a << &b;
    TraceCapture trace;
    CCompositeEntityTree tree;
    EXPECT_EQ(tree.getVolume().upper.offset[0], 0.0f);
    tree.remap(list, 100, 0);
    EXPECT_EQ(trace.text(), "now processing node on level 0 with 2 input entities\n determining center\n");
    EXPECT_EQ(tree.getVolume().upper.sector[0], 1);
    CBuffer<CCompositeEntityTree::Entity*> none;
    tree.remap(none, 50, 0);
    EXPECT_EQ(tree.countElements(), 0u);
    EXPECT_EQ(tree.getVolume().upper.sector[0], 1);
}

} // namespace
