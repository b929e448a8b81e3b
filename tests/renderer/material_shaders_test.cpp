// Generated material programs: the key string, the sample expressions, the
// GLSL text, and the text compiled and drawn on the real driver.

#include "engine/gl/extensions.h"
#include "engine/gl/share_group.h"
#include "engine/renderer/material_shaders.h"
#include "material_fixture.h"
#include "recording_interface.h"
#include "renderer_test_support.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace Engine;
using RendererTest::thrownBy;

namespace {

struct Unit {
    int type;
    int texgen;
    unsigned combine;
};

// A setup as the binder leaves it: the normal map on unit id, one material
// layer per unit, and the given active lights.
void configure(CGLRenderSetup& setup, int id, const std::vector<Unit>& units, bool lighting,
               const std::vector<CLight*>& lights = {}) {
    setup.id = id;
    setup.lighting = lighting;
    setup.layerCount = unsigned(units.size());
    setup.material.resize(unsigned(units.size()));
    for (unsigned u = 0; u < units.size(); ++u) {
        setup.textureType[u] = units[u].type;
        setup.texgenMode[u] = units[u].texgen;
        setup.material.layers[u].combine = units[u].combine;
    }
    for (unsigned i = 0; i < lights.size(); ++i)
        setup.lights[i] = lights[i];
    setup.lightCount = unsigned(lights.size());
}

std::string keyString(const CGLRenderSetup& setup) {
    CStringBuffer out(1024);
    setup.updateSpecs(out);
    return out.toString().c_str();
}

bool contains(const CString& text, const std::string& part) {
    return std::string(text.c_str()).find(part) != std::string::npos;
}

// Lights with GL numbers 0, 1, 2... in creation order.
struct LightRig {
    RendererTest::RecordingInterface scene;
    CLight* add(CLight::Type type) {
        CLight* light = scene.createLight(true);
        light->setType(type);
        return light;
    }
};

constexpr unsigned Modulate = 0x2100, Blend = 0x0BE2, Decal = 0x2101, Replace = 0x1E01;

} // namespace

TEST(MaterialKeyString, HoldsEveryFieldInItsFixedOrder) {
    LightRig rig;
    CGLRenderSetup setup;
    configure(setup, 0, {{Texture2D, TexgenNone, Modulate}}, true, {rig.add(CLight::Omni)});
    setup.tangentSpace = true;
    setup.material.flags = 256;
    // Every field in its fixed order, each layer's coordinate generation included.
    EXPECT_EQ(keyString(setup), "0&1&0&0&1&256&1&&0&8448&2&0&&2");
}

TEST(MaterialKeyString, EverythingTheTextDependsOnChangesTheKey) {
    LightRig rig;
    CLight* omni = rig.add(CLight::Omni);
    CLight* spot = rig.add(CLight::Spot);

    CGLRenderSetup base;
    configure(base, 0, {{TextureCube, TexgenNone, Modulate}, {Texture2D, TexgenNone, Modulate}}, true,
              {omni});
    const std::string key = keyString(base);

    struct Case {
        const char* change;
        void (*apply)(CGLRenderSetup&, CLight*);
    };
    const Case cases[] = {
        {"coordinate generation", [](CGLRenderSetup& s, CLight*) { s.texgenMode[0] = TexgenNormalMap; }},
        {"reflection generation", [](CGLRenderSetup& s, CLight*) { s.texgenMode[0] = TexgenReflectionMap; }},
        {"lighting switch", [](CGLRenderSetup& s, CLight*) { s.lighting = false; }},
        {"light type", [](CGLRenderSetup& s, CLight* l) { s.lights[0] = l; }},
        {"light count",
         [](CGLRenderSetup& s, CLight* l) {
             s.lights[1] = l;
             s.lightCount = 2;
         }},
        {"combine mode", [](CGLRenderSetup& s, CLight*) { s.material.layers[1].combine = Decal; }},
        {"texture type", [](CGLRenderSetup& s, CLight*) { s.textureType[1] = Texture3D; }},
        {"normal-map unit", [](CGLRenderSetup& s, CLight*) { s.id = 1; }},
    };
    for (const Case& c : cases) {
        CGLRenderSetup changed;
        configure(changed, 0, {{TextureCube, TexgenNone, Modulate}, {Texture2D, TexgenNone, Modulate}}, true,
                  {omni});
        c.apply(changed, spot);
        EXPECT_NE(keyString(changed), key) << c.change;
        // Each of these changes the program text as well.
        const TMaterialProgramText before = generateMaterialProgram(base),
                                   after = generateMaterialProgram(changed);
        EXPECT_NE(std::string(after.vertex.c_str()) + after.fragment.c_str(),
                  std::string(before.vertex.c_str()) + before.fragment.c_str())
            << c.change;
    }
}

TEST(MaterialKeyString, LightsAreLeftOutWhileLightingIsOff) {
    LightRig rig;
    CGLRenderSetup setup;
    configure(setup, 0, {{Texture2D, TexgenNone, Modulate}}, false, {rig.add(CLight::Spot)});
    EXPECT_EQ(keyString(setup), "0&0&0&0&0&0&1&&0&8448&2&0&");
}

