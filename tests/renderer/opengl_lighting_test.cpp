/*
 * Checks the renderer's lights on the live context: how enabled lights take device slots, how
 * light types and the modelview reach the GL light parameters, how light scenes switch sets of
 * lights, and what verbose mode writes to opengl.log. Results are read straight back from GL
 * through lightValue. Each test calls resetLighting before it ends so no light stays active for
 * the next.
 */
#include "opengl_fixture.h"
#include "renderer_test_support.h"

#include <array>
#include <string>

using Engine::CLight;
using Engine::COpenGL;

namespace {

// Fills with -7 first so components GL did not write stay visible; scalar parameters fill only
// element 0.
std::array<float, 4> lightValue(unsigned gl, GLenum what) {
    std::array<float, 4> v{-7, -7, -7, -7};
    glGetLightfv(GL_LIGHT0 + gl, what, v.data());
    return v;
}

} // namespace

TEST_F(OpenGLTest, ActiveLightsFillTheDeviceSlotsAndCloseGapsOnDisable) {
    ASSERT_EQ(gl.render_state.setup.lights.length(), 8u) << "llvmpipe offers 8 lights";
    CLight* lights[9];
    for (int i = 0; i < 9; ++i) {
        lights[i] = gl.createLight(false);
        lights[i]->setDiffuse(i / 10.f, 0, 0);
        lights[i]->enable();
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(COpenGL::getIndexOf(lights[i]), i);
    // The ninth enabled light gets no slot and reports -1.
    EXPECT_EQ(COpenGL::getIndexOf(lights[8]), -1) << "no slot is left";
    EXPECT_EQ(gl.render_state.setup.lightCount, 8u);

    // Disabling the first moves every other down one slot, parameters and all.
    gl.render_state.setup.changed = false;
    // 7 lights stay active in slots 0 to 6, so slot 6 stays on and slot 7 goes off, and light 1's
    // diffuse of 0.1 moves to slot 0.
    lights[0]->disable();
    EXPECT_EQ(COpenGL::getIndexOf(lights[0]), -1);
    EXPECT_EQ(COpenGL::getIndexOf(lights[1]), 0);
    EXPECT_EQ(COpenGL::getIndexOf(lights[2]), 1);
    EXPECT_FLOAT_EQ(lightValue(0, GL_DIFFUSE)[0], 0.1f);
    EXPECT_FLOAT_EQ(lightValue(1, GL_DIFFUSE)[0], 0.2f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT6));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT7));
    EXPECT_TRUE(gl.render_state.setup.changed);

    // Enabling an active light again does not give it a second slot.
    gl.enableLight(lights[1]);
    EXPECT_EQ(gl.render_state.setup.lightCount, 7u);

    // A light that claims a slot beyond the active ones is a broken state.
    COpenGL::setIndexOf(lights[8], 7);
    auto broken = RendererTest::thrownBy([&] { gl.disableLight(lights[8]); });
    EXPECT_EQ(broken.message, "invalid state");
    // Index set back to unsigned -1, the no-slot mark, before resetLighting.
    COpenGL::setIndexOf(lights[8], static_cast<unsigned>(-1));
    gl.resetLighting();
    EXPECT_EQ(gl.render_state.setup.lightCount, 0u);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

