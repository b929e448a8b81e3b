// Material binding read back from the GL state, and drawing through the
// fixed-function and generated-program paths.

#include "engine/renderer/environment_matrix.h"
#include "material_fixture.h"
#include "renderer_test_support.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace Engine;
using RendererTest::material;
using RendererTest::MaterialRendererTest;
using RendererTest::thrownBy;

namespace {

using MaterialBindingTest = MaterialRendererTest;
// The GL combine modes as plain unsigned values for the layers' combine field.
constexpr unsigned Decal = GL_DECAL, Replace = GL_REPLACE;

} // namespace

// ---- Fixed-function state ---------------------------------------------------

TEST_F(MaterialBindingTest, MaterialWithoutLayers) {
    // Both targets are switched on beforehand, so the checks below can see bindMaterial turn them
    // off on unit 0 for a material with no layers.
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_CUBE_MAP);
    CMaterialConfiguration m = material(0);
    m.flags = CBaseMaterialConfig::AlphaTest;
    m.alphaThreshold = 0.25f;
    // A layerless material leaves setup id -1, no layers and no coordinate arrays, and marks the
    // setup changed. With the AlphaTest flag, alpha passes at or above the threshold and blending
    // is off.
    gl->bindMaterial(m, nullptr);

    EXPECT_FALSE(unitEnabled(0, GL_TEXTURE_2D));
    EXPECT_FALSE(unitEnabled(0, GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(gl->render_state.setup.id, -1);
    EXPECT_EQ(gl->render_state.setup.layerCount, 0u);
    EXPECT_TRUE(gl->render_state.setup.changed);
    EXPECT_EQ(gl->render_state.coordArrayCount, 0u);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint function = 0;
    GLfloat reference = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &function);
    glGetFloatv(GL_ALPHA_TEST_REF, &reference);
    EXPECT_EQ(function, GL_GEQUAL);
    EXPECT_FLOAT_EQ(reference, 0.25f);

    // The same material without AlphaTest turns the alpha test off and blending on.
    m.flags = 0;
    gl->bindMaterial(m, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(MaterialBindingTest, ColoursAndShininess) {
    const struct {
        float shininess;
        float expected;
    } cases[] = {{0.0f, 1}, {0.1f, 13}, {1.0f, 128}};
    // The shininess fraction becomes a GL exponent of at most 128: 1.0 gives 128, 0.1 gives 13,
    // and 0 gives 1 rather than 0.
    for (const auto& c : cases) {
        CMaterialConfiguration m = material(0);
        m.flags = CBaseMaterialConfig::Lighting;
        m.shininess = c.shininess;
        m.setDiffuse(0.25f, 0.5f, 0.75f);
        m.setEmission(0.1f, 0.2f, 0.3f);
        gl->bindMaterial(m, nullptr);
        GLfloat shininess = 0, diffuse[4] = {}, emission[4] = {};
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        // Diffuse is read from the back face while shininess and emission come from the front, so
        // the colours reach both faces.
        glGetMaterialfv(GL_BACK, GL_DIFFUSE, diffuse);
        glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
        EXPECT_EQ(shininess, c.expected) << c.shininess;
        EXPECT_FLOAT_EQ(diffuse[1], 0.5f);
        EXPECT_FLOAT_EQ(emission[2], 0.3f);
    }
}

// Seven layers cover every layer kind. Layers with a coordinate count read that section of the
// vertex. The cube layers with no coordinates get texture generation instead: reflection-map when
// ReflectionMap is set and normal-map otherwise. The LayerOff layer enables no target yet still
// takes its combine mode. Each layer's target follows the type of the texture bound to it.
TEST_F(MaterialBindingTest, LayersSetTargetsWrapsAndCoordinateGeneration) {
    CMaterialConfiguration m = material(7);
    m.vertexSize = 14;
    m.layers[0].flags = TMaterialLayer::ClampS;
    // The section {6, 2} of the 14-wide vertex reappears in coordSections below.
    m.layers[0].coords = {6, 2};
    m.layers[1].flags = TMaterialLayer::CubeMapLayer;
    m.layers[1].coords = {8, 3};
    m.layers[1].combine = Decal;
    m.layers[2].flags = TMaterialLayer::CubeMapLayer | TMaterialLayer::ReflectionMap;
    m.layers[2].coords = {0, 0};
    m.layers[3].flags = TMaterialLayer::CubeMapLayer;
    m.layers[3].coords = {0, 0};
    m.layers[4].flags = TMaterialLayer::LayerOff;
    m.layers[4].combine = Replace;
    m.layers[5].coords = {11, 1};
    m.layers[6].flags = TMaterialLayer::ClampR | TMaterialLayer::ClampT;
    m.layers[6].coords = {12, 2};
    const CGLTextureObject bound[] = {texture(Texture2D),   texture(TextureCube), texture(TextureCube),
                                      texture(TextureCube), texture(Texture2D),   texture(Texture1D),
                                      texture(Texture3D)};
    gl->bindMaterial(m, bound);
    const CGLRenderState& state = gl->render_state;

    struct Expected {
        GLenum target, binding;
        int type, texgen;
        GLint combine;
    };
    // Layers given no combine mode end up with GL_MODULATE.
    const Expected expected[] = {
        {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, Texture2D, TexgenNone, GL_MODULATE},
        {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, TextureCube, TexgenNone, GL_DECAL},
        {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, TextureCube, TexgenReflectionMap, GL_MODULATE},
        {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, TextureCube, TexgenNormalMap, GL_MODULATE},
        {0, 0, NoTexture, TexgenNone, GL_REPLACE},
        {GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D, Texture1D, TexgenNone, GL_MODULATE},
        {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, Texture3D, TexgenNone, GL_MODULATE},
    };
    // On every unit, at most one of the four targets is on: the one the layer's texture calls for,
    // with that texture bound. Texture generation switches S and R on together.
    for (unsigned u = 0; u < 7; ++u) {
        SCOPED_TRACE(u);
        const Expected& e = expected[u];
        for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP}) {
            EXPECT_EQ(unitEnabled(u, target), target == e.target) << std::hex << target;
        }
        if (e.target) {
            EXPECT_EQ(GLuint(unitInteger(u, e.binding)), bound[u].gl_name);
        }
        EXPECT_EQ(state.setup.textureType[u], e.type);
        EXPECT_EQ(state.setup.texgenMode[u], e.texgen);
        EXPECT_EQ(unitEnabled(u, GL_TEXTURE_GEN_S), e.texgen != TexgenNone);
        EXPECT_EQ(unitEnabled(u, GL_TEXTURE_GEN_R), e.texgen != TexgenNone);
        EXPECT_EQ(unitEnvironment(u, GL_TEXTURE_ENV_MODE), e.combine);
    }
    // The generation mode is also checked on T for unit 2 and on R for unit 3, so each mode is set
    // on more than the S axis.
    GLint mode = 0;
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE2);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_REFLECTION_MAP);
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE3);
    glGetTexGeniv(GL_R, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_NORMAL_MAP);

    // Wraps follow the clamp flags on the bound textures.
    GLint wrap = 0;
    // Layer 0's ClampS clamps S only and leaves T at repeat. Layer 6's ClampR|ClampT clamps R and
    // leaves S at repeat.
    glBindTexture(GL_TEXTURE_2D, bound[0].gl_name);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    // The 3-D texture is still bound on unit 6, so switching units is enough to read its
    // parameters.
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE6);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

    // Coordinate arrays: the layers that take coordinates from the vertex.
    ASSERT_EQ(state.coordArrayCount, 4u);
    // Only the four layers with coordinates get arrays, in unit order: units 2 and 3 generate
    // theirs and unit 4 is off. The stride is the material's vertexSize.
    const unsigned units[] = {0, 1, 5, 6};
    const TVertexSection sections[] = {{6, 2}, {8, 3}, {11, 1}, {12, 2}};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(state.coordUnits[i], units[i]);
        EXPECT_TRUE(state.coordSections[i] == sections[i]);
    }
    EXPECT_EQ(state.vertexStride, 14u);
    EXPECT_EQ(state.setup.layerCount, 7u);
    // id stays -1 because none of the bound textures is marked as a normal map.
    EXPECT_EQ(state.setup.id, -1);
}

