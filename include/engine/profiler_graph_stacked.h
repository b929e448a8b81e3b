#pragma once
// The stacked profiler graph: the histories of a data set as translucent
// bands stacked on each other, oldest sample left and newest right, each
// fading in from the left and outlined along its top, scaled so the highest
// point reaches 80 % of the graph, with the newest top as a number in the
// top right corner and group and channel labels beside or inside the graph.
//
// Geometry lies in the graph's unit square (x = k / (n - 1) for position k of
// n) and is mapped onto rect when drawn. A data set of fewer than two
// positions has no x axis: its rebuild leaves the graph empty (background
// only). Text goes through a replaceable writer, Textout<GLRasterFont>.
// GUI thread only.

#include "engine/font.h"
#include "engine/profiler_graph.h"
#include "engine/textout.h"

namespace Engine {
namespace Profiler {

template <class Font> class Textout;

// The text writer the graphs draw their labels with. active starts as
// local, whose font is never made; the owner sets its own writer (font
// made, scale one pixel) before installing a graph. Not owned.
template <> class Textout<GLRasterFont> {
public:
    static CTextout<GLRasterFont> local;
    static CTextout<GLRasterFont>* active;

    static CTextout<GLRasterFont>* get() { return active; }
    static void set(CTextout<GLRasterFont>* writer) { active = writer; }
};

template <class Renderer, class Font> class CStackedGraph;

template <> class CStackedGraph<COpenGL, GLRasterFont> : public CRenderGraph<COpenGL, COrthographicGraph> {
public:
    // Applied to every y at the end of a rebuild.
    float verticalScale = 1;
    // Highest stack top of the last rebuild.
    float maximum = 0;
    // The newest stack top as text.
    CString caption;
    // Labels left of the graph (as wide as the widest label), else right.
    bool labelsLeft = true;

    explicit CStackedGraph(CData* data);

    // Rebuilds the geometry from the data set; nothing without a renderer or
    // without groups (the last geometry stays). A channel whose histories are
    // not the data set's resolution long is fatal.
    void update() override;
    // Draws the geometry into rect and the labels through the writer.
    void draw() override;

    // Append one row from row[] onto stack[]: a band of increments, a band up
    // to the absolute values, or only the line along the top.
    void addRow(const float* rgb);
    void addMaxRow(const float* rgb);
    void addLineRow(const float* rgb);

private:
    // The outline vertices of the rebuild, scaled and moved into lines at its
    // end.
    CBuffer<TColorVertex> lineVertices_;
    void addBand(const float* rgb, bool absolute);
    void addLine(unsigned int k, float top, const float* rgb);
};

} // namespace Profiler
} // namespace Engine