TEST(MaterialSampleExpression, FollowsTypeAndCoordinateGeneration) {
    struct Case {
        int type, texgen;
        const char* expression;
    };
    const Case cases[] = {
        {Texture1D, TexgenReflectionMap, "texture1D(sampler3,(gl_TexCoord[3]).x)"},
        {Texture2D, TexgenNone, "texture2D(sampler3,(gl_TexCoord[3]).xy)"},
        {Texture3D, TexgenNone, "texture3D(sampler3,(gl_TexCoord[3]).xyz)"},
        {TextureCube, TexgenNone, "textureCube(sampler3,gl_TexCoord[3].xyz)"},
        {TextureCube, TexgenNormalMap, "textureCube(sampler3,normal)"},
        {TextureCube, TexgenReflectionMap, "textureCube(sampler3,reflected)"},
        {TextureCube, TexgenRefraction, "textureCube(sampler3,refracted)"},
    };
    for (const Case& c : cases) {
        CGLRenderSetup setup;
        setup.textureType[3] = c.type;
        setup.texgenMode[3] = c.texgen;
        EXPECT_STREQ(materialSampleExpression(setup, 3).c_str(), c.expression);
    }
}

TEST(MaterialSampleExpression, RefusesWhatCannotBeSampled) {
    CGLRenderSetup setup;
    setup.textureType[1] = TextureCube;
    setup.texgenMode[1] = 7;
    setup.textureType[2] = 9;
    const struct {
        unsigned unit;
        const char* message;
    } cases[] = {
        {0, "trying to sample disabled texture"},
        {1, "unsupported sample request"},
        {2, "unsupported sample request"},
        {MaxTextureUnits, "unsupported sample request"},
    };
    for (const auto& c : cases) {
        auto thrown = thrownBy([&] { materialSampleExpression(setup, c.unit); });
        ASSERT_TRUE(thrown.thrown) << c.unit;
        EXPECT_EQ(thrown.message, c.message);
        EXPECT_EQ(thrown.function, "sampleTexture");
    }
}

TEST(MaterialProgramText, OmniLightWithTwoDimensionalNormalMap) {
    LightRig rig;
    CGLRenderSetup setup;
    configure(setup, 0, {{Texture2D, TexgenNone, Modulate}}, true, {rig.add(CLight::Omni)});
    const TMaterialProgramText text = generateMaterialProgram(setup);
    EXPECT_STREQ(text.vertex.c_str(), "varying vec3 base_normal;\n"
                                      "varying vec3 base_position;\n"
                                      "\n"
                                      "void main()\n"
                                      "{\n"
                                      "gl_Position = ftransform();\n"
                                      "base_normal = gl_NormalMatrix*gl_Normal;\n"
                                      "base_position =(gl_ModelViewMatrix*gl_Vertex).xyz;\n"
                                      "gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;\n"
                                      "}\n");
    EXPECT_STREQ(text.fragment.c_str(),
                 "uniform sampler2D sampler0;\n"
                 "varying vec3 base_normal;\n"
                 "varying vec3 base_position;\n"
                 "\n"
                 "void main()\n"
                 "{\n"
                 "vec3 normal = gl_NormalMatrix*(texture2D(sampler0,(gl_TexCoord[0]).xy).xyz*2.0-1.0);\n"
                 "vec3 reflected = normalize(reflect(base_position,normal));\n"
                 "vec3 ambient = vec3(0.0),\n"
                 "     diffuse = vec3(0.0),\n"
                 "     specular = vec3(0.0);\n"
                 "{\n"
                 "//type omni\n"
                 "vec3 delta = gl_LightSource[0].position.xyz - base_position;\n"
                 "float d = length(delta);\n"
                 "delta/=d;\n"
                 "float intensity = dot(delta,normal);\n"
                 "specular += gl_FrontLightProduct[0].specular.xyz*dot(delta,reflected);\n"
                 "diffuse += gl_FrontLightProduct[0].diffuse.xyz*intensity*1.0/"
                 "(gl_LightSource[0].constantAttenuation+gl_LightSource[0].linearAttenuation*d+"
                 "gl_LightSource[0].quadraticAttenuation*d*d);\n"
                 "ambient += gl_FrontLightProduct[0].ambient.xyz;\n"
                 "}\n"
                 "gl_FragColor.xyz = ambient+diffuse/*+specular*/;\n"
                 "gl_FragColor.w = 1.0;\n"
                 "vec4 texture_color = vec4(1,1,1,1);\n"
                 "gl_FragColor *= texture_color;\n"
                 "}\n");
}

TEST(MaterialProgramText, GeneratedCoordinatesAndUnsampledLayers) {
    CGLRenderSetup setup;
    configure(setup, 0,
              {{TextureCube, TexgenReflectionMap, Modulate},
               {Texture2D, TexgenNone, Replace},
               {TextureCube, TexgenNormalMap, Modulate}},
              false);
    const TMaterialProgramText text = generateMaterialProgram(setup);
    // Units with generated coordinates take none from the vertices.
    EXPECT_FALSE(contains(text.vertex, "gl_TexCoord[0]"));
    EXPECT_TRUE(contains(text.vertex, "gl_TexCoord[1] = gl_TextureMatrix[1] * gl_MultiTexCoord1;"));
    EXPECT_FALSE(contains(text.vertex, "gl_TexCoord[2]"));
    // The reflected normal-map sample needs the vertex normal first.
    EXPECT_TRUE(contains(text.fragment, "vec3 normal = base_normal;\nvec3 reflected = normalize("));
    EXPECT_TRUE(contains(text.fragment, "normal = gl_NormalMatrix*(textureCube(sampler0,reflected).xyz"));
    EXPECT_FALSE(contains(text.fragment, "vec3 normal = gl_NormalMatrix"));
    // A replacing layer is declared but adds nothing.
    EXPECT_TRUE(contains(text.fragment, "uniform sampler2D sampler1;"));
    EXPECT_FALSE(contains(text.fragment, "texture2D(sampler1"));
    EXPECT_TRUE(contains(text.fragment, "texture_color *= textureCube(sampler2,normal);"));
    EXPECT_TRUE(contains(text.fragment, "gl_FragColor = vec4(1,1,1,1);"));
    EXPECT_FALSE(contains(text.fragment, "eta"));
}

