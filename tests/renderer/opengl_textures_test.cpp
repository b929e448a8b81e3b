#include "opengl_fixture.h"
#include "renderer_test_support.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using Engine::CGLTextureObject;
using Engine::COpenGL;
using namespace Engine::VisualEnum;

namespace {

CImage filled(unsigned w, unsigned h, unsigned char channels, unsigned char seed,
              CImage::ContentType type = CImage::Color) {
    CImage image(w, h, channels, type);
    for (unsigned i = 0; i < image.size(); ++i)
        image.getData()[i] = static_cast<unsigned char>(seed + i * 7);
    return image;
}

bool textureExists(unsigned name) {
    return name != 0 && glIsTexture(name) == GL_TRUE;
}

// Distinct shared textures of the process, as the renderer's status counts
// them.
int texturesLoaded() {
    return std::stoi(COpenGL::status().c_str());
}

// Level-0 bytes of a texture as RGBA.
std::vector<unsigned char> rgbaOf(unsigned target, unsigned name, int level = 0) {
    glBindTexture(target, name);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<unsigned char> bytes(std::size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!bytes.empty())
        glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(target, 0);
    return bytes;
}

} // namespace

TEST_F(OpenGLTest, IdenticalImagesShareOneTextureUntilTheLastUserLetsGo) {
    CImage image = filled(4, 4, 4, 1);
    CGLTextureObject a, b;
    ASSERT_TRUE(gl.textureObject(a, image, FilterTrilinear, 1));
    EXPECT_EQ(COpenGL::getErrorCode(), 0);
    ASSERT_TRUE(gl.textureObject(b, image, FilterTrilinear, 1));
    EXPECT_EQ(COpenGL::getErrorCode(), 10);
    EXPECT_STREQ(COpenGL::getErrorStr(), "ERR_TABLE_ENTRY");
    unsigned name = a.effectiveName();
    EXPECT_EQ(b.effectiveName(), name);
    EXPECT_EQ(a.type, Engine::Texture2D);
    EXPECT_TRUE(a.alpha);
    EXPECT_EQ(std::string(COpenGL::status().c_str()), "1 textures loaded");

    gl.discardObject(a);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(textureExists(name));
    gl.discardObject(b);
    EXPECT_FALSE(textureExists(name));
    EXPECT_EQ(std::string(COpenGL::status().c_str()), "0 textures loaded");
}

TEST_F(OpenGLTest, UnusedTexturesStayWhileErasingIsOff) {
    CImage image = filled(4, 4, 3, 9);
    Engine::erase_unused_textures = false;
    CGLTextureObject a, b;
    ASSERT_TRUE(gl.textureObject(a, image, FilterTrilinear, 1));
    unsigned name = a.effectiveName();
    gl.discardObject(a);
    EXPECT_TRUE(textureExists(name));
    ASSERT_TRUE(gl.textureObject(b, image, FilterTrilinear, 1));
    EXPECT_EQ(COpenGL::getErrorCode(), 10);
    EXPECT_EQ(b.effectiveName(), name);
    EXPECT_EQ(b.entry->references, 1);
    Engine::erase_unused_textures = true;
    gl.discardObject(b);
    EXPECT_FALSE(textureExists(name));
}

TEST_F(OpenGLTest, EqualBytesOfAnotherShapeOrMeaningMakeTheirOwnTexture) {
    CImage tall = filled(2, 8, 4, 3);
    CImage square(4, 4, 4, CImage::Color);
    std::memcpy(square.getData(), tall.getData(), tall.size());
    CImage normals = filled(2, 8, 4, 3, CImage::ObjectNormal);
    CGLTextureObject a, b, c;
    ASSERT_TRUE(gl.textureObject(a, tall, FilterNearestLinear, 1));
    ASSERT_TRUE(gl.textureObject(b, square, FilterNearestLinear, 1));
    ASSERT_TRUE(gl.textureObject(c, normals, FilterNearestLinear, 1));
    EXPECT_NE(a.effectiveName(), b.effectiveName());
    EXPECT_NE(a.effectiveName(), c.effectiveName());
    glBindTexture(GL_TEXTURE_2D, b.effectiveName());
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 4);
    for (CGLTextureObject* t : {&a, &b, &c})
        gl.discardObject(*t);
}

TEST_F(OpenGLTest, ImageCountsAndHeightsChooseTheTextureShape) {
    CImage line = filled(8, 1, 3, 2);
    CGLTextureObject t1;
    ASSERT_TRUE(gl.textureObject(t1, line, FilterTrilinear, 1));
    EXPECT_EQ(t1.type, Engine::Texture1D);
    glBindTexture(GL_TEXTURE_1D, t1.effectiveName());
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    glBindTexture(GL_TEXTURE_1D, 0);

    // Faces of different sizes are brought to one size.
    std::vector<CImage> faces;
    for (unsigned i = 0; i < 6; ++i)
        faces.push_back(filled(i % 2 ? 4 : 8, i % 2 ? 4 : 8, 3, static_cast<unsigned char>(i)));
    CGLTextureObject cube;
    ASSERT_TRUE(gl.textureObject(cube, faces.data(), 6, FilterTrilinear, 1));
    EXPECT_EQ(cube.type, Engine::TextureCube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube.effectiveName());
    for (unsigned f = 0; f < 6; ++f) {
        GLint w = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_TEXTURE_WIDTH, &w);
        EXPECT_EQ(w, 8) << "face " << f;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    CGLTextureObject flat;
    ASSERT_TRUE(gl.textureObject(flat, faces.data(), 5, FilterTrilinear, 1));
    EXPECT_EQ(flat.type, Engine::Texture2D);

    // Too many images: a bad image, and the object lets go of what it held.
    std::vector<CImage> seven(faces);
    seven.push_back(filled(8, 8, 3, 7));
    EXPECT_FALSE(gl.textureObject(flat, seven.data(), 7, FilterTrilinear, 1));
    EXPECT_EQ(COpenGL::getErrorCode(), -7);
    EXPECT_TRUE(flat.isEmpty());

    CImage noChannels(4, 4, 3, CImage::Color);
    noChannels.setSize(0, 0, 3);
    CGLTextureObject bad;
    EXPECT_FALSE(gl.textureObject(bad, noChannels, FilterTrilinear, 1));
    EXPECT_EQ(COpenGL::getErrorCode(), -7);
    EXPECT_FALSE(gl.textureObject(bad, static_cast<const CImage*>(nullptr), 1, FilterTrilinear, 1));
    for (CGLTextureObject* t : {&t1, &cube})
        gl.discardObject(*t);
}

