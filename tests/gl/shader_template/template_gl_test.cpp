// Template parts that need a current GL context: reading the light state,
// and compiling assembled sources on the driver.

#include "engine/gl/block_template.h"
#include "engine/gl/extensions.h"
#include "engine/gl/shader_template.h"
#include "support/gl_context.h"

#include <string>
#include <vector>

using namespace Engine;

namespace {

// Sets up the shared extension registry for the fixture's device. It skips that step when the base
// setup already failed fatally, since there would be no context to query.
class TemplateGLTest : public GLContextTest {
protected:
    void SetUp() override {
        GLContextTest::SetUp();
        if (HasFatalFailure())
            return;
        gl_extensions.initialize(device);
        ASSERT_TRUE(gl_extensions.init(0x40));
    }
    void TearDown() override {
        // Switches off all eight fixed lights, lighting and fog, which the tests below turn on.
        for (int i = 0; i < 8; ++i)
            glDisable(GLenum(GL_LIGHT0 + i));
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
    }

    // The compile log, or "" when the vertex shader compiled.
    static std::string compileVertex(const CString& source) {
        // Creates, compiles and deletes a throwaway vertex shader object. On failure it returns
        // the driver's log, up to 4096 bytes, followed by the source, so a failed expectation
        // shows both.
        const GLhandleARB shader = OpenGLExtPointer::glCreateShaderObject(GL_VERTEX_SHADER_ARB);
        const char* text = source.c_str();
        OpenGLExtPointer::glShaderSource(shader, 1, &text, nullptr);
        OpenGLExtPointer::glCompileShader(shader);
        GLint compiled = 0;
        OpenGLExtPointer::glGetObjectParameteriv(shader, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
        char log[4096] = "";
        OpenGLExtPointer::glGetInfoLog(shader, sizeof log, nullptr, log);
        OpenGLExtPointer::glDeleteObject(shader);
        return compiled ? std::string() : std::string(log) + "\n" + source.c_str();
    }
};

// The light type of each light slot, in slot order, as plain ints.
std::vector<int> lightsOf(CGLTemplateStatus& status) {
    std::vector<int> out;
    for (unsigned i = 0; i < status.lightCount(); ++i)
        out.push_back(status.lightType(i));
    return out;
}

// None of shade, customShade, spotLight, directLight or omniLight is declared here, so this source
// compiles only if assembly supplies them. The "#light <I>" block is repeated for the lights, with
// <I> replaced.
const char* lightingTemplate = R"(#version 120
// every generated function, and a loop over the lights
varying vec4 color;
void main()
{
	vec3 n = normalize(gl_NormalMatrix * gl_Normal);
	vec3 p = (gl_ModelViewMatrix * gl_Vertex).xyz;
	vec3 r = reflect(normalize(p), n);
	color = shade(p, n, r) + customShade(p, n, r, vec3(0.1), vec3(0.5), vec3(1.0));
	#light <I>
	color += spotLight(<I>, p, n, r) + directLight(<I>, p, n, r) + omniLight(<I>, p, n, r);
	#endlight
	gl_Position = ftransform();
}
)";

} // namespace

TEST_F(TemplateGLTest, RedetectReadsLightsFogAndLighting) {
    CGLTemplateStatus status;
    status.setLights(1, CLightTypes::Spot);
    glEnable(GL_LIGHT1);
    glEnable(GL_FOG);
    // With GL_LIGHTING off, redetect reports no lights at all, even though LIGHT1 is on and a spot
    // light was set before. It records fog as 1 and lighting as 0.
    status.redetect();
    EXPECT_TRUE(lightsOf(status).empty());
    EXPECT_FALSE(status.isLighting());
    EXPECT_EQ(status.value(1), 1);
    EXPECT_EQ(status.value(2), 0);

    glEnable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_LIGHT1);
    // A w of 1 makes a positioned light, and a w of 0 makes a directional one.
    const GLfloat point[4] = {1, 2, 3, 1};
    const GLfloat direction[4] = {0, 0, 1, 0};
    glEnable(GL_LIGHT2);
    glLightfv(GL_LIGHT2, GL_POSITION, point);
    glLightf(GL_LIGHT2, GL_SPOT_CUTOFF, 45);
    glEnable(GL_LIGHT4);
    glLightfv(GL_LIGHT4, GL_POSITION, point);
    glLightf(GL_LIGHT4, GL_SPOT_CUTOFF, 180);
    // A direction wins over a spot cutoff.
    glEnable(GL_LIGHT5);
    glLightfv(GL_LIGHT5, GL_POSITION, direction);
    glLightf(GL_LIGHT5, GL_SPOT_CUTOFF, 30);
    status.redetect();
    // Slot 2 is positioned with a 45° cutoff and gives spot (3). Slot 4 has a cutoff of 180 and
    // gives omni (2). Slot 5 is directional and gives direct (1). Disabled slots give 0.
    EXPECT_EQ(lightsOf(status), (std::vector<int>{0, 0, 3, 0, 2, 1, 0, 0}));
    EXPECT_TRUE(status.isLighting());
    EXPECT_EQ(status.value(1), 0);
    EXPECT_EQ(status.value(2), 1);
    CArray<int>& key = status.getKey();
    // Eight light slots come first, then the fog and lighting variables. key[2] is slot 2's spot,
    // and key[9] is the lighting variable.
    ASSERT_EQ(key.length(), 10u);
    EXPECT_EQ(key[2], 3);
    EXPECT_EQ(key[9], 1);
}

