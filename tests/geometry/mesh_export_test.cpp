/*
 * Checks how the hull builder writes its result into a mesh: an empty result empties vertices,
 * triangles and quads but leaves edges and their storage alone. A vertex swallowed by a later
 * point is left out while the survivors keep their order, and vertex storage is reused when the
 * count stays the same. A random hull must give one mesh triangle per builder triangle, in order
 * and with the same positions, forming a closed, consistently wound surface that every input point
 * lies behind.
 */
#include "geometry/convex_hull.h"
#include "geometry/mesh.h"
#include "hull_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <utility>

namespace {

using Builder = ObjectMath::CConvexHullBuilder<float>;
using Mesh = ObjectMath::CMesh<TVsDef<float>>;
using Vertex = ObjectMath::CObjVertex<TVsDef<float>>;

void includeAll(Builder& hull, const std::vector<Point3>& points) {
    for (const Point3& p : points)
        hull.include(p.data());
}

// Exact comparison holds because exported positions are copied from input points.
bool samePosition(const Vertex* v, float x, float y, float z) {
    return v->position[0] == x && v->position[1] == y && v->position[2] == z;
}

TEST(MeshExport, EmptyBuilderGivesEmptyMeshAndLeavesEdges) {
    Builder hull;
    // Four coplanar points bound no volume, so the builder ends with no triangles.
    includeAll(hull, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}); // coplanar: no hull
    Mesh mesh;
    mesh.edges.resize(5);
    mesh.quads.resize(2);
    mesh.vertices.resize(3);
    // The edge buffer's address is kept to show export does not reallocate it.
    const auto* edges = mesh.edges.data;
    hull.exportToMesh(mesh);
    EXPECT_EQ(mesh.vertices.length(), 0u);
    EXPECT_EQ(mesh.triangles.length(), 0u);
    EXPECT_EQ(mesh.quads.length(), 0u);
    EXPECT_EQ(mesh.edges.length(), 5u);
    EXPECT_EQ(mesh.edges.data, edges);
}

TEST(MeshExport, SwallowedVertexIsSkippedAndOrderKept) {
    Builder hull;
    includeAll(hull, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    Mesh mesh;
    hull.exportToMesh(mesh);
    ASSERT_EQ(mesh.vertices.length(), 4u);
    EXPECT_TRUE(samePosition(mesh.vertices + 0, 0, 0, 0));
    EXPECT_TRUE(samePosition(mesh.vertices + 3, 0, 0, 1));
    const Vertex* storage = mesh.vertices.data;

    const float beyondOrigin[3] = {-1, -1, -1};
    // (-1,-1,-1) puts the origin at the centroid of the four outer points, so the origin stops
    // being a hull vertex.
    hull.include(beyondOrigin);
    hull.exportToMesh(mesh);
    ASSERT_EQ(mesh.vertices.length(), 4u);
    EXPECT_EQ(mesh.vertices.data, storage); // same count: storage kept
    // The three surviving points keep their order and the new point comes last.
    EXPECT_TRUE(samePosition(mesh.vertices + 0, 1, 0, 0));
    EXPECT_TRUE(samePosition(mesh.vertices + 1, 0, 1, 0));
    EXPECT_TRUE(samePosition(mesh.vertices + 2, 0, 0, 1));
    EXPECT_TRUE(samePosition(mesh.vertices + 3, -1, -1, -1));
    ASSERT_EQ(mesh.triangles.length(), 4u);
    for (unsigned int j = 0; j < 4; ++j)
        for (int k = 0; k < 3; ++k)
            EXPECT_FALSE(samePosition(mesh.triangles[j].vertex[k], 0, 0, 0));
}

// The mesh of a random hull is closed and consistently wound, its triangles
// are the builder's in order, and its faces point away from every point.
TEST(MeshExport, RandomHullGivesClosedOutwardMesh) {
    // A fixed seed keeps the 300 points, and so the hull, the same on every run.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-10, 10);
    std::vector<Point3> points;
    for (int i = 0; i < 300; ++i)
        points.push_back({unit(random), unit(random), unit(random)});
    Builder hull;
    includeAll(hull, points);
    Mesh mesh;
    hull.exportToMesh(mesh);
    ASSERT_EQ(mesh.triangles.length(), hull.triangles.count());
    // Holds only if the mesh gets just the vertices the triangles use.
    EXPECT_EQ(mesh.triangles.length(), 2 * mesh.vertices.length() - 4);

    std::map<std::pair<const Vertex*, const Vertex*>, int> directed;
    for (unsigned int j = 0; j < mesh.triangles.length(); ++j) {
        const auto& t = mesh.triangles[j];
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(t.vertex[k], mesh.vertices.data);
            ASSERT_LT(t.vertex[k], mesh.vertices.data + mesh.vertices.length());
            // Corner k of mesh triangle j must be corner k of builder triangle j, so order and
            // winding carry over.
            EXPECT_EQ(0, std::memcmp(t.vertex[k]->position, hull.vertices[hull.triangles[j].v[k]].vector,
                                     sizeof(float) * 3));
            ++directed[{t.vertex[k], t.vertex[(k + 1) % 3]}];
        }
        float n[3];
        ObjectMath::_oTriangleNormal(t.vertex[0]->position, t.vertex[1]->position, t.vertex[2]->position, n);
        Math::_normalize0(n);
        for (const Point3& p : points) {
            float offset[3];
            Math::_subtract(p.data(), t.vertex[0]->position, offset);
            // The normal has unit length, so the dot product is the point's distance in front of
            // the face.
            EXPECT_LE(Math::_dot(offset, n), 1e-4f);
        }
    }
    // Each directed edge occurs once and its reverse exists, so the surface is closed and wound
    // one way.
    for (const auto& edge : directed) {
        EXPECT_EQ(edge.second, 1);
        EXPECT_EQ(directed.count({edge.first.second, edge.first.first}), 1u) << "open edge";
    }
}

} // namespace