TEST_F(OpenGLTest, PointerFormRefusesBadListsWithoutTouchingAnything) {
    CImage a = filled(4, 4, 3, 1), n = filled(4, 4, 3, 2, CImage::TangentNormal);
    const CImage* mixed[] = {&a, &n};
    const CImage* withNull[] = {&a, nullptr};
    CGLTextureObject t;
    COpenGL::error_code = 123;
    EXPECT_FALSE(gl.textureObject(t, mixed, 2, FilterTrilinear, 1));
    EXPECT_FALSE(gl.textureObject(t, withNull, 2, FilterTrilinear, 1));
    EXPECT_TRUE(t.isEmpty());
    const CImage* one[] = {&a};
    ASSERT_TRUE(gl.textureObject(t, one, 1, FilterTrilinear, 1));
    EXPECT_EQ(COpenGL::error_code, 123);
    unsigned name = t.effectiveName();
    // An empty list releases the entry rather than forgetting it.
    EXPECT_TRUE(gl.textureObject(t, one, 0, FilterTrilinear, 1));
    EXPECT_TRUE(t.isEmpty());
    EXPECT_FALSE(textureExists(name));
}

TEST_F(OpenGLTest, AnisotropyIsClampedToTheDeviceRange) {
    float saved = Engine::gl_extensions.maxAnisotropy;
    Engine::gl_extensions.maxAnisotropy = 8;
    const struct { float asked, applied; } cases[] = {{0.5f, 1}, {4, 4}, {16, 8}, {NAN, 1}};
    for (const auto& c : cases) {
        CImage image = filled(4, 4, 3, static_cast<unsigned char>(c.asked * 3));
        CGLTextureObject t;
        ASSERT_TRUE(gl.textureObject(t, image, FilterTrilinear, c.asked));
        glBindTexture(GL_TEXTURE_2D, t.effectiveName());
        GLfloat value = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        EXPECT_FLOAT_EQ(value, c.applied) << c.asked;
        glBindTexture(GL_TEXTURE_2D, 0);
        gl.discardObject(t);
    }
    Engine::gl_extensions.maxAnisotropy = saved;
}

TEST_F(OpenGLTest, NormalMapsUploadAsOpaqueRgbaWithRenormalisedLevels) {
    // Normals tilted in many directions: plain byte averaging shortens them.
    CImage normals(8, 8, 3, CImage::ObjectNormal);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x) {
            float v[3] = {(x % 2 ? 1.f : -1.f), (y % 2 ? 0.5f : -0.5f), 0.3f};
            float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            float n[3] = {v[0] / l, v[1] / l, v[2] / l};
            normals.setNormal(x, y, n);
        }
    CGLTextureObject plain, chain;
    ASSERT_TRUE(gl.textureObject(plain, normals, FilterNearestLinear, 1));
    EXPECT_FALSE(plain.alpha);
    std::vector<unsigned char> level0 = rgbaOf(GL_TEXTURE_2D, plain.effectiveName());
    ASSERT_EQ(level0.size(), 8u * 8 * 4);
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(level0[i * 4 + 3], 255);
        EXPECT_EQ(level0[i * 4], normals.getData()[i * 3]);
    }
    glBindTexture(GL_TEXTURE_2D, plain.effectiveName());
    GLint width1 = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width1);
    EXPECT_EQ(width1, 0) << "mode 0 builds no mip levels";
    gl.discardObject(plain);

    // The same bytes as a second texture need other content: flip one texel.
    normals.getData()[0] ^= 1;
    ASSERT_TRUE(gl.textureObject(chain, normals, FilterTrilinear, 1));
    for (int level = 1; level <= 3; ++level) {
        std::vector<unsigned char> bytes = rgbaOf(GL_TEXTURE_2D, chain.effectiveName(), level);
        ASSERT_EQ(bytes.size(), std::size_t(8 >> level) * (8 >> level) * 4) << "level " << level;
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            float n[3];
            for (int c = 0; c < 3; ++c)
                n[c] = (bytes[i + c] - 128) / 127.f;
            EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.f, 0.03f) << "level " << level;
            EXPECT_EQ(bytes[i + 3], 255);
        }
    }
    gl.discardObject(chain);
}

