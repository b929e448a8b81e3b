/*
 * Exercises the renderer's buffer handling on a live offscreen context: vertex and index buffer
 * objects, framebuffer objects, client-array binding and the geometry-upload switch. Each test
 * drives the fixture's renderer gl, then checks the result through the renderer's own queries and
 * through direct GL reads such as glGetIntegerv, glReadPixels and glIsBuffer. The Without guard
 * nulls a global entry point for one scope to test the paths taken when the driver lacks it. Tests
 * that bind state call unbindAll, and tests that make objects discard them, before they end.
 */
#include "opengl_fixture.h"
#include "renderer_test_support.h"

#include "engine/gl/shader_object.h"

#include <GL/glext.h>

#include <cstdio>
#include <vector>

using Engine::CGLIndexBufferObject;
using Engine::CGLVertexBufferObject;
using Engine::COpenGL;

namespace {

// Restores an entry point the test took away.
template <typename P> class Without {
public:
    // Keeps a reference to the global and its old value, then nulls the global itself, so code
    // reading it sees no entry point until the destructor writes the saved value back.
    explicit Without(P& pointer) : pointer_(pointer), saved_(pointer) { pointer = nullptr; }
    ~Without() { pointer_ = saved_; }

private:
    P& pointer_;
    P saved_;
};

// Two quads (left red, right green) of position (2 floats) and colour (4
// floats) with two floats of padding: 8 floats per vertex.
const float quadVertices[] = {
    -1, -1, 1,  0, 0, 1, 9, 9, /**/ 0, -1, 1,      0,  0,      1, 9, 9, /**/ 0, 1, 1,      0,  0, 1,
    9,  9,  -1, 1, 1, 0, 0, 1, 9,      9,  /**/ 0, -1, 0,      1, 0, 1, 9,      9, /**/ 1, -1, 0, 1,
    0,  1,  9,  9, 1, 1, 0, 1, 0,      1,  9,      9,  /**/ 0, 1, 0, 1, 0,      1, 9,      9,
};
// One index per vertex in order, so each run of four indices draws one quad.
const unsigned quadIndices[] = {0, 1, 2, 3, 4, 5, 6, 7};

// Each vertex has 6 used floats: position at offset 0 with 2 floats, colour at offset 2 with 4
// floats, no normal and no texture-coordinate arrays. The band passed to bindVertices is the real
// spacing, 8 in quadVertices, and may exceed this stride.
void describeLayout(Engine::CGLRenderState& s) {
    s.vertexStride = 6;
    s.positionSection = {0, 2};
    s.normalSection = {0, 0};
    s.colorSection = {2, 4};
    s.coordArrayCount = 0;
}

} // namespace

// Locking freezes the switch in both directions: while locked, disable leaves uploads on and
// enable returns false, and only after unlocking do the calls take effect.
TEST_F(OpenGLTest, UploadSwitchHonoursItsLock) {
    EXPECT_TRUE(gl.queryGeometryUpload());
    gl.lockGeometryUpload();
    EXPECT_TRUE(gl.queryGeometryUploadLock());
    gl.disableGeometryUpload();
    EXPECT_TRUE(gl.queryGeometryUpload());
    gl.unlockGeometryUpload();
    gl.disableGeometryUpload();
    EXPECT_FALSE(gl.queryGeometryUpload());
    CGLVertexBufferObject b;
    // Uploads are off here, so making a buffer fails.
    EXPECT_FALSE(gl.vertexBufferObject(b, quadVertices, 8));
    gl.lockGeometryUpload();
    EXPECT_FALSE(gl.enableGeometryUpload());
    gl.unlockGeometryUpload();
    EXPECT_TRUE(gl.enableGeometryUpload());
    EXPECT_TRUE(gl.queryGeometryUpload());
}

