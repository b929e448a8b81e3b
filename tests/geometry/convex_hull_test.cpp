/*
 * Checks the incremental convex hull builder. Points go in one at a time through include. Until
 * four of them span a tetrahedron they wait in pending; after that, vertices and triangles grow.
 * After each scenario, hullIsValid compares the builder against the points it was given. The
 * fixture clears the captured platform messages before each test and expects none afterwards, so
 * any message the builder raises fails the test unless the test clears it itself. The scenarios
 * cover hand-placed degenerate cases and seeded random clouds, the latter checked after every
 * single insertion.
 */
#include "geometry/convex_hull.h"
#include "hull_check.h"

#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Builder = ObjectMath::CConvexHullBuilder<float>;

// The unit corner tetrahedron, used as the first hull in several tests.
const std::vector<Point3> tetrahedron = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

void includeAll(Builder& hull, const std::vector<Point3>& points) {
    for (const Point3& p : points)
        hull.include(p.data());
}

bool usesVertex(const Builder::TTriangle& t, std::uint32_t v) {
    return t.v0 == v || t.v1 == v || t.v2 == v;
}

class ConvexHull : public ::testing::Test {
protected:
    void SetUp() override { Platform::clearCapturedMessages(); }
    void TearDown() override { EXPECT_TRUE(Platform::capturedMessages().empty()); }
};

TEST_F(ConvexHull, WaitsForFourPointsSpanningATetrahedron) {
    Builder hull;
    // Three points cannot span a volume, so all of them stay pending.
    includeAll(hull, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(hull.triangles.count(), 0u);
    EXPECT_EQ(hull.pending.count(), 3u);
    hull.include(tetrahedron[3].data());
    EXPECT_EQ(hull.pending.count(), 0u);
    ASSERT_EQ(hull.vertices.count(), 4u);
    EXPECT_EQ(hull.triangles.count(), 4u);
    EXPECT_TRUE(hullIsValid(hull, tetrahedron));
}

// The same four points in both handednesses give both tables of the first
// tetrahedron; every face must point away from the vertex it lacks.
TEST_F(ConvexHull, FirstTetrahedronFacesPointOutwardInBothOrientations) {
    // The second order swaps the second and third points, which flips the handedness of the first
    // triangle.
    const std::vector<Point3> orders[] = {tetrahedron, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
    for (const std::vector<Point3>& points : orders) {
        Builder hull;
        includeAll(hull, points);
        ASSERT_EQ(hull.triangles.count(), 4u);
        for (unsigned int t = 0; t < 4; ++t) {
            const Builder::TTriangle& tri = hull.triangles[t];
            // The vertex indices 0..3 add up to 6, so subtracting the triangle's three indices
            // leaves the fourth. For example, triangle (0,1,3) is missing vertex 2.
            std::uint32_t missing = 6 - tri.v0 - tri.v1 - tri.v2;
            float offset[3];
            Math::_subtract(hull.vertices[missing].vector, hull.vertices[tri.v0].vector, offset);
            // The offset from the face to the vertex it lacks must point against the normal, which
            // means the normal points outward.
            EXPECT_LT(Math::_dot(offset, tri.normal), 0) << "triangle " << t;
        }
        EXPECT_TRUE(hullIsValid(hull, points));
    }
}

TEST_F(ConvexHull, InsidePointsChangeNothing) {
    Builder hull;
    includeAll(hull, tetrahedron);
    // These points lie inside the tetrahedron or on its edges; the last two sit on edges of the
    // z=0 face.
    const Point3 inside[] = {{0.1f, 0.1f, 0.1f}, {0.25f, 0.25f, 0.25f}, {0, 0, 0.5f}, {0.5f, 0.5f, 0}};
    for (const Point3& p : inside) {
        hull.include(p.data());
        EXPECT_EQ(hull.vertices.count(), 4u);
        EXPECT_EQ(hull.triangles.count(), 4u);
    }
}

TEST_F(ConvexHull, OutsidePointReplacesTheFacesThatSeeIt) {
    Builder hull;
    std::vector<Point3> points = tetrahedron;
    // (1,1,1) lies beyond only the slanted face x+y+z=1. Replacing that one face with a fan of
    // three gives 4-1+3 = 6 triangles.
    points.push_back({1, 1, 1});
    includeAll(hull, points);
    ASSERT_EQ(hull.vertices.count(), 5u);
    ASSERT_EQ(hull.triangles.count(), 6u);
    for (unsigned int t = 0; t < 3; ++t)
        EXPECT_TRUE(usesVertex(hull.triangles[t], 4)) << "the fan comes first";
    for (unsigned int t = 3; t < 6; ++t)
        EXPECT_FALSE(usesVertex(hull.triangles[t], 4));
    EXPECT_TRUE(hullIsValid(hull, points));
}

TEST_F(ConvexHull, CoplanarPrefixWaitsThenTakesFirstSpanningCandidate) {
    Builder hull;
    // The first four points all lie in the plane z=0; only the fifth spans a volume.
    const std::vector<Point3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}};
    includeAll(hull, {points.begin(), points.end() - 1});
    EXPECT_EQ(hull.triangles.count(), 0u);
    hull.include(points[4].data());
    ASSERT_EQ(hull.vertices.count(), 5u);
    // The first spanning candidate (1,1,0)... no: the fifth point (0,0,1) becomes vertex 3, and
    // the pending (1,1,0) is added after it as vertex 4. The z check below tells vertex 3 apart
    // from the others, which share its x.
    const unsigned int order[] = {0, 1, 2, 4, 3};
    for (unsigned int i = 0; i < 5; ++i)
        EXPECT_EQ(hull.vertices[i].vector[0], points[order[i]].x);
    EXPECT_EQ(hull.vertices[3].vector[2], 1.0f);
    EXPECT_EQ(hull.triangles.count(), 6u);
    EXPECT_EQ(hull.pending.count(), 0u);
    EXPECT_TRUE(hullIsValid(hull, points));
}