TEST_F(OpenGLTest, OddRowWidthsUploadAndCaptureWithoutSkewOrOverrun) {
    // Rows of 5 RGB pixels (15 bytes), each row one colour.
    CImage rows(5, 4, 3, CImage::Color);
    const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 5; ++x)
            std::memcpy(rows.getData() + (y * 5 + x) * 3, colours[y], 3);
    CGLTextureObject t;
    ASSERT_TRUE(gl.textureObject(t, rows, FilterNearestLinear, 1));
    std::vector<unsigned char> back = rgbaOf(GL_TEXTURE_2D, t.effectiveName());
    GLint w = static_cast<GLint>(back.size() / 4 / 4);
    ASSERT_GT(w, 0);
    for (unsigned y = 0; y < 4; ++y)
        for (GLint x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(back[(y * w + x) * 4 + c], colours[y][c]) << "row " << y << " column " << x;
    gl.discardObject(t);

    // The frame's lower left, read into a 5-wide RGB image with guards
    // after it: nothing past the image is written.
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    CImage shot(5, 3, 3, CImage::Color);
    std::vector<unsigned char> guarded(shot.size() + 16, 0xAB);
    COpenGL::capture(shot);
    std::memcpy(guarded.data(), shot.getData(), shot.size());
    for (unsigned i = 0; i < shot.size(); i += 3)
        EXPECT_NEAR(shot.getData()[i], 51, 1);
    for (std::size_t i = shot.size(); i < guarded.size(); ++i)
        EXPECT_EQ(guarded[i], 0xAB);

    // A grey image is widened to RGB before reading.
    CImage grey(3, 3, 1, CImage::Color);
    COpenGL::capture(grey);
    EXPECT_EQ(grey.channels(), 3);
    EXPECT_NEAR(grey.getData()[2], 153, 1);
}

TEST_F(OpenGLTest, ContentSizesComeFromWhatIsRead) {
    CImage image = filled(4, 4, 4, 5);
    CGLTextureObject t;
    ASSERT_TRUE(gl.textureObject(t, image, FilterNearestLinear, 1));
    EXPECT_EQ(COpenGL::resolveObjectSize(t), 64u);
    std::vector<unsigned char> buffer(64, 0);
    EXPECT_EQ(COpenGL::getContent(t, buffer.data(), 63), -1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(COpenGL::getContent(t, buffer.data(), 64), 64);
    EXPECT_EQ(std::memcmp(buffer.data(), image.getData(), 64), 0);
    gl.discardObject(t);

    // A sized format made elsewhere.
    CGLTextureObject sized;
    glGenTextures(1, &sized.gl_name);
    sized.type = Engine::Texture2D;
    glBindTexture(GL_TEXTURE_2D, sized.gl_name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.getData());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(COpenGL::getContent(sized, buffer.data(), 63), -1);
    EXPECT_EQ(COpenGL::getContent(sized, buffer.data(), 64), 64);
    EXPECT_EQ(COpenGL::resolveObjectSize(CGLTextureObject()), 0u);
    glDeleteTextures(1, &sized.gl_name);
}

TEST_F(OpenGLTest, UseTextureBindsOneTargetOrRefusesWhileLayersAreBound) {
    CImage image = filled(4, 4, 3, 11);
    CGLTextureObject t;
    ASSERT_TRUE(gl.textureObject(t, image, FilterNearestLinear, 1));
    glEnable(GL_TEXTURE_1D);
    EXPECT_TRUE(gl.useTexture(t, true, false));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));
    GLint bound = 0, wrap = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(static_cast<unsigned>(bound), t.effectiveName());
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

    EXPECT_FALSE(gl.useTexture(static_cast<const CGLTextureObject*>(nullptr), false, false));
    for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP})
        EXPECT_FALSE(glIsEnabled(target));

    gl.render_state.setup.layerCount = 1;
    auto refused = RendererTest::thrownBy([&] { gl.useTexture(t, false, false); });
    EXPECT_TRUE(refused.thrown);
    EXPECT_EQ(refused.message, "illegal operation");
    EXPECT_TRUE(gl.useTexture(t, false, true));
    gl.render_state.setup.layerCount = 0;
    glDisable(GL_TEXTURE_2D);
    gl.discardObject(t);
}

TEST_F(OpenGLTest, SharedTexturesAreNeverChangedUnderTheirOtherUsers) {
    CImage first = filled(4, 4, 4, 20), second = filled(4, 4, 4, 90);
    CGLTextureObject keeper, changer;
    ASSERT_TRUE(gl.textureObject(keeper, first, FilterNearestLinear, 1));
    ASSERT_TRUE(gl.textureObject(changer, first, FilterNearestLinear, 1));
    unsigned shared = keeper.effectiveName();

    // New content into one user: the other keeps its image and its name.
    ASSERT_TRUE(gl.textureObject(changer, second, FilterNearestLinear, 1));
    EXPECT_NE(changer.effectiveName(), shared);
    std::vector<unsigned char> kept = rgbaOf(GL_TEXTURE_2D, shared);
    EXPECT_EQ(std::memcmp(kept.data(), first.getData(), 64), 0);
    EXPECT_EQ(keeper.entry->references, 1);

    // Uploading the same content again into its own object keeps one user.
    ASSERT_TRUE(gl.textureObject(changer, second, FilterNearestLinear, 1));
    EXPECT_EQ(changer.entry->references, 1);

    // A capture into a shared texture goes into a texture of its own.
    CGLTextureObject capturer;
    ASSERT_TRUE(gl.textureObject(capturer, first, FilterNearestLinear, 1));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    gl.capture(capturer, 4, 4);
    EXPECT_EQ(capturer.entry, nullptr);
    EXPECT_NE(capturer.effectiveName(), shared);
    std::vector<unsigned char> captured = rgbaOf(GL_TEXTURE_2D, capturer.effectiveName());
    ASSERT_EQ(captured.size(), 64u);
    EXPECT_EQ(captured[0], 255);
    EXPECT_EQ(captured[1], 0);
    kept = rgbaOf(GL_TEXTURE_2D, shared);
    EXPECT_EQ(std::memcmp(kept.data(), first.getData(), 64), 0);
    EXPECT_EQ(keeper.entry->references, 1);

    // A captured texture is outside the table: discarding leaves it.
    unsigned capturedName = capturer.effectiveName();
    gl.discardObject(capturer);
    EXPECT_TRUE(textureExists(capturedName));
    glDeleteTextures(1, &capturedName);
    gl.discardObject(keeper);
    gl.discardObject(changer);
}

