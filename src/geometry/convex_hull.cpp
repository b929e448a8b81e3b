#include "geometry/convex_hull.h"

#include "container/exception.h"
#include "geometry/orientation.h"
#include "string/message.h"

#include <cmath>
#include <string>

namespace ObjectMath {

namespace {

constexpr unsigned int initialRoom = 1024;

[[noreturn]] void invariantBroken(const TCodeLocation& location, const std::string& text) {
    fatal(location, text.c_str());
}

std::string decimal(unsigned int value) {
    return std::to_string(value);
}

// The faces of the first tetrahedron by the sign of its volume: vertices and
// links, each face pointing away from the vertex it lacks.
const std::uint32_t positiveFaces[4][6] = {
    {0, 1, 2, 1, 2, 3}, {1, 0, 3, 0, 3, 2}, {2, 1, 3, 0, 1, 3}, {0, 2, 3, 0, 2, 1}};
const std::uint32_t negativeFaces[4][6] = {
    {0, 2, 1, 3, 2, 1}, {1, 3, 0, 2, 3, 0}, {2, 3, 1, 3, 1, 0}, {0, 3, 2, 1, 2, 0}};

} // namespace

template <typename F>
CConvexHullBuilder<F>::CConvexHullBuilder()
    : pending(initialRoom), vertices(initialRoom), triangles(initialRoom), edges(initialRoom),
      fill(initialRoom), rebuilt(initialRoom) {}

template <typename F> void CConvexHullBuilder<F>::reset() {
    pending.reset();
    vertices.reset();
    triangles.reset();
    testedCandidates = 0;
}

template <typename F> void CConvexHullBuilder<F>::updateNormal(TTriangle& t) const {
    _oTriangleNormal(vertices[t.v0].vector, vertices[t.v1].vector, vertices[t.v2].vector, t.normal);
    Math::_normalize0(t.normal);
}

template <typename F> void CConvexHullBuilder<F>::checkCounts() const {
    if ((triangles.count() > 0) != (vertices.count() > 0))
        invariantBroken(QUILL_LOCATION,
                        "(triangles.count()>0)==(vertices.count()>0) (with triangles.count()='" +
                            decimal(triangles.count()) + "' and vertices.count()='" +
                            decimal(vertices.count()) + "') evaluates to false");
}

template <typename F> bool CConvexHullBuilder<F>::detectTedrahedron() {
    const unsigned int count = pending.count();
    if (count <= 3)
        return false;
    // Every candidate whose last point is below testedCandidates failed
    // before and pending has only grown since, so the first candidate that
    // qualifies ends with one of the newer points.
    unsigned int chosen[4] = {0, 0, 0, 0};
    const std::uint32_t(*faces)[6] = nullptr;
    for (unsigned int i = 1; i < count && !faces; ++i)
        for (unsigned int j = i + 1; j < count && !faces; ++j)
            for (unsigned int k = (j + 1 > testedCandidates ? j + 1 : testedCandidates); k < count; ++k) {
                const F volume = _oTetrahedronVolume(pending[0].vector, pending[i].vector, pending[j].vector,
                                                     pending[k].vector);
                if (volume == 0)
                    continue;
                // A volume that is only rounding noise (a repeated point, four
                // points in one plane) would give faces that see their own
                // vertices: every face must have the vertex it lacks strictly
                // behind it.
                const unsigned int candidate[4] = {0, i, j, k};
                const std::uint32_t(*table)[6] = volume > 0 ? positiveFaces : negativeFaces;
                bool solid = true;
                for (int f = 0; f < 4 && solid; ++f) {
                    const std::uint32_t* face = table[f];
                    const std::uint32_t lacking = 6 - face[0] - face[1] - face[2];
                    solid = orientationSign(
                                pending[candidate[face[0]]].vector, pending[candidate[face[1]]].vector,
                                pending[candidate[face[2]]].vector, pending[candidate[lacking]].vector) < 0;
                }
                if (!solid)
                    continue;
                for (int c = 0; c < 4; ++c)
                    chosen[c] = candidate[c];
                faces = table;
                break;
            }
    if (!faces) {
        testedCandidates = count;
        return false;
    }

    for (unsigned int c = 0; c < 4; ++c)
        vertices.append().set(pending[chosen[c]].vector, 0, 0);
    for (unsigned int c = 4; c-- > 0;)
        pending.erase(chosen[c]);
    testedCandidates = 0;

    triangles.reset();
    for (int f = 0; f < 4; ++f)
        triangles.append().set(faces[f][0], faces[f][1], faces[f][2], faces[f][3], faces[f][4], faces[f][5]);
    for (unsigned int t = 0; t < 4; ++t)
        updateNormal(triangles[t]);
    return true;
}

// (point - v0) . normal > 0, with the exact sign: points in a face's plane
// must never come out on either side by rounding, or the hull folds.
template <typename F> bool CConvexHullBuilder<F>::sees(const TTriangle& t, const F* point) const {
    return orientationSign(vertices[t.v0].vector, vertices[t.v1].vector, vertices[t.v2].vector, point) > 0;
}

// Walks from triangle 0 along the hull's cross-section with the plane through
// the point, the centroid of triangle 0 and that triangle's normal. Returns a
// triangle that sees the point, or none when the point is inside or on the
// hull. A walk that gets lost falls back to looking at every triangle.
template <typename F> std::uint32_t CConvexHullBuilder<F>::walkTowards(const F* point) {
    const TTriangle& first = triangles[0];
    F centre[3], d[3], direction[3];
    Math::_center(vertices[first.v0].vector, vertices[first.v1].vector, vertices[first.v2].vector, centre);
    Math::_subtract(point, centre, d);
    Math::_cross(first.normal, d, direction);
    const F zero[3] = {0, 0, 0};
    if (Math::_similar(direction, zero)) {
        const F e[3] = {Math::vabs(d[1]) + 1, d[2], d[0]};
        Math::_cross(e, d, direction);
    }
    Math::_normalize0(direction);

    const unsigned int count = triangles.count();
    std::uint32_t s = 0, previous = none;
    for (unsigned int steps = 0;; ++steps) {
        // A walk longer than the hull has triangles has lost its way on
        // near-degenerate geometry; the point still gets its place.
        if (steps > count)
            return scanForVisible(point);
        const TTriangle& t = triangles[s];
        if (sees(t, point))
            return s;
        int jump = -1;
        for (int k = 0; k < 3 && jump < 0; ++k) {
            if (t.n[k] == previous)
                continue;
            const F* b = vertices[t.v[k]].vector;
            const F* a = vertices[t.v[(k + 1) % 3]].vector;
            F g[3], f[3];
            Math::_subtract(a, b, g);
            Math::_subtract(point, b, f);
            const F q = Math::_dot(direction, g);
            if (Math::vabs(q) > 0) {
                const F u = Math::_dot(direction, f) / q;
                if (u >= 0 && u <= 1)
                    jump = k;
            }
        }
        if (jump < 0) {
            if (!jumpEdgeReported) {
                jumpEdgeReported = true;
                ErrMessage("Unable to find jump edge");
            }
            return scanForVisible(point);
        }
        previous = s;
        s = t.n[jump];
        // Back at the start: the point should be inside or on the hull. A
        // section plane through a vertex can lead the walk round that
        // vertex's fan instead of the whole section, so make sure.
        if (s == 0)
            return scanForVisible(point);
    }
}

template <typename F> std::uint32_t CConvexHullBuilder<F>::scanForVisible(const F* point) const {
    const unsigned int count = triangles.count();
    for (std::uint32_t s = 0; s < count; ++s)
        if (sees(triangles[s], point))
            return s;
    return none;
}

template <typename F> void CConvexHullBuilder<F>::clearFlags() {
    const unsigned int count = triangles.count();
    for (unsigned int t = 0; t < count; ++t)
        triangles[t].flag = false;
}

// Flags the connected region of triangles that see the point, starting at
// start, and collects its horizon in edges. False when the point lies within
// the tolerance of a vertex next to the region: it cannot be added without a
// degenerate triangle.
template <typename F> bool CConvexHullBuilder<F>::floodVisibleRegion(std::uint32_t start, const F* point) {
    const unsigned int count = triangles.count();
    edges.reset();
    for (unsigned int t = 0; t < count; ++t)
        if (triangles[t].flag)
            invariantBroken(QUILL_LOCATION, "triangle " + decimal(t) + " flagged before flagging");
    fill << start;
    triangles[start].flag = true;
    unsigned int flagged = 1;
    unsigned int steps = 0;
    std::uint32_t s;
    while (fill >> s) {
        if (steps++ > count)
            invariantBroken(QUILL_LOCATION, "[steps++<=triangles.count()] evaluates to false");
        const TTriangle& t = triangles[s];
        for (std::uint8_t k = 0; k < 3; ++k) {
            const std::uint32_t across = t.n[k];
            if (across >= count)
                invariantBroken(QUILL_LOCATION, "t.n[k]<triangles.count() (with t.n[k]='" + decimal(across) +
                                                    "' and triangles.count()='" + decimal(count) +
                                                    "') evaluates to false");
            TTriangle& m = triangles[across];
            if (m.flag)
                continue;
            for (int corner = 0; corner < 3; ++corner)
                if (Math::_similar(point, vertices[m.v[corner]].vector)) {
                    while (fill >> s) {
                    }
                    return false;
                }
            if (!sees(m, point)) {
                TEdge& e = edges.append();
                e.v0 = t.v[k];
                e.v1 = t.v[(k + 1) % 3];
                e.triangle = s;
                e.neighbour = across;
                e.k = k;
            } else {
                fill << across;
                m.flag = true;
                ++flagged;
            }
        }
    }
    if (edges.count() && flagged >= count)
        invariantBroken(QUILL_LOCATION, "flagged < triangles.count() (with flagged='" + decimal(flagged) +
                                            "' and triangles.count()='" + decimal(count) +
                                            "') evaluates to false");
    return true;
}

// The fan can only replace a region whose horizon is one simple closed
// loop: every horizon vertex starts one edge and ends one. Rounding on
// nearly coplanar faces can break that (a hole in the region, or a horizon
// touching itself); such a point lies on the hull within rounding and is
// dropped. Leaves each horizon vertex's leaving and arriving set to the
// positions of its edges.
template <typename F> bool CConvexHullBuilder<F>::horizonIsOneLoop() {
    const unsigned int count = edges.count();
    for (unsigned int i = 0; i < count; ++i) {
        vertices[edges[i].v0].leaving = none;
        vertices[edges[i].v1].arriving = none;
    }
    for (unsigned int i = 0; i < count; ++i) {
        TPoint& start = vertices[edges[i].v0];
        TPoint& end = vertices[edges[i].v1];
        if (start.leaving != none || end.arriving != none)
            return false;
        start.leaving = i;
        end.arriving = i;
    }
    std::uint32_t at = 0;
    for (unsigned int steps = 1; steps <= count; ++steps) {
        at = vertices[edges[at].v1].leaving;
        if (at == none)
            return false;
        if (at == 0)
            return steps == count;
    }
    return false;
}

// Replaces the flagged region by a fan from its horizon to the point: the
// fan first, in horizon order, then the surviving triangles in their order.
template <typename F> void CConvexHullBuilder<F>::replaceVisibleRegion(const F* point) {
    const unsigned int horizon = edges.count();
    const unsigned int oldCount = triangles.count();
    const std::uint32_t apex = vertices.count();
    vertices.append().set(point, 0, 0);

    rebuilt.reset();
    for (unsigned int i = 0; i < horizon; ++i) {
        const TEdge& e = edges[i];
        TTriangle& fan = rebuilt.append().set(e.v0, e.v1, apex, e.neighbour, none, none);
        updateNormal(fan);
        triangles[e.triangle].remap[e.k] = i;
    }
    for (unsigned int i = 0; i < horizon; ++i) {
        const TEdge& e = edges[i];
        rebuilt[i].n[1] = vertices[e.v1].leaving;
        rebuilt[i].n[2] = vertices[e.v0].arriving;
    }
    for (unsigned int old = 0; old < oldCount; ++old) {
        TTriangle& t = triangles[old];
        if (t.flag)
            continue;
        t.remap[0] = t.remap[1] = t.remap[2] = rebuilt.count();
        TTriangle& copy = rebuilt.append();
        copy = t;
        copy.flag = false;
        copy.remap[0] = old;
    }
    // Links across the horizon: the old triangle's remap slot for the shared
    // edge holds the new index of whatever now lies across it.
    auto relink = [this](std::uint32_t& link, std::uint32_t sharedVertex) {
        const TTriangle& across = triangles[link];
        for (int j = 0; j < 3; ++j)
            if (across.v[(j + 1) % 3] == sharedVertex) {
                link = across.remap[j];
                return;
            }
        invariantBroken(QUILL_LOCATION,
                        "neighbour " + decimal(link) + " does not share vertex " + decimal(sharedVertex));
    };
    for (unsigned int i = 0; i < horizon; ++i)
        relink(rebuilt[i].n[0], rebuilt[i].v0);
    const unsigned int newCount = rebuilt.count();
    for (unsigned int i = horizon; i < newCount; ++i)
        for (int k = 0; k < 3; ++k)
            relink(rebuilt[i].n[k], rebuilt[i].v[k]);

    // Exchange the lists, so both keep their storage for the next include.
    std::swap(triangles.begin, rebuilt.begin);
    std::swap(triangles.storageEnd, rebuilt.storageEnd);
    std::swap(triangles.fillEnd, rebuilt.fillEnd);
}

template <typename F> void CConvexHullBuilder<F>::addPoint(const F* point) {
    if (triangles.count() <= 2)
        invariantBroken(QUILL_LOCATION, "[triangles.count()>2] evaluates to false");
    const std::uint32_t start = walkTowards(point);
    if (start == none)
        return;
    if (!floodVisibleRegion(start, point) || !edges.count() || !horizonIsOneLoop()) {
        clearFlags();
        return;
    }
    replaceVisibleRegion(point);
    checkCounts();
}

template <typename F> template <typename T> void CConvexHullBuilder<F>::include(const T* input) {
    F point[3];
    Math::_copy3(input, point);
    // A point without a finite position has no place on a hull.
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
        return;
    checkCounts();
    if (vertices.count()) {
        addPoint(point);
        return;
    }
    pending.append().set(point, 0, 0);
    if (!detectTedrahedron())
        return;
    for (unsigned int i = 0; i < pending.count(); ++i)
        addPoint(pending[i].vector);
    pending.reset();
    checkCounts();
}

template class CConvexHullBuilder<float>;
template void CConvexHullBuilder<float>::include<float>(const float*);
template void CConvexHullBuilder<float>::include<double>(const double*);

} // namespace ObjectMath
