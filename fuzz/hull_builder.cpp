// Feeds the convex hull builder point sets decoded from the bytes: grid
// values (equal, collinear and coplanar points), scaled values from tiny to
// huge, raw floats (also NaN and infinities) and repeats of earlier points.
// The builder must neither crash nor end the process nor loop; where the
// arithmetic is meaningful (finite values of moderate size) its hull must
// hold every point, and its mesh must be closed.
#include "geometry/convex_hull.h"
#include "platform/message_box.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    float rawFloat() {
        std::uint8_t bytes[4];
        for (std::uint8_t& b : bytes)
            b = byte();
        float value;
        std::memcpy(&value, bytes, 4);
        return value;
    }
};

void require(bool condition) {
    if (!condition)
        std::abort();
}

void checkHull(const ObjectMath::CConvexHullBuilder<float>& hull, const std::vector<float>& points) {
    const unsigned int triangles = hull.triangles.count();
    ObjectMath::CMesh<TVsDef<float>> mesh;
    hull.exportToMesh(mesh);
    require(mesh.triangles.length() == triangles);
    if (!triangles)
        return;
    require(triangles == 2 * mesh.vertices.length() - 4);
    std::map<std::pair<const void*, const void*>, int> directed;
    for (unsigned int j = 0; j < triangles; ++j)
        for (int k = 0; k < 3; ++k)
            require(++directed[{mesh.triangles[j].vertex[k], mesh.triangles[j].vertex[(k + 1) % 3]}] == 1);
    for (const auto& edge : directed)
        require(directed.count({edge.first.second, edge.first.first}) == 1);

    float scale = 0;
    for (float value : points) {
        if (!std::isfinite(value))
            return;
        scale = std::max(scale, std::fabs(value));
    }
    if (scale > 1e4f || scale < 1e-2f)
        return;
    const float tolerance = 1e-4f * std::max(scale, 1.0f);
    for (unsigned int j = 0; j < triangles; ++j) {
        const auto& t = hull.triangles[j];
        const float* p0 = hull.vertices[t.v0].vector;
        double a[3], b[3], n[3];
        for (int i = 0; i < 3; ++i) {
            a[i] = double(hull.vertices[t.v1].vector[i]) - p0[i];
            b[i] = double(hull.vertices[t.v2].vector[i]) - p0[i];
        }
        Math::_cross(a, b, n);
        const double length = std::sqrt(Math::_dot(n));
        if (length <= 1e-9 * double(scale) * scale)
            continue; // no plane of its own; its neighbours bound the hull there
        for (std::size_t p = 0; p < points.size(); p += 3) {
            double side = 0;
            for (int i = 0; i < 3; ++i)
                side += (double(points[p + i]) - p0[i]) * n[i];
            require(side / length <= tolerance);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!Platform::messageCaptureInstalled())
        Platform::installMessageCapture();
    Reader in{data, size};
    static const float scales[] = {1e-30f, 1e-6f, 1e-3f, 1.0f, 37.5f, 1e3f, 1e20f, 3e38f};
    const float scale = scales[in.byte() % 8];
    std::vector<float> points;
    while (in.more() && points.size() < 3 * 2000) {
        const std::uint8_t head = in.byte();
        if (head >= 240 && !points.empty()) { // repeat an earlier point
            const std::size_t from = 3 * (in.byte() % (points.size() / 3));
            points.insert(points.end(), points.begin() + from, points.begin() + from + 3);
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const std::uint8_t k = c ? in.byte() : head;
            if (k < 128)
                points.push_back(float(k % 8) * scale);
            else if (k < 224)
                points.push_back(float(int(k) - 176) * scale / 7);
            else
                points.push_back(in.rawFloat());
        }
    }

    ObjectMath::CConvexHullBuilder<float> hull;
    for (std::size_t p = 0; p < points.size(); p += 3)
        hull.include(&points[p]);
    checkHull(hull, points);

    // A reused builder gives the same hull as the fresh one.
    const unsigned int triangles = hull.triangles.count();
    hull.reset();
    for (std::size_t p = 0; p < points.size(); p += 3)
        hull.include(&points[p]);
    require(hull.triangles.count() == triangles);

    require(Platform::capturedMessages().size() <= 2);
    Platform::clearCapturedMessages();
    return 0;
}