TEST_F(OpenGLTest, DuplicatesAndMaterialObjectsReleaseTheirEntries) {
    CImage image = filled(4, 4, 3, 40);
    CGLTextureObject t;
    ASSERT_TRUE(gl.textureObject(t, image, FilterNearestLinear, 1));
    unsigned name = t.effectiveName();
    CGLTextureObject copy = t;
    gl.duplicateTexture(t);
    gl.discardObject(t);
    EXPECT_TRUE(textureExists(name));
    EXPECT_TRUE(COpenGL::isValid(copy));

    Engine::CMaterialObject<COpenGL> material;
    material.resize(2);
    material.textures.resize(2);
    material.textures[0] = copy;
    EXPECT_TRUE(COpenGL::isValid(material));
    EXPECT_FALSE(COpenGL::shaderObject(material, true));
    gl.discardObject(material);
    EXPECT_EQ(material.layers.length(), 0u);
    EXPECT_EQ(material.textures[0].entry, nullptr);
    EXPECT_FALSE(textureExists(name));
    // Nothing dangles: a second release does nothing.
    gl.discardObject(material.textures[0]);
    EXPECT_EQ(std::string(COpenGL::status().c_str()), "0 textures loaded");
}

TEST(OpenGLTables, SizedFormatsByChannelCount) {
    const struct {
        unsigned char channels;
        unsigned internal, format;
    } cases[] = {{1, GL_INTENSITY8, GL_INTENSITY},
                 {2, GL_INTENSITY16, GL_INTENSITY},
                 {3, GL_RGB8, GL_RGB},
                 {4, GL_RGBA8, GL_RGBA},
                 {5, 7, 9},
                 {0, 7, 9}};
    for (const auto& c : cases) {
        unsigned internal = 7, format = 9;
        COpenGL::resolveSpecs(c.channels, internal, format);
        EXPECT_EQ(internal, c.internal) << int(c.channels);
        EXPECT_EQ(format, c.format) << int(c.channels);
    }
}

// New content of a captured texture's own shape goes into that texture,
// which stays outside the table: neither shared with other objects nor
// deleted with a user. Content of another shape goes into a new texture.
TEST_F(OpenGLTest, ACapturedTextureTakesNewContentOfItsOwnShape) {
    CImage square = filled(4, 4, 4, 60), line = filled(8, 1, 3, 61);
    for (const CImage* image : {&square, &line}) {
        const bool flat = image == &line;
        SCOPED_TRACE(flat ? "1-D" : "2-D");
        CGLTextureObject t;
        gl.capture(t, 4, 4);
        const unsigned captured = t.gl_name;
        ASSERT_NE(captured, 0u);
        ASSERT_TRUE(gl.textureObject(t, *image, FilterNearestLinear, 1));
        if (flat) {
            EXPECT_NE(t.effectiveName(), captured);
            EXPECT_EQ(t.gl_name, 0u) << "the object names its table entry now";
        } else {
            EXPECT_EQ(t.effectiveName(), captured);
            EXPECT_EQ(t.entry, nullptr) << "the table never takes a captured texture";
        }
        const unsigned target = flat ? GL_TEXTURE_1D : GL_TEXTURE_2D;
        glBindTexture(target, t.effectiveName());
        GLint width = 0;
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
        glBindTexture(target, 0);
        EXPECT_EQ(width, flat ? 8 : 4);
        if (!flat) {
            std::vector<unsigned char> back = rgbaOf(GL_TEXTURE_2D, t.effectiveName());
            ASSERT_EQ(back.size(), 64u);
            EXPECT_EQ(std::memcmp(back.data(), square.getData(), 64), 0);
        }
        gl.discardObject(t);
        EXPECT_TRUE(textureExists(captured)) << "a captured texture is its caller's to delete";
        glDeleteTextures(1, &captured);
    }
}

// An object captured into and loaded again and again keeps the one texture
// it was first captured into, however often it goes round.
TEST_F(OpenGLTest, CapturingAndLoadingInTurnKeepsOneTexture) {
    const int before = texturesLoaded();
    CGLTextureObject t;
    std::set<unsigned> named;
    CImage last;
    for (unsigned round = 0; round < 200; ++round) {
        gl.capture(t, 4, 4);
        named.insert(t.effectiveName());
        last = filled(4, 4, 4, static_cast<unsigned char>(round));
        ASSERT_TRUE(gl.textureObject(t, last, FilterNearestLinear, 1)) << round;
        named.insert(t.effectiveName());
    }
    EXPECT_EQ(std::memcmp(rgbaOf(GL_TEXTURE_2D, t.effectiveName()).data(), last.getData(), 64), 0);
    auto live = [&] {
        return std::count_if(named.begin(), named.end(), [](unsigned name) { return textureExists(name); });
    };
    EXPECT_EQ(live(), 1);
    const unsigned kept = t.effectiveName();
    gl.discardObject(t);
    EXPECT_EQ(live(), 1);
    EXPECT_TRUE(textureExists(kept)) << "a captured texture is its caller's to delete";
    EXPECT_EQ(texturesLoaded(), before);
    glDeleteTextures(1, &kept);
}