TEST(MaterialProgramText, RefractionDeclaresEta) {
    CGLRenderSetup setup;
    configure(setup, 0, {{Texture2D, TexgenNone, Modulate}, {TextureCube, TexgenRefraction, Modulate}},
              false);
    const TMaterialProgramText text = generateMaterialProgram(setup);
    EXPECT_EQ(std::string(text.vertex.c_str()).rfind("uniform float eta;\n", 0), 0u);
    EXPECT_EQ(std::string(text.fragment.c_str()).rfind("uniform float eta;\n", 0), 0u);
    EXPECT_TRUE(contains(text.fragment, "vec3 refracted = normalize(refract(base_position,normal,eta));"));
}

// ---- On the driver ---------------------------------------------------------

namespace {

class MaterialProgramTest : public GLContextTest {
protected:
    void SetUp() override {
        GLContextTest::SetUp();
        if (HasFatalFailure())
            return;
        gl_extensions.initialize(device);
        ASSERT_TRUE(gl_extensions.init(0x64D5));
        CGLShaderObject::disableFailureWarning();
    }
    void TearDown() override {
        CGLShaderObject::enableFailureWarning();
        EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
    }
};

struct BuildCase {
    const char* name;
    int id;
    std::vector<Unit> units;
    bool lighting;
    std::vector<CLight::Type> lights;
};

} // namespace

TEST_F(MaterialProgramTest, SetUpsCompileAndLink) {
    const BuildCase cases[] = {
        {"2-D map, direct", 0, {{Texture2D, TexgenNone, Modulate}}, true, {CLight::Direct}},
        {"2-D map, omni", 0, {{Texture2D, TexgenNone, Modulate}}, true, {CLight::Omni}},
        {"2-D map, spot", 0, {{Texture2D, TexgenNone, Modulate}}, true, {CLight::Spot}},
        {"every light type",
         0,
         {{Texture2D, TexgenNone, Modulate}},
         true,
         {CLight::Direct, CLight::Omni, CLight::Spot, CLight::Disabled}},
        {"lighting switched on without lights", 0, {{Texture2D, TexgenNone, Modulate}}, true, {}},
        {"cube map from normals", 0, {{TextureCube, TexgenNormalMap, Modulate}}, false, {}},
        {"cube map from reflections",
         0,
         {{TextureCube, TexgenReflectionMap, Modulate}},
         true,
         {CLight::Omni}},
        {"cube map from coordinates", 0, {{TextureCube, TexgenNone, Modulate}}, false, {}},
        {"combine modes",
         1,
         {{Texture2D, TexgenNone, Modulate},
          {Texture2D, TexgenNone, Modulate},
          {Texture1D, TexgenNone, Blend},
          {Texture3D, TexgenNone, Decal},
          {Texture2D, TexgenNone, Replace},
          {NoTexture, TexgenNone, Modulate}},
         true,
         {CLight::Spot, CLight::Direct}},
        {"refraction",
         0,
         {{Texture2D, TexgenNone, Modulate}, {TextureCube, TexgenRefraction, Modulate}},
         false,
         {}},
    };
    for (const BuildCase& c : cases) {
        LightRig rig;
        std::vector<CLight*> lights;
        for (CLight::Type type : c.lights)
            lights.push_back(rig.add(type));
        CGLRenderSetup setup;
        configure(setup, c.id, c.units, c.lighting, lights);
        const TMaterialProgramText text = generateMaterialProgram(setup);
        CGLShaderObject program;
        EXPECT_TRUE(program.load("", text.vertex, text.fragment, "", 4, 5, 12)) << c.name << "\n"
                                                                                << program.report().c_str();
        EXPECT_FALSE(contains(program.report(), "rror")) << c.name;
    }
}

namespace {

// A 64 x 64 quad facing the viewer at z = 0, cut into cells so that the
// fixed-function pipeline's per-vertex lighting follows a spot's cone.
void drawLitGrid(unsigned cells) {
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0.5f, 0.5f);
    const float step = 2.0f / float(cells);
    for (unsigned y = 0; y < cells; ++y)
        for (unsigned x = 0; x < cells; ++x) {
            const float x0 = -1 + step * float(x), y0 = -1 + step * float(y);
            glVertex3f(x0, y0, 0);
            glVertex3f(x0 + step, y0, 0);
            glVertex3f(x0 + step, y0 + step, 0);
            glVertex3f(x0, y0 + step, 0);
        }
    glEnd();
}

struct Frame {
    std::vector<unsigned char> rgba = std::vector<unsigned char>(64 * 64 * 4);
    const unsigned char* at(unsigned x, unsigned y) const { return &rgba[(y * 64 + x) * 4]; }
};

Frame readFrame() {
    Frame frame;
    glFinish();
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    return frame;
}

// Light 0 of the given type over the middle of the quad, the material's
// colours, no ambient light (the fixed pipeline cuts a spot's ambient share
// outside the cone, the generated one keeps it), no specular.
void setUpLight(CLight::Type type) {
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const float none[] = {0, 0, 0, 1};
    const float white[] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    const float direction[] = {0, 0, 1, 0};
    const float above[] = {0, 0, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, type == CLight::Direct ? direction : above);
    const float down[] = {0, 0, -1};
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, down);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, type == CLight::Spot ? 30.f : 180.f);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0);
    const float ambient[] = {0.5f, 0.5f, 0.5f, 1};
    const float diffuse[] = {0.6f, 0.4f, 0.2f, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
}

bool near(const unsigned char* a, const unsigned char* b, int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > tolerance)
            return false;
    return true;
}

} // namespace

