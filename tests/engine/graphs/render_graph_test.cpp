/*
 * Tests the profiler's render graph base: listing in the orthographic and perspective graph lists,
 * default state and renderer lookup, colour blending done by finishUpdate, and the fatal checks on
 * malformed geometry. Each test starts and ends with both lists flushed and no global renderer, so
 * no installed graph leaks between tests. Geometry is appended between beginUpdate and
 * finishUpdate, as position components followed by four colour components per vertex.
 */
#include "engine/profiler_graph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

namespace P = Engine::Profiler;
using RenderGraph = P::CRenderGraph<Engine::COpenGL, P::COrthographicGraph>;

// A render graph whose geometry the test writes by hand.
class CHandGraph : public RenderGraph {
public:
    // Empty draw and update leave the vertex and index lists entirely to the test.
    CHandGraph(P::CData* data, unsigned int dimensions) : RenderGraph(data, dimensions) {}
    void draw() override {}
    void update() override {}
};

class C3dTestGraph : public P::C3dGraph {
public:
    // Built without data; installing it lands in the perspective list rather than the orthographic
    // one.
    C3dTestGraph() : C3dGraph(nullptr) {}
    void draw() override {}
    void update() override {}
};

class RenderGraphTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Runs both before and after each test, so a graph left installed by a failing test is
    // dropped.
    static void reset() {
        P::orthographic_graphs.flush();
        P::perspective_graphs.flush();
        Engine::COpenGL::global_instance = nullptr;
    }
};

// Copies the list into a std::vector so EXPECT_EQ can compare contents and order in one check.
std::vector<P::CGraph*> listed(const CReferenceVector<P::CGraph>& list) {
    std::vector<P::CGraph*> graphs;
    for (unsigned int i = 0; i < list.count(); ++i)
        graphs.push_back(list[i]);
    return graphs;
}

TEST_F(RenderGraphTest, InstallListsOnceAndUninstallKeepsOrder) {
    P::CData data;
    CHandGraph a(&data, 2), b(&data, 2), c(&data, 2);
    C3dTestGraph scene;
    a.install();
    // A second install must not list the graph twice.
    a.install();
    b.install();
    c.install();
    scene.install();
    EXPECT_EQ(listed(P::orthographic_graphs), (std::vector<P::CGraph*>{&a, &b, &c}));
    EXPECT_EQ(listed(P::perspective_graphs), (std::vector<P::CGraph*>{&scene}));
    a.uninstall();
    // Uninstalling a graph that is no longer listed leaves the others in their order.
    a.uninstall();
    EXPECT_EQ(listed(P::orthographic_graphs), (std::vector<P::CGraph*>{&b, &c}));
    scene.uninstall();
    EXPECT_EQ(P::perspective_graphs.count(), 0u);
    b.uninstall();
    c.uninstall();
}

TEST_F(RenderGraphTest, ConstructionAndRenderer) {
    P::CData data;
    CHandGraph graph(&data, 2);
    EXPECT_EQ(graph.data, &data);
    EXPECT_EQ(graph.selectedGroup, -1);
    EXPECT_TRUE(graph.showLabels);
    EXPECT_FALSE(graph.blendToBackground);
    EXPECT_EQ(graph.rect.x1, 1.f);
    EXPECT_EQ(graph.material.vertexSize, 6u);
    EXPECT_EQ(graph.material.colorSection.offset, 2u);
    EXPECT_EQ(graph.material.normalSection.size, 0u);
    ASSERT_TRUE(graph.outline.isSealed());
    EXPECT_EQ(graph.outline.lines().count(), 8u);

    EXPECT_EQ(graph.getRenderer(), nullptr);
    Engine::COpenGL display;
    Engine::COpenGL::global_instance = &display;
    EXPECT_EQ(graph.getRenderer(), &display);
    // Clearing the global afterwards does not reset the renderer the graph already found.
    Engine::COpenGL::global_instance = nullptr;
    EXPECT_EQ(graph.getRenderer(), &display);

    RenderGraph::init();
    // Repeating init must not add more background quads than the four checked below.
    RenderGraph::init();
    EXPECT_EQ(RenderGraph::background.quads().count(), 4u);
    EXPECT_FLOAT_EQ(RenderGraph::background.quads()[0].alpha, 0.4f);
}

