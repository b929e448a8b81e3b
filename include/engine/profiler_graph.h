#pragma once
// Profiler graphs on screen: the overlay graph placed in a rectangle of the
// 2-D overlay, the scene graph kind, and the render graph that keeps a
// graph's geometry as coloured vertices with quad indices, uploads them into
// GL buffer objects after each rebuild and draws them over a translucent
// background quad shared by all render graphs.
//
// Graphs own their geometry, buffers and material; not their data set and
// not the renderer. The GL buffer objects live as long as the GL context.
// GUI thread only. Without a display (no renderer) nothing is uploaded or
// drawn, silently. Broken geometry invariants are fatal.

#include "container/array.h"
#include "container/buffer.h"
#include "engine/profiler.h"
#include "engine/renderer/material_configuration.h"
#include "engine/renderer/opengl.h"
#include "geometry/simple_geometry.h"
#include "math/rect.h"

namespace Engine {
namespace Profiler {

enum RowMode : unsigned int { RowsPerChannel = 0, RowsPerGroup = 1, SingleRow = 2 };

// A graph in the overlay; rect is its place in overlay units (0 to 1 across
// the window, y up), the whole overlay at construction. The outline is the
// unit square's four edges in white, sealed.
class COrthographicGraph : public CGraph {
public:
    Math::CRect<float> rect;

    explicit COrthographicGraph(CData* data);
    // Lists the graph in orthographic_graphs once.
    void install() override;
    // Takes it out, keeping the others' order; nothing when not listed.
    void uninstall() override;
};

// A graph drawn into the scene (perspective_graphs).
class C3dGraph : public CGraph {
public:
    // The grey that scene geometry is blended against.
    static const float background[3];

    explicit C3dGraph(CData* data) : CGraph(data) {}
    void install() override;
    void uninstall() override;
};

template <class Renderer, class Base> class CRenderGraph;

// The render graph over the GL renderer in the overlay. Derived graphs fill
// vertices, indices and lines between beginUpdate() and finishUpdate() from
// their update(), and draw background, geometry, lines and overlay from
// their draw().
template <> class CRenderGraph<COpenGL, COrthographicGraph> : public COrthographicGraph {
public:
    // Taken from COpenGL::global_instance at first use.
    COpenGL* renderer = nullptr;
    CGLVertexBufferObject vertexObject;
    CGLIndexBufferObject indexObject;
    // Records of dimensions + 4 floats: position, then r, g, b, a.
    CBuffer<float> vertices;
    // Four indices into vertices per quad.
    CBuffer<unsigned int> indices;
    // Per history position: the top reached by the rows so far, and the
    // values of the row being added.
    CArray<float> stack;
    CArray<float> row;
    // Laid out as vertices: no texture, no normals.
    CMaterialConfiguration material;
    // Drawn over the quads: the row outlines.
    CSimpleGeometry lines;
    // Drawn after lines.
    CSimpleGeometry overlay;
    // Position coordinates per vertex: 2 in the overlay, 3 for scene geometry.
    unsigned int dimensions;
    // Blend vertex colours against C3dGraph::background before upload
    // (set for 3 dimensions).
    bool blendToBackground;
    // Weight of the vertex alpha in that blend.
    float blendStrength = 1.0f;

    // One translucent black quad over the unit square, built by init().
    static CSimpleGeometry background;
    static bool geometry_defined;

    CRenderGraph(CData* data, unsigned int dimensions);

    // The renderer, or null while no display exists; once found it is kept.
    COpenGL* getRenderer();
    // Builds the shared background once.
    static void init();
    // Empties vertices, indices and lines (storage kept); lines select
    // their line list.
    void beginUpdate();
    // Compactifies, blends (when set), checks the invariants (fatal when
    // broken) and uploads when a renderer exists.
    void finishUpdate();
    // Draws the quads with the material; nothing without a renderer or
    // without quads.
    void renderGeometry();
};

} // namespace Profiler
} // namespace Engine