// The generated program lights a surface whose normal map agrees with its
// geometry as the fixed-function pipeline does: inside a spot's cone lit,
// outside it dark.
TEST_F(MaterialProgramTest, LightsLikeTheFixedFunctionPipeline) {
    // A flat map: every texel is the normal (0, 0, 1).
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char up[] = {128, 128, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, up);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glDisable(GL_TEXTURE_2D);

    for (CLight::Type type : {CLight::Direct, CLight::Omni, CLight::Spot}) {
        SCOPED_TRACE(type);
        setUpLight(type);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        drawLitGrid(32);
        glDisable(GL_LIGHTING);
        const Frame fixed = readFrame();

        LightRig rig;
        CGLRenderSetup setup;
        configure(setup, 0, {{Texture2D, TexgenNone, Modulate}}, true, {rig.add(type)});
        const TMaterialProgramText text = generateMaterialProgram(setup);
        CGLShaderObject program;
        ASSERT_TRUE(program.load("", text.vertex, text.fragment, "", 4, 5, 12)) << program.report().c_str();
        setUpLight(type);
        ASSERT_TRUE(program.install());
        drawLitGrid(32);
        program.uninstall();
        const Frame generated = readFrame();
        glDisable(GL_LIGHT0);

        // The centre is lit with the full diffuse colour.
        const unsigned char lit[] = {153, 102, 51};
        EXPECT_TRUE(near(generated.at(32, 32), lit, 6))
            << int(generated.at(32, 32)[0]) << " " << int(generated.at(32, 32)[1]);
        EXPECT_TRUE(near(fixed.at(32, 32), lit, 6));
        // Near a corner: lit at a slant by a direct or omni light, outside a
        // spot's cone. The fixed pipeline interpolates per vertex, so the
        // two agree within a few steps.
        EXPECT_TRUE(near(generated.at(4, 4), fixed.at(4, 4), 8))
            << int(generated.at(4, 4)[0]) << " against " << int(fixed.at(4, 4)[0]);
        if (type == CLight::Spot) {
            const unsigned char dark[] = {0, 0, 0};
            EXPECT_TRUE(near(generated.at(4, 4), dark, 2)) << int(generated.at(4, 4)[0]);
        }
    }
    glDeleteTextures(1, &texture);
}

// ---- Drawing through the renderer -------------------------------------------