TEST_F(RenderGraphTest, SceneGeometryIsBlendedOverGreyAndOverlayGeometryIsNot) {
    for (unsigned int dimensions : {2u, 3u}) {
        CHandGraph graph(nullptr, dimensions);
        graph.beginUpdate();
        // Only scene geometry is range-checked: the overlay may lie anywhere.
        const float overlayPosition[2] = {-20, 0}, scenePosition[3] = {1, 2, 0};
        const float colour[4] = {1, 0, 0, 0.5f};
        graph.vertices.append(dimensions == 2 ? overlayPosition : scenePosition, dimensions);
        graph.vertices.append(colour, 4);
        graph.finishUpdate();
        // Scene colour is mixed half-and-half with 0.5 grey: red 0.5*1 + 0.5*0.5 = 0.75, green 0 +
        // 0.25 = 0.25, alpha becomes 1; overlay colour keeps red 1 and alpha 0.5.
        const float* blended = graph.vertices.pointer() + dimensions;
        if (dimensions == 3) {
            EXPECT_FLOAT_EQ(blended[0], 0.75f);
            EXPECT_FLOAT_EQ(blended[1], 0.25f);
            EXPECT_FLOAT_EQ(blended[3], 1.f);
        } else {
            EXPECT_FLOAT_EQ(blended[0], 1.f);
            EXPECT_FLOAT_EQ(blended[3], 0.5f);
        }
    }
}

// Used as the onFatal hook so the exception text reaches stderr, where EXPECT_EXIT matches it.
void printMessage(const CException& error) {
    std::fprintf(stderr, "%s\n", error.toString());
}

TEST_F(RenderGraphTest, BrokenGeometryIsFatal) {
    struct Case {
        const char* name;
        unsigned int dimensions;
        std::vector<float> vertices;
        std::vector<unsigned int> indices;
        const char* message;
    } cases[] = {
        {"partial vertex",
         2,
         {0, 0, 1, 1, 1, 1, 0},
         {},
         "line 161 of "
         "engine/profiler.tpl::finishUpdate\\(\\)\n\"!\\(vertices.count\\(\\)%\\(dimensions\\+4\\)\\) "
         "\\(with vertices.count\\(\\)='7' and dimensions='2'\\) evaluates to false"},
        {"partial quad", 2, {0, 0, 1, 1, 1, 1}, {0, 0, 0}, "line 162 of .*indices.count\\(\\)='3'"},
        {"index past the vertices",
         2,
         {0, 0, 1, 1, 1, 1},
         {0, 0, 0, 1},
         "line 165 of .*with i='3', indices\\[i\\]='1', and vcnt='1'"},
        {"scene vertex out of range",
         3,
         {0, 11, 0, 1, 1, 1, 1},
         {},
         "line 170 of engine/profiler.tpl::finishUpdate\\(\\)\n\"Constraint violation of component 1 of "
         "vector "
         "vertices\\+i\\*\\(4\\+dimensions\\) \\(0, 11, 0\\) against constraint \\[-10, 10\\]"},
    };
    // Each case runs in a death-test child: 7 floats is no whole number of 6-float vertices, 3
    // indices is no whole quad, six floats make one vertex so index 1 is past it, and y 11 breaks
    // the scene range.
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                onFatal = printMessage;
                CHandGraph graph(nullptr, c.dimensions);
                graph.beginUpdate();
                graph.vertices.append(c.vertices.data(), unsigned(c.vertices.size()));
                graph.indices.append(c.indices.data(), unsigned(c.indices.size()));
                graph.finishUpdate();
            },
            testing::ExitedWithCode(FatalExitStatus), c.message)
            << c.name;
}

} // namespace