// With glGenBuffers null, uploads report off and cannot be turned on, both uploads fail and both
// objects keep gl_name 0.
TEST_F(OpenGLTest, WithoutBufferEntryPointsUploadsFailAndIndexUploadSaysSo) {
    Without<decltype(OpenGLExtPointer::glGenBuffers)> gone(OpenGLExtPointer::glGenBuffers);
    EXPECT_FALSE(gl.queryGeometryUpload());
    EXPECT_FALSE(gl.enableGeometryUpload());
    CGLVertexBufferObject v;
    CGLIndexBufferObject i;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gl.vertexBufferObject(v, quadVertices, 8));
    EXPECT_FALSE(gl.indexBufferObject(i, quadIndices, 8));
    // Only one line is expected, so the failed vertex upload writes nothing to stderr and only the
    // index upload reports.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Efficiency warning: glGenBuffers is NULL. Index upload disabled.\n");
    EXPECT_EQ(v.gl_name, 0u);
    EXPECT_EQ(i.gl_name, 0u);
}

TEST_F(OpenGLTest, BufferContentReadsBackWholeOrNotAtAll) {
    float data[12];
    for (int k = 0; k < 12; ++k)
        data[k] = k * 1.5f;
    CGLVertexBufferObject b;
    ASSERT_TRUE(gl.vertexBufferObject(b, data, 12));
    EXPECT_TRUE(COpenGL::isValid(b));
    // 12 floats of 4 bytes give 48.
    EXPECT_EQ(COpenGL::resolveObjectSize(b), 48u);
    float out[12] = {};
    // A destination of 11 elements is too small for the 12 stored, so the read returns -1 and
    // copies nothing: out[1] keeps its 0 instead of data[1], which is 1.5.
    EXPECT_EQ(COpenGL::getContent(b, out, 11), -1);
    EXPECT_EQ(out[1], 0.f);
    EXPECT_EQ(COpenGL::getContent(b, out, 12), 12);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(out[k], data[k]);
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "read-backs leave no buffer bound";

    CGLIndexBufferObject i;
    ASSERT_TRUE(gl.indexBufferObject(i, quadIndices, 8));
    unsigned indices[8] = {};
    EXPECT_EQ(COpenGL::getContent(i, indices, 8), 8);
    EXPECT_EQ(indices[7], 7u);

    // The name is kept because discarding resets gl_name to 0 and glIsBuffer must be asked about
    // the old one.
    unsigned name = b.gl_name;
    gl.discardObject(b);
    gl.discardObject(i);
    EXPECT_EQ(b.gl_name, 0u);
    EXPECT_FALSE(OpenGLExtPointer::glIsBuffer(name));
    // A discarded object reports size 0 and reads back 0 elements, not the -1 of a short
    // destination.
    EXPECT_EQ(COpenGL::resolveObjectSize(b), 0u);
    EXPECT_EQ(COpenGL::getContent(b, out, 12), 0);
}

TEST_F(OpenGLTest, NarrowVertexBandIsLoggedAndThrownAtTheCaller) {
    describeLayout(gl.render_state);
    CGLVertexBufferObject none;
    TCodeLocation caller("app/caller.cpp", "draw", 42);
    // thrownBy runs the call and records whether it threw and the message, line and function
    // carried; a band of 5 is below the stride of 6 set by describeLayout.
    auto narrow = RendererTest::thrownBy([&] { gl.bindVertices(quadVertices, none, 5, caller); });
    ASSERT_TRUE(narrow.thrown);
    EXPECT_EQ(narrow.message,
              "expected vertex-band 6 (as defined by the bound material) but got 5 (as passed as "
              "'band' parameter of bindVertices)");
    // The exception carries the caller's location passed in, not one inside bindVertices.
    EXPECT_EQ(narrow.line, 42u);
    EXPECT_EQ(narrow.function, "draw");
    EXPECT_EQ(readFile("opengl.log"),
              "unexpected vertex_band. expected 6 (as defined by the bound material) but "
              "got 5 (as passed as 'band' parameter of bindVertices)\n");
    // A band of 8, wider than the stride, is accepted.
    auto wide = RendererTest::thrownBy([&] { gl.bindVertices(quadVertices, none, 8, caller); });
    EXPECT_FALSE(wide.thrown);
    gl.unbindAll();
}