namespace {

using RendererTest::MaterialRendererTest;

// Two quads side by side facing the viewer: position, normal, coordinates.
// The left one covers x -1..0, the right one 0..1; coordinates run 0..1
// across the whole viewport.
const float halves[8 * 8] = {
    -1,   -1, 0,  0, 0, 1, 0, 0, 0, -1, 0, 0,  0, 1, 0.5f, 0, 0,    1, 0,    0,  0, 1,
    0.5f, 1,  -1, 1, 0, 0, 0, 1, 0, 1,  0, -1, 0, 0, 0,    1, 0.5f, 0, 1,    -1, 0, 0,
    0,    1,  1,  0, 1, 1, 0, 0, 0, 1,  1, 1,  0, 1, 0,    0, 0,    1, 0.5f, 1,
};
const unsigned allIndices[8] = {0, 1, 2, 3, 4, 5, 6, 7};

// Vertices of eight floats, every layer reading the two coordinates; alpha
// tested against 0 so that nothing blends; lit in a plain orange.
CMaterialConfiguration drawMaterial(unsigned layers) {
    CMaterialConfiguration m = RendererTest::material(layers);
    m.vertexSize = 8;
    m.positionSection = {0, 3};
    m.normalSection = {3, 3};
    m.colorSection = {0, 0};
    m.extraSection = {0, 0};
    for (unsigned u = 0; u < layers; ++u)
        m.layers[u].coords = {6, 2};
    m.flags = CBaseMaterialConfig::AlphaTest | CBaseMaterialConfig::Lighting;
    m.alphaThreshold = 0;
    m.setAmbient(0, 0, 0);
    m.setDiffuse(0.6f, 0.4f, 0.2f);
    m.setSpecular(0, 0, 0);
    m.setEmission(0, 0, 0);
    return m;
}

void prepareFrame() {
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    const float none[] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void draw(COpenGL& gl, const CMaterialConfiguration& m, const CGLTextureObject* textures, unsigned first = 0,
          unsigned count = 8) {
    gl.bindMaterial(m, textures);
    gl.bindVertices(halves, CGLVertexBufferObject(), 8, QUILL_LOCATION);
    gl.bindIndices(allIndices, CGLIndexBufferObject());
    gl.renderExplict(GL_QUADS, first, count);
}

// Restores a nulled entry point however the test ends.
template <typename P> struct NulledEntryPoint {
    P& pointer;
    P saved;
    explicit NulledEntryPoint(P& p) : pointer(p), saved(p) { pointer = nullptr; }
    ~NulledEntryPoint() { pointer = saved; }
};

CLight* directLightFromTheViewer(COpenGL& gl) {
    CLight* light = gl.createLight(true);
    light->setType(CLight::Direct);
    light->setPosition(0, 0, 1);
    light->setDiffuse(1, 1, 1);
    light->setAmbient(0, 0, 0);
    light->setSpecular(0, 0, 0);
    return light;
}

// The picture of a material lit through a normal map whose left column
// faces the viewer and whose right column faces sideways.
void expectLitByTheNormalMap() {
    unsigned char lit[4], sideways[4];
    glReadPixels(16, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, lit);
    glReadPixels(48, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, sideways);
    EXPECT_NEAR(lit[0], 153, 3);
    EXPECT_NEAR(lit[1], 102, 3);
    EXPECT_NEAR(lit[2], 51, 3);
    EXPECT_LE(sideways[0], 3);
}

// A flat normal map: every texel (0, 0, 1).
const unsigned char flatNormals[32] = {128, 128, 255, 255, 128, 128, 255, 255, 128, 128, 255,
                                       255, 128, 128, 255, 255, 128, 128, 255, 255, 128, 128,
                                       255, 255, 128, 128, 255, 255, 128, 128, 255, 255};

} // namespace

TEST_F(MaterialRendererTest, GeneratedProgramsAreCachedAndSwitched) {
    const CGLTextureObject maps[] = {texture(Texture2D, CImage::ObjectNormal, flatNormals),
                                     texture(Texture2D)};
    // A clamp flag no other test uses keeps these keys new to the cache.
    CMaterialConfiguration first = drawMaterial(2);
    first.layers[1].flags = TMaterialLayer::ClampR;
    CMaterialConfiguration second = first;
    second.layers[1].combine = Decal;
    const unsigned cached = COpenGL::shader_cache.count;
    CGLRenderState& state = gl->render_state;

    draw(*gl, first, maps);
    CGLShaderObject* firstProgram = state.currentShader;
    ASSERT_NE(firstProgram, nullptr);
    EXPECT_EQ(CGLShaderObject::installed_object, firstProgram);
    EXPECT_EQ(COpenGL::shader_cache.count, cached + 1);
    EXPECT_FALSE(state.setup.changed);

    draw(*gl, second, maps);
    CGLShaderObject* secondProgram = state.currentShader;
    EXPECT_NE(secondProgram, firstProgram);
    EXPECT_EQ(CGLShaderObject::installed_object, secondProgram);
    EXPECT_EQ(COpenGL::shader_cache.count, cached + 2);

    const std::string log = readLog();
    draw(*gl, first, maps);
    EXPECT_EQ(state.currentShader, firstProgram);
    EXPECT_EQ(CGLShaderObject::installed_object, firstProgram);
    EXPECT_EQ(COpenGL::shader_cache.count, cached + 2);
    gl->renderExplict(GL_QUADS, 0, 4); // unchanged: nothing looked up or built
    EXPECT_EQ(readLog(), log);

    // The cache entry holds what it was built from.
    CStringBuffer key(1024);
    state.setup.updateSpecs(key);
    CGLShader* entry = nullptr;
    ASSERT_TRUE(COpenGL::shader_cache.query(key.toString(), entry));
    EXPECT_EQ(&entry->shaderObject, firstProgram);
    EXPECT_STREQ(entry->specification.c_str(), key.toString().c_str());
    ASSERT_EQ(entry->samplerLocations.length(), 2u);
    // Unlit, the normal map is sampled for nothing and the compiler drops it.
    EXPECT_EQ(entry->samplerLocations[0], -1);
    EXPECT_NE(entry->samplerLocations[1], -1);
    EXPECT_FALSE(entry->hasEta);
    EXPECT_NE(log.find("installing vertex shader\n"), std::string::npos);
    EXPECT_NE(log.find(entry->fragmentSource.c_str()), std::string::npos);
}

TEST_F(MaterialRendererTest, CoordinateGenerationSeparatesPrograms) {
    const CGLTextureObject maps[] = {texture(TextureCube, CImage::ObjectNormal, flatNormals)};
    CMaterialConfiguration fromVertices = drawMaterial(1);
    fromVertices.layers[0].flags = TMaterialLayer::CubeMapLayer;
    fromVertices.layers[0].coords = {3, 3};
    CMaterialConfiguration generated = fromVertices;
    generated.layers[0].coords = {0, 0};

    draw(*gl, fromVertices, maps);
    CGLShaderObject* first = gl->render_state.currentShader;
    ASSERT_NE(first, nullptr);
    draw(*gl, generated, maps);
    EXPECT_EQ(gl->render_state.setup.texgenMode[0], TexgenNormalMap);
    ASSERT_NE(gl->render_state.currentShader, nullptr);
    EXPECT_NE(gl->render_state.currentShader, first);
}

TEST_F(MaterialRendererTest, TheLightingSwitchRegeneratesOnTheNextDraw) {
    const CGLTextureObject maps[] = {texture(Texture2D, CImage::ObjectNormal, flatNormals)};
    directLightFromTheViewer(*gl);
    draw(*gl, drawMaterial(1), maps);
    CGLShaderObject* unlit = gl->render_state.currentShader;
    EXPECT_FALSE(gl->render_state.setup.lighting);

    gl->enableLighting();
    gl->renderExplict(GL_QUADS, 0, 8);
    EXPECT_TRUE(gl->render_state.setup.lighting);
    EXPECT_NE(gl->render_state.currentShader, unlit);

    gl->disableLighting();
    gl->renderExplict(GL_QUADS, 0, 8);
    EXPECT_EQ(gl->render_state.currentShader, unlit);
}

TEST_F(MaterialRendererTest, FixedFunctionPathUninstallsTheProgram) {
    const CGLTextureObject maps[] = {texture(Texture2D, CImage::ObjectNormal, flatNormals)};
    draw(*gl, drawMaterial(1), maps);
    ASSERT_NE(CGLShaderObject::installed_object, nullptr);
    draw(*gl, drawMaterial(1), nullptr); // no normal map
    EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
    EXPECT_EQ(gl->render_state.currentShader, nullptr);

    draw(*gl, drawMaterial(1), maps);
    ASSERT_NE(CGLShaderObject::installed_object, nullptr);
    {
        NulledEntryPoint<PFNGLCREATESHADEROBJECTARBPROC> noPrograms(OpenGLExtPointer::glCreateShaderObject);
        draw(*gl, drawMaterial(1), maps);
    }
    EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
    EXPECT_EQ(gl->render_state.currentShader, nullptr);
}

// The renderer's remembered program is installed again once nothing has it
// installed any more (taken out elsewhere, or its context ended and a new
// entry took its place): drawing never goes ahead without it.
TEST_F(MaterialRendererTest, AProgramNoLongerInstalledIsInstalledAgain) {
    const CGLTextureObject maps[] = {texture(Texture2D, CImage::ObjectNormal, flatNormals)};
    draw(*gl, drawMaterial(1), maps);
    CGLShaderObject* program = gl->render_state.currentShader;
    ASSERT_NE(program, nullptr);
    program->uninstall();
    draw(*gl, drawMaterial(1), maps);
    EXPECT_EQ(gl->render_state.currentShader, program);
    EXPECT_EQ(CGLShaderObject::installed_object, program);
    EXPECT_EQ(OpenGLExtPointer::glGetHandle(GL_PROGRAM_OBJECT_ARB), program->program);
}

TEST_F(MaterialRendererTest, AnUnsampledLayerIsLoggedNotShown) {
    const CGLTextureObject maps[] = {texture(Texture2D, CImage::ObjectNormal, flatNormals),
                                     texture(Texture2D)};
    CMaterialConfiguration m = drawMaterial(2);
    m.layers[1].combine = Replace;
    m.layers[1].flags = TMaterialLayer::ClampS | TMaterialLayer::ClampT; // a key of its own
    CGLShaderObject::enableFailureWarning();
    draw(*gl, m, maps);
    EXPECT_TRUE(Platform::capturedMessages().empty());
    EXPECT_TRUE(CGLShaderObject::warn_on_failure);
    EXPECT_NE(readLog().find("does not use sampler1"), std::string::npos) << readLog();
    EXPECT_NE(gl->render_state.currentShader, nullptr);
}

TEST_F(MaterialRendererTest, IndexSources) {
    const CMaterialConfiguration plain = drawMaterial(0);
    auto rightHalfOnly = [] {
        unsigned char left[4], right[4];
        glReadPixels(16, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
        glReadPixels(48, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
        return left[0] == 0 && right[0] == 255;
    };
    // Client indices: first counts indices.
    prepareFrame();
    draw(*gl, plain, nullptr, 4, 4);
    EXPECT_TRUE(rightHalfOnly());

    // An index buffer: first becomes a byte offset of four bytes per index.
    CGLIndexBufferObject indices;
    ASSERT_TRUE(gl->indexBufferObject(indices, allIndices, 8));
    prepareFrame();
    gl->bindMaterial(plain, nullptr);
    gl->bindVertices(halves, CGLVertexBufferObject(), 8, QUILL_LOCATION);
    gl->bindIndices(static_cast<const unsigned*>(nullptr), indices);
    ASSERT_TRUE(gl->render_state.indexBufferBound);
    gl->renderExplict(GL_QUADS, 4, 4);
    EXPECT_TRUE(rightHalfOnly());
    gl->discardObject(indices);

    // Without any index source nothing is read.
    COpenGL fresh;
    fresh.bindMaterial(plain, nullptr);
    EXPECT_EQ(thrownBy([&] { fresh.renderExplict(GL_QUADS, 0, 4); }).message, "no index source bound");
}

TEST_F(MaterialRendererTest, TheNormalMapDrivesTheLighting) {
    // Left column faces the viewer, right column faces sideways.
    const unsigned char normals[32] = {128, 128, 255, 255, 255, 128, 128, 255,
                                       128, 128, 255, 255, 255, 128, 128, 255};
    const CGLTextureObject maps[] = {texture(Texture2D, CImage::ObjectNormal, normals)};
    prepareFrame();
    directLightFromTheViewer(*gl);
    gl->enableLighting();
    draw(*gl, drawMaterial(1), maps);
    ASSERT_NE(gl->render_state.currentShader, nullptr);
    expectLitByTheNormalMap();
}

// With the normal-map layer switched off, the generated program lights by
// the vertex normal and combines the other layers by their texture
// environments, so both paths draw the same picture where the combination
// does not depend on the lit colour: modulation always, decals unlit.
TEST_F(MaterialRendererTest, BothPathsDrawTheSamePicture) {
    const unsigned char colours[32] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 200, 100, 50, 64};
    const CGLTextureObject layers[] = {texture(Texture2D, CImage::ObjectNormal, flatNormals),
                                       texture(Texture2D, CImage::Color, colours)};
    directLightFromTheViewer(*gl);
    const struct {
        unsigned combine;
        bool lighting;
    } cases[] = {{Modulate, false}, {Modulate, true}, {Decal, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.combine) + (c.lighting ? " lit" : " unlit"));
        CMaterialConfiguration m = drawMaterial(2);
        m.layers[0].flags = TMaterialLayer::LayerOff;
        m.layers[1].combine = c.combine;
        if (c.lighting)
            gl->enableLighting();
        else
            gl->disableLighting();

        std::vector<unsigned char> generated(64 * 64 * 4), fixed(64 * 64 * 4);
        prepareFrame();
        draw(*gl, m, layers);
        ASSERT_NE(gl->render_state.currentShader, nullptr);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, generated.data());
        {
            NulledEntryPoint<PFNGLCREATESHADEROBJECTARBPROC> noPrograms(
                OpenGLExtPointer::glCreateShaderObject);
            prepareFrame();
            draw(*gl, m, layers);
            ASSERT_EQ(gl->render_state.currentShader, nullptr);
            glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, fixed.data());
        }
        int worst = 0;
        for (unsigned i = 0; i < generated.size(); ++i)
            if (i % 4 != 3)
                worst = std::max(worst, std::abs(int(generated[i]) - int(fixed[i])));
        EXPECT_LE(worst, 3);
        // Not a blank picture: the quadrants differ.
        EXPECT_NE(std::vector<unsigned char>(generated.begin(), generated.begin() + 3),
                  std::vector<unsigned char>(generated.end() - 4, generated.end() - 1));
    }
}

