/*
 * Tests the vertex recorder that keeps separate line, triangle and quad lists, each filled through
 * a selected mode with a colour that carries over to later vertices. It covers the vertex layout,
 * list growth, compaction, sealing, translation, reset and resize.
 */
#include "geometry/simple_geometry.h"

#include "renderer_test_support.h"

#include <cstddef>
#include <gtest/gtest.h>

using Engine::CSimpleGeometry;
using Engine::TColorVertex;
using RendererTest::thrownBy;

namespace {

// Exact float comparison works because the values are stored and read back without arithmetic.
void expectVertex(const TColorVertex& v, float x, float y, float z, float w, float r, float g, float b,
                  float a) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.w, w);
    EXPECT_EQ(v.red, r);
    EXPECT_EQ(v.green, g);
    EXPECT_EQ(v.blue, b);
    EXPECT_EQ(v.alpha, a);
}

} // namespace

TEST(SimpleGeometry, VertexRecordLayoutIsWhatTheRendererReads) {
    // 32 bytes with colour at offset 16 means four floats of position, then four of colour.
    EXPECT_EQ(sizeof(TColorVertex), 32u);
    EXPECT_EQ(offsetof(TColorVertex, x), 0u);
    EXPECT_EQ(offsetof(TColorVertex, red), 16u);
}

TEST(SimpleGeometry, FreshGeometryRecordsWhiteOpaqueTriangles) {
    CSimpleGeometry g;
    // Each list starts empty with room for 1024 vertices.
    for (auto mode : {CSimpleGeometry::Lines, CSimpleGeometry::Triangles, CSimpleGeometry::Quads}) {
        EXPECT_EQ(g.list(mode).count(), 0u);
        EXPECT_EQ(g.list(mode).capacity(), 1024u);
    }
    // With nothing selected and no colour set, the vertex goes to Triangles in opaque white.
    g.vertex(0, 0, 0, 1);
    ASSERT_EQ(g.triangles().count(), 1u);
    EXPECT_EQ(g.lines().count() + g.quads().count(), 0u);
    expectVertex(g.triangles()[0], 0, 0, 0, 1, 1, 1, 1, 1);
}

TEST(SimpleGeometry, ColourSettersAndListSelection) {
    const float rgb[3] = {0.1f, 0.2f, 0.3f};
    const float rgba[4] = {0.4f, 0.5f, 0.6f, 0.7f};
    CSimpleGeometry g;
    g.select(CSimpleGeometry::Lines);
    g.color(0, 0, 0, 0.25f);
    g.color3fv(rgb); // alpha back to 1
    g.vertex(1, 2, 3, 1);
    // The colour carries over between vertices: the second line vertex keeps the same rgb and
    // changes only alpha, to 0.5.
    g.color3fva(rgb, 0.5f);
    g.vertex(4, 5, 6, 1);
    g.select(CSimpleGeometry::Quads);
    g.color4fv(rgba);
    g.vertex(7, 8, 9, 1);
    ASSERT_EQ(g.lines().count(), 2u);
    expectVertex(g.lines()[0], 1, 2, 3, 1, 0.1f, 0.2f, 0.3f, 1);
    expectVertex(g.lines()[1], 4, 5, 6, 1, 0.1f, 0.2f, 0.3f, 0.5f);
    ASSERT_EQ(g.quads().count(), 1u);
    expectVertex(g.quads()[0], 7, 8, 9, 1, 0.4f, 0.5f, 0.6f, 0.7f);
    EXPECT_EQ(g.triangles().count(), 0u);
}

TEST(SimpleGeometry, ListsGrowByDoublingAndFromNothingToFour) {
    CSimpleGeometry g;
    // The 1025th vertex doubles the capacity from 1024 to 2048, and the first vertices survive the
    // move.
    for (int i = 0; i < 1025; ++i)
        g.vertex(float(i), 0, 0, 1);
    EXPECT_EQ(g.triangles().count(), 1025u);
    EXPECT_EQ(g.triangles().capacity(), 2048u);
    EXPECT_EQ(g.triangles()[1024].x, 1024.0f);
    EXPECT_EQ(g.triangles()[0].x, 0.0f);

    // Compaction trims each list to its count, so 1025 for triangles and 0 for the empty lines.
    // The next append to a list of capacity 0 then gets room for 4.
    g.compactify();
    EXPECT_EQ(g.triangles().capacity(), 1025u);
    EXPECT_EQ(g.lines().capacity(), 0u);
    g.select(CSimpleGeometry::Lines);
    g.vertex(1, 1, 1, 1);
    EXPECT_EQ(g.lines().capacity(), 4u);
}