TEST_F(TemplateGLTest, AssembledLightingCompilesForEveryLightMix) {
    const CLightTypes::Type types[] = {CLightTypes::Direct, CLightTypes::Omni, CLightTypes::Spot};
    CGLTemplateStatus status;
    CGLBlockTemplate block(&status);
    CStringBuffer log;
    unsigned offset = 0;
    // Scans the whole template once. Each assemble call below then reads the status as it stands
    // at that moment.
    ASSERT_TRUE(block.scan(lightingTemplate, log, offset)) << log.toString().c_str();
    status.setLighting(true);
    for (CLightTypes::Type t : types)
        for (unsigned count = 1; count <= 8; ++count) {
            // Every light in use gets the same type, for counts 1 to 8 of each of the three types.
            status.setLights(count, t, t, t, t, t, t, t, t);
            EXPECT_EQ(compileVertex(block.assemble()), "") << "type " << t << " count " << count;
        }
    // A mix of all four types, including disabled slots, in all eight slots.
    status.setLights(8, CLightTypes::Spot, CLightTypes::Disabled, CLightTypes::Omni, CLightTypes::Direct,
                     CLightTypes::Spot, CLightTypes::Omni, CLightTypes::Disabled, CLightTypes::Direct);
    EXPECT_EQ(compileVertex(block.assemble()), "");
    status.setLighting(false);
    // The same block must also compile once the lighting flag is off.
    EXPECT_EQ(compileVertex(block.assemble()), "");
}

namespace {

// The "#if fog" and "#light" parts make the assembled source differ by status, and the uniforms
// tex and scale serve the predefined-uniform tests.
const char* cachedVertex = R"(#version 120
uniform int tex;
uniform float scale;
void main()
{
	gl_FrontColor = vec4(float(tex) * scale);
#if fog
	gl_Position = ftransform() * 2.0;
#else
	gl_Position = ftransform();
#endif
#light <I>
	gl_FrontColor += gl_LightSource[<I>].diffuse;
#endlight
}
)";

const char* plainFragment = "void main() { gl_FragColor = gl_Color; }";

// True while the GL still knows the program handle.
bool programExists(unsigned handle) {
    // Clears errors still pending so that only the query's own error is tested. The query fails
    // when the name is not a program object.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint deleted = 0;
    OpenGLExtPointer::glGetObjectParameteriv(handle, GL_OBJECT_DELETE_STATUS_ARB, &deleted);
    return glGetError() == GL_NO_ERROR;
}

float uniformValue(CGLShaderObject* object, const char* name) {
    // Starts at -1 so that a value never written stays visible as -1 and is not mistaken for 0.
    float value[16] = {-1};
    EXPECT_TRUE(object->getContent(OpenGLExtPointer::glGetUniformLocation(object->program, name), value));
    return value[0];
}

} // namespace