TEST_F(MaterialBindingTest, LayersBeyondTheCoordinateSetsAndFewerLayersLater) {
    // An identity with 0.5 in element 12, the x translation in GL's column-major order.
    const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    CMaterialConfiguration four = material(4);
    for (unsigned u = 0; u < 4; ++u) {
        four.layers[u].flags = TMaterialLayer::TextureMatrix;
        four.layers[u].matrix = shift;
    }
    const CGLTextureObject bound[] = {texture(Texture2D), texture(Texture2D), texture(Texture2D),
                                      texture(Texture2D)};
    gl->bindMaterial(four, bound);
    ASSERT_EQ(gl->render_state.setup.layerCount, 4u);
    EXPECT_EQ(textureMatrix(3), std::vector<float>(shift, shift + 16));

    // Binding two layers after four turns off units 2 and 3 and returns their matrices to
    // identity. Layer 0, which no longer asks for a matrix, is back at identity too.
    gl->bindMaterial(material(2), bound);
    EXPECT_EQ(gl->render_state.setup.layerCount, 2u);
    for (unsigned u : {2u, 3u}) {
        EXPECT_FALSE(unitEnabled(u, GL_TEXTURE_2D)) << u;
        EXPECT_EQ(textureMatrix(u), identity()) << u;
        EXPECT_EQ(gl->render_state.setup.matrixState[u], MatrixIdentity);
    }
    EXPECT_EQ(textureMatrix(0), identity()); // no matrix asked for any more

    // With only two coordinate sets reported, the four-layer material binds just two layers and
    // unit 2 stays off.
    gl_extensions.maxTextureCoords = 2;
    gl->bindMaterial(four, bound);
    EXPECT_EQ(gl->render_state.setup.layerCount, 2u);
    EXPECT_FALSE(unitEnabled(2, GL_TEXTURE_2D));
}