// Textures go with the last context sharing them: the table forgets their
// names and content, so a later context's own names and uploads work.
TEST_F(OpenGLTest, TexturesEndWithTheLastContextSharingThem) {
    const int before = texturesLoaded();
    CImage kept = filled(4, 4, 4, 70), fresh = filled(4, 4, 4, 90);

    COpenGL first;
    ASSERT_NE(Platform::createGLContext(device, nullptr), nullptr);
    first.adoptCurrentContext();
    first.initDefaultExtensions();
    Platform::GLContext clone = first.linkContextClone();
    CGLTextureObject old;
    ASSERT_TRUE(first.textureObject(old, kept, FilterTrilinear, 1));
    Platform::deleteGLContext(clone);
    ASSERT_TRUE(first.linkCallingThread());
    EXPECT_TRUE(COpenGL::isValid(old)) << "made on the clone, kept by the context it shares with";
    EXPECT_FALSE(old.isEmpty());
    first.destroyContext();
    EXPECT_EQ(texturesLoaded(), before);
    EXPECT_TRUE(old.isEmpty());

    COpenGL second;
    ASSERT_NE(Platform::createGLContext(device, nullptr), nullptr);
    second.adoptCurrentContext();
    second.initDefaultExtensions();
    CGLTextureObject newer, same;
    ASSERT_TRUE(second.textureObject(newer, fresh, FilterTrilinear, 1)) << COpenGL::getErrorStr();
    EXPECT_EQ(COpenGL::getErrorCode(), 0);
    EXPECT_TRUE(textureExists(newer.effectiveName()));
    ASSERT_TRUE(second.textureObject(same, kept, FilterTrilinear, 1)) << COpenGL::getErrorStr();
    EXPECT_EQ(COpenGL::getErrorCode(), 0) << "nothing left to share";
    EXPECT_TRUE(textureExists(same.effectiveName()));
    EXPECT_NE(same.effectiveName(), newer.effectiveName());
    EXPECT_EQ(std::memcmp(rgbaOf(GL_TEXTURE_2D, same.effectiveName()).data(), kept.getData(), 64), 0);

    // The object of the ended context lets go without touching the others.
    second.discardObject(old);
    EXPECT_EQ(old.entry, nullptr);
    EXPECT_TRUE(textureExists(same.effectiveName()));
    second.discardObject(newer);
    second.discardObject(same);
    second.destroyContext();
    EXPECT_EQ(texturesLoaded(), before);
    ASSERT_TRUE(Platform::makeGLCurrent(device, context));
}

namespace {

// A renderer on a context of a share group of its own.
void startOwnGroup(COpenGL& renderer, Platform::GLDevice device) {
    ASSERT_NE(Platform::createGLContext(device, nullptr), nullptr);
    renderer.adoptCurrentContext();
    renderer.initDefaultExtensions();
}

// The 2-D texture of that name holds the four-channel image.
bool holds(unsigned name, const CImage& image) {
    std::vector<unsigned char> bytes = rgbaOf(GL_TEXTURE_2D, name);
    return bytes.size() == image.size() && std::memcmp(bytes.data(), image.getData(), bytes.size()) == 0;
}

} // namespace

// Two share groups alive at once, both with textures. Each group has its own
// texture for its content, under numbers the other group may use as well,
// and a release never deletes a number in the other group.
TEST_F(OpenGLTest, ShareGroupsAliveTogetherKeepTheirOwnTextures) {
    const int before = texturesLoaded();
    CImage common = filled(4, 4, 4, 30), onlyB = filled(4, 4, 4, 110);
    COpenGL a, b;
    ASSERT_NO_FATAL_FAILURE(startOwnGroup(a, device));
    CGLTextureObject inA;
    ASSERT_TRUE(a.textureObject(inA, common, FilterNearestLinear, 1)) << COpenGL::getErrorStr();
    const unsigned nameInA = inA.effectiveName();

    // A fresh context numbers its textures from 1 as the first one did, so
    // B's first texture takes the number A's texture holds.
    ASSERT_NO_FATAL_FAILURE(startOwnGroup(b, device));
    CGLTextureObject fresh, inB, alsoInB;
    ASSERT_TRUE(b.textureObject(fresh, onlyB, FilterNearestLinear, 1)) << COpenGL::getErrorStr();
    EXPECT_EQ(COpenGL::getErrorCode(), 0);
    // A's content is made again in B: A's texture is no texture here.
    ASSERT_TRUE(b.textureObject(inB, common, FilterNearestLinear, 1)) << COpenGL::getErrorStr();
    EXPECT_EQ(COpenGL::getErrorCode(), 0);
    EXPECT_NE(inB.entry, inA.entry);
    ASSERT_TRUE(b.textureObject(alsoInB, common, FilterNearestLinear, 1));
    EXPECT_EQ(COpenGL::getErrorCode(), 10) << "content is still shared within a group";
    EXPECT_EQ(alsoInB.entry, inB.entry);
    EXPECT_EQ(inB.entry->references, 2);
    for (const CGLTextureObject* t : {&fresh, &inB})
        EXPECT_TRUE(textureExists(t->effectiveName())) << t->effectiveName();
    EXPECT_EQ(std::memcmp(rgbaOf(GL_TEXTURE_2D, fresh.effectiveName()).data(), onlyB.getData(), 64), 0);
    EXPECT_EQ(std::memcmp(rgbaOf(GL_TEXTURE_2D, inB.effectiveName()).data(), common.getData(), 64), 0);
    EXPECT_EQ(texturesLoaded(), before + 3);

    // B's texture released while A's context is current: A's texture of
    // the same number stays; B's goes once a context of B is current again.
    ASSERT_TRUE(a.linkCallingThread());
    const unsigned freshName = fresh.effectiveName();
    b.discardObject(fresh);
    EXPECT_TRUE(textureExists(nameInA));
    EXPECT_EQ(std::memcmp(rgbaOf(GL_TEXTURE_2D, nameInA).data(), common.getData(), 64), 0);
    ASSERT_TRUE(b.linkCallingThread());
    b.discardObject(alsoInB);
    EXPECT_FALSE(textureExists(freshName));
    EXPECT_TRUE(textureExists(inB.effectiveName()));
    EXPECT_EQ(texturesLoaded(), before + 2);

    // The end of A takes A's textures only.
    ASSERT_TRUE(a.linkCallingThread());
    a.destroyContext();
    EXPECT_TRUE(inA.isEmpty());
    ASSERT_TRUE(b.linkCallingThread());
    EXPECT_EQ(std::memcmp(rgbaOf(GL_TEXTURE_2D, inB.effectiveName()).data(), common.getData(), 64), 0);
    EXPECT_EQ(texturesLoaded(), before + 1);
    const unsigned nameInB = inB.effectiveName();
    b.discardObject(inB);
    EXPECT_FALSE(textureExists(nameInB));
    b.discardObject(inA);
    EXPECT_EQ(inA.entry, nullptr);
    b.destroyContext();
    EXPECT_EQ(texturesLoaded(), before);
    ASSERT_TRUE(Platform::makeGLCurrent(device, context));
}

