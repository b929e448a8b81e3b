// Frame buffers, pixel buffers and assembly programs of the registry.

#include "engine/gl/extensions.h"
#include "platform/wgl.h"
#include "support/gl_context.h"

#include <string>
#include <vector>

using namespace Engine;

namespace {

class FrameBufferTest : public GLContextTest {
protected:
    // Each test starts with the extension registry initialised on the fixture's device and its log
    // emptied, so checks on the log see only what the test itself caused; a fatal failure in the
    // base setup skips the rest.
    void SetUp() override {
        GLContextTest::SetUp();
        if (HasFatalFailure())
            return;
        gl_extensions.initialize(device);
        ASSERT_TRUE(gl_extensions.init(0x1 | 0x4 | 0x80 | 0x2000));
        gl_extensions.log.reset();
    }

    // Reads the current viewport as x, y, width and height, so it can be compared with a whole
    // vector in one check.
    static std::vector<GLint> viewport() {
        std::vector<GLint> v(4);
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    }
    static GLint boundFrameBuffer() {
        // Starts at -1 so a query that writes nothing can't pass for the default frame buffer 0.
        GLint name = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &name);
        return name;
    }
};

} // namespace

TEST_F(FrameBufferTest, CreatesRendersAndReadsBack) {
    TFrameBuffer buffer = CExtension::createFrameBuffer(256, 128, true);
    ASSERT_NE(buffer.frameBuffer, 0u);
    EXPECT_NE(buffer.depthBuffer, 0u);
    ASSERT_NE(buffer.colorTexture, 0u);
    // Creation leaves the default frame buffer bound, not the new one.
    EXPECT_EQ(boundFrameBuffer(), 0);
    GLint width = 0, height = 0, format = 0;
    glBindTexture(GL_TEXTURE_2D, buffer.colorTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 128);
    EXPECT_EQ(format, GL_RGBA);

    // Binding also sets the viewport to the whole buffer, 256 by 128 here.
    ASSERT_TRUE(CExtension::bindFrameBuffer(buffer));
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 256, 128}));
    glClearColor(1.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Pixel (200, 100) lies inside the 256 by 128 target, so after the red clear its red byte
    // reads 255 and its green byte 0.
    glReadPixels(200, 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    CExtension::unbindFrameBuffer();
    EXPECT_EQ(boundFrameBuffer(), 0);
    std::vector<unsigned char> texels(256 * 128 * 4);
    // Reading the colour texture after unbinding shows the clear went into it: texel (200, 100)
    // starts at byte 4 * (100 * 256 + 200) = 103200, its red channel.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[4 * (100 * 256 + 200)], 255);

    // Resizing to the same size keeps the objects, to another makes new ones.
    TFrameBuffer same = buffer;
    EXPECT_TRUE(CExtension::resizeFrameBuffer(same, 256, 128));
    EXPECT_EQ(same.frameBuffer, buffer.frameBuffer);
    // A new size gives the record a nonzero frame buffer and the new width, and keeps its alpha
    // choice.
    EXPECT_TRUE(CExtension::resizeFrameBuffer(buffer, 32, 16));
    EXPECT_NE(buffer.frameBuffer, 0u);
    EXPECT_EQ(buffer.width, 32u);
    EXPECT_TRUE(buffer.alpha);
    // A size the driver cannot attach is a failure with zero names.
    EXPECT_FALSE(CExtension::resizeFrameBuffer(buffer, 0, 0));
    EXPECT_EQ(buffer.frameBuffer, 0u);
    EXPECT_EQ(buffer.colorTexture, 0u);
    // A record left with zero names is refused by a later resize too.
    EXPECT_FALSE(CExtension::resizeFrameBuffer(buffer, 8, 8));
    // The failed resizes can leave GL errors pending; draining them all keeps them out of later
    // checks.
    while (glGetError() != GL_NO_ERROR) {
    }
    CExtension::destroyFrameBuffer(same);
}

TEST_F(FrameBufferTest, UnusableRecordsAndMissingEntryPoints) {
    // A known viewport lets the check below show that a refused bind changes nothing.
    glViewport(1, 2, 3, 4);
    TFrameBuffer none{0, 0, 0, 16, 16, false};
    EXPECT_FALSE(CExtension::bindFrameBuffer(none));
    EXPECT_EQ(viewport(), (std::vector<GLint>{1, 2, 3, 4}));

    // The generator entry point is cleared for the one create call only and put back before any
    // check, so a failing expectation can't leave the registry without it for other tests.
    auto generate = OpenGLExtPointer::glGenFramebuffers;
    OpenGLExtPointer::glGenFramebuffers = nullptr;
    TFrameBuffer record = CExtension::createFrameBuffer(64, 32, true);
    OpenGLExtPointer::glGenFramebuffers = generate;
    // With no entry point no object is made, yet the record still carries the requested size and
    // alpha.
    EXPECT_EQ(record.frameBuffer + record.depthBuffer + record.colorTexture, 0u);
    EXPECT_EQ(record.width, 64u);
    EXPECT_EQ(record.height, 32u);
    EXPECT_TRUE(record.alpha);
}

TEST_F(FrameBufferTest, RejectedAssemblyProgramsAreLoggedWithTheTokenMarked) {
    // A minimal valid vertex program loads to a nonzero name and leaves the log empty; it is
    // deleted at once since nothing uses it.
    unsigned good =
        gl_extensions.loadVertexProgram("!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n");
    EXPECT_NE(good, 0u);
    OpenGLExtPointer::glDeletePrograms(1, &good);
    EXPECT_EQ(gl_extensions.log.length(), 0u);

    const char* bad = "!!ARBvp1.0\nMOVX R0, R1;\nEND\n";
    // The unknown instruction is rejected with name 0, and the log holds the separator line and
    // the '>' marker around the offending token.
    EXPECT_EQ(gl_extensions.loadVertexProgram(bad), 0u);
    std::string log = gl_extensions.log.toString().c_str();
    EXPECT_NE(log.find("\n---------------------------------------\n"), std::string::npos) << log;
    EXPECT_NE(log.find('>'), std::string::npos) << log;

    // A target the driver does not know is refused, not reported as loaded.
    gl_extensions.log.reset();
    EXPECT_EQ(gl_extensions.loadGeometryProgram("!!NVgp4.0\nEND\n"), 0u);
    EXPECT_NE(gl_extensions.log.length(), 0u);
    // No GL error is left pending after the refusal.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(AssemblyProgramError, MarksTheOffendingToken) {
    // Each case gives source, character position and the exact text expected. "!!ARBvp1.0\n" is 11
    // characters, so position 11 is the M of MOVX and that token is quoted after the prefix and
    // wrapped in > and <. Positions at or past the end, 2 and 99 in "AB", both give an empty token
    // marked at the end; in "X,Y" the token from 0 stops at the comma, while ";B" runs to the end
    // of "A;B".
    struct Case {
        const char* source;
        unsigned position;
        const char* expected;
    } cases[] = {
        {"!!ARBvp1.0\nMOVX R0, R1;", 11,
         "E: \"MOVX\"\n---------------------------------------\n"
         "!!ARBvp1.0\n>MOVX< R0, R1;\n"},
        {"AB", 2, "E: \"\"\n---------------------------------------\nAB><\n"},
        {"AB", 99, "E: \"\"\n---------------------------------------\nAB><\n"},
        {"A;B", 1, "E: \";B\"\n---------------------------------------\nA>;B<\n"},
        {"X,Y", 0, "E: \"X\"\n---------------------------------------\n>X<,Y\n"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(describeProgramError(c.source, c.position, "E").c_str(), c.expected) << c.source;
}

namespace {

// File-wide record of every attribute list the fake chooser receives, one vector of name and value
// pairs per call.
std::vector<std::vector<int>> chosen;
// Stands in for the pixel-format chooser: copies name-value pairs up to the zero name, then
// reports success with no matching format, so each attempt by the caller finds nothing.
int fakeChoose(HDC, const int* attributes, const float*, unsigned, int* formats, unsigned* count) {
    std::vector<int> list;
    for (const int* a = attributes; *a; a += 2)
        list.insert(list.end(), {a[0], a[1]});
    chosen.push_back(list);
    *count = 0;
    formats[0] = 0;
    return 1;
}
// Stands in for the buffer query and reports failure on every call.
int fakeQuery(HPBUFFERARB, int, int*) {
    return 0;
}

// Scans only whole pairs for the name and returns its value, or -1 when the name is absent.
int valueOf(const std::vector<int>& list, int name) {
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        if (list[i] == name)
            return list[i + 1];
    return -1;
}

} // namespace

TEST_F(FrameBufferTest, PixelBuffersAreNotOfferedAndAMultisampledRequestRetriesWithoutDepth) {
    // With the platform's own chooser no pixel-buffer format exists, so the request fails.
    EXPECT_FALSE(gl_extensions.createPBuffer(64, 64, VisualEnum::PBufferRGBA, 0).valid);

    auto choose = OpenGLExtPointer::wglChoosePixelFormat;
    OpenGLExtPointer::wglChoosePixelFormat = &fakeChoose;
    OpenGLExtPointer::wglQueryPbuffer = &fakeQuery;
    // The list is file-wide, so it is emptied before the calls it should count.
    chosen.clear();
    EXPECT_FALSE(gl_extensions.createPBuffer(64, 64, VisualEnum::PBufferRGBA, 4).valid);
    // The real pointers are put back before the assertions, since a failing ASSERT returns from
    // the test at once.
    OpenGLExtPointer::wglChoosePixelFormat = choose;
    OpenGLExtPointer::wglQueryPbuffer = nullptr;
    // A multisampled request is tried twice: first with 16 depth bits, then with no depth but the
    // same 4 samples, texture binding and 8 alpha bits.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(valueOf(chosen[0], Platform::WGL_DEPTH_BITS_ARB), 16);
    EXPECT_EQ(valueOf(chosen[1], Platform::WGL_DEPTH_BITS_ARB), 0);
    EXPECT_EQ(valueOf(chosen[1], Platform::WGL_SAMPLES_ARB), 4);
    EXPECT_EQ(valueOf(chosen[1], Platform::WGL_BIND_TO_TEXTURE_RGBA_ARB), 1);
    EXPECT_EQ(valueOf(chosen[1], Platform::WGL_ALPHA_BITS_ARB), 8);
}