// A point straight above the centroid of triangle 0 makes the first walk
// direction vanish; the fallback direction must still find the hull.
TEST_F(ConvexHull, PointAboveFirstCentroidIsAdded) {
    Builder hull;
    includeAll(hull, tetrahedron);
    const Builder::TTriangle& first = hull.triangles[0];
    float centre[3], point[3];
    Math::_center(hull.vertices[first.v0].vector, hull.vertices[first.v1].vector,
                  hull.vertices[first.v2].vector, centre);
    Math::_copy3(centre, point);
    // The new point is the face centroid moved two units along the face's outward normal.
    Math::_multAdd(point, first.normal, 2.0f);
    hull.include(point);
    EXPECT_EQ(hull.vertices.count(), 5u);
    std::vector<Point3> points = tetrahedron;
    points.push_back({point[0], point[1], point[2]});
    EXPECT_TRUE(hullIsValid(hull, points));
}

// Coinciding or nearly coinciding points, and points on a face, edge or
// vertex: the hull stays as it was and the process goes on.
TEST_F(ConvexHull, DegeneratePointsKeepTheHull) {
    // The cases are: an existing vertex, points 5e-7 and 1e-7 away from vertices, two edge
    // midpoints, and the origin vertex.
    const Point3 cases[] = {{1, 0, 0},       {1, 5e-7f, 0}, {0, 0, 1e-7f},
                            {0.5f, 0.5f, 0}, {0.5f, 0, 0},  {0, 0, 0}};
    for (const Point3& p : cases) {
        Builder hull;
        includeAll(hull, tetrahedron);
        hull.include(p.data());
        EXPECT_EQ(hull.triangles.count(), 4u) << p.x << "," << p.y << "," << p.z;
        std::vector<Point3> points = tetrahedron;
        points.push_back(p);
        EXPECT_TRUE(hullIsValid(hull, points));
    }
    Builder hull;
    // NaN and infinite points, added both before and after the tetrahedron exists. The test
    // expects none of them to be kept in pending.
    const float nan = std::nanf(""), inf = INFINITY;
    const Point3 unplaceable[] = {{nan, 0, 0}, {0, inf, 0}};
    for (const Point3& p : unplaceable)
        hull.include(p.data());
    includeAll(hull, tetrahedron);
    for (const Point3& p : unplaceable)
        hull.include(p.data());
    EXPECT_EQ(hull.pending.count(), 0u);
    EXPECT_TRUE(hullIsValid(hull, tetrahedron));
}