TEST_F(TemplateGLTest, CacheKeepsOneProgramPerStatus) {
    CGLShaderTemplate t;
    ASSERT_TRUE(t.load("", cachedVertex, plainFragment, "", 4, 5, 12)) << t.report().c_str();
    // Empties the loading log, so the empty-report check further down sees only what the builds
    // logged.
    t.report();
    bool built = false;
    CGLShaderObject* plain = t.buildShader(&built);
    ASSERT_NE(plain, nullptr) << t.report().c_str();
    EXPECT_TRUE(built);
    // Asking again with the same status returns the cached object and builds nothing.
    EXPECT_EQ(t.buildShader(&built), plain);
    EXPECT_FALSE(built);

    t.getStatus().setLights(2, CLightTypes::Omni, CLightTypes::Spot);
    CGLShaderObject* lit = t.buildShader(&built);
    ASSERT_NE(lit, nullptr) << t.report().c_str();
    EXPECT_TRUE(built);
    EXPECT_NE(lit, plain);

    // Zero lights gives the same key as the first build, so the cached plain program comes back.
    t.getStatus().setLights(0);
    EXPECT_EQ(t.buildShader(&built), plain);
    EXPECT_FALSE(built);
    t.getStatus().setByName("fog", 1);
    CGLShaderObject* fogged = t.buildShader(&built);
    EXPECT_TRUE(built);
    EXPECT_NE(fogged, plain);
    EXPECT_EQ(t.report().Length(), 0u) << "a successful build logs nothing";
    // The names are copied before clear so that they can still be queried afterwards.
    const unsigned programs[] = {plain->program, lit->program, fogged->program};
    for (unsigned program : programs)
        EXPECT_TRUE(programExists(program));
    t.clear();
    for (unsigned program : programs)
        EXPECT_FALSE(programExists(program));
    // clear also unloads the template, so nothing can be built until the next load.
    EXPECT_EQ(t.buildShader(&built), nullptr); // cleared: nothing loaded
}

TEST_F(TemplateGLTest, FailedBuildIsLoggedAndTriedAgain) {
    CGLShaderTemplate t;
    ASSERT_TRUE(t.load("", "void main() { gl_Position = undefinedCall(); }", plainFragment, "", 4, 5, 12));
    // Empties the loading log, so first below holds only what the failed build wrote.
    t.report();
    bool built = true;
    EXPECT_EQ(t.buildShader(&built), nullptr);
    EXPECT_FALSE(built);
    const CString first = t.report();
    EXPECT_NE(first.Length(), 0u);
    // The failure is not cached: the second call compiles again and logs the same text.
    EXPECT_EQ(t.buildShader(&built), nullptr);
    // Both failed builds must have logged exactly the same text.
    EXPECT_EQ(t.report(), first);
}

TEST_F(TemplateGLTest, PredefinedUniformsReachProgramsBuiltAfterLoading) {
    CGLShaderTemplate t;
    t.predefineUniformi("tex", 7); // dropped by the load
    ASSERT_TRUE(t.load("", cachedVertex, plainFragment, "", 4, 5, 12));
    CGLShaderObject* before = t.buildShader();
    ASSERT_NE(before, nullptr) << t.report().c_str();
    // The program was built after the load and before any predefinition, so tex still has GLSL's
    // default of 0.
    EXPECT_EQ(uniformValue(before, "tex"), 0.f);

    t.predefineUniformi("tex", 1);
    // A repeated name keeps its last value, 3.
    t.predefineUniformi("tex", 3);
    t.predefineUniformf("scale", 2.5f);
    // A name the program lacks does not make the build fail.
    t.predefineUniformi("absent", 9);
    CGLShaderObject other;
    ASSERT_TRUE(other.load("", "void main() { gl_Position = ftransform(); }", plainFragment, "", 4, 5, 12));
    // Installs a different program, to check that building restores it afterwards.
    ASSERT_TRUE(other.install());
    // Changing the lights gives a new key, so a program is really built here and the cached one is
    // not handed back.
    t.getStatus().setLights(1, CLightTypes::Direct);
    CGLShaderObject* after = t.buildShader();
    ASSERT_NE(after, nullptr) << t.report().c_str();
    // The program current before the build is current again.
    EXPECT_EQ(OpenGLExtPointer::glGetHandle(GL_PROGRAM_OBJECT_ARB), other.program);
    other.uninstall();
    EXPECT_EQ(uniformValue(after, "tex"), 3.f);
    EXPECT_EQ(uniformValue(after, "scale"), 2.5f);
    // Programs already cached are not updated.
    EXPECT_EQ(uniformValue(before, "tex"), 0.f);
}

