// Convex hulls of point clouds (in a cube, on a sphere, in clusters) of the
// sizes the viewer's skill groups have and beyond: the incremental builder,
// fresh per hull and reused across hulls as the viewer does every frame,
// against a brute-force hull (every triple tested against every point) for
// small clouds and, when it is installed, against qhull on the same points.
#include "geometry/convex_hull.h"
#include "geometry/mesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#ifdef QUILL_HAVE_QHULL
extern "C" {
#include <libqhull_r/qhull_ra.h>
}
#endif

namespace {

enum Cloud { Cube, Sphere, Clustered };

// Builds each cloud once and keeps it in a static table per kind and size, so every benchmark sees
// the same points. Sizes 20, 50 and 200 have their own slots, and any other size shares the
// fourth. The seed is kind * 10 + slot, and points are stored flat as x, y, z, scaled by 100.
const std::vector<float>& cloud(Cloud kind, int n) {
    static std::vector<float> clouds[3][4];
    const int slot = n == 20 ? 0 : n == 50 ? 1 : n == 200 ? 2 : 3;
    std::vector<float>& points = clouds[kind][slot];
    if (points.empty()) {
        std::mt19937 random(unsigned(kind * 10 + slot));
        std::uniform_real_distribution<float> unit(-1, 1);
        std::normal_distribution<float> normal(0, 1);
        for (int i = 0; i < n; ++i) {
            // This is the cube case: each coordinate is uniform in [-1, 1]. These draws happen for
            // every kind, so they also advance the generator before the sphere's normal draws.
            float p[3] = {unit(random), unit(random), unit(random)};
            if (kind == Sphere) {
                // A vector of three independent normal draws, divided by its length, is uniform on
                // the unit sphere.
                const float q[3] = {normal(random), normal(random), normal(random)};
                const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                for (int a = 0; a < 3; ++a)
                    p[a] = q[a] / length;
            } else if (kind == Clustered) {
                // Points cycle through four cubes of half-width 0.5 centred on the diagonal at 0,
                // 3, 6 and 9. Point 5 gets centre 3, so each of its coordinates lies in [2.5,
                // 3.5], or [250, 350] after scaling.
                const float centre = float(i % 4) * 3;
                for (int a = 0; a < 3; ++a)
                    p[a] = centre + p[a] * 0.5f;
            }
            for (float x : p)
                points.push_back(x * 100);
        }
    }
    return points;
}

// Twelve runs, three kinds by four sizes, labelled cloud and n.
void sizes(benchmark::internal::Benchmark* b) {
    for (int kind : {Cube, Sphere, Clustered})
        for (int n : {20, 50, 200, 1000})
            b->Args({kind, n});
    b->ArgNames({"cloud", "n"});
}

// The brute force tests every triple against every point, about n^4 / 6 steps. At 50 points that
// is 19,600 triples and near a million plane tests; at 1000 it would be about 1.7e11.
void smallSizes(benchmark::internal::Benchmark* b) {
    for (int kind : {Cube, Sphere, Clustered})
        for (int n : {20, 50})
            b->Args({kind, n});
    b->ArgNames({"cloud", "n"});
}

using Builder = ObjectMath::CConvexHullBuilder<float>;
using Mesh = ObjectMath::CMesh<TVsDef<float>>;

void BM_Quill_HullFreshBuilder(benchmark::State& state) {
    const std::vector<float>& points = cloud(Cloud(state.range(0)), int(state.range(1)));
    // The mesh outlives the loop, so exportToMesh writes into the same object each time.
    Mesh mesh;
    for (auto _ : state) {
        // A new builder for each hull, so its construction is part of the time.
        Builder hull;
        // include takes a pointer to three consecutive floats.
        for (std::size_t p = 0; p < points.size(); p += 3)
            hull.include(&points[p]);
        hull.exportToMesh(mesh);
        benchmark::DoNotOptimize(mesh.triangles.length());
    }
}
BENCHMARK(BM_Quill_HullFreshBuilder)->Apply(sizes);

// The viewer's per-frame rebuild: one builder reset for every hull.
void BM_Quill_HullReusedBuilder(benchmark::State& state) {
    const std::vector<float>& points = cloud(Cloud(state.range(0)), int(state.range(1)));
    Mesh mesh;
    Builder hull;
    for (auto _ : state) {
        // reset clears the previous hull from the same builder before the next one is built.
        hull.reset();
        for (std::size_t p = 0; p < points.size(); p += 3)
            hull.include(&points[p]);
        hull.exportToMesh(mesh);
        benchmark::DoNotOptimize(mesh.triangles.length());
    }
}
BENCHMARK(BM_Quill_HullReusedBuilder)->Apply(sizes);

// Every triple whose plane has all points on one side is a hull face.
void BM_BruteForce_Hull(benchmark::State& state) {
    const std::vector<float>& points = cloud(Cloud(state.range(0)), int(state.range(1)));
    const int n = int(points.size() / 3);
    std::vector<int> faces;
    for (auto _ : state) {
        faces.clear();
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                for (int k = j + 1; k < n; ++k) {
                    const float* a = &points[3 * i];
                    const float* b = &points[3 * j];
                    const float* c = &points[3 * k];
                    // The differences and the cross product are computed in double.
                    double u[3], v[3], normal[3];
                    for (int d = 0; d < 3; ++d) {
                        u[d] = double(b[d]) - a[d];
                        v[d] = double(c[d]) - a[d];
                    }
                    normal[0] = u[1] * v[2] - u[2] * v[1];
                    normal[1] = u[2] * v[0] - u[0] * v[2];
                    normal[2] = u[0] * v[1] - u[1] * v[0];
                    int above = 0, below = 0;
                    // The scan stops as soon as points lie on both sides, since that already rules
                    // the triple out.
                    for (int m = 0; m < n && !(above && below); ++m) {
                        const float* q = &points[3 * m];
                        const double side =
                            (q[0] - a[0]) * normal[0] + (q[1] - a[1]) * normal[1] + (q[2] - a[2]) * normal[2];
                        // Points within 1e-9 of the plane count on neither side. A triple is kept
                        // unless some point lies strictly above and another strictly below.
                        above += side > 1e-9;
                        below += side < -1e-9;
                    }
                    if (!(above && below)) {
                        faces.push_back(i);
                        faces.push_back(j);
                        faces.push_back(k);
                    }
                }
        benchmark::DoNotOptimize(faces.size());
    }
}
BENCHMARK(BM_BruteForce_Hull)->Apply(smallSizes);

#ifdef QUILL_HAVE_QHULL
// Triangulated output ("Qt"), walked into a triangle list like our export.
void BM_Qhull_Hull(benchmark::State& state) {
    const std::vector<float>& points = cloud(Cloud(state.range(0)), int(state.range(1)));
    // The points are converted once into qhull's coordinate type, outside the timed loop.
    std::vector<coordT> coordinates(points.begin(), points.end());
    std::vector<const void*> triangles;
    // A writable array, because qh_new_qhull takes a non-const options string; Qt triangulates
    // every facet.
    char options[] = "qhull Qt";
    for (auto _ : state) {
        // A fresh qhull context is made on the stack each iteration, zeroed before use and freed
        // at the end, so setup and teardown are timed.
        qhT context;
        qhT* qh = &context;
        QHULL_LIB_CHECK
        qh_zero(qh, stderr);
        // False tells qhull it must not free the coordinates, so the vector keeps ownership of
        // them.
        const int failed = qh_new_qhull(qh, 3, int(coordinates.size() / 3), coordinates.data(), False,
                                        options, nullptr, stderr);
        triangles.clear();
        if (!failed) {
            facetT* facet;
            // With Qt each facet is a triangle, and its vertex pointers are gathered as the
            // counterpart of our triangle export.
            FORALLfacets {
                vertexT *vertex, **vertexp;
                FOREACHvertex_(facet->vertices) triangles.push_back(vertex);
            }
        }
        benchmark::DoNotOptimize(triangles.size());
        int curlong, totlong;
        // Frees the long memory first, then the short-memory pools, the usual qhull teardown
        // order.
        qh_freeqhull(qh, !qh_ALL);
        qh_memfreeshort(qh, &curlong, &totlong);
    }
}
BENCHMARK(BM_Qhull_Hull)->Apply(sizes);
#endif

} // namespace

BENCHMARK_MAIN();
