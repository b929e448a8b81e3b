/*
 * Exercises the renderer's occlusion queries and immediate-mode primitives on the fixture's GL
 * context. A query object is built from a point or a box. It may only be cast between queryBegin
 * and queryEnd, and its sample count is read back afterwards. queryEnd must bring back the masks,
 * depth test and blending that were on before, and leave the frame unchanged. A query that never
 * ran resolves to zero, and the primitive test checks drawn pixels and the texturing switch.
 */
#include "opengl_fixture.h"
#include "renderer_test_support.h"

using Engine::CGLQueryObject;
using Engine::COpenGL;

namespace {

// A quad over the whole view at depth 0, drawn with depth writes.
void drawOccluder() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
}

} // namespace

TEST_F(OpenGLTest, QueriesCountSamplesWithoutDrawingAndRestoreTheState) {
    // With no query running, queryEnd does nothing and query mode stays off.
    gl.queryEnd(); // nothing to end
    EXPECT_FALSE(gl.render_state.queryMode);
    const float behind[3] = {0, 0, 0.5f};
    CGLQueryObject q = gl.queryObject(behind);
    ASSERT_NE(q.query, 0u);
    ASSERT_NE(q.display_list, 0u);
    // Casting before queryBegin throws, and thrownBy captures the message.
    auto outside = RendererTest::thrownBy([&] { gl.castQuery(q); });
    EXPECT_EQ(outside.message, "trying to cast query outside query-mode");

    // The occluder fills the depth buffer before the snapshot, and blending is switched on so its
    // restoration can be checked.
    drawOccluder();
    glEnable(GL_BLEND);
    std::string before = frame();

    ASSERT_TRUE(gl.queryBegin(false));
    // A second begin still returns true, but one queryEnd closes both.
    EXPECT_TRUE(gl.queryBegin(false)) << "a nested begin is ignored";
    gl.castPointQuery(q, behind);
    gl.queryEnd();
    EXPECT_EQ(COpenGL::resolveObjectSize(q), 1u) << "without the depth test the hidden point counts";
    EXPECT_TRUE(COpenGL::isValid(q)) << "a query is an object once it has run";

    // With the depth test on, the point at z 0.5 lies behind the occluder, so no sample passes and
    // the count is 0.
    ASSERT_TRUE(gl.queryBegin(true));
    gl.castQuery(q);
    gl.queryEnd();
    EXPECT_EQ(COpenGL::getContent(q), 0u);

    // Queries write nothing, and the masks and switches come back.
    EXPECT_EQ(frame(), before);
    GLboolean colorMask[4], depthMask;
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_TRUE(colorMask[0] && colorMask[3] && depthMask);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(gl.render_state.queryMode);

    // Recompiling into the same object reuses both names: a box in front.
    unsigned list = q.display_list, query = q.query;
    const float lower[3] = {-0.5f, -0.5f, -0.5f}, upper[3] = {0.5f, 0.5f, -0.25f};
    // The box spans z -0.5 to -0.25, in front of the occluder at 0, so its samples pass.
    ASSERT_TRUE(gl.queryObject(q, lower, upper));
    EXPECT_EQ(q.display_list, list);
    EXPECT_EQ(q.query, query);
    ASSERT_TRUE(gl.queryBegin(true));
    gl.castQuery(q);
    gl.queryEnd();
    // Seen head-on, only the front and back faces have area: 32 x 32 each.
    EXPECT_EQ(COpenGL::resolveObjectSize(q), 2u * 32u * 32u);

    gl.discardObject(q);
    EXPECT_EQ(q.query, 0u);
    EXPECT_EQ(q.display_list, 0u);
    EXPECT_FALSE(glIsList(list));
    // Discarding an already emptied object does nothing, and its size then resolves to 0.
    gl.discardObject(q);
    EXPECT_EQ(COpenGL::resolveObjectSize(q), 0u);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(OpenGLTest, AQueryNeverRunCountsNothing) {
    CGLQueryObject q = gl.queryObject();
    ASSERT_NE(q.query, 0u);
    EXPECT_EQ(q.display_list, 0u);
    // Clears any pending GL error so resolveObjectSize starts from a clean error state.
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(COpenGL::resolveObjectSize(q), 0u);
    gl.discardObject(q);
}

TEST_F(OpenGLTest, ImmediatePrimitivesDrawTheirVertexRecords) {
    glEnable(GL_TEXTURE_2D);
    const Engine::TNormalVertex n[4] = {
        {-1, -1, 0, 1, 0, 0, 1}, {0, -1, 0, 1, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 1}, {-1, 0, 0, 1, 0, 0, 1}};
    COpenGL::face(n[0], n[1], n[2], n[3]);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "the normal quad leaves texturing alone";
    COpenGL::face(n[0], n[1], n[2]);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "the normal triangle turns it off";

    glClear(GL_COLOR_BUFFER_BIT);
    const Engine::TColorVertex c[4] = {{0, 0, 0, 1, 1, 0, 0, 1},
                                       {1, 0, 0, 1, 1, 0, 0, 1},
                                       {1, 1, 0, 1, 0, 0, 1, 1},
                                       {0, 1, 0, 1, 0, 0, 1, 1}};
    COpenGL::face(c[0], c[1], c[2], c[3]);
    // The quad covers the upper right quarter, with red vertices at the bottom and blue at the
    // top; pixel (16,16) lies outside it and keeps the clear colour.
    auto low = pixel(48, 33), high = pixel(48, 62);
    EXPECT_GT(low[0], 200);
    EXPECT_GT(high[2], 200);
    EXPECT_EQ(pixel(16, 16), (std::array<int, 4>{0, 0, 0, 0}));

    glColor4f(0, 1, 0, 1);
    // Through the middle of pixel row 16.
    const Engine::TVertex a{-1, -0.484375f, 0, 1}, b{1, -0.484375f, 0, 1};
    // On 64 rows, the centre of row 16 is (16.5 / 64) * 2 - 1 = -0.484375.
    COpenGL::segment(a, b);
    EXPECT_EQ(pixel(10, 16)[1], 255);
    glColor4f(1, 1, 1, 1);
}
