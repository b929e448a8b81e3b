/*
 * Tests CMaterialConfiguration in three ways: built with a layer count, built from a CGS material
 * description, and compared by its operators. The Description helper builds a CGS::CMaterialInfo
 * whose layers point at textures of chosen face counts, and the tests trace how those counts and
 * option bytes become vertex sections, layer flags and coordinate offsets. The comparison tests
 * show that layers are left out, that the colour section counts only with Lighting, and that small
 * float differences fall under a tolerance. A generic checker then confirms that < stays a strict
 * weak order, with ties equal under ==, across near-equal values, exact copies and infinities.
 */
#include "engine/renderer/material_configuration.h"

#include "geometry/cgs.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <vector>

using Engine::CMaterialConfiguration;
using Engine::TMaterialLayer;
using Engine::TVertexSection;

namespace {

// Checks offset and size together, so a section that is only shifted still fails.
void expectSection(const TVertexSection& s, unsigned offset, unsigned size) {
    EXPECT_EQ(s.offset, offset);
    EXPECT_EQ(s.size, size);
}

// Compares RGBA in that order, each within EXPECT_FLOAT_EQ's few-ULP margin.
void expectColor(const float* c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c[0], r);
    EXPECT_FLOAT_EQ(c[1], g);
    EXPECT_FLOAT_EQ(c[2], b);
    EXPECT_FLOAT_EQ(c[3], a);
}

// A description with the given layers; faces 0 means no texture.
struct Description {
    CGS::CMaterialInfo info;
    // Layer i is backed by textures[i], so a description holds at most eight textured layers, and
    // the layer pointers stay valid only while the Description lives.
    CGS::CTexture textures[8];

    struct Layer {
        // Number of faces given to the layer's texture; zero attaches no texture.
        unsigned faces;
        // Copied byte for byte into the layer's options, which decide clamp and cube-map flags.
        unsigned char options[4];
        // Becomes environmentMode, which the configuration reports as the layer's combine.
        unsigned mode;
    };

    explicit Description(std::initializer_list<Layer> layers) {
        info.layers.resize(unsigned(layers.size()));
        unsigned i = 0;
        for (const Layer& layer : layers) {
            CGS::TLayer& target = info.layers[i];
            // Each layer starts from a value-initialised TLayer, so only the fields set below
            // differ.
            target = CGS::TLayer{};
            target.environmentMode = layer.mode;
            for (int k = 0; k < 4; ++k)
                target.options[k] = layer.options[k];
            if (layer.faces) {
                textures[i].faces.resize(layer.faces);
                target.texture = &textures[i];
            }
            ++i;
        }
    }
};

} // namespace