// Layer 0 asks for the environment matrix and has no matrix of its own, while layer 1 loads its
// own matrix.
TEST_F(MaterialBindingTest, TextureMatrices) {
    CMaterialConfiguration m = material(2);
    m.layers[0].flags = TMaterialLayer::TextureMatrix | TMaterialLayer::EnvironmentMatrix;
    float own[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    m.layers[1].flags = TMaterialLayer::TextureMatrix;
    m.layers[1].matrix = own;
    const CGLTextureObject bound[] = {texture(Texture2D), texture(Texture2D)};

    // The matrix expected on unit 0 from the environment matrix here: the negated identity with w
    // kept at 1.
    const std::vector<float> mirrored = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    gl->bindMaterial(m, bound);
    EXPECT_EQ(textureMatrix(0), mirrored);
    EXPECT_EQ(textureMatrix(1), std::vector<float>(own, own + 16));

    // The environment matrix stays loaded; the layer's own is loaded anew.
    const float saved = environment_matrix[0];
    // After environment_matrix is altered and the material rebound, unit 0 keeps its earlier
    // matrix because the environment matrix is already loaded there. Layer 1 shows the changed
    // element: its own matrix is read again on this binding.
    environment_matrix[0] = 3;
    own[0] = 4;
    gl->bindMaterial(m, bound);
    // Restores the shared environment_matrix so later code sees its first element as before.
    environment_matrix[0] = saved;
    EXPECT_EQ(textureMatrix(0), mirrored);
    EXPECT_FLOAT_EQ(textureMatrix(1)[0], 4);

    // All-zero matrices are refused, compared exactly: -0 is zero, NaN not.
    float zero[16] = {};
    // -0.0 compares equal to 0, so the matrix still counts as all zero and is refused.
    zero[5] = -0.0f;
    m.layers[1].matrix = zero;
    auto thrown = thrownBy([&] { gl->bindMaterial(m, bound); });
    EXPECT_EQ(thrown.message, "trying to bind zero matrix to layer 1");
    EXPECT_EQ(thrown.function, "bindMaterial");
    // A NaN compares unequal to 0, so one NaN element lets the matrix through.
    zero[7] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(thrownBy([&] { gl->bindMaterial(m, bound); }).thrown);

    // A matrix that was never set is refused, not read.
    m.layers[1].matrix = nullptr;
    // The message names the layer whose matrix pointer is null.
    thrown = thrownBy([&] { gl->bindMaterial(m, bound); });
    EXPECT_EQ(thrown.message, "trying to bind missing matrix to layer 1");
}

// A cube layer needs a cube texture and a plain layer a 1-D or 2-D one. The messages name the
// offending texture's type by number, or NULL when no textures are given at all.
TEST_F(MaterialBindingTest, TextureTypesThatDoNotFitTheLayer) {
    CMaterialConfiguration cube = material(1);
    cube.layers[0].flags = TMaterialLayer::CubeMapLayer;
    const CGLTextureObject flat[] = {texture(Texture2D)};
    const CGLTextureObject cubes[] = {texture(TextureCube)};

    EXPECT_EQ(thrownBy([&] { gl->bindMaterial(cube, nullptr); }).message,
              "expected cube-texture for binding but got type #NULL");
    EXPECT_EQ(thrownBy([&] { gl->bindMaterial(cube, flat); }).message,
              "expected cube-texture for binding but got type #2");
    EXPECT_EQ(thrownBy([&] { gl->bindMaterial(material(1), cubes); }).message,
              "expected 1d or 2d-texture for binding but got cube-texture");
    EXPECT_EQ(gl->render_state.setup.layerCount, 0u); // a failed binding counts nothing

    // Without textures a plain layer counts as 2-D while nothing is bound.
    gl->bindMaterial(material(1), nullptr);
    EXPECT_EQ(gl->render_state.setup.textureType[0], Texture2D);
    EXPECT_FALSE(unitEnabled(0, GL_TEXTURE_2D));
    // The layer still gets a coordinate array even though no texture is bound.
    EXPECT_EQ(gl->render_state.coordArrayCount, 1u);

    // A material object with two layers but only one texture is refused.
    CMaterialObject<COpenGL> object;
    object.resize(2);
    object.textures.resize(1);
    EXPECT_TRUE(thrownBy([&] { gl->bindMaterial(object); }).thrown);
}

// setup.id is the index of the last layer bound to a normal-map texture, and tangentSpace follows
// that texture's content type. Layers 0 and 2 carry normal maps, so three layers give id 2 with
// tangent space, and two layers give id 0 without it.
TEST_F(MaterialBindingTest, TheLastNormalMapLayerIsTheNormalMap) {
    const CGLTextureObject bound[] = {texture(Texture2D, CImage::ObjectNormal), texture(Texture2D),
                                      texture(Texture2D, CImage::TangentNormal)};
    gl->bindMaterial(material(3), bound);
    EXPECT_EQ(gl->render_state.setup.id, 2);
    EXPECT_TRUE(gl->render_state.setup.tangentSpace);
    gl->bindMaterial(material(2), bound);
    EXPECT_EQ(gl->render_state.setup.id, 0);
    EXPECT_FALSE(gl->render_state.setup.tangentSpace);
}

// With the multitexture entry points null, binding and the DOT3 calls complete without calling
// them, and bindDot3 still advances the unit from 0 to 1.
TEST_F(MaterialBindingTest, MissingMultitextureEntryPointsAreNotCalled) {
    const auto active = OpenGLExtPointer::glActiveTexture;
    const auto clientActive = OpenGLExtPointer::glClientActiveTexture;
    OpenGLExtPointer::glActiveTexture = nullptr;
    OpenGLExtPointer::glClientActiveTexture = nullptr;
    const CGLTextureObject bound[] = {texture(Texture2D, CImage::ObjectNormal), texture(Texture2D)};
    gl->bindMaterial(material(2), bound);
    gl->enableDot3();
    gl->disableDot3();
    unsigned unit = 0;
    gl->bindDot3(unit);
    OpenGLExtPointer::glActiveTexture = active;
    OpenGLExtPointer::glClientActiveTexture = clientActive;
    EXPECT_EQ(unit, 1u);
    EXPECT_EQ(gl->render_state.setup.layerCount, 2u);

    // Without a normal map there is no DOT3 pair to switch.
    gl->bindMaterial(material(1), nullptr);
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE0);
    // The active unit is still 0 afterwards, so enableDot3 switched no unit.
    gl->enableDot3();
    EXPECT_EQ(unitInteger(0, GL_ACTIVE_TEXTURE), GL_TEXTURE0);
}

