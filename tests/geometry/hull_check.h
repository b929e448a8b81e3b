/*
 * Decides whether a convex hull builder's triangles and vertices form a valid hull of the given
 * points, returning a gtest AssertionResult that names the first failure found. One pass over the
 * triangles checks flags, index ranges, directed-edge uniqueness, reciprocal neighbour links,
 * stored normals and that no point lies outside each face plane. Later passes check that every
 * edge has its reverse, that the triangle count fits a closed surface over the used vertices, and
 * that each used vertex equals some input point exactly. Distances are tolerated in proportion to
 * the largest input coordinate.
 */
#pragma once
// Checks a convex hull builder's result against the points it was given:
// a closed, consistently linked triangle surface with outward unit normals,
// made of input points only, with every input point on its inner side.

#include "geometry/convex_hull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

// A plain point whose data() hands out the address of x, so a point can be passed where three
// floats are read from one pointer, as include takes them.
struct Point3 {
    float x, y, z;
    const float* data() const { return &x; }
};

inline ::testing::AssertionResult hullIsValid(const ObjectMath::CConvexHullBuilder<float>& hull,
                                              const std::vector<Point3>& points) {
    using Builder = ObjectMath::CConvexHullBuilder<float>;
    const unsigned int count = hull.triangles.count();
    // An empty hull, as coplanar input gives, passes only when the vertex pool is empty as well.
    if (count == 0)
        return hull.vertices.count() == 0 ? ::testing::AssertionSuccess()
                                          : ::testing::AssertionFailure() << "vertices without triangles";
    // A closed triangle surface needs at least four faces, the tetrahedron's count.
    if (count < 4)
        return ::testing::AssertionFailure() << count << " triangles";

    double scale = 0;
    for (const Point3& p : points)
        scale = std::max({scale, std::fabs(double(p.x)), std::fabs(double(p.y)), std::fabs(double(p.z))});
    // Tolerance grows with the largest absolute coordinate and never drops below 1e-5; points
    // within ±10 give 1e-4.
    const double tolerance = 1e-5 * std::max(scale, 1.0);

    std::set<std::uint32_t> used;
    // Each triangle edge as an ordered pair in winding order; a repeat means two faces wind the
    // same edge the same way.
    std::set<std::pair<std::uint32_t, std::uint32_t>> directed;
    for (unsigned int t = 0; t < count; ++t) {
        const Builder::TTriangle& tri = hull.triangles[t];
        if (tri.flag)
            return ::testing::AssertionFailure() << "triangle " << t << " still flagged";
        for (int k = 0; k < 3; ++k) {
            if (tri.v[k] >= hull.vertices.count())
                return ::testing::AssertionFailure() << "triangle " << t << " vertex out of range";
            used.insert(tri.v[k]);
            if (!directed.insert({tri.v[k], tri.v[(k + 1) % 3]}).second)
                return ::testing::AssertionFailure() << "edge used twice in one direction";
            // Link k crosses edge v[k]→v[k+1]; the neighbour must hold that edge reversed, with
            // its own link on it pointing back to t.
            const std::uint32_t across = tri.n[k];
            if (across >= count)
                return ::testing::AssertionFailure() << "triangle " << t << " link out of range";
            const Builder::TTriangle& other = hull.triangles[across];
            bool reversed = false;
            for (int j = 0; j < 3; ++j)
                reversed |=
                    other.v[j] == tri.v[(k + 1) % 3] && other.v[(j + 1) % 3] == tri.v[k] && other.n[j] == t;
            if (!reversed)
                return ::testing::AssertionFailure() << "link " << t << "/" << k << " is not symmetric";
        }
        const float* a = hull.vertices[tri.v0].vector;
        double n[3];
        {
            // Edge vectors in double, so the cross product below keeps precision that float would
            // lose.
            const double u[3] = {double(hull.vertices[tri.v1].vector[0]) - a[0],
                                 double(hull.vertices[tri.v1].vector[1]) - a[1],
                                 double(hull.vertices[tri.v1].vector[2]) - a[2]};
            const double w[3] = {double(hull.vertices[tri.v2].vector[0]) - a[0],
                                 double(hull.vertices[tri.v2].vector[1]) - a[1],
                                 double(hull.vertices[tri.v2].vector[2]) - a[2]};
            n[0] = u[1] * w[2] - u[2] * w[1];
            n[1] = u[2] * w[0] - u[0] * w[2];
            n[2] = u[0] * w[1] - u[1] * w[0];
        }
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // The cross product's length is twice the face area and grows with the square of
        // coordinates, so the cut-off is scaled by scale²; at scale 10 it is 1e-7.
        if (length <= 1e-9 * std::max(scale * scale, 1.0))
            continue; // no plane of its own; its neighbours bound the hull there
        // Only faces of real size are compared with the stored normal, which must be the unit
        // normal of the winding within 1e-3 per component.
        if (length > 1e-3) {
            for (int i = 0; i < 3; ++i)
                if (std::fabs(n[i] / length - tri.normal[i]) > 1e-3)
                    return ::testing::AssertionFailure() << "triangle " << t << " normal is stale";
        }
        for (const Point3& p : points) {
            // Signed distance of p from the face plane, positive on the normal's side.
            const double side = ((p.x - a[0]) * n[0] + (p.y - a[1]) * n[1] + (p.z - a[2]) * n[2]) / length;
            if (side > tolerance)
                return ::testing::AssertionFailure() << "point (" << p.x << ", " << p.y << ", " << p.z
                                                     << ") lies " << side << " outside triangle " << t;
        }
    }
    // With each directed edge unique, finding every reverse means each undirected edge joins
    // exactly two oppositely wound faces.
    for (const auto& edge : directed)
        if (!directed.count({edge.second, edge.first}))
            return ::testing::AssertionFailure() << "open edge";
    // A closed triangulated sphere over V vertices has 2V-4 faces; a tetrahedron has 4 over 4.
    if (count != 2 * used.size() - 4)
        return ::testing::AssertionFailure() << count << " triangles over " << used.size() << " vertices";
    // Only vertices some triangle uses are checked, and they must equal an input point exactly.
    for (std::uint32_t v : used) {
        const float* q = hull.vertices[v].vector;
        bool input = false;
        for (const Point3& p : points)
            input |= p.x == q[0] && p.y == q[1] && p.z == q[2];
        if (!input)
            return ::testing::AssertionFailure() << "vertex " << v << " is no input point";
    }
    return ::testing::AssertionSuccess();
}