// A captured texture is named in the share group it was captured in. Used in
// another group, whose textures take the same numbers, it is made afresh
// there: the other group's texture of that number is neither written nor
// deleted, and the old texture stays in its own group.
TEST_F(OpenGLTest, CapturedTexturesUsedInAnotherGroupLeaveThatGroupsTexturesAlone) {
    const int before = texturesLoaded();
    CImage inB = filled(4, 4, 4, 140), alsoInB = filled(4, 4, 4, 150), uploaded = filled(4, 4, 4, 160);
    COpenGL a, b;
    ASSERT_NO_FATAL_FAILURE(startOwnGroup(a, device));
    CGLTextureObject shot, secondShot, keptInA;
    a.capture(shot, 4, 4);
    a.capture(secondShot, 4, 4);
    ASSERT_TRUE(a.textureObject(keptInA, uploaded, FilterNearestLinear, 1));
    const unsigned shotName = shot.gl_name, secondShotName = secondShot.gl_name;

    // B's first textures take the numbers of A's captures: one shared by two
    // holders, one of another content.
    ASSERT_NO_FATAL_FAILURE(startOwnGroup(b, device));
    CGLTextureObject shared, sharedToo, other;
    ASSERT_TRUE(b.textureObject(shared, inB, FilterNearestLinear, 1));
    ASSERT_TRUE(b.textureObject(sharedToo, inB, FilterNearestLinear, 1));
    ASSERT_TRUE(b.textureObject(other, alsoInB, FilterNearestLinear, 1));
    ASSERT_EQ(shared.effectiveName(), shotName);
    ASSERT_EQ(other.effectiveName(), secondShotName);

    EXPECT_TRUE(b.textureObject(shot, uploaded, FilterNearestLinear, 1)) << COpenGL::getErrorStr();
    EXPECT_EQ(COpenGL::getErrorCode(), 0);
    EXPECT_NE(shot.effectiveName(), shotName);
    EXPECT_TRUE(holds(shot.effectiveName(), uploaded));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    b.capture(secondShot, 4, 4);
    EXPECT_NE(secondShot.gl_name, secondShotName);
    std::vector<unsigned char> frame = rgbaOf(GL_TEXTURE_2D, secondShot.gl_name);
    ASSERT_EQ(frame.size(), 64u);
    EXPECT_EQ(frame[0], 255) << "the frame went into a texture of B";
    for (const CGLTextureObject* t : {&shared, &other})
        ASSERT_TRUE(textureExists(t->effectiveName())) << t->effectiveName();
    EXPECT_TRUE(holds(shared.effectiveName(), inB));
    EXPECT_TRUE(holds(other.effectiveName(), alsoInB));

    // A's captures stay in A, whatever runs there.
    ASSERT_TRUE(a.linkCallingThread());
    const unsigned keptName = keptInA.effectiveName();
    a.discardObject(keptInA);
    EXPECT_FALSE(textureExists(keptName));
    for (unsigned name : {shotName, secondShotName})
        EXPECT_TRUE(textureExists(name)) << name;
    a.destroyContext();

    ASSERT_TRUE(b.linkCallingThread());
    for (CGLTextureObject* t : {&shared, &sharedToo, &other, &shot})
        b.discardObject(*t);
    glDeleteTextures(1, &secondShot.gl_name);
    b.destroyContext();
    EXPECT_EQ(texturesLoaded(), before);
    ASSERT_TRUE(Platform::makeGLCurrent(device, context));
}

// Copies of a captured texture object name one texture. One copy moved on,
// captured or loaded in another share group, or given content of another
// shape, gets a fresh texture; the captured one is never deleted, so the
// copies left behind keep it, whatever runs in its group afterwards.
TEST_F(OpenGLTest, CapturedTexturesStayWhileCopiesNameThem) {
    const int before = texturesLoaded();
    const CImage square = filled(4, 4, 4, 190), line = filled(8, 1, 3, 191);
    // Where the moved copy goes; it ends up in B, or in A again.
    const struct {
        const char* route;
        bool toB;
        void (*move)(COpenGL& there, CGLTextureObject& t, const CImage& square, const CImage& line);
    } routes[] = {
        {"captured again in another group", true,
         [](COpenGL& b, CGLTextureObject& t, const CImage&, const CImage&) { b.capture(t, 4, 4); }},
        {"loaded in another group", true,
         [](COpenGL& b, CGLTextureObject& t, const CImage& square, const CImage&) {
             EXPECT_TRUE(b.textureObject(t, square, FilterNearestLinear, 1)) << COpenGL::getErrorStr();
         }},
        {"given content of another shape", false,
         [](COpenGL& a, CGLTextureObject& t, const CImage&, const CImage& line) {
             EXPECT_TRUE(a.textureObject(t, line, FilterNearestLinear, 1)) << COpenGL::getErrorStr();
         }},
    };
    unsigned char seed = 200;
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        COpenGL a, b;
        ASSERT_NO_FATAL_FAILURE(startOwnGroup(a, device));
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        CGLTextureObject t;
        a.capture(t, 4, 4);
        const CGLTextureObject copy = t;
        ASSERT_NE(copy.gl_name, 0u);
        ASSERT_NO_FATAL_FAILURE(startOwnGroup(b, device));
        COpenGL& there = r.toB ? b : a;
        ASSERT_TRUE(there.linkCallingThread());
        r.move(there, t, square, line);
        EXPECT_NE(t.effectiveName(), 0u);

        // Back in A, uploads and captures run there as ever.
        ASSERT_TRUE(a.linkCallingThread());
        CGLTextureObject upload, shot;
        ASSERT_TRUE(a.textureObject(upload, filled(4, 4, 4, seed++), FilterNearestLinear, 1));
        a.capture(shot, 4, 4);
        EXPECT_TRUE(textureExists(copy.gl_name));
        std::vector<unsigned char> kept = rgbaOf(GL_TEXTURE_2D, copy.gl_name);
        EXPECT_EQ(kept.size(), 64u);
        for (std::size_t p = 0; p + 3 < kept.size(); p += 4)
            EXPECT_TRUE(kept[p] == 0 && kept[p + 1] == 0 && kept[p + 2] == 255) << "pixel " << p / 4;
        EXPECT_NE(upload.effectiveName(), copy.gl_name);
        EXPECT_NE(shot.gl_name, copy.gl_name);

        // Captured textures are their caller's to delete.
        a.discardObject(upload);
        for (unsigned name : {copy.gl_name, shot.gl_name})
            glDeleteTextures(1, &name);
        ASSERT_TRUE(there.linkCallingThread());
        there.discardObject(t);
        glDeleteTextures(1, &t.gl_name);
        a.destroyContext();
        b.destroyContext();
    }
    EXPECT_EQ(texturesLoaded(), before);
    ASSERT_TRUE(Platform::makeGLCurrent(device, context));
}