// A cached program that cannot be installed is not remembered as current,
// so unbinding everything afterwards does not take out a program that is
// not installed (which would end the process).
TEST_F(MaterialRendererTest, AProgramThatCannotBeInstalledIsNotRemembered) {
    const CGLTextureObject maps[] = {texture(Texture2D, CImage::ObjectNormal, flatNormals)};
    draw(*gl, drawMaterial(1), maps);
    ASSERT_NE(CGLShaderObject::installed_object, nullptr);

    CMaterialConfiguration broken = drawMaterial(1);
    broken.layers[0].flags = TMaterialLayer::ClampS | TMaterialLayer::ClampR; // a key of its own
    gl->bindMaterial(broken, maps);
    CStringBuffer key(1024);
    gl->render_state.setup.updateSpecs(key);
    CGLShader* entry = nullptr;
    ASSERT_FALSE(COpenGL::shader_cache.query(key.toString(), entry));
    entry = new CGLShader; // no program: installing it fails
    entry->specification = key.toString();
    entry->samplerLocations.resize(1);
    entry->samplerLocations[0] = -1;
    COpenGL::shader_cache.set(key.toString(), entry);

    gl->bindVertices(halves, CGLVertexBufferObject(), 8, QUILL_LOCATION);
    gl->bindIndices(allIndices, CGLIndexBufferObject());
    gl->renderExplict(GL_QUADS, 0, 8);
    EXPECT_EQ(gl->render_state.currentShader, nullptr);
    EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
    gl->unbindAll();
    EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
}

