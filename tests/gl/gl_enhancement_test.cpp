// Names of GL codes, texel sizes, drawing helpers and tangents.

#include "engine/gl/extensions.h"
#include "engine/gl/gl_enhancement.h"
#include "platform/message_box.h"
#include "support/gl_context.h"

#include <string>
#include <vector>

TEST(GLNames, ErrorAndTypeNames) {
    const std::pair<unsigned, const char*> errors[] = {
        {0, "No Error"},           {0x500, "Invalid Enumeration"},
        {0x501, "Invalid Value"},  {0x502, "Invalid Operation"},
        {0x503, "Stack-Overflow"}, {0x504, "Stack-Underflow"},
        {0x505, "Out Of Memory"},  {0x506, "Unknown Error"},
        {1, "Unknown Error"}};
    // Each GL error code maps to its display name; codes without a name, such as 1 and the code
    // after the last named one, read "Unknown Error", and the code is streamed in hex so a failing
    // row is identified.
    for (auto& e : errors)
        EXPECT_STREQ(glGetErrorName(e.first), e.second) << std::hex << e.first;
    // Type codes 0x1400 to 0x1406 and 0x140A have names; the codes between them and 0 give
    // GL_UNKNOWN.
    const std::pair<unsigned, const char*> types[] = {
        {0x1400, "GL_BYTE"},           {0x1401, "GL_UNSIGNED_BYTE"}, {0x1402, "GL_SHORT"},
        {0x1403, "GL_UNSIGNED_SHORT"}, {0x1404, "GL_INT"},           {0x1405, "GL_UNSIGNED_INT"},
        {0x1406, "GL_FLOAT"},          {0x1407, "GL_UNKNOWN"},       {0x1408, "GL_UNKNOWN"},
        {0x1409, "GL_UNKNOWN"},        {0x140A, "GL_DOUBLE"},        {0, "GL_UNKNOWN"}};
    for (auto& t : types)
        EXPECT_STREQ(getTypeName(t.first), t.second) << std::hex << t.first;
}

TEST(GLNames, FormatSizes) {
    // Each pair is a format code and the size glFormatSize must return for it, several of them
    // with an expected size of 0.
    const std::pair<unsigned, unsigned> sizes[] = {
        {0x2A10, 8},  {0x803B, 4},  {0x803C, 8},  {0x803D, 12}, {0x803E, 16}, {0x803F, 4},  {0x8040, 8},
        {0x8041, 12}, {0x8042, 16}, {0x8043, 8},  {0x8044, 8},  {0x8045, 16}, {0x8046, 16}, {0x8047, 24},
        {0x8048, 32}, {0x8049, 8},  {0x804A, 4},  {0x804B, 8},  {0x804C, 12}, {0x804D, 16}, {0x804E, 0},
        {0x804F, 12}, {0x8050, 15}, {0x8051, 24}, {0x8052, 30}, {0x8053, 36}, {0x8054, 48}, {0x8055, 8},
        {0x8056, 16}, {0x8057, 16}, {0x8058, 32}, {0x8059, 32}, {0x805A, 48}, {0x805B, 64}, {0x1908, 0},
        {0x1907, 0},  {0x8814, 0}};
    for (auto& s : sizes)
        EXPECT_EQ(glFormatSize(s.first), s.second) << std::hex << s.first;
}

TEST(RendererCodes, ValuesAreFixed) {
    using namespace Engine;
    // The enum values are packed as decimal digits: with each a single digit, 3210 means Spot 3,
    // Omni 2, Direct 1 and Disabled 0, and 456 below means the three mipmap filters are 4, 5 and
    // 6.
    EXPECT_EQ(int(CLightTypes::Disabled) + int(CLightTypes::Direct) * 10 + int(CLightTypes::Omni) * 100 +
                  int(CLightTypes::Spot) * 1000,
              3210);
    EXPECT_EQ(int(VisualEnum::FilterNearestMipmap) * 100 + int(VisualEnum::FilterLinearMipmap) * 10 +
                  int(VisualEnum::FilterTrilinear),
              456);
    EXPECT_EQ(int(VisualEnum::DepthTestGreater), 2);
    EXPECT_EQ(int(VisualEnum::PBufferCubeRGBA), 4);
}

