#include "engine/aspect.h"
#include "engine/profiler_graph_stacked.h"
#include "engine/timing.h"
#include "support/gl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

namespace P = Engine::Profiler;
using Engine::COpenGL;
using Graph = P::CStackedGraph<COpenGL, Engine::GLRasterFont>;
using Writer = P::Textout<Engine::GLRasterFont>;

// One record of the band geometry: x, y, r, g, b, a.
struct Record {
    float x, y, r, g, b, a;
};

Record record(const Graph& graph, unsigned int i) {
    const float* v = const_cast<Graph&>(graph).vertices.pointer() + i * 6;
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

unsigned int bandVertices(const Graph& graph) {
    return graph.vertices.count() / 6;
}

// A renderer adopted from the test context; the graphs find it as the
// display's renderer.
class StackedGraphTest : public GLContextTest {
protected:
    void SetUp() override {
        GLContextTest::SetUp();
        if (HasFatalFailure())
            return;
        gl.adoptCurrentContext();
        gl.initDefaultExtensions();
        COpenGL::initGL();
        COpenGL::global_instance = &gl;
        glViewport(0, 0, 64, 64);
        glDisable(GL_DEPTH_TEST);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        COpenGL::global_instance = nullptr;
        Writer::set(&Writer::local);
        P::orthographic_graphs.flush();
        P::fps_data = P::CData();
        P::record = false;
        P::current_time = 0;
        Engine::timing.delta = 0;
    }

    // A data set of one group per entry, each with one channel per history.
    static void fill(P::CData& data, const std::vector<std::vector<std::vector<float>>>& groups) {
        for (unsigned int g = 0; g < groups.size(); ++g)
            for (unsigned int c = 0; c < groups[g].size(); ++c) {
                P::CChannel* channel = data.openChannel(g, c);
                for (unsigned int k = 0; k < channel->history.length(); ++k)
                    channel->history[k] = groups[g][c][k % groups[g][c].size()];
            }
    }

    static std::array<int, 3> pixel(int x, int y) {
        unsigned char rgba[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    // Pixels of about (r, g, b) in the rectangle x0..x1, y0..y1.
    static int count(int x0, int y0, int x1, int y1, std::array<int, 3> colour) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const auto p = pixel(x, y);
                if (std::abs(p[0] - colour[0]) < 12 && std::abs(p[1] - colour[1]) < 12 &&
                    std::abs(p[2] - colour[2]) < 12)
                    ++n;
            }
        return n;
    }

    COpenGL gl;
};

TEST_F(StackedGraphTest, RisingChannelFillsTheUnitSquareAndIsUploaded) {
    P::CData data;
    std::vector<float> rising;
    for (int k = 0; k < 64; ++k)
        rising.push_back(float(k));
    fill(data, {{rising}});
    Graph graph(&data);
    graph.update();

    EXPECT_EQ(graph.maximum, 63.f);
    EXPECT_FLOAT_EQ(graph.verticalScale, 1 / 78.75f);
    EXPECT_STREQ(graph.caption.c_str(), "63");
    ASSERT_EQ(bandVertices(graph), 128u);
    EXPECT_EQ(graph.indices.count(), 252u);
    EXPECT_EQ(graph.lines.lines().count(), 126u);
    // Oldest lower vertex invisible; newest upper at 80 % and alpha 0.5.
    const Record oldest = record(graph, 0), newest = record(graph, 127);
    EXPECT_EQ(oldest.x, 0.f);
    EXPECT_EQ(oldest.a, 0.f);
    EXPECT_FLOAT_EQ(newest.x, 1.f);
    EXPECT_FLOAT_EQ(newest.y, 0.8f);
    EXPECT_FLOAT_EQ(newest.a, 0.5f);
    EXPECT_FLOAT_EQ(graph.lines.lines()[125].y, 0.8f);
    const unsigned int firstQuad[4] = {1, 0, 2, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(graph.indices[i], firstQuad[i]);

    std::vector<float> uploaded(1024);
    ASSERT_EQ(COpenGL::getContent(graph.vertexObject, uploaded.data(), 1024), 768);
    for (unsigned int i = 0; i < 768; ++i)
        ASSERT_EQ(uploaded[i], graph.vertices[i]) << i;
    std::vector<unsigned int> uploadedIndices(256);
    EXPECT_EQ(COpenGL::getContent(graph.indexObject, uploadedIndices.data(), 256), 252);
}

TEST_F(StackedGraphTest, RowModes) {
    // Group 0 red with a blue and a green channel (1 and 2 everywhere),
    // group 1 blue with one channel of 0.
    struct Case {
        unsigned int mode;
        unsigned int bands;
        std::array<float, 3> firstColour;
        float top;
    } cases[] = {
        {P::RowsPerChannel, 3, {0.75f, 0, 0.25f}, 3},
        {P::RowsPerGroup, 2, {1, 0, 0}, 3},
        {P::SingleRow, 1, {0.5f, 0, 0.5f}, 3},
    };
    for (const Case& c : cases) {
        P::CData data;
        fill(data, {{{1}, {2}}, {{0}}});
        data.group(0).color[0] = 1, data.group(0).color[1] = 0, data.group(0).color[2] = 0;
        data.group(0).channel(0).setColor(0, 0, 1);
        data.group(0).channel(1).setColor(0, 1, 0);
        data.group(1).color[0] = 0, data.group(1).color[1] = 0, data.group(1).color[2] = 1;
        Graph graph(&data);
        graph.rowMode = c.mode;
        graph.update();
        EXPECT_EQ(bandVertices(graph), c.bands * 128) << c.mode;
        EXPECT_EQ(graph.maximum, c.top) << c.mode;
        const Record first = record(graph, 0);
        EXPECT_FLOAT_EQ(first.r, c.firstColour[0]) << c.mode;
        EXPECT_FLOAT_EQ(first.g, c.firstColour[1]) << c.mode;
        EXPECT_FLOAT_EQ(first.b, c.firstColour[2]) << c.mode;
        // The newest upper vertex of the last band is the top of the stack.
        EXPECT_FLOAT_EQ(record(graph, bandVertices(graph) - 1).y, 0.8f) << c.mode;
    }
}

TEST_F(StackedGraphTest, SelectedChannelShowsItsLowestMeanAndHighest) {
    P::CData data;
    fill(data, {{{2}}});
    P::CChannel& channel = data.group(0).channel(0);
    channel.minimum_history.fill(1.f, 0, 64);
    channel.maximum_history.fill(4.f, 0, 64);
    Graph graph(&data);
    graph.selectedGroup = 0;
    graph.selectedChannel = 0;
    graph.update();
    EXPECT_EQ(bandVertices(graph), 256u);
    EXPECT_EQ(graph.lines.lines().count(), 3 * 126u);
    EXPECT_STREQ(graph.caption.c_str(), "4");
    // Band one from the lowest to the mean, band two from the mean up.
    EXPECT_FLOAT_EQ(record(graph, 0).y, 1 / 5.f);
    EXPECT_FLOAT_EQ(record(graph, 1).y, 2 / 5.f);
    EXPECT_FLOAT_EQ(record(graph, 129).y, 4 / 5.f);

    // A channel that does not exist selects nothing: every row is built.
    graph.selectedChannel = 5;
    graph.update();
    EXPECT_EQ(bandVertices(graph), 128u);
    EXPECT_STREQ(graph.caption.c_str(), "2");
}

TEST_F(StackedGraphTest, DegenerateDataSets) {
    P::CData data;
    fill(data, {{{5}}});
    Graph graph(&data);
    graph.update();
    ASSERT_EQ(bandVertices(graph), 128u);

    // No groups: the last geometry stays.
    P::CData empty;
    graph.data = &empty;
    graph.update();
    EXPECT_EQ(bandVertices(graph), 128u);

    // One position has no x axis: nothing but the background, and no NaN.
    data.setResolution(1);
    graph.data = &data;
    graph.update();
    EXPECT_EQ(bandVertices(graph), 0u);
    EXPECT_EQ(graph.indices.count(), 0u);
    EXPECT_EQ(graph.lines.lines().count(), 0u);
    EXPECT_FALSE(std::isnan(graph.verticalScale));

    // Without a renderer nothing is rebuilt.
    data.setResolution(64);
    COpenGL::global_instance = nullptr;
    Graph detached(&data);
    detached.update();
    EXPECT_EQ(bandVertices(detached), 0u);
    detached.draw();
}

TEST_F(StackedGraphTest, RebuildWithoutRowsDrawsOnlyTheBackground) {
    // A group without channels gives no row at all: empty vertex and index
    // lists, uploaded into buffer objects or drawn from client arrays.
    for (const bool upload : {true, false}) {
        if (upload)
            ASSERT_TRUE(gl.enableGeometryUpload());
        else
            gl.disableGeometryUpload();
        P::CData data;
        data.resize(1);
        ASSERT_EQ(data.group(0).channels(), 0u);
        Graph graph(&data);
        graph.rect.set(0, 0, 0.5f, 0.5f);
        graph.update();
        EXPECT_EQ(bandVertices(graph), 0u);
        EXPECT_EQ(graph.indices.count(), 0u);
        EXPECT_EQ(graph.indexObject.gl_name != 0, upload);

        Engine::COrthographicAspect<float> overlay;
        overlay.make(0, 0, 1, 1, -1, 1);
        overlay.build();
        COpenGL::loadProjection(overlay.projection);
        gl.loadModelview(overlay.modelview);
        glClear(GL_COLOR_BUFFER_BIT);
        try {
            graph.draw();
        } catch (CException* error) {
            ADD_FAILURE() << (upload ? "buffer objects: " : "client arrays: ") << error->toString();
            delete error;
        }
        // Translucent black over white in the graph's quarter, white elsewhere.
        EXPECT_EQ(count(0, 0, 31, 31, {153, 153, 153}), 32 * 32) << upload;
        EXPECT_EQ(count(32, 0, 63, 63, {255, 255, 255}), 32 * 64) << upload;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << upload;
    }
}

void printMessage(const CException& error) {
    std::fprintf(stderr, "%s\n", error.toString());
}

TEST_F(StackedGraphTest, HistoryOfTheWrongLengthIsFatal) {
    EXPECT_EXIT(
        {
            onFatal = printMessage;
            P::CData data;
            data.openChannel(0, 0)->history.resize(3);
            Graph graph(&data);
            graph.update();
        },
        testing::ExitedWithCode(FatalExitStatus),
        "line 716 of engine/profiler.tpl::update\\(\\)\n\"channel.history.length\\(\\) == res \\(with "
        "channel.history.length\\(\\)='3' and res='64'\\) evaluates to false");
    EXPECT_EXIT(
        {
            onFatal = printMessage;
            P::CData data;
            data.openChannel(0, 0)->minimum_history.resize(3);
            Graph graph(&data);
            graph.selectedGroup = 0;
            graph.selectedChannel = 0;
            graph.update();
        },
        testing::ExitedWithCode(FatalExitStatus), "line 751 of .*ch.minimum_history.length\\(\\)='3'");
}

TEST_F(StackedGraphTest, FrameRateGraphInTheOverlay) {
    // 70 record periods of half a second at frame rates 20, 21, ...
    for (int period = 0; period < 70; ++period) {
        Engine::timing.delta = 1.f / float(20 + period % 40);
        for (int frame = 0; frame < 4; ++frame)
            P::update(0.125f);
    }
    const P::CChannel& rate = P::fps_data.group(0).channel(0);
    ASSERT_EQ(rate.history.length(), 64u);
    EXPECT_GT(rate.history[0], 0.f); // only real rates are left

    Graph graph(&P::fps_data);
    graph.rect.set(0.8f, 0.85f, 1.0f, 1.0f);
    graph.install();
    P::update(0.5f); // the next record rebuilds the installed graph
    ASSERT_EQ(bandVertices(graph), 128u);
    EXPECT_STREQ(graph.caption.c_str(), CString(rate.history.last()).c_str());
    EXPECT_TRUE(COpenGL::isValid(graph.vertexObject));

    Engine::COrthographicAspect<float> overlay;
    overlay.make(0, 0, 1, 1, -1, 1);
    overlay.build();
    COpenGL::loadProjection(overlay.projection);
    gl.loadModelview(overlay.modelview);

    // Without a made font only the box and its band appear. The box covers
    // x 51.2..64 and y 54.4..64; the band reaches 80 % of its height.
    P::renderOrthographic();
    EXPECT_EQ(pixel(50, 60), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(pixel(56, 53), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(count(56, 63, 56, 63, {153, 153, 153}), 1); // translucent black over white
    // The band's blue tint over the grey, growing more opaque upwards.
    const auto low = pixel(62, 54), high = pixel(62, 56);
    EXPECT_GT(low[2], low[0]);
    EXPECT_GT(high[2] - high[0], low[2] - low[0]);
    EXPECT_GT(low[0], 153);
    EXPECT_EQ(count(51, 54, 63, 63, {255, 255, 255}), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // With the overlay's writer: the number in white inside the box, "FPS"
    // in the group colour left of it.
    Engine::CTextout<Engine::GLRasterFont> writer;
    ASSERT_TRUE(writer.getFont().make(device, nullptr, 8, Engine::FontRegular));
    writer.setScale(1 / 64.f, 1 / 64.f);
    Writer::set(&writer);
    glClear(GL_COLOR_BUFFER_BIT);
    P::renderOrthographic();
    EXPECT_GT(count(51, 55, 63, 63, {255, 255, 255}), 3);
    EXPECT_GT(count(20, 54, 50, 63, {204, 217, 255}), 3);
    EXPECT_EQ(count(0, 0, 63, 40, {204, 217, 255}), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    graph.uninstall();
}

} // namespace