// A program that does not build is reported with its log; its entry stays
// cached, and the next draw of that setup is refused by the layer check.
TEST_F(MaterialRendererTest, AProgramThatDoesNotBuild) {
    const CGLTextureObject maps[] = {texture(Texture2D, CImage::ObjectNormal, flatNormals)};
    CMaterialConfiguration m = drawMaterial(1);
    m.layers[0].flags = TMaterialLayer::ClampT | TMaterialLayer::ClampR; // a key of its own
    gl->bindMaterial(m, maps);
    // A normal map on a unit beyond the bound ones samples an undeclared
    // sampler.
    gl->render_state.setup.id = 1;
    gl->render_state.setup.textureType[1] = Texture2D;
    gl->bindVertices(halves, CGLVertexBufferObject(), 8, QUILL_LOCATION);
    gl->bindIndices(allIndices, CGLIndexBufferObject());

    auto thrown = thrownBy([&] { gl->renderExplict(GL_QUADS, 0, 8); });
    ASSERT_TRUE(thrown.thrown);
    EXPECT_EQ(thrown.function, "renderExplict");
    EXPECT_NE(thrown.message.find("sampler1"), std::string::npos) << thrown.message;

    thrown = thrownBy([&] { gl->renderExplict(GL_QUADS, 0, 8); });
    EXPECT_EQ(
        thrown.message.rfind("layer mismatch. shader requires 0 bound layers but current is 1\nid is '1&", 0),
        0u)
        << thrown.message;
    EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
}

// ---- Programs and the contexts that share them --------------------------------

namespace {

// Left column faces the viewer, right column faces sideways.
const unsigned char leftFacing[32] = {128, 128, 255, 255, 255, 128, 128, 255,
                                      128, 128, 255, 255, 255, 128, 128, 255};

// A renderer on a context of a share group of its own, lit by a direct light
// from the viewer, with a normal map of that context.
struct ContextOfItsOwn {
    COpenGL renderer;
    CGLTextureObject map;

    explicit ContextOfItsOwn(Platform::GLDevice device) {
        directLightFromTheViewer(renderer);
        start(device);
    }

    void start(Platform::GLDevice device) {
        ASSERT_NE(Platform::createGLContext(device, nullptr), nullptr);
        renderer.adoptCurrentContext();
        renderer.initDefaultExtensions();
        COpenGL::initGL();
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, leftFacing);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        map.gl_name = name;
        map.type = Texture2D;
        map.content_type = CImage::ObjectNormal;
    }

    bool makeCurrent() { return renderer.linkCallingThread(); }

    // Draws the material lit; the program in use must be a linked program of
    // this context that lights by the normal map (the vertex normals would
    // light the right half as well).
    void drawAndCheck(const CMaterialConfiguration& m) {
        prepareFrame();
        renderer.enableLighting();
        renderer.updateLighting(true);
        draw(renderer, m, &map);
        CGLShaderObject* program = renderer.render_state.currentShader;
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(linkedProgram(program->program)) << program->program;
        EXPECT_EQ(OpenGLExtPointer::glGetHandle(GL_PROGRAM_OBJECT_ARB), program->program);
        expectLitByTheNormalMap();
    }
};

// A linked program of the current context that draws green; it goes with
// the context.
void makeGreenProgram() {
    const char* vertex = "void main() { gl_Position = ftransform(); }";
    const char* fragment = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";
    const GLhandleARB program = OpenGLExtPointer::glCreateProgramObject();
    for (GLenum type : {GLenum(GL_VERTEX_SHADER_ARB), GLenum(GL_FRAGMENT_SHADER_ARB)}) {
        const GLhandleARB shader = OpenGLExtPointer::glCreateShaderObject(type);
        const char* text = type == GL_VERTEX_SHADER_ARB ? vertex : fragment;
        OpenGLExtPointer::glShaderSource(shader, 1, &text, nullptr);
        OpenGLExtPointer::glCompileShader(shader);
        OpenGLExtPointer::glAttachObject(program, shader);
    }
    OpenGLExtPointer::glLinkProgram(program);
    EXPECT_TRUE(linkedProgram(program));
}

} // namespace