// generateNormalCubeSide fills a 64 by 64 three-channel face marked as object normals. Each corner
// points along a face diagonal, (1, ±1, ±1) divided by its length √3, so every component is near
// 0.577.
TEST_F(MaterialBindingTest, NormalisationCubeFace) {
    CImage face;
    COpenGL::generateNormalCubeSide(face, 1, 0, 0, 0, 0, -1, 0, -1, 0);
    EXPECT_EQ(face.width(), 64u);
    EXPECT_EQ(face.height(), 64u);
    EXPECT_EQ(face.channels(), 3);
    EXPECT_EQ(face.getContentType(), CImage::ObjectNormal);
    float n[3];
    const float third = 1.0f / std::sqrt(3.0f);
    face.getNormal(0, 0, n); // (1, -1·(-1), -1·(-1))
    EXPECT_NEAR(n[0], third, 0.01f);
    EXPECT_NEAR(n[1], third, 0.01f);
    EXPECT_NEAR(n[2], third, 0.01f);
    // The opposite corner flips both in-face components.
    face.getNormal(63, 63, n);
    EXPECT_NEAR(n[0], third, 0.01f);
    EXPECT_NEAR(n[1], -third, 0.01f);
    EXPECT_NEAR(n[2], -third, 0.01f);
}

// bindDot3 at unit 1 binds the normalisation cube map there with a REPLACE combine and sets
// DOT3_RGB on the next unit, with GL_TEXTURE as its second source; the unit counter ends at 2. The
// cube unit reads its coordinates from the vertex position section, and setup.id points at it.
TEST_F(MaterialBindingTest, Dot3BindsTheNormalisationCubeMapOnce) {
    gl->bindMaterial(material(0), nullptr);
    unsigned unit = 1;
    OpenGLExtPointer::glActiveTexture(GL_TEXTURE1);
    gl->bindDot3(unit);
    EXPECT_EQ(unit, 2u);
    const CGLRenderState& state = gl->render_state;
    const unsigned name = state.normalizationCubeMap.effectiveName();
    ASSERT_NE(name, 0u);
    EXPECT_EQ(state.setup.id, 1);
    EXPECT_EQ(state.setup.matrixState[1], MatrixLayer);
    EXPECT_TRUE(unitEnabled(1, GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(GLuint(unitInteger(1, GL_TEXTURE_BINDING_CUBE_MAP)), name);
    EXPECT_EQ(unitEnvironment(1, GL_COMBINE_RGB), GL_REPLACE);
    EXPECT_EQ(unitEnvironment(2, GL_COMBINE_RGB), GL_DOT3_RGB);
    EXPECT_EQ(unitEnvironment(2, GL_SOURCE1_RGB), GL_TEXTURE);
    ASSERT_EQ(state.coordArrayCount, 1u);
    EXPECT_EQ(state.coordUnits[0], 1u);
    EXPECT_TRUE(state.coordSections[0] == state.positionSection);

    // A second bindDot3 reuses the cube map the first one created.
    unit = 1;
    gl->bindDot3(unit);
    EXPECT_EQ(state.normalizationCubeMap.effectiveName(), name);

    // disableDot3 turns off the cube target on unit 1 and sets unit 2 back to modulate; enableDot3
    // restores both.
    gl->disableDot3();
    EXPECT_FALSE(unitEnabled(1, GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(unitEnvironment(2, GL_TEXTURE_ENV_MODE), GL_MODULATE);
    gl->enableDot3();
    EXPECT_TRUE(unitEnabled(1, GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(unitEnvironment(2, GL_TEXTURE_ENV_MODE), GL_COMBINE);

    // bindDot3 refuses to start at the last texture unit.
    unit = MaxTextureUnits - 1;
    EXPECT_TRUE(thrownBy([&] { gl->bindDot3(unit); }).thrown);
    // Hands the cube map created by bindDot3 to discardObject.
    gl->discardObject(gl->render_state.normalizationCubeMap);
}