// A repeated point gives a volume of pure rounding noise; it must not become
// a corner of the first tetrahedron.
TEST_F(ConvexHull, RepeatedPointDoesNotSpanTheFirstTetrahedron) {
    // points[1] and points[3] are identical, so the four-point prefix must produce no triangles,
    // and only the fifth point gives the first tetrahedron.
    const std::vector<Point3> points = {{-4.142857f, 4.857143f, 0.428571f},
                                        {-4.142857f, -4.0f, -5.142857f},
                                        {2.142857f, 2.857143f, -9.81774e-08f},
                                        {-4.142857f, -4.0f, -5.142857f},
                                        {1, 1, 7}};
    Builder hull;
    includeAll(hull, {points.begin(), points.begin() + 4});
    EXPECT_EQ(hull.triangles.count(), 0u);
    hull.include(points[4].data());
    EXPECT_EQ(hull.triangles.count(), 4u);
    EXPECT_TRUE(hullIsValid(hull, points));
}

TEST_F(ConvexHull, CoplanarAndCollinearInputGivesNoHull) {
    std::vector<Point3> plane, line;
    for (int i = 0; i < 40; ++i) {
        // The plane is a 7-wide grid at z=2; the line runs along the direction (1,2,-1). Neither
        // can span a volume.
        plane.push_back({float(i % 7), float(i / 7), 2});
        line.push_back({float(i), float(2 * i), float(-i)});
    }
    for (const std::vector<Point3>* points : {&plane, &line}) {
        Builder hull;
        includeAll(hull, *points);
        EXPECT_EQ(hull.triangles.count(), 0u);
        // Every point is expected to be kept pending, since no hull exists to add it to.
        EXPECT_EQ(hull.pending.count(), points->size());
    }
}

enum class Cloud { Cube, Sphere, Clustered, Grid, Duplicated, CoplanarFaces };

// The output depends only on kind, n and seed, so every failure can be reproduced. The values
// inside each braced list are drawn left to right.
std::vector<Point3> makeCloud(Cloud kind, unsigned int n, unsigned int seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::normal_distribution<float> normal(0, 1);
    std::vector<Point3> points;
    while (points.size() < n) {
        switch (kind) {
        case Cloud::Cube:
            points.push_back({unit(random) * 100, unit(random) * 100, unit(random) * 100});
            break;
        case Cloud::Sphere: {
            float v[3] = {normal(random), normal(random), normal(random)};
            Math::_normalize0(v);
            points.push_back({v[0] * 50, v[1] * 50, v[2] * 50});
            break;
        }
        case Cloud::Clustered: {
            // Four clusters sit at 0, 30, 60 and 90 along the x-y diagonal, all sharing a z range
            // around 0.
            const float centre = float(random() % 4) * 30;
            points.push_back({centre + unit(random), centre - unit(random) * 2, unit(random) * 3});
            break;
        }
        case Cloud::Grid: // many exactly coplanar and collinear points
            // A lattice of 5^3 = 125 positions, so 150 points must repeat some of them and include
            // many coplanar sets.
            points.push_back({float(random() % 5), float(random() % 5), float(random() % 5)});
            break;
        case Cloud::Duplicated:
            // After the first five points, about half of the rest copy an earlier point exactly.
            if (points.size() > 4 && random() % 2)
                points.push_back(points[random() % points.size()]);
            else
                points.push_back({unit(random) * 10, unit(random) * 10, unit(random) * 10});
            break;
        case Cloud::CoplanarFaces: { // points on the faces of a box
            const float a = unit(random) * 20, b = unit(random) * 20;
            const float side = random() % 2 ? 20.0f : -20.0f;
            switch (random() % 3) {
            case 0:
                points.push_back({side, a, b});
                break;
            case 1:
                points.push_back({a, side, b});
                break;
            default:
                points.push_back({a, b, side});
            }
            break;
        }
        }
    }
    return points;
}