// A program ends with the last context sharing it: the same renderer in a
// later context with the same set-up gets one of that context; and while two
// unrelated contexts live, each draws with its own.
TEST_F(MaterialRendererTest, ProgramsEndWithTheLastContextSharingThem) {
    CMaterialConfiguration m = drawMaterial(1);
    m.layers[0].flags = TMaterialLayer::ClampS | TMaterialLayer::ClampT | TMaterialLayer::ClampR;
    const unsigned before = COpenGL::shader_cache.count;

    ContextOfItsOwn first(device);
    first.drawAndCheck(m);
    EXPECT_EQ(COpenGL::shader_cache.count, before + 1);
    first.renderer.destroyContext();
    EXPECT_EQ(COpenGL::shader_cache.count, before);
    EXPECT_EQ(CGLShaderObject::installed_object, nullptr) << "a program of an ended context";

    first.start(device);
    // The new context's own program, likely under the name the ended one had.
    makeGreenProgram();
    first.drawAndCheck(m);
    CGLShaderObject* program = first.renderer.render_state.currentShader;
    first.renderer.unbindAll();

    ContextOfItsOwn other(device);
    other.drawAndCheck(m);
    EXPECT_NE(other.renderer.render_state.currentShader, program);
    other.renderer.unbindAll();
    ASSERT_TRUE(first.makeCurrent());
    first.drawAndCheck(m);
    EXPECT_EQ(first.renderer.render_state.currentShader, program);
    first.renderer.unbindAll();

    // The other context keeps its program when the first one ends.
    first.renderer.destroyContext();
    ASSERT_TRUE(other.makeCurrent());
    other.drawAndCheck(m);
    other.renderer.unbindAll();
    other.renderer.destroyContext();
    EXPECT_EQ(COpenGL::shader_cache.count, before);
    ASSERT_TRUE(Platform::makeGLCurrent(device, context));
}

// The group of the program in use ends on another thread, which takes the
// program's cache entry with it. The renderer lets that program go at its
// next draw or unbinding, and never uses the ended entry again.
TEST_F(MaterialRendererTest, ProgramsOfAGroupEndingOnAnotherThreadAreLetGo) {
    CMaterialConfiguration m = drawMaterial(1);
    m.layers[0].flags = TMaterialLayer::ClampS | TMaterialLayer::ClampT | TMaterialLayer::ClampR;
    const unsigned before = COpenGL::shader_cache.count;
    for (bool drawing : {true, false}) {
        SCOPED_TRACE(drawing ? "drawing again" : "unbinding");
        ContextOfItsOwn first(device);
        first.drawAndCheck(m);
        ASSERT_NE(CGLShaderObject::installed_object, nullptr);
        ASSERT_TRUE(Platform::makeGLCurrent(device, context));
        std::thread([&] { first.renderer.destroyContext(); }).join();
        EXPECT_EQ(COpenGL::shader_cache.count, before);

        if (drawing) {
            first.start(device);
            first.drawAndCheck(m);
        }
        first.renderer.unbindAll();
        EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
        first.renderer.destroyContext();
        ASSERT_TRUE(Platform::makeGLCurrent(device, context));
    }
    EXPECT_EQ(COpenGL::shader_cache.count, before);
}

// The group of the program in use ends on another thread right before the
// renderer takes that program out, after the renderer last looked at it:
// the program, gone with its cache entry, is never touched, and the
// renderer forgets it, when unbinding and when drawing with another
// program or with none.
TEST_F(MaterialRendererTest, AGroupEndingAsItsProgramIsTakenOutLeavesThatProgramAlone) {
    CMaterialConfiguration m = drawMaterial(1);
    m.layers[0].flags = TMaterialLayer::ClampS | TMaterialLayer::ClampT | TMaterialLayer::ClampR;
    const CGLTextureObject here = texture(Texture2D, CImage::ObjectNormal, flatNormals);
    using Call = void (*)(COpenGL&, const CMaterialConfiguration&, const CGLTextureObject&);
    const struct {
        const char* call;
        Call run;
        bool programAfter;
    } calls[] = {
        {"unbinding",
         [](COpenGL& r, const CMaterialConfiguration&, const CGLTextureObject&) { r.unbindAll(); }, false},
        {"drawing with another program",
         [](COpenGL& r, const CMaterialConfiguration& m, const CGLTextureObject& map) { draw(r, m, &map); },
         true},
        {"drawing without a program",
         [](COpenGL& r, const CMaterialConfiguration& m, const CGLTextureObject&) { draw(r, m, nullptr); },
         false},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.call);
        ContextOfItsOwn first(device);
        first.drawAndCheck(m);
        ASSERT_NE(CGLShaderObject::installed_object, nullptr);
        ASSERT_TRUE(Platform::makeGLCurrent(device, context));
        bool ended = false;
        runBeforeNextUninstall([&] {
            std::thread([&] { first.renderer.destroyContext(); }).join();
            ended = true;
        });
        c.run(first.renderer, m, here);
        runBeforeNextUninstall(nullptr);
        EXPECT_TRUE(ended) << "the group ended inside the call";
        CGLShaderObject* now = first.renderer.render_state.currentShader;
        if (c.programAfter) {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(CGLShaderObject::installed_object, now);
            EXPECT_EQ(OpenGLExtPointer::glGetHandle(GL_PROGRAM_OBJECT_ARB), now->program);
            first.renderer.unbindAll();
        } else {
            EXPECT_EQ(now, nullptr);
        }
        EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
    }
}