TEST(MaterialConfiguration, DefaultsWithAndWithoutLayers) {
    CMaterialConfiguration plain(0, true);
    // Position 3 plus normal 3 floats.
    EXPECT_EQ(plain.vertexSize, 6u);
    EXPECT_EQ(plain.flags, 0u);
    expectColor(plain.ambient, 0.2f, 0.2f, 0.2f, 1);
    expectColor(plain.diffuse, 0.8f, 0.8f, 0.8f, 1);
    expectColor(plain.specular, 0, 0, 0, 1);
    expectColor(plain.emission, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(plain.shininess, 0.1f);
    EXPECT_FLOAT_EQ(plain.alphaThreshold, 0.5f);
    expectSection(plain.positionSection, 0, 3);
    expectSection(plain.normalSection, 3, 3);
    expectSection(plain.extraSection, 0, 0);
    expectSection(plain.colorSection, 0, 0);
    EXPECT_EQ(plain.layers.length(), 0u);

    CMaterialConfiguration layered(2, true);
    // 6 plus two coordinates for each of two layers gives 10, with layer i at offset 6 + 2i: 6 and
    // 8.
    EXPECT_EQ(layered.vertexSize, 10u);
    ASSERT_EQ(layered.layers.length(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        expectSection(layered.layers[i].coords, 6 + 2 * i, 2);
        EXPECT_EQ(layered.layers[i].combine, 0x2100u);
        EXPECT_EQ(layered.layers[i].flags, 0u);
    }

    // Alpha is moved away from 1 first, to show that setDiffuse sets it back to 1.
    layered.diffuse[3] = 0.3f;
    layered.setDiffuse(1, 0, 0);
    expectColor(layered.diffuse, 1, 0, 0, 1);

    layered.resize(2); // same count: entries stay
    EXPECT_EQ(layered.layers[1].coords.offset, 8u);
    // A count of 0xFFFFFFFF is refused, and the two layers remain.
    layered.resize(0xFFFFFFFFu);
    EXPECT_EQ(layered.layers.length(), 2u);
    // Growing to three layers adds an entry, but vertexSize stays 10, so resize does not recompute
    // the layout.
    layered.resize(3);
    EXPECT_EQ(layered.layers.length(), 3u);
    EXPECT_EQ(layered.vertexSize, 10u);
}

TEST(MaterialConfiguration, ReadsLayoutAndFlatLayersFromADescription) {
    // Layer 0 has a one-face texture, option byte 2 and mode 0x2101. Layer 1 has no texture, with
    // option bytes 0, 2 and 3 set.
    Description d({{1, {0, 0, 1, 0}, 0x2101}, {0, {1, 0, 1, 1}, 0x2100}});
    d.info.alphaTest = 1;
    d.info.diffuse[0] = 0.25f;
    d.info.shininess = 0.75f;
    d.info.alphaThreshold = 0.125f;
    // Position size 3, and bits 1 and 4 of the last argument add a normal of 3 and a colour of 4.
    // The layout runs position 0-2, normal 3-5, colour 6-9, then two coordinates per layer at 10
    // and 12, so 14 floats in all.
    CMaterialConfiguration c(d.info, 3, 1 | 4);
    expectSection(c.positionSection, 0, 3);
    expectSection(c.normalSection, 3, 3);
    expectSection(c.extraSection, 0, 0);
    expectSection(c.colorSection, 6, 4);
    EXPECT_EQ(c.vertexSize, 14u);
    EXPECT_EQ(c.flags, 0x101u);
    expectColor(c.diffuse, 0.25f, 0.8f, 0.8f, 1);
    EXPECT_FLOAT_EQ(c.shininess, 0.75f);
    EXPECT_FLOAT_EQ(c.alphaThreshold, 0.125f);
    ASSERT_EQ(c.layers.length(), 2u);
    expectSection(c.layers[0].coords, 10, 2);
    // Option byte 2 gives ClampS and byte 3 gives ClampT. Byte 0 adds nothing to the untextured
    // layer 1.
    EXPECT_EQ(c.layers[0].flags, unsigned(TMaterialLayer::ClampS));
    EXPECT_EQ(c.layers[0].combine, 0x2101u);
    // A layer with no texture at all still takes two coordinates.
    expectSection(c.layers[1].coords, 12, 2);
    EXPECT_EQ(c.layers[1].flags, unsigned(TMaterialLayer::ClampS | TMaterialLayer::ClampT));

    Description extra({});
    // Position size 4 plus an extra section of 3 at offset 4 gives 7, with no normal counted.
    CMaterialConfiguration e(&extra.info, 4, 2);
    expectSection(e.positionSection, 0, 4);
    expectSection(e.extraSection, 4, 3);
    EXPECT_EQ(e.vertexSize, 7u);
    EXPECT_EQ(e.flags, 0x100u);
}

TEST(MaterialConfiguration, ReadsCubeMapLayers) {
    struct Case {
        unsigned faces;
        unsigned char first, second;
        std::uint32_t flags;
        unsigned coordSize;
    } cases[] = {
        {6, 1, 0, 0x0E00, 0},
        {6, 1, 1, 0x0E02, 0},
        {6, 0, 1, 0x1000, 0},
        {1, 1, 1, 0x0000, 2}, // a flat texture ignores the first byte
    };
    for (const Case& k : cases) {
        Description d({{k.faces, {k.first, k.second, 0, 0}, 0x2100}});
        CMaterialConfiguration c(d.info, 3, 0);
        SCOPED_TRACE(k.flags);
        EXPECT_EQ(c.layers[0].flags, k.flags);
        EXPECT_EQ(c.layers[0].coords.size, k.coordSize);
        // With a last argument of 0, the vertex holds only the 3 position floats and the layer's
        // coordinates.
        EXPECT_EQ(c.vertexSize, 3u + k.coordSize);
    }
}

TEST(MaterialConfiguration, LayersWithoutCoordinatesStayInsideTheVertex) {
    // A texture without faces is not counted in the vertex size, so it must
    // not be given coordinates either.
    Description d({{0, {0, 0, 0, 0}, 0x2100}, {2, {0, 0, 0, 0}, 0x2100}, {1, {0, 0, 0, 0}, 0x2100}});
    // Description attaches only textures with faces, so layer 0's zero-face texture is attached by
    // hand.
    d.textures[0].faces.resize(0);
    d.info.layers[0].texture = &d.textures[0];
    CMaterialConfiguration c(d.info, 3, 0);
    // Only the one-face layer 2 adds coordinates, 3 + 2 = 5. The zero-face and two-face textures
    // add none.
    EXPECT_EQ(c.vertexSize, 5u);
    for (unsigned i = 0; i < c.layers.length(); ++i) {
        if (c.layers[i].coords.size) {
            EXPECT_LE(c.layers[i].coords.offset + c.layers[i].coords.size, c.vertexSize);
        }
    }
    // Layer 2 starts right after the position because layers 0 and 1 took no coordinates.
    EXPECT_EQ(c.layers[2].coords.offset, 3u);
}

TEST(MaterialConfiguration, ComparisonIgnoresLayersAndHonoursTolerances) {
    CMaterialConfiguration a(0, true), b(2, true);
    // b's two layers made its vertexSize 10. Copying 6 leaves the layers as the only difference,
    // and the comparison ignores them.
    b.vertexSize = a.vertexSize;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);

    // The colour section counts only with lighting on.
    b.colorSection = {6, 4};
    EXPECT_TRUE(a == b);
    a.flags = b.flags = CMaterialConfiguration::Lighting;
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(b > a);
    // With Lighting on, b's colour section {6, 4} orders above a's {0, 0}.
    EXPECT_TRUE(a < b);
    b.colorSection = a.colorSection;

    // A gap of 2e-6 is beyond the tolerance and orders b above a.
    b.diffuse[0] = a.diffuse[0] + 2e-6f;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(b > a);
    EXPECT_FALSE(a > b);
    EXPECT_TRUE(a < b);

    // A gap of 5e-7 is within the tolerance, so neither is greater.
    b.diffuse[0] = a.diffuse[0] + 5e-7f;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(b > a);

    CMaterialConfiguration high(0, true), low(0, true);
    // 0.6 against the default 0.5.
    high.alphaThreshold = 0.6f;
    EXPECT_TRUE(high > low);
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
}

TEST(MaterialConfiguration, DifferencesInsideTheToleranceBandStillOrderOneWay) {
    // Four components 9e-7 apart: too far for equality, too close for any
    // single key to decide.
    CMaterialConfiguration a(0, true), b(0, true);
    for (int i = 0; i < 4; ++i)
        b.ambient[i] = a.ambient[i] + 9e-7f;
    // == sees the four gaps, while > decides neither way.
    ASSERT_FALSE(a == b);
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(b > a);
    EXPECT_NE(a < b, b < a);
    // < must still pick a side so that sorting stays consistent, and here it puts a first.
    EXPECT_TRUE(a < b);
}

namespace {

// < must be a strict weak order over the values: irreflexive, asymmetric
// and transitive, with ties that are transitive too. Ties must be equal
// under ==, so that a sorted container never merges different values.
template <typename T> void expectStrictWeakOrder(const std::vector<T>& values) {
    const size_t n = values.size();
    // Two values tie when neither orders before the other.
    auto tied = [&](size_t i, size_t j) { return !(values[i] < values[j]) && !(values[j] < values[i]); };
    for (size_t i = 0; i < n; ++i) {
        // Each ASSERT returns from this helper at the first broken relation, so the n³ loop does
        // not report every later triple.
        ASSERT_FALSE(values[i] < values[i]) << i;
        for (size_t j = 0; j < n; ++j) {
            ASSERT_FALSE(values[i] < values[j] && values[j] < values[i]) << i << " " << j;
            // A tie between unequal values would let a sorted set merge them.
            ASSERT_TRUE(!tied(i, j) || values[i] == values[j]) << i << " " << j;
            for (size_t k = 0; k < n; ++k) {
                ASSERT_TRUE(!(values[i] < values[j] && values[j] < values[k]) || values[i] < values[k])
                    << i << " < " << j << " < " << k;
                // Ties must be transitive too, or equivalence classes would not exist.
                ASSERT_TRUE(!(tied(i, j) && tied(j, k)) || tied(i, k)) << i << " ~ " << j << " ~ " << k;
            }
        }
    }
}

} // namespace

// Near-equal configurations, a fraction of the tolerance apart in a few
// values, start with three that differ only in diffuse red and green and
// that the tolerance would order in a cycle.
TEST(MaterialConfiguration, OrderIsAStrictWeakOrderAmongNearlyEqualConfigurations) {
    const float redGreen[][2] = {{0, 0.99e-6f}, {0.3e-6f, 0}, {0.6e-6f, -0.99e-6f}};
    std::vector<CMaterialConfiguration> configurations;
    for (const auto& values : redGreen) {
        configurations.emplace_back(0, true);
        configurations.back().diffuse[0] = values[0];
        configurations.back().diffuse[1] = values[1];
    }
    // A fixed seed makes the same configurations on every run.
    std::mt19937 random(7);
    // Steps of 0.33e-6 keep red and green within ±0.99e-6, the same band as the first three. pick
    // chooses one case in four.
    std::uniform_int_distribution<int> steps(-3, 3), pick(0, 3);
    for (int i = 0; i < 45; ++i) {
        // At i = 8, 17, 26, 35 and 44, this copies whatever element is in the middle of the list
        // at that moment.
        if (i % 9 == 8) { // an exact copy of an earlier one
            configurations.push_back(configurations[configurations.size() / 2]);
            continue;
        }
        CMaterialConfiguration c(0, true);
        // These are absolute values near zero, like the three above, not offsets from the default
        // diffuse.
        c.diffuse[0] = steps(random) * 0.33e-6f;
        c.diffuse[1] = steps(random) * 0.33e-6f;
        if (pick(random) == 0)
            c.shininess += steps(random) * 0.33e-6f;
        if (pick(random) == 0)
            c.ambient[3] += steps(random) * 0.33e-6f;
        configurations.push_back(c);
    }
    expectStrictWeakOrder(configurations);
}

TEST(MaterialConfiguration, LayerOrderIsAStrictWeakOrderAmongNearlyEqualMatrices) {
    // Three matrices that the tolerance orders in a cycle in their first two
    // elements, then random near-equal ones.
    const float firstTwo[][2] = {{0, 2e-6f}, {0.6e-6f, 0}, {1.2e-6f, -2e-6f}};
    std::vector<std::array<float, 16>> matrices;
    for (const auto& values : firstTwo)
        matrices.push_back({values[0], values[1], 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    std::mt19937 random(11);
    std::uniform_int_distribution<int> steps(-4, 4);
    for (int i = 0; i < 36; ++i) {
        std::array<float, 16> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Steps of 0.6e-6 reach up to ±2.4e-6 in each of the first two elements.
        m[0] += steps(random) * 0.6e-6f;
        m[1] += steps(random) * 0.6e-6f;
        // Every third matrix also differs in element 5.
        if (i % 3 == 0)
            m[5] += steps(random) * 0.6e-6f;
        matrices.push_back(m);
    }
    // This copy must tie with element 10 by value, even though its data lives at another address.
    matrices.push_back(matrices[10]); // the same values at another address

    std::vector<TMaterialLayer> layers;
    // The layers keep pointers into matrices, which is not changed after this, so the pointers
    // stay valid through the check.
    for (const auto& m : matrices) {
        TMaterialLayer layer;
        layer.flags = TMaterialLayer::TextureMatrix;
        layer.matrix = m.data();
        layers.push_back(layer);
    }
    // Two layers that ask for a matrix without being given one must tie with each other.
    TMaterialLayer missing;
    missing.flags = TMaterialLayer::TextureMatrix;
    layers.push_back(missing);
    layers.push_back(missing);
    layers.push_back(TMaterialLayer()); // no matrix consulted
    expectStrictWeakOrder(layers);
}

// Exactly equal values are equal whatever the tolerance makes of their
// difference: for the same infinity it is NaN.
TEST(MaterialConfiguration, EqualInfinitiesAreEqual) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<CMaterialConfiguration> configurations;
    // Each value fills ambient red, shininess and alpha threshold in turn. So index 0 holds
    // ambient +inf, 3 holds ambient -inf, and 6 holds ambient 3e38.
    for (float value : {inf, -inf, 3e38f, 0.0f}) {
        configurations.emplace_back(0, true);
        configurations.back().ambient[0] = value;
        configurations.emplace_back(0, true);
        configurations.back().shininess = value;
        configurations.emplace_back(0, true);
        configurations.back().alphaThreshold = value;
    }
    const size_t distinct = configurations.size();
    // The second half copies the first, so elements i and i + distinct are exactly equal.
    for (size_t i = 0; i < distinct; ++i)
        configurations.push_back(configurations[i]);
    expectStrictWeakOrder(configurations);
    for (size_t i = 0; i < distinct; ++i) {
        EXPECT_TRUE(configurations[i] == configurations[i + distinct]) << i;
        EXPECT_FALSE(configurations[i] > configurations[i + distinct]) << i;
    }
    EXPECT_FALSE(configurations[0] == configurations[3]); // +inf and -inf
    EXPECT_FALSE(configurations[0] == configurations[6]); // +inf and the largest finite

    std::vector<std::array<float, 16>> matrices;
    // Element 5 is +inf, -inf or 1, and copies of these follow at 3 to 5.
    for (float value : {inf, -inf, 1.0f}) {
        matrices.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        matrices.back()[5] = value;
    }
    for (size_t i = 0; i < 3; ++i)
        matrices.push_back(matrices[i]);
    std::vector<TMaterialLayer> layers;
    for (const auto& m : matrices) {
        layers.emplace_back();
        layers.back().flags = TMaterialLayer::TextureMatrix;
        layers.back().matrix = m.data();
    }
    expectStrictWeakOrder(layers);
    // The same +inf held in two different arrays.
    EXPECT_TRUE(layers[0] == layers[3]);
    EXPECT_FALSE(layers[0] == layers[1]);
}

TEST(MaterialConfiguration, LayerComparison) {
    float m1[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m2[16];
    for (int i = 0; i < 16; ++i)
        m2[i] = m1[i];
    TMaterialLayer a, b;
    a.matrix = m1;
    b.matrix = m2;
    EXPECT_TRUE(a == b);
    // b's element 5 becomes 2, above a's 1.
    m2[5] = 2;
    EXPECT_TRUE(a == b); // matrices count only with TextureMatrix
    a.flags = b.flags = TMaterialLayer::TextureMatrix;
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(a > b);
    // A layer with a null matrix orders below one that has a matrix.
    b.matrix = nullptr;
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(b < a);

    TMaterialLayer c, d;
    // Coordinates {2, 2} order above c's default section.
    d.coords = {2, 2};
    EXPECT_TRUE(c < d);
    EXPECT_TRUE(d > c);
    d.coords = c.coords;
    // With equal coordinates, d's combine 0x2101 decides the order.
    d.combine = 0x2101;
    EXPECT_TRUE(d > c);
    // Sections order by offset first, then by size.
    EXPECT_TRUE(TVertexSection({1, 5}) < TVertexSection({2, 0}));
    EXPECT_TRUE(TVertexSection({2, 1}) > TVertexSection({2, 0}));
}