TEST_F(OpenGLTest, LightTypesSendTheirPositionAndSpotParameters) {
    gl.enableLighting();
    CLight* direct = gl.createLight(true);
    direct->setType(CLight::Direct).setPosition(0, 1, 0);
    CLight* omni = gl.createLight(true);
    omni->setType(CLight::Omni).setPosition(0, 1, 0);
    CLight* spot = gl.createLight(true);
    spot->setType(CLight::Spot).setPosition(1, 2, 3);
    spot->setSpotCutoff(30).setSpotExponent(5).setSpotDirection(0, 0, -1);
    spot->setAttenuation(1, 0.5f, 0.25f);

    // A direct light is sent with w 0, as a direction; omni and spot lights with w 1, as a point,
    // and omni gets cutoff 180.
    EXPECT_EQ(lightValue(0, GL_POSITION), (std::array<float, 4>{0, 1, 0, 0}));
    EXPECT_EQ(lightValue(1, GL_POSITION), (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(lightValue(1, GL_SPOT_CUTOFF)[0], 180);
    EXPECT_EQ(lightValue(2, GL_POSITION), (std::array<float, 4>{1, 2, 3, 1}));
    EXPECT_FLOAT_EQ(lightValue(2, GL_SPOT_CUTOFF)[0], 30);
    EXPECT_FLOAT_EQ(lightValue(2, GL_SPOT_EXPONENT)[0], 5);
    EXPECT_FLOAT_EQ(lightValue(2, GL_SPOT_DIRECTION)[2], -1);
    EXPECT_FLOAT_EQ(lightValue(2, GL_LINEAR_ATTENUATION)[0], 0.5f);
    EXPECT_FLOAT_EQ(lightValue(2, GL_QUADRATIC_ATTENUATION)[0], 0.25f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    gl.disableLighting();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    gl.resetLighting();
}

TEST_F(OpenGLTest, PositionsFollowTheModelviewOnceLightingIsOn) {
    const float untouched[4] = {0, 0, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, untouched);
    CLight* light = gl.createLight(true);
    light->setPosition(1, 2, 3);
    // Column-major translation by 10 along x.
    const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    gl.loadModelview(shift);
    EXPECT_TRUE(gl.render_state.matrix_changed);
    // The marker written above shows loadModelview sends nothing while lighting is off; it only
    // sets matrix_changed.
    EXPECT_EQ(lightValue(0, GL_POSITION), (std::array<float, 4>{0, 0, 1, 0})) << "nothing sent yet";

    gl.enableLighting();
    EXPECT_FALSE(gl.render_state.matrix_changed);
    // Enabling sends the stored position through the shift, x 1 + 10 = 11, and clears
    // matrix_changed.
    EXPECT_EQ(lightValue(0, GL_POSITION), (std::array<float, 4>{11, 2, 3, 1}));

    // With lighting on, a new matrix re-sends positions at once.
    const float back[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 0, 0, 1};
    gl.loadModelview(back);
    // Each matrix replaces the last, so the stored x 1 becomes 1 - 5 = -4, not 11 - 5.
    EXPECT_EQ(lightValue(0, GL_POSITION), (std::array<float, 4>{-4, 2, 3, 1}));
    glLoadIdentity();
    gl.disableLighting();
    gl.resetLighting();
}

TEST_F(OpenGLTest, PickingASceneActivatesItsEnabledLights) {
    CLight* first = gl.createLight(true);
    first->setDiffuse(0.5f);
    // Creating a scene switches to it, so light 0 goes off.
    unsigned scene = gl.createLightScene();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0)) << "the new scene has no lights";
    CLight* a = gl.createLight(true);
    // A disabled light takes no slot, so c lands in slot 1.
    gl.createLight(false);
    CLight* c = gl.createLight(true);
    a->setDiffuse(0.25f);
    c->setDiffuse(0.75f);
    ASSERT_TRUE(gl.pickLightScene(0));
    EXPECT_EQ(COpenGL::getIndexOf(first), 0);
    EXPECT_FLOAT_EQ(lightValue(0, GL_DIFFUSE)[0], 0.5f);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));

    ASSERT_TRUE(gl.pickLightScene(scene));
    EXPECT_EQ(COpenGL::getIndexOf(a), 0);
    EXPECT_EQ(COpenGL::getIndexOf(c), 1);
    EXPECT_FLOAT_EQ(lightValue(1, GL_DIFFUSE)[0], 0.75f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(COpenGL::getIndexOf(first), 0) << "kept as its enabled mark";

    gl.render_state.setup.changed = false;
    EXPECT_TRUE(gl.pickLightScene(scene));
    // Picking the current scene again leaves changed false.
    EXPECT_FALSE(gl.render_state.setup.changed);
    // An unknown scene id is refused.
    EXPECT_FALSE(gl.pickLightScene(scene + 40));
    gl.resetLighting();
}

TEST_F(OpenGLTest, VerboseRendererTracesLightUpdates) {
    CLight* idle = gl.createLight(false);
    CLight* active = gl.createLight(true);
    gl.setVerbose(true);
    // idle has no slot, so the log shows its index as unsigned -1, 4294967295.
    gl.updateLight(idle);
    gl.enableLighting();
    gl.updateLight(active);
    gl.setVerbose(false);
    // Closing flushes the log before it is read.
    COpenGL::log_file.close();

    // Built with CString's float formatting, the same text the log is expected to hold.
    CString one = CString(1.f), zero = CString(0.f);
    CString white = "f(" + one + ", " + one + ", " + one + ", " + one + ")";
    CString origin = "f(" + zero + ", " + zero + ", " + zero + ", " + one + ")";
    std::string expected = std::string("updateLight(4294967295): updating light.\n") +
                           "enableLighting(): 1 light(s)\n" +
                           "updateLighting(): updating all lights (1). matrix_changed is false\n" +
                           "updateLight(0): updating light.\n" + "updateLight(0): is active.\n" +
                           "updateLight(0): color set to diffuse: " + white.c_str() +
                           " ambient: " + white.c_str() + " specular: " + white.c_str() + "\n" +
                           "updateLight(0): light type is direct or omni (no cutoff or exponent)\n" +
                           "updateLight(0): update attenuation to: const: " + one.c_str() +
                           " linear: " + zero.c_str() + " quad: " + zero.c_str() + "\n" +
                           "updateLight(0): lighting is enabled. updating light position (0)\n" +
                           "updateLightPosition(): light position (0) updated to " + origin.c_str() + "\n";
    EXPECT_EQ(readFile("opengl.log"), expected);
    gl.disableLighting();
    gl.resetLighting();
}
