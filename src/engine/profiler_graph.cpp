/*
 * Renders profiler graphs through OpenGL. Orthographic and 3D graphs register themselves in their
 * own global lists, and the OpenGL render graph turns interleaved position-plus-RGBA vertices and
 * quad indices into buffer objects. A subclass rebuilds its geometry between beginUpdate and
 * finishUpdate. finishUpdate compacts the arrays, optionally blends colours toward a grey, checks
 * the layout and uploads both arrays, and renderGeometry then draws the uploaded quads. The
 * translucent background quad is shared by every render graph and is built once by init, and any
 * layout failure ends in fatal with the failed condition as text.
 */
#include "engine/profiler_graph.h"

#include "container/exception.h"
#include "string/str_class.h"

namespace Engine {
namespace Profiler {

namespace {

// Broken invariants are reported at the profiler template's own place.
TCodeLocation profilerLocation(const char* function, unsigned line) {
    return TCodeLocation("include/engine/profiler.tpl", function, line);
}

// Appends the graph only when indexOf reports it absent, so installing the same graph twice leaves
// one entry.
void installInto(CReferenceVector<CGraph>& list, CGraph* graph) {
    if (!list.indexOf(graph))
        list.append(graph);
}

} // namespace

COrthographicGraph::COrthographicGraph(CData* data) : CGraph(data), rect(0, 0, 1, 1) {
    outline.select(CSimpleGeometry::Lines);
    outline.color(1, 1, 1, 1);
    // The fifth corner repeats the first so that the fourth segment closes the square, and each
    // pass of the loop emits one Lines segment from corner i to corner i+1.
    const float corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        outline.vertex(corners[i][0], corners[i][1], 0, 1);
        outline.vertex(corners[i + 1][0], corners[i + 1][1], 0, 1);
    }
    outline.seal();
}

void COrthographicGraph::install() {
    installInto(orthographic_graphs, this);
}

void COrthographicGraph::uninstall() {
    orthographic_graphs.remove(this);
}

// Grey that 3D graph colours are pulled toward in finishUpdate.
const float C3dGraph::background[3] = {0.5f, 0.5f, 0.5f};

void C3dGraph::install() {
    installInto(perspective_graphs, this);
}

void C3dGraph::uninstall() {
    perspective_graphs.remove(this);
}

CSimpleGeometry CRenderGraph<COpenGL, COrthographicGraph>::background;
bool CRenderGraph<COpenGL, COrthographicGraph>::geometry_defined = false;

CRenderGraph<COpenGL, COrthographicGraph>::CRenderGraph(CData* data, unsigned int dimensions_)
    : COrthographicGraph(data), vertices(1024), indices(1024), material(0, true), dimensions(dimensions_),
      blendToBackground(dimensions_ == 3) {
    // Each vertex is dimensions position floats followed by four colour floats: with dimensions 2
    // a vertex takes 6 floats and its colour starts at offset 2.
    material.vertexSize = dimensions + 4;
    material.positionSection = {0, std::uint16_t(dimensions)};
    material.colorSection = {std::uint16_t(dimensions), 4};
    material.normalSection = {0, 0};
    material.extraSection = {0, 0};
}

// Falls back to the global OpenGL instance and stores it. It stays null while that global is null,
// and callers then skip drawing.
COpenGL* CRenderGraph<COpenGL, COrthographicGraph>::getRenderer() {
    if (!renderer)
        renderer = COpenGL::global_instance;
    return renderer;
}

// geometry_defined is static, so the shared background is built by the first call only and every
// later call returns at once.
void CRenderGraph<COpenGL, COrthographicGraph>::init() {
    if (geometry_defined)
        return;
    background.select(CSimpleGeometry::Quads);
    background.color(0, 0, 0, 0.4f);
    background.vertex(0, 0, 0, 1);
    background.vertex(1, 0, 0, 1);
    background.vertex(1, 1, 0, 1);
    background.vertex(0, 1, 0, 1);
    background.seal();
    geometry_defined = true;
}

void CRenderGraph<COpenGL, COrthographicGraph>::beginUpdate() {
    // Clears the arrays that a subclass refills before finishUpdate. lines has to be reselected to
    // Lines after its reset.
    indices.reset();
    vertices.reset();
    lines.reset();
    lines.select(CSimpleGeometry::Lines);
}

void CRenderGraph<COpenGL, COrthographicGraph>::finishUpdate() {
    indices.compactify();
    vertices.compactify();
    lines.compactify();
    const unsigned int stride = dimensions + 4;
    const unsigned int floats = vertices.count();
    const unsigned int vertexCount = floats / stride;

    // t = alpha × blendStrength + (1 − blendStrength) runs from grey at 0 to the full colour at 1:
    // with blendStrength 0.5 and alpha 0, t is 0.5 and the colour lands halfway to grey. Alpha
    // then becomes 1, so the result is opaque.
    if (blendToBackground) {
        const float* grey = C3dGraph::background;
        for (unsigned int i = 0; i < vertexCount; ++i) {
            float* colour = vertices.pointer() + i * stride + dimensions;
            const float t = colour[3] * blendStrength + (1 - blendStrength);
            for (int k = 0; k < 3; ++k)
                colour[k] = grey[k] + (colour[k] - grey[k]) * t;
            colour[3] = 1;
        }
    }

    // The checks require whole vertices, whole quads of four indices, every index below the vertex
    // count and, for 3D, each coordinate within [-10, 10]. The negated range test also rejects a
    // NaN coordinate.
    if (floats % stride)
        fatal(profilerLocation("finishUpdate", 161),
              CString("!(vertices.count()%(dimensions+4)) (with vertices.count()='") + CString(floats) +
                  "' and dimensions='" + CString(dimensions) + "') evaluates to false");
    if (indices.count() % 4)
        fatal(profilerLocation("finishUpdate", 162), CString("!(indices.count()%4) (with indices.count()='") +
                                                         CString(indices.count()) + "') evaluates to false");
    for (unsigned int i = 0; i < indices.count(); ++i)
        if (indices[i] >= vertexCount)
            fatal(profilerLocation("finishUpdate", 165),
                  CString("indices[i]<vcnt (with i='") + CString(i) + "', indices[i]='" +
                      CString(indices[i]) + "', and vcnt='" + CString(vertexCount) + "') evaluates to false");
    if (dimensions == 3)
        for (unsigned int i = 0; i < vertexCount; ++i) {
            const float* v = vertices.pointer() + i * stride;
            for (unsigned int k = 0; k < 3; ++k)
                if (!(v[k] >= -10 && v[k] <= 10))
                    fatal(profilerLocation("finishUpdate", 170),
                          CString("Constraint violation of component ") + CString(k) +
                              " of vector vertices+i*(4+dimensions) (" + CString(v[0]) + ", " +
                              CString(v[1]) + ", " + CString(v[2]) + ") against constraint [" + CString(-10) +
                              ", " + CString(10) + "]");
        }

    // Upload happens only when a renderer exists, and without one renderGeometry returns early as
    // well.
    if (getRenderer()) {
        renderer->vertexBufferObject(vertexObject, vertices.pointer(), floats);
        renderer->indexBufferObject(indexObject, indices.pointer(), indices.count());
    }
}

void CRenderGraph<COpenGL, COrthographicGraph>::renderGeometry() {
    // A rebuild without rows compactifies the index list to no storage at
    // all; without buffer objects there would be no index source to bind.
    if (!getRenderer() || !indices.count())
        return;
    renderer->bindMaterial(material, nullptr);
    // The stride of dimensions + 4 floats matches the sections that the constructor set on the
    // material.
    renderer->bindVertices(vertices.pointer(), vertexObject, dimensions + 4,
                           profilerLocation("renderGeometry", 63));
    renderer->bindIndices(indices.pointer(), indexObject);
    renderer->renderQuads(0, indices.count());
    renderer->unbindAll();
}

} // namespace Profiler
} // namespace Engine