TEST_F(ConvexHull, RandomCloudsGiveTheirHullAfterEveryPoint) {
    const Cloud kinds[] = {Cloud::Cube, Cloud::Sphere,     Cloud::Clustered,
                           Cloud::Grid, Cloud::Duplicated, Cloud::CoplanarFaces};
    for (Cloud kind : kinds)
        for (unsigned int seed = 1; seed <= 3; ++seed) {
            const std::vector<Point3> points = makeCloud(kind, 150, seed);
            Builder hull;
            Platform::clearCapturedMessages();
            for (size_t i = 0; i < points.size(); ++i) {
                hull.include(points[i].data());
                // The hull after point i is checked against all points so far, not just against
                // the final set.
                const std::vector<Point3> prefix(points.begin(), points.begin() + i + 1);
                ASSERT_TRUE(hullIsValid(hull, prefix))
                    << "cloud " << int(kind) << " seed " << seed << " point " << i;
            }
            // A walk that loses its way on exactly coplanar faces is reported
            // once per builder, and only then.
            const auto messages = Platform::capturedMessages();
            // Grid and CoplanarFaces clouds may raise at most one message; all other clouds must
            // raise none.
            EXPECT_LE(messages.size(), kind == Cloud::Grid || kind == Cloud::CoplanarFaces ? 1u : 0u);
            for (const auto& message : messages) {
                EXPECT_EQ(message.caption, "error");
                EXPECT_EQ(message.text, "Unable to find jump edge");
            }
            Platform::clearCapturedMessages();
        }
}

TEST_F(ConvexHull, LargeCloudsAndEveryPointOfASphereIsAVertex) {
    for (Cloud kind : {Cloud::Cube, Cloud::Sphere, Cloud::CoplanarFaces}) {
        const std::vector<Point3> points = makeCloud(kind, 1000, 7);
        Builder hull;
        includeAll(hull, points);
        ASSERT_TRUE(hullIsValid(hull, points)) << int(kind);
        if (kind == Cloud::Sphere) {
            // All 1000 points lie on a sphere of radius 50. A closed triangulated convex surface
            // with V vertices has 2V-4 faces, here 1996.
            EXPECT_EQ(hull.triangles.count(), 2 * points.size() - 4); // every point is extreme
        }
    }
}

TEST_F(ConvexHull, ResetReusesStorageAndBehavesLikeANewBuilder) {
    const std::vector<Point3> first = makeCloud(Cloud::Cube, 300, 3);
    const std::vector<Point3> second = makeCloud(Cloud::Sphere, 80, 4);
    Builder reused;
    includeAll(reused, first);
    // The buffer address is kept. The second cloud (80 points) is smaller than the first (300), so
    // reset followed by reuse must not reallocate.
    const Builder::TPoint* storage = reused.vertices.begin;
    reused.reset();
    EXPECT_EQ(reused.triangles.count(), 0u);
    includeAll(reused, second);
    EXPECT_EQ(reused.vertices.begin, storage);

    Builder fresh;
    includeAll(fresh, second);
    // The reused builder must match a fresh one index by index, vertex and neighbour entries
    // alike.
    ASSERT_EQ(reused.triangles.count(), fresh.triangles.count());
    ASSERT_EQ(reused.vertices.count(), fresh.vertices.count());
    for (unsigned int t = 0; t < fresh.triangles.count(); ++t)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(reused.triangles[t].v[k], fresh.triangles[t].v[k]);
            EXPECT_EQ(reused.triangles[t].n[k], fresh.triangles[t].n[k]);
        }
}

TEST(HullHelpers, TriangleNormalAndTetrahedronSign) {
    const float o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    float n[3];
    // o, x, y are counterclockwise when seen from +z, so the normal points to +z.
    ObjectMath::_oTriangleNormal(o, x, y, n);
    EXPECT_EQ(n[2], 1.0f);
    // The sign is positive when the fourth point lies on the side opposite the normal; for the
    // unit corner the magnitude is 1/6.
    EXPECT_GT(ObjectMath::_oTetrahedronVolume(o, x, y, down), 0);
    EXPECT_LT(ObjectMath::_oTetrahedronVolume(o, x, y, up), 0);
    EXPECT_FLOAT_EQ(ObjectMath::_oTetrahedronVolume(o, x, y, down), 1.0f / 6);
    const float tiny[3] = {1e-4f, 0, 0}, tinyY[3] = {0, 1e-4f, 0};
    // The true volume would be about 1.7e-9, but a result of exactly zero is expected for a
    // triangle this small.
    EXPECT_EQ(ObjectMath::_oTetrahedronVolume(o, tiny, tinyY, up), 0); // no area
}

} // namespace