TEST_F(OpenGLTest, BufferObjectsAndClientArraysDrawTheSamePicture) {
    describeLayout(gl.render_state);
    CGLVertexBufferObject noVertices;
    CGLIndexBufferObject noIndices;
    // Empty buffer objects make the binds use the client pointers.
    gl.bindVertices(quadVertices, noVertices, 8, QUILL_LOCATION);
    gl.bindIndices(quadIndices, noIndices);
    EXPECT_FALSE(gl.render_state.indexBufferBound);
    EXPECT_EQ(gl.render_state.indexData, quadIndices);
    glDrawElements(GL_QUADS, 8, GL_UNSIGNED_INT, gl.render_state.indexData);
    std::string client = frame();
    // x 16 lies in the left half of the 64-pixel viewport and x 48 in the right, so they sample
    // the red and green quads.
    EXPECT_EQ(pixel(16, 32), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(48, 32), (std::array<int, 4>{0, 255, 0, 255}));
    gl.unbindAll();

    // Cleared so the second frame cannot match through leftover pixels.
    glClear(GL_COLOR_BUFFER_BIT);
    CGLVertexBufferObject vertices;
    CGLIndexBufferObject indices;
    ASSERT_TRUE(gl.vertexBufferObject(vertices, quadVertices, sizeof quadVertices / sizeof(float)));
    ASSERT_TRUE(gl.indexBufferObject(indices, quadIndices, 8));
    describeLayout(gl.render_state);
    // Null client pointers with filled buffer objects: data comes from the bound buffers, and the
    // draw passes offset 0 (nullptr) into the index buffer.
    gl.bindVertices<float>(nullptr, vertices, 8, QUILL_LOCATION);
    gl.bindIndices<unsigned>(nullptr, indices);
    EXPECT_TRUE(gl.render_state.indexBufferBound);
    glDrawElements(GL_QUADS, 8, GL_UNSIGNED_INT, nullptr);
    EXPECT_EQ(frame(), client);
    gl.unbindAll();
    gl.discardObject(vertices);
    gl.discardObject(indices);
}

// The quad covers the whole viewport in blue.
TEST_F(OpenGLTest, SimpleGeometryDrawsFromClientMemoryEvenWithABufferLeftBound) {
    Engine::CSimpleGeometry g;
    g.select(Engine::CSimpleGeometry::Quads);
    g.color(0, 0, 1, 1);
    g.vertex(-1, -1, 0, 1);
    g.vertex(1, -1, 0, 1);
    g.vertex(1, 1, 0, 1);
    g.vertex(-1, 1, 0, 1);

    // A buffer of other vertices bound to the array target.
    CGLVertexBufferObject stray;
    ASSERT_TRUE(gl.vertexBufferObject(stray, quadVertices, sizeof quadVertices / sizeof(float)));
    // Bound through the raw entry point rather than a renderer bind call.
    OpenGLExtPointer::glBindBuffer(GL_ARRAY_BUFFER, stray.gl_name);
    gl.render(g);
    // Both sample points, in different halves, are blue, so the stray buffer's red and green quads
    // were not drawn.
    EXPECT_EQ(pixel(16, 32), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(48, 48), (std::array<int, 4>{0, 0, 255, 255}));

    // A nonzero layer count or texture-coordinate array count makes render throw; each is put back
    // before the next check.
    gl.render_state.setup.layerCount = 1;
    auto refused = RendererTest::thrownBy([&] { gl.render(g); });
    EXPECT_EQ(refused.message, "misplaced render-call");
    gl.render_state.setup.layerCount = 0;
    gl.render_state.coordArrayCount = 1;
    EXPECT_TRUE(RendererTest::thrownBy([&] { gl.render(g); }).thrown);
    gl.unbindAll();
    // After unbindAll, rendering an empty geometry does not throw.
    EXPECT_FALSE(RendererTest::thrownBy([&] { gl.render(Engine::CSimpleGeometry()); }).thrown);
    gl.discardObject(stray);
}

