// Render-to-texture passes.

#include "engine/gl/extensions.h"
#include "engine/gl/texture_factory.h"
#include "support/gl_context.h"

#include <vector>

using namespace Engine;

namespace {

// Fixture that, after the base context setup, readies the extension pointers and sets a viewport
// of (1, 2, 30, 40) and a grey clear colour. These stand as the caller's state, which every
// factory call must hand back unchanged.
class TextureFactoryTest : public GLContextTest {
protected:
    void SetUp() override {
        GLContextTest::SetUp();
        // Every GL call below needs the base setup to have succeeded, so a fatal failure there
        // ends SetUp early.
        if (HasFatalFailure())
            return;
        gl_extensions.initialize(device);
        ASSERT_TRUE(gl_extensions.init(0x2000));
        glViewport(1, 2, 30, 40);
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    }

    static std::vector<GLint> viewport() {
        std::vector<GLint> v(4);
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    }
    // Reads mip level level back as RGBA bytes, where size is that level's edge. Level 1 of a
    // 64-texel texture takes size 32 and 32 * 32 * 4 = 4096 bytes, and the binding is reset to 0
    // afterwards.
    static std::vector<unsigned char> texels(unsigned texture, int level, int size) {
        std::vector<unsigned char> out(static_cast<std::size_t>(size * size * 4));
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }
    // Compares against what SetUp set: the whole viewport, the red part of the clear colour only,
    // and a framebuffer binding of 0, so the default framebuffer is bound again.
    void expectCallerStateRestored() {
        EXPECT_EQ(viewport(), (std::vector<GLint>{1, 2, 30, 40}));
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_EQ(clear[0], 0.5f);
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        EXPECT_EQ(bound, 0);
    }
};

} // namespace

TEST_F(TextureFactoryTest, EachPassHandsOverANewDrawnTexture) {
    CGLTextureFactory factory(64, 64, true);
    ASSERT_TRUE(factory.isCreated());
    unsigned textures[2] = {};
    const float colors[2][4] = {{0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(factory.begin());
        EXPECT_TRUE(factory.isActive());
        // While a pass runs, the viewport covers the whole 64 by 64 texture, not the caller's 30
        // by 40 area.
        EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 64, 64}));
        glClearColor(colors[pass][0], colors[pass][1], colors[pass][2], colors[pass][3]);
        glClear(GL_COLOR_BUFFER_BIT);
        // Each end hands back the texture drawn in that pass, and the test deletes both itself
        // below.
        textures[pass] = factory.end();
        EXPECT_FALSE(factory.isActive());
        expectCallerStateRestored();
    }
    ASSERT_NE(textures[0], 0u);
    EXPECT_NE(textures[0], textures[1]);
    auto first = texels(textures[0], 0, 64);
    // The first pass cleared to green, so texel 0 has its green byte, index 1, at 255 and its blue
    // byte, index 2, at 0.
    EXPECT_EQ(first[1], 255);
    EXPECT_EQ(first[2], 0);
    // The mip levels hold the drawing too.
    auto level1 = texels(textures[1], 1, 32);
    // Level 1 of the second, blue texture is 32 by 32, and its first texel's blue byte is 255.
    EXPECT_EQ(level1[2], 255);
    glDeleteTextures(2, textures);
}

TEST_F(TextureFactoryTest, AbortDeletesThePassTextureAndEndWithoutPassDoesNothing) {
    CGLTextureFactory factory(32, 32, false);
    EXPECT_EQ(factory.end(), 0u);
    factory.abort();
    expectCallerStateRestored();

    ASSERT_TRUE(factory.begin());
    GLint texture = 0;
    // The factory's framebuffer is still bound mid-pass, so its colour attachment names the
    // texture this pass draws into.
    OpenGLExtPointer::glGetFramebufferAttachmentParameteriv(
        GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &texture);
    ASSERT_NE(texture, 0);
    factory.abort();
    EXPECT_FALSE(factory.isActive());
    // abort deletes that texture rather than handing it over, so its name no longer refers to a
    // texture.
    EXPECT_FALSE(glIsTexture(static_cast<GLuint>(texture)));
    expectCallerStateRestored();

    factory.test();
    EXPECT_FALSE(factory.isActive());
    expectCallerStateRestored();
}

