#pragma once
// Incremental 3-D convex hull: a closed surface of triangles with outward
// normals and neighbour links, grown one point at a time. A builder is meant
// to be reused: reset() keeps the storage of its buffers, so rebuilding a
// small hull every frame does not allocate.
//
// Points that cannot change the hull (inside it, on it, within getError() of
// a vertex next to the region they would replace, or without a finite
// position) are dropped and the hull stays valid. Until four points span a
// tetrahedron they wait in `pending` and the hull is empty; points that all
// lie in one plane therefore give an empty hull. Nothing here ends the
// process for any input; only a broken internal invariant takes the fatal
// road.

#include "container/buffer.h"
#include "container/queue.h"
#include "geometry/mesh.h"
#include "math/vector.h"

#include <cstdint>

namespace ObjectMath {

// out = (p1 - p0) x (p2 - p0), not normalised.
template <typename A, typename B, typename C, typename O>
inline void _oTriangleNormal(const A* p0, const B* p1, const C* p2, O* out) {
    O a[3], b[3];
    Math::_subtract(p1, p0, a);
    Math::_subtract(p2, p0, b);
    Math::_cross(a, b, out);
}

// A value whose sign tells on which side of the plane (p0, p1, p2) the point
// p3 lies: positive when it lies opposite to the side the triangle normal
// points to; 0 when the triangle has (almost) no area.
template <typename A, typename B, typename C, typename D>
inline A _oTetrahedronVolume(const A* p0, const B* p1, const C* p2, const D* p3) {
    A n[3];
    _oTriangleNormal(p0, p1, p2, n);
    const A area = Math::_dot(n);
    if (Math::vabs(area) <= Math::getError<A>())
        return A(0);
    return (Math::_dot(p0, n) - Math::_dot(p3, n)) / (6 * area);
}

template <typename F> class CConvexHullBuilder {
public:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;

    struct TPoint {
        F vector[3];
        std::uint32_t leaving;  // during one include: fan triangle starting here
        std::uint32_t arriving; // during one include: fan triangle ending here

        template <typename T> TPoint& set(const T* coordinates, std::uint32_t leave, std::uint32_t arrive) {
            Math::_copy3(coordinates, vector);
            leaving = leave;
            arriving = arrive;
            return *this;
        }
    };

    // Vertices counter-clockwise seen from outside; n[k] is the neighbour
    // across the edge from vertex k to vertex (k + 1) mod 3.
    struct TTriangle {
        union {
            struct {
                std::uint32_t v0, v1, v2;
            };
            std::uint32_t v[3];
        };
        std::uint32_t n[3];
        F normal[3];
        bool flag; // in the visible region of the current include
        std::uint32_t remap[3];

        TTriangle& set(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t n0, std::uint32_t n1,
                       std::uint32_t n2) {
            v0 = a;
            v1 = b;
            v2 = c;
            n[0] = n0;
            n[1] = n1;
            n[2] = n2;
            flag = false;
            return *this;
        }
    };

    // One edge of the horizon of the point being included.
    struct TEdge {
        std::uint32_t v0, v1;    // as the edge runs in the visible triangle
        std::uint32_t triangle;  // the visible triangle
        std::uint32_t neighbour; // the triangle across, which does not see the point
        std::uint8_t k;          // the edge's number within the visible triangle
    };

    CBuffer<TPoint> pending;  // points waiting for the first tetrahedron
    CBuffer<TPoint> vertices; // only ever appended; some may end up inside
    CBuffer<TTriangle> triangles;
    CBuffer<TEdge> edges; // the horizon, scratch of one include

    CConvexHullBuilder();
    CConvexHullBuilder(const CConvexHullBuilder&) = delete;
    CConvexHullBuilder& operator=(const CConvexHullBuilder&) = delete;

    // Forgets every point, keeping the storage.
    void reset();

    // Adds one point (three values, copied).
    template <typename T> void include(const T* point);

    // Replaces the mesh's vertices, triangles and quads by the hull: only
    // vertices some triangle uses, in their order; mesh triangle j is hull
    // triangle j. The mesh's edges and attachment are left alone.
    template <typename Def> void exportToMesh(CMesh<Def>& mesh) const;

    // normal = unit (v1 - v0) x (v2 - v0); (1, 0, 0) for a degenerate triangle.
    void updateNormal(TTriangle& t) const;

    // Builds the first tetrahedron from pending when four of its points span
    // one; true when it did.
    bool detectTedrahedron();

private:
    CQueue<std::uint32_t> fill;         // flood-fill queue, kept between includes
    CBuffer<TTriangle> rebuilt;         // the next triangle list, kept between includes
    std::uint32_t testedCandidates = 0; // pending candidates (0, i, j, k < this) all failed
    bool jumpEdgeReported = false;

    bool sees(const TTriangle& t, const F* point) const;
    std::uint32_t walkTowards(const F* point);
    std::uint32_t scanForVisible(const F* point) const;
    bool floodVisibleRegion(std::uint32_t start, const F* point);
    bool horizonIsOneLoop();
    void clearFlags();
    void replaceVisibleRegion(const F* point);
    void addPoint(const F* point);
    void checkCounts() const;
};

template <typename F>
template <typename Def>
void CConvexHullBuilder<F>::exportToMesh(CMesh<Def>& mesh) const {
    const unsigned int vertexCount = vertices.count();
    CArray<std::uint32_t> map(vertexCount);
    map.fill(none, 0, vertexCount);
    const unsigned int triangleCount = triangles.count();
    for (unsigned int j = 0; j < triangleCount; ++j)
        for (int k = 0; k < 3; ++k)
            map[triangles[j].v[k]] = 0;
    unsigned int used = 0;
    for (unsigned int i = 0; i < vertexCount; ++i)
        used += map[i] == 0;
    mesh.vertices.resize(used);
    unsigned int next = 0;
    for (unsigned int i = 0; i < vertexCount; ++i) {
        if (map[i] != 0)
            continue;
        map[i] = next;
        Math::_copy3(vertices[i].vector, mesh.vertices[next].position);
        ++next;
    }
    mesh.quads.resize(0);
    mesh.triangles.resize(triangleCount);
    for (unsigned int j = 0; j < triangleCount; ++j)
        for (int k = 0; k < 3; ++k)
            mesh.triangles[j].vertex[k] = mesh.vertices + map[triangles[j].v[k]];
}

} // namespace ObjectMath