TEST_F(OpenGLTest, UnbindAllLeavesAProgramThatIsNotInstalledAlone) {
    // A program that never got installed (its install failed) is forgotten,
    // not uninstalled, which would end the process.
    Engine::CGLShaderObject neverInstalled;
    gl.render_state.currentShader = &neverInstalled;
    // Set up as if two texture layers were in use, with unit 1 holding a scaled texture matrix and
    // 2D texturing on, then back on unit 0.
    gl.render_state.setup.layerCount = 2;
    gl.render_state.setup.matrixState[1] = Engine::MatrixLayer;
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE1);
    glMatrixMode(GL_TEXTURE);
    glScalef(2, 2, 2);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE0);
    gl.unbindAll();
    EXPECT_EQ(gl.render_state.currentShader, nullptr);
    EXPECT_EQ(gl.render_state.setup.layerCount, 0u);
    // unbindAll clears the render-state bookkeeping and unit 1's GL state alike, and leaves unit 0
    // active.
    EXPECT_EQ(gl.render_state.setup.matrixState[1], 0);
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE1);
    float m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE0);
    // m[0] was 2 after glScalef; 1 shows the texture matrix was reset.
    EXPECT_EQ(m[0], 1.f);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    // Expected shininess is int(shininess_default * 127) + 1; a default of 0.5 would give 63 + 1 =
    // 64.
    EXPECT_EQ(shininess, float(int(CGS::shininess_default * 127) + 1));
}

TEST_F(OpenGLTest, FrameBufferObjectsAreMadeBoundAndDiscarded) {
    Engine::CGLFrameBufferObject f;
    ASSERT_TRUE(gl.frameBufferObject(f, 256, 128, Engine::VisualEnum::PBufferRGBA));
    EXPECT_NE(f.frameBuffer, 0u);
    EXPECT_TRUE(COpenGL::isValid(f));
    // 32768 is 256 times 128.
    EXPECT_EQ(COpenGL::resolveObjectSize(f), 32768u);
    ASSERT_TRUE(COpenGL::bindFrameBufferObject(f));
    GLint viewport[4];
    // Binding sets the viewport to the framebuffer's size.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 256);
    EXPECT_EQ(viewport[3], 128);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    COpenGL::unbindFrameBufferObject();
    // The fixture's 64 x 64 viewport is set again by hand after unbinding.
    glViewport(0, 0, 64, 64);

    // Its colour texture holds what was drawn into it.
    EXPECT_TRUE(gl.useTexture(f, true, false));
    std::vector<unsigned char> texel(256 * 128 * 4);
    // Pack alignment 1 keeps the read tight; texel[1] is the green byte of the first texel,
    // cleared to 255.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    EXPECT_EQ(texel[1], 255);
    glDisable(GL_TEXTURE_2D);

    // Replacing it makes a new one and destroys the old.
    unsigned old = f.frameBuffer;
    ASSERT_TRUE(gl.frameBufferObject(f, 32, 32, Engine::VisualEnum::PBufferRGB));
    EXPECT_FALSE(OpenGLExtPointer::glIsFramebuffer(old));
    gl.discardObject(f);
    EXPECT_EQ(f.frameBuffer, 0u);
    EXPECT_EQ(f.colorTexture, 0u);
    EXPECT_EQ(f.depthBuffer, 0u);
    // Discarding zeros the GL names but keeps the width of 32 from the replacement.
    EXPECT_EQ(f.width, 32u);
    EXPECT_FALSE(gl.useTexture(f, false, false));

    Without<decltype(OpenGLExtPointer::glIsFramebuffer)> gone(OpenGLExtPointer::glIsFramebuffer);
    // With glIsFramebuffer null, isValid reports true even for the discarded object.
    EXPECT_TRUE(COpenGL::isValid(f));
}