using GLHelperTest = GLContextTest;

TEST_F(GLHelperTest, PrintErrorShowsOnePendingError) {
    Platform::clearCapturedMessages();
    // With no error pending, no message box is captured.
    glPrintError();
    EXPECT_TRUE(Platform::capturedMessages().empty());
    glGenTextures(-1, nullptr); // GL_INVALID_VALUE
    glPrintError();
    auto messages = Platform::capturedMessages();
    // Exactly one message, with the error's name as caption and GL_ERROR as text; glPrintError
    // also takes the error off the queue, so none is pending afterwards.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Invalid Value");
    EXPECT_EQ(messages[0].text, "GL_ERROR");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// Polygons drawn by f, as window-space vertex lists, from feedback mode.
template <typename Draw> std::vector<std::vector<float>> feedbackPolygons(Draw f) {
    std::vector<GLfloat> buffer(4096);
    // Identity projection and model-view matrices make window coordinates depend only on the
    // viewport, and culling is off so every face reaches the buffer.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    // GL_3D records x, y and z per vertex in window space; switching back to GL_RENDER returns how
    // many values were written.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    f();
    GLint used = glRenderMode(GL_RENDER);
    std::vector<std::vector<float>> polygons;
    for (GLint i = 0; i < used;) {
        GLint token = static_cast<GLint>(buffer[i++]);
        // A polygon token is followed by its vertex count n and then 3n values.
        if (token == GL_POLYGON_TOKEN) {
            int n = static_cast<int>(buffer[i++]);
            polygons.emplace_back(buffer.begin() + i, buffer.begin() + i + 3 * n);
            i += 3 * n;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            polygons.emplace_back(buffer.begin() + i, buffer.begin() + i + 6);
            i += 6;
        } else {
            // Any other token means the layout can't be followed further, so parsing stops.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return polygons;
}

// +1 when every polygon turns counter-clockwise seen from outside the box
// around the centre, -1 when every one turns clockwise, 0 when mixed.
int winding(const std::vector<std::vector<float>>& polygons, const float* centre) {
    int outward = 0;
    int inward = 0;
    for (const auto& p : polygons) {
        // The normal is the usual edge-by-edge sum over the polygon's vertex pairs, and mid
        // becomes the average vertex.
        float n[3] = {0, 0, 0};
        float mid[3] = {0, 0, 0};
        size_t count = p.size() / 3;
        for (size_t i = 0; i < count; ++i) {
            const float* a = &p[3 * i];
            const float* b = &p[3 * ((i + 1) % count)];
            n[0] += (a[1] - b[1]) * (a[2] + b[2]);
            n[1] += (a[2] - b[2]) * (a[0] + b[0]);
            n[2] += (a[0] - b[0]) * (a[1] + b[1]);
            for (int k = 0; k < 3; ++k)
                mid[k] += a[k] / count;
        }
        // A positive dot product with the vector from centre to mid means the face normal points
        // away from the centre.
        float dot = 0;
        for (int k = 0; k < 3; ++k)
            dot += n[k] * (mid[k] - centre[k]);
        (dot > 0 ? outward : inward)++;
    }
    // An empty list counts as outward, since neither counter moves.
    return inward == 0 ? 1 : outward == 0 ? -1 : 0;
}

} // namespace

TEST_F(GLHelperTest, SolidCubeFacesTurnOutwardFromLowerToUpperCorner) {
    // A 64 by 64 viewport maps x and y from -1..1 to 0..64, so a coordinate c lands at c * 32 +
    // 32.
    glViewport(0, 0, 64, 64);
    const float low[3] = {-0.5f, -0.25f, -0.5f};
    const float high[3] = {0.5f, 0.25f, 0.5f};
    // Window space of the centre (0, 0, 0): (32, 32, 0.5).
    const float centre[3] = {32.f, 32.f, 0.5f};
    // Drawn from low to high the faces turn outward; swapping the corners reverses every face.
    auto forward = feedbackPolygons([&] { glSolidCube(low, high); });
    // At least six polygons, one per face, more if faces are split.
    ASSERT_GE(forward.size(), 6u);
    EXPECT_EQ(winding(forward, centre), 1);
    auto reversed = feedbackPolygons([&] { glSolidCube(high, low); });
    EXPECT_EQ(winding(reversed, centre), -1);
}

TEST_F(GLHelperTest, WireCubeAndCrossesDrawTheirSegments) {
    glViewport(0, 0, 64, 64);
    const float low[3] = {-0.5f, -0.5f, -0.5f};
    const float high[3] = {0.5f, 0.5f, 0.5f};
    // A wire cube gives 12 line segments.
    auto edges = feedbackPolygons([&] { glWireCube(low, high); });
    ASSERT_EQ(edges.size(), 12u);
    // Every edge runs along one axis and has length 1 (32 pixels in x, y).
    for (const auto& e : edges) {
        int changed = 0;
        // One segment's start sits in e[0..2] and its end in e[3..5]; exactly one coordinate may
        // differ between them.
        for (int k = 0; k < 3; ++k)
            changed += e[k] != e[3 + k];
        EXPECT_EQ(changed, 1);
    }
    // A cross of size 0.5 gives three segments; x = 0.5 maps to 0.5 * 32 + 32 = 48 and -0.5 to 16.
    auto cross = feedbackPolygons([] { glCross(0.f, 0.f, 0.f, 0.5f); });
    ASSERT_EQ(cross.size(), 3u);
    EXPECT_FLOAT_EQ(cross[0][0], 48.f); // from c + size
    EXPECT_FLOAT_EQ(cross[0][3], 16.f); // to c - size
    // With an inner gap of 0.25 and an outer reach of 0.5 each axis splits in two, six segments:
    // 0.25 from the centre is 32 - 8 = 24 or 32 + 8 = 40, and 0.5 is 16.
    auto gapped = feedbackPolygons([] { glCross(0.f, 0.f, 0.f, 0.25f, 0.5f); });
    ASSERT_EQ(gapped.size(), 6u);
    EXPECT_FLOAT_EQ(gapped[1][0], 24.f); // c - from
    EXPECT_FLOAT_EQ(gapped[1][3], 16.f); // c - to
    EXPECT_FLOAT_EQ(gapped[2][1], 40.f); // y: c + from
}

TEST_F(GLHelperTest, TangentsGoToTheChosenCoordinateSet) {
    // With both multi-texture entry points cleared, glTangent3f does nothing and raises no GL
    // error.
    OpenGLExtPointer::glMultiTexCoord3f = nullptr;
    OpenGLExtPointer::glMultiTexCoord3fv = nullptr;
    Engine::glTangent3f(1, 2, 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Initialising the registry loads the entry points again, after which the chosen layer
    // receives the tangents.
    Engine::gl_extensions.initialize(device);
    ASSERT_TRUE(Engine::gl_extensions.init(0x1));
    Engine::glTangentTextureLayer(GL_TEXTURE2);
    Engine::glTangent3f(1, 2, 3);
    const float t[3] = {4, 5, 6};
    Engine::glTangentTextureLayer(GL_TEXTURE1);
    Engine::glTangent3fv(t);

    GLfloat coords[4];
    // Current texture coordinates are kept per unit, so each is read with its unit active; unit 0
    // is made active again at the end.
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE2);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    EXPECT_EQ(std::vector<float>(coords, coords + 3), (std::vector<float>{1, 2, 3}));
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE1);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    EXPECT_EQ(std::vector<float>(coords, coords + 3), (std::vector<float>{4, 5, 6}));
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE0);
}