TEST(SimpleGeometry, SealedGeometryRefusesVerticesAndSelection) {
    CSimpleGeometry g;
    g.vertex(1, 1, 1, 1);
    // Sealing also compacts: one triangle leaves capacity 1, and the empty quads list drops to 0.
    g.seal();
    EXPECT_TRUE(g.isSealed());
    EXPECT_EQ(g.triangles().capacity(), 1u);
    EXPECT_EQ(g.quads().capacity(), 0u);

    auto selecting = thrownBy([&] { g.select(CSimpleGeometry::Lines); });
    EXPECT_TRUE(selecting.thrown);
    EXPECT_EQ(selecting.message, "object is sealed");
    EXPECT_EQ(selecting.file, "include/geometry/simple_geometry");
    EXPECT_EQ(selecting.function, "select");
    EXPECT_EQ(selecting.line, 47u);
    EXPECT_EQ(g.selected(), CSimpleGeometry::Triangles);

    auto appending = thrownBy([&] { g.vertex(5, 6, 7, 1); });
    EXPECT_TRUE(appending.thrown);
    EXPECT_EQ(appending.message, "object is sealed");
    EXPECT_EQ(appending.function, "pushVertex");
    EXPECT_EQ(appending.line, 40u);
    // The vertex's position is stored as the current vertex before the sealed list refuses it, so
    // currentVertex reads 5 while the list still holds only the first vertex.
    EXPECT_EQ(g.currentVertex().x, 5.0f);
    ASSERT_EQ(g.triangles().count(), 1u);
    EXPECT_EQ(g.triangles()[0].x, 1.0f);

    // Colours, translate, resize and reset still work on a sealed geometry.
    g.color(0, 0, 0, 0);
    g.translate(1, 0, 0);
    EXPECT_EQ(g.triangles()[0].x, 2.0f);
    // Reset empties the lists but keeps the seal.
    g.reset();
    EXPECT_TRUE(g.isSealed());
    EXPECT_EQ(g.triangles().count(), 0u);
    g.resize(8);
    EXPECT_EQ(g.triangles().capacity(), 8u);
}

TEST(SimpleGeometry, SelectRejectsAModeWithoutList) {
    CSimpleGeometry g;
    g.select(CSimpleGeometry::Quads);
    // Mode 3 has no list, so select throws and leaves Quads selected, and later vertices still go
    // there.
    auto bad = thrownBy([&] { g.select(static_cast<CSimpleGeometry::Mode>(3)); });
    EXPECT_TRUE(bad.thrown);
    EXPECT_EQ(g.selected(), CSimpleGeometry::Quads);
    g.vertex(0, 0, 0, 1);
    EXPECT_EQ(g.quads().count(), 1u);
}

TEST(SimpleGeometry, ResizeKeepsOnlyListsOfThatCapacityAndTranslateMovesAllLists) {
    CSimpleGeometry g;
    for (auto mode : {CSimpleGeometry::Lines, CSimpleGeometry::Triangles, CSimpleGeometry::Quads}) {
        g.select(mode);
        g.color(0.5f, 0.5f, 0.5f, 0.5f);
        g.vertex(0, 0, 0, 1);
    }
    // Translation adds the offset to the position of every vertex in all three lists and leaves w
    // and colour alone.
    g.translate(1, 2, 3);
    for (auto mode : {CSimpleGeometry::Lines, CSimpleGeometry::Triangles, CSimpleGeometry::Quads})
        expectVertex(g.list(mode)[0], 1, 2, 3, 1, 0.5f, 0.5f, 0.5f, 0.5f);

    g.select(CSimpleGeometry::Lines);
    g.vertex(0, 0, 0, 1);
    // Reset brings capacity back to 1024 and keeps Lines selected.
    g.reset();
    EXPECT_EQ(g.lines().capacity(), 1024u);
    g.vertex(9, 9, 9, 1); // the selected list is still Lines
    g.select(CSimpleGeometry::Quads);
    g.vertex(8, 8, 8, 1);
    g.compactify(); // lines and quads now hold one, triangles none
    // Lines and quads already have capacity 1 after compaction, so resize(1) keeps their vertex;
    // triangles, at capacity 0, grow to 1.
    g.resize(1);
    ASSERT_EQ(g.lines().count(), 1u);
    EXPECT_EQ(g.lines()[0].x, 9.0f);
    EXPECT_EQ(g.quads().count(), 1u);
    EXPECT_EQ(g.triangles().capacity(), 1u);
    // Lines at capacity 1 differ from the asked 2, so the list is emptied and given capacity 2.
    g.resize(2);
    EXPECT_EQ(g.lines().count(), 0u);
    EXPECT_EQ(g.lines().capacity(), 2u);
}