// Copies of a captured texture object name one texture, which the table
// never takes over: content loaded into one copy goes into that texture and
// is shared with no other object, so a capture into another copy writes no
// texture the table shares, and the captured texture outlives the users of
// that content.
TEST_F(OpenGLTest, ACopyOfACapturedTextureNeverWritesASharedTexture) {
    CImage first = filled(4, 4, 4, 170), second = filled(4, 4, 4, 180);
    CGLTextureObject t, sharer;
    gl.capture(t, 4, 4);
    const CGLTextureObject copy = t;
    const unsigned captured = copy.gl_name;
    ASSERT_TRUE(gl.textureObject(t, first, FilterNearestLinear, 1));
    ASSERT_TRUE(gl.textureObject(sharer, first, FilterNearestLinear, 1));
    EXPECT_NE(sharer.effectiveName(), t.effectiveName());
    EXPECT_EQ(t.effectiveName(), captured);

    CGLTextureObject recapture = copy;
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    gl.capture(recapture, 4, 4);
    EXPECT_EQ(recapture.gl_name, captured);
    EXPECT_TRUE(holds(sharer.effectiveName(), first)) << "the capture wrote the shared texture";
    gl.discardObject(t);
    gl.discardObject(sharer);
    EXPECT_TRUE(textureExists(captured));
    std::vector<unsigned char> frame = rgbaOf(GL_TEXTURE_2D, captured);
    ASSERT_EQ(frame.size(), 64u);
    EXPECT_EQ(frame[0], 255);

    // New content into a copy goes into the captured texture as well.
    EXPECT_TRUE(gl.textureObject(recapture, second, FilterNearestLinear, 1)) << COpenGL::getErrorStr();
    EXPECT_EQ(recapture.effectiveName(), captured);
    EXPECT_TRUE(holds(recapture.effectiveName(), second));
    EXPECT_TRUE(textureExists(captured));
    gl.discardObject(recapture);
    glDeleteTextures(1, &captured);
}

namespace {

CImage solid(unsigned w, unsigned h, std::vector<unsigned char> pixel,
             CImage::ContentType type = CImage::Color) {
    CImage image(w, h, static_cast<unsigned char>(pixel.size()), type);
    for (unsigned i = 0; i < image.size(); ++i)
        image.getData()[i] = pixel[i % pixel.size()];
    return image;
}

// Width and height of a 2-D texture's level 0.
std::pair<int, int> levelSize(unsigned name) {
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, 0);
    return {w, h};
}