TEST_F(TextureFactoryTest, FormatChecksRecreateOnlyOnChangeAndReportFailure) {
    CGLTextureFactory factory(16, 16, false);
    ASSERT_TRUE(factory.isCreated());
    // Asking for the current size and flag again succeeds. A new size and flag make the next pass
    // produce a texture 32 texels wide, checked through its level 0 width.
    EXPECT_TRUE(factory.checkFormat(16, 16, false));
    EXPECT_TRUE(factory.checkFormat(32, 16, true));
    EXPECT_TRUE(factory.isCreated());
    ASSERT_TRUE(factory.begin());
    unsigned texture = factory.end();
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 32);
    glDeleteTextures(1, &texture);

    EXPECT_FALSE(factory.checkFormat(0, 0, true));
    EXPECT_FALSE(factory.isCreated());
    EXPECT_FALSE(factory.begin());
    // Drains the GL errors the failed creation may have queued, so none is left for a later
    // glGetError check.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(TextureFactoryTest, WithoutFrameBufferEntryPointsNothingIsCreated) {
    // The entry point is restored straight after construction, so only the constructor sees it
    // missing and later tests find it in place.
    auto generate = OpenGLExtPointer::glGenFramebuffers;
    OpenGLExtPointer::glGenFramebuffers = nullptr;
    CGLTextureFactory factory(512, 512, false);
    OpenGLExtPointer::glGenFramebuffers = generate;
    EXPECT_FALSE(factory.isCreated());
    EXPECT_FALSE(factory.begin());
    EXPECT_EQ(factory.end(), 0u);
    expectCallerStateRestored();
}

// The test texture is one per share group. The first group's test texture
// is recorded by its number; a group alive beside it, and a group made after
// it ended, each get their own test texture instead of drawing into their own
// texture of that number.
TEST_F(TextureFactoryTest, TheTestTextureEndsWithItsContext) {
    Platform::GLContext first = Platform::createGLContext(device, nullptr);
    ASSERT_NE(first, nullptr);
    {
        CGLTextureFactory factory(64, 64, true);
        ASSERT_TRUE(factory.isCreated());
        factory.test();
    }
    // The test texture is the only texture the new context has.
    std::vector<GLuint> made;
    // Scans names 1 to 64 in the fresh context. Exactly one texture is expected, the one
    // factory.test made, and its name is kept as old.
    for (GLuint name = 1; name <= 64; ++name)
        if (glIsTexture(name))
            made.push_back(name);
    ASSERT_EQ(made.size(), 1u);
    const GLuint old = made[0];

    // Textures of the current context numbered from 1 up to the old test
    // texture's number, all white; a test pass must leave every one alone.
    const auto testBesideOwnTextures = [&](const char* when) {
        const std::vector<unsigned char> white(64 * 64 * 4, 255);
        std::vector<GLuint> own;
        // glGenTextures overwrites name, so the loop generates textures until one gets the number
        // old, stopping at 1000; with old equal to 1 it makes a single texture named 1. The assert
        // then checks that old was reached.
        for (GLuint name = 0; name < old && own.size() < 1000;) {
            glGenTextures(1, &name);
            own.push_back(name);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        ASSERT_EQ(own.back(), old) << when;
        {
            CGLTextureFactory factory(64, 64, true);
            ASSERT_TRUE(factory.isCreated());
            factory.test();
        }
        for (GLuint name : own)
            EXPECT_TRUE(texels(name, 0, 64) == white) << when << ": texture " << name << " was drawn into";
    };

    // beside is made while first still lives, and later only after first is deleted, so both cases
    // in the note above are covered.
    Platform::GLContext beside = Platform::createGLContext(device, nullptr);
    ASSERT_NE(beside, nullptr);
    ASSERT_NO_FATAL_FAILURE(testBesideOwnTextures("first group alive"));
    ASSERT_TRUE(Platform::deleteGLContext(first));

    Platform::GLContext later = Platform::createGLContext(device, nullptr);
    ASSERT_NE(later, nullptr);
    ASSERT_NO_FATAL_FAILURE(testBesideOwnTextures("first group ended"));

    EXPECT_TRUE(Platform::deleteGLContext(later));
    EXPECT_TRUE(Platform::deleteGLContext(beside));
    ASSERT_TRUE(Platform::makeGLCurrent(device, context));
}