namespace {

const char* greenVertex = "void main() { gl_Position = ftransform(); }";
const char* greenFragment = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";

// Draws the viewport full with the program and reads the centre's red.
int drawnRed(CGLShaderObject& program) {
    // A 64 by 64 viewport, cleared to black. The quad covers all of clip space, and pixel (32, 32)
    // is read from its centre.
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(program.install()) << program.report().c_str();
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    // Uninstalls only when this program is the one installed, so a failed install never uninstalls
    // another program.
    if (CGLShaderObject::installed_object == &program)
        program.uninstall();
    unsigned char rgba[4] = {};
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return rgba[0];
}

} // namespace

// Programs belong to the contexts that share them: after the last one ends,
// the same status builds a program of the new context; a context of another
// share group alive at the same time gets one of its own; and clearing
// deletes no name of a context that did not make the program.
TEST_F(TemplateGLTest, ProgramsStayWithTheContextsThatShareThem) {
    CGLShaderTemplate t;
    ASSERT_TRUE(t.load("", cachedVertex, plainFragment, "", 4, 5, 12)) << t.report().c_str();
    t.predefineUniformi("tex", 1);
    t.predefineUniformf("scale", 0.5f); // grey where the program draws
    bool built = false;

    // Builds in a fresh context and then deletes that context, which takes the context's program
    // with it.
    ASSERT_NE(Platform::createGLContext(device, nullptr), nullptr);
    ASSERT_NE(t.buildShader(&built), nullptr) << t.report().c_str();
    ASSERT_TRUE(Platform::deleteGLContext(Platform::currentGLContext()));

    Platform::GLContext second = Platform::createGLContext(device, nullptr);
    ASSERT_NE(second, nullptr);
    // The new context's own program, likely under the name the ended one had.
    CGLShaderObject green;
    // green is loaded first, so it may take over the name the ended context's program had.
    ASSERT_TRUE(green.load("", greenVertex, greenFragment, "", 4, 5, 12));
    CGLShaderObject* program = t.buildShader(&built);
    ASSERT_NE(program, nullptr) << t.report().c_str();
    EXPECT_TRUE(built);
    EXPECT_TRUE(linkedProgram(program->program));
    EXPECT_NE(program->program, green.program);
    // tex 1 times scale 0.5 gives 0.5 in each channel, about 128 of 255, with a margin of 2 for
    // rounding.
    EXPECT_NEAR(drawnRed(*program), 128, 2);

    Platform::GLContext third = Platform::createGLContext(device, nullptr);
    ASSERT_NE(third, nullptr);
    // A program of this context under the number the second one's has here.
    unsigned bystander = 0;
    // Creates programs in the third context until one gets the same number as the second context's
    // program, giving up after 1000.
    for (int made = 0; bystander < program->program && made < 1000; ++made)
        bystander = OpenGLExtPointer::glCreateProgramObject();
    ASSERT_EQ(bystander, program->program);
    // Although a program under that number exists here, the third context still gets a program
    // built for itself.
    CGLShaderObject* own = t.buildShader(&built);
    ASSERT_NE(own, nullptr) << t.report().c_str();
    EXPECT_TRUE(built);
    EXPECT_NE(own, program);
    EXPECT_TRUE(linkedProgram(own->program));
    EXPECT_NEAR(drawnRed(*own), 128, 2);

    ASSERT_TRUE(Platform::makeGLCurrent(device, second));
    // Back in the second context, its cached program is returned and nothing is built.
    EXPECT_EQ(t.buildShader(&built), program);
    EXPECT_FALSE(built);
    EXPECT_NEAR(drawnRed(*program), 128, 2);

    // Cleared in the third context: its own program goes, the second's
    // stays with the second.
    ASSERT_TRUE(Platform::makeGLCurrent(device, third));
    // The names are saved before clear so they can be checked after it.
    const unsigned ownName = own->program, secondName = program->program;
    t.clear();
    // The bystander shares its number with the second context's program, and it must survive the
    // clear.
    EXPECT_TRUE(programExists(bystander));
    EXPECT_FALSE(programExists(ownName));
    ASSERT_TRUE(Platform::makeGLCurrent(device, second));
    EXPECT_TRUE(linkedProgram(secondName));

    // Frees green in the second context, where it was made, before the contexts are deleted. The
    // fixture's own context is made current again at the end.
    green.clear();
    EXPECT_TRUE(Platform::deleteGLContext(third));
    EXPECT_TRUE(Platform::deleteGLContext(second));
    ASSERT_TRUE(Platform::makeGLCurrent(device, context));
}