// The part s x u of t's texture drawn into the one window pixel (0, 0): the
// minifying filter reads whatever levels it reads for that.
std::array<int, 4> drawnIntoOnePixel(COpenGL& gl, const CGLTextureObject& t, float s, float u) {
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    gl.useTexture(t, true, false);
    const float edge = -1 + 2.f / 64;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(s, 0);
    glVertex2f(edge, -1);
    glTexCoord2f(s, u);
    glVertex2f(edge, edge);
    glTexCoord2f(0, u);
    glVertex2f(-1, edge);
    glEnd();
    gl.useTexture(nullptr, false, false);
    glEnable(GL_BLEND);
    unsigned char rgba[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

} // namespace

// A capture into an object's own texture after an image was loaded into it
// leaves it as a fresh capture leaves a new texture: the frame lands in
// level 0 (made anew at the capture's size where the upload left it
// smaller), every level a filter reads shows the frame, and the object is a
// colour frame without alpha. A texture at least the capture's size keeps
// the rest of its level 0.
TEST_F(OpenGLTest, ACaptureAfterAnUploadLandsAsAFreshCaptureDoes) {
    const struct {
        const char* what;
        unsigned w, h; // the capture
        CImage image;
        eTextureMode mode;
        int levelW, levelH; // level 0 afterwards
    } cases[] = {
        {"6x5 image, stored 8x4", 6, 5, solid(6, 5, {0, 255, 0}), FilterTrilinear, 6, 5},
        {"4x4 image in an 8x8 capture", 8, 8, solid(4, 4, {0, 255, 0}), FilterTrilinear, 8, 8},
        {"mipmapped image with alpha", 8, 8, solid(8, 8, {0, 255, 0, 128}), FilterTrilinear, 8, 8},
        {"normal map", 8, 8, solid(8, 8, {128, 128, 255}, CImage::ObjectNormal), FilterTrilinear, 8, 8},
        // Only this one keeps a rest of level 0, grey; the filter reads
        // level 0 only, so the frame must show in colour there.
        {"larger grey image", 4, 4, solid(8, 8, {100}), FilterNearestLinear, 8, 8},
    };
    // A failed assertion ends its row only.
    auto check = [&](const auto& c, CGLTextureObject& t) {
        gl.capture(t, c.w, c.h);
        const unsigned captured = t.gl_name;
        ASSERT_TRUE(gl.textureObject(t, c.image, c.mode, 1));
        ASSERT_EQ(t.effectiveName(), captured);

        glClearColor(1, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        gl.capture(t, c.w, c.h);
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
        EXPECT_EQ(t.gl_name, captured);
        EXPECT_EQ(t.type, Engine::Texture2D);
        EXPECT_FALSE(t.alpha);
        EXPECT_EQ(t.content_type, CImage::Color);

        // Drawn small, as the filter reads it.
        std::array<int, 4> drawn = drawnIntoOnePixel(gl, t, float(c.w) / c.levelW, float(c.h) / c.levelH);
        EXPECT_EQ(drawn[0], 255);
        EXPECT_EQ(drawn[1], 0);
        EXPECT_EQ(drawn[2], 0);

        EXPECT_EQ(levelSize(captured), std::make_pair(c.levelW, c.levelH));
        std::vector<unsigned char> level = rgbaOf(GL_TEXTURE_2D, captured);
        ASSERT_EQ(level.size(), std::size_t(c.levelW) * c.levelH * 4);
        unsigned frameTexels = 0, restTexels = 0;
        for (int y = 0; y < c.levelH; ++y)
            for (int x = 0; x < c.levelW; ++x) {
                const unsigned char* texel = &level[(std::size_t(y) * c.levelW + x) * 4];
                std::array<int, 4> got{texel[0], texel[1], texel[2], texel[3]};
                if (x < int(c.w) && y < int(c.h)) {
                    ++frameTexels;
                    ASSERT_EQ(got, (std::array<int, 4>{255, 0, 0, 255})) << "texel " << x << "," << y;
                } else {
                    ++restTexels;
                    const int grey = c.image.getData()[0];
                    ASSERT_EQ(got, (std::array<int, 4>{grey, grey, grey, 255})) << "texel " << x << "," << y;
                }
            }
        EXPECT_EQ(frameTexels, c.w * c.h);
        EXPECT_EQ(restTexels, unsigned(c.levelW * c.levelH) - c.w * c.h);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CGLTextureObject t;
        check(c, t);
        gl.discardObject(t);
        glDeleteTextures(1, &t.gl_name);
    }
}

// A texture the caller made of another kind (1-D, cube) and handed to an
// object as its name does not bind as a 2-D texture. A 2-D upload or a
// capture then goes into a new texture: never into the texture left bound,
// here one the table shares between two objects, as a draw leaves it.
TEST_F(OpenGLTest, ANameOfAnotherKindIsNeverWrittenThroughAFailedBind) {
    const CImage shared = filled(4, 4, 4, 210), fresh = filled(4, 4, 4, 220);
    const struct {
        const char* kind;
        unsigned target;
    } kinds[] = {{"1-D", GL_TEXTURE_1D}, {"cube", GL_TEXTURE_CUBE_MAP}};
    // A failed assertion ends its row only.
    auto check = [&](unsigned target, bool upload, CGLTextureObject& t, unsigned& own) {
        CGLTextureObject a, b;
        ASSERT_TRUE(gl.textureObject(a, shared, FilterNearestLinear, 1));
        ASSERT_TRUE(gl.textureObject(b, shared, FilterNearestLinear, 1));
        const unsigned sharedName = a.effectiveName();
        ASSERT_EQ(b.effectiveName(), sharedName);

        glGenTextures(1, &own);
        glBindTexture(target, own);
        if (target == GL_TEXTURE_1D)
            glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        else
            for (unsigned face = 0; face < 6; ++face)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGB, 4, 4, 0, GL_RGB,
                             GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(target, 0);
        t.gl_name = own;
        ASSERT_TRUE(gl.useTexture(a, false, false));

        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        if (upload) {
            EXPECT_TRUE(gl.textureObject(t, fresh, FilterNearestLinear, 1));
            EXPECT_EQ(COpenGL::getErrorCode(), 0);
        } else {
            gl.capture(t, 4, 4);
        }
        gl.useTexture(nullptr, false, false);
        EXPECT_EQ(glGetError(), GL_NO_ERROR);
        EXPECT_TRUE(holds(sharedName, shared)) << "the shared texture was written";
        gl.discardObject(a);
        gl.discardObject(b);
        const unsigned made = t.effectiveName();
        EXPECT_NE(made, own);
        EXPECT_NE(made, sharedName);
        EXPECT_EQ(t.type, Engine::Texture2D);
        EXPECT_TRUE(textureExists(own)) << "the caller's texture is the caller's to delete";
        if (upload) {
            EXPECT_TRUE(holds(made, fresh));
        } else {
            std::vector<unsigned char> frame = rgbaOf(GL_TEXTURE_2D, made);
            ASSERT_EQ(frame.size(), 64u);
            for (std::size_t p = 0; p < frame.size(); p += 4)
                EXPECT_TRUE(frame[p] == 255 && frame[p + 1] == 0 && frame[p + 2] == 0) << "texel " << p / 4;
        }
    };
    for (const auto& k : kinds)
        for (bool upload : {true, false}) {
            SCOPED_TRACE(std::string(k.kind) + (upload ? ", upload" : ", capture"));
            CGLTextureObject t;
            unsigned own = 0;
            check(k.target, upload, t, own);
            const bool captured = !t.entry && t.gl_name != own;
            gl.discardObject(t);
            if (captured)
                glDeleteTextures(1, &t.gl_name);
            glDeleteTextures(1, &own);
        }
}
