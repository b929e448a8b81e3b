// Template parts that need a current GL context: reading the light state,
// and compiling assembled sources on the driver.

#include "engine/gl/block_template.h"
#include "engine/gl/extensions.h"
#include "support/gl_context.h"

#include <string>
#include <vector>

using namespace Engine;

namespace {

class TemplateGLTest : public GLContextTest {
protected:
    void SetUp() override {
        GLContextTest::SetUp();
        gl_extensions.initialize(device);
        ASSERT_TRUE(gl_extensions.init(0x40));
    }
    void TearDown() override {
        for (int i = 0; i < 8; ++i)
            glDisable(GLenum(GL_LIGHT0 + i));
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
    }

    // The compile log, or "" when the vertex shader compiled.
    static std::string compileVertex(const CString& source) {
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

std::vector<int> lightsOf(CGLTemplateStatus& status) {
    std::vector<int> out;
    for (unsigned i = 0; i < status.lightCount(); ++i)
        out.push_back(status.lightType(i));
    return out;
}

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
    status.redetect();
    EXPECT_TRUE(lightsOf(status).empty());
    EXPECT_FALSE(status.isLighting());
    EXPECT_EQ(status.value(1), 1);
    EXPECT_EQ(status.value(2), 0);

    glEnable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_LIGHT1);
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
    EXPECT_EQ(lightsOf(status), (std::vector<int>{0, 0, 3, 0, 2, 1, 0, 0}));
    EXPECT_TRUE(status.isLighting());
    EXPECT_EQ(status.value(1), 0);
    EXPECT_EQ(status.value(2), 1);
    CArray<int>& key = status.getKey();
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
    ASSERT_TRUE(block.scan(lightingTemplate, log, offset)) << log.toString().c_str();
    status.setLighting(true);
    for (CLightTypes::Type t : types)
        for (unsigned count = 1; count <= 8; ++count) {
            status.setLights(count, t, t, t, t, t, t, t, t);
            EXPECT_EQ(compileVertex(block.assemble()), "") << "type " << t << " count " << count;
        }
    status.setLights(8, CLightTypes::Spot, CLightTypes::Disabled, CLightTypes::Omni, CLightTypes::Direct,
                     CLightTypes::Spot, CLightTypes::Omni, CLightTypes::Disabled, CLightTypes::Direct);
    EXPECT_EQ(compileVertex(block.assemble()), "");
    status.setLighting(false);
    EXPECT_EQ(compileVertex(block.assemble()), "");
}
