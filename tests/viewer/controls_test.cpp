#include "app/camera_controls.h"
#include "app/controls.h"
#include "app/viewer_globals.h"

#include "math/vector.h"
#include "support/gl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace Viewer;

namespace {

Engine::CAngularCamera<float> startCamera() {
    Engine::CAngularCamera<float> c;
    c.make(1, 0.1f, 1000, 45);
    c.offset[2] = -100;
    c.build();
    return c;
}

// A graph of skills at the given positions.
struct PickGraph {
    CSkillGraph graph;
    CRandom generator{5};

    CSkill* add(float x, float y, float z) {
        CSkill* skill = graph.skills.append(new CSkill(generator));
        Math::_v3(skill->position, x, y, z);
        return skill;
    }
};

// Where the camera shows a world point, in window fractions.
void cursorOver(const Engine::CAspect<float>& camera, const float* point, float& x, float& y) {
    float screen[2] = {0, 0};
    camera.pointToScreen(point, screen);
    x = (screen[0] + 1) / 2;
    y = (screen[1] + 1) / 2;
}

} // namespace

TEST(CameraControls, WheelFactorPerNotch) {
    struct Case {
        int delta;
        double factor;
    };
    const Case cases[] = {
        {120, 1.3}, {-120, 0.7}, {240, 1.69}, {-240, 0.49}, {0, 1}, {60, std::sqrt(1.3)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(wheelZoomFactor(c.delta), c.factor, 1e-12) << c.delta;

    // Amounts that would divide by zero or flip the camera through the focus
    // with a linear factor stay positive and finite.
    for (int delta : {-400, -401, -1200, -32768, INT_MIN, 32767, INT_MAX}) {
        const double factor = wheelZoomFactor(delta);
        EXPECT_GT(factor, 0) << delta;
        EXPECT_TRUE(std::isfinite(factor)) << delta;
        Engine::CAngularCamera<float> camera = startCamera();
        zoomCamera(camera, factor);
        EXPECT_LT(camera.offset[2], 0) << delta;
        EXPECT_TRUE(std::isfinite(camera.offset[2])) << delta;
    }
}

TEST(CameraControls, HandlersZoomResetAndToggle) {
    camera = startCamera();
    wheelAction(-120);
    EXPECT_NEAR(camera.offset[2], -100 / 0.7, 1e-3);
    camera.offset[2] = -100;
    zoomIn(38);
    zoomIn(38);
    zoomIn(38);
    EXPECT_NEAR(camera.offset[2], -92.86f, 0.005f);
    // The model-view follows: the eye sits at the new distance.
    EXPECT_NEAR(camera.inverseModelview[14], 92.86f, 0.005f);
    zoomOut(40);
    EXPECT_NEAR(camera.offset[2], -92.86f / 0.975f, 0.005f);

    // Reset: origin, zero angles, distance 100; selection and velocity stay;
    // the skills are scattered again.
    skill_graph.clear();
    CSkill* skill = skill_graph.skills.append(new CSkill(Viewer::random));
    Math::_v3(skill->position, 1000, 1000, 1000);
    selected_skill = skill;
    Math::_v3(camera.location, 5, 6, 7);
    rotateByDrag(0.1f, 0.2f);
    EXPECT_FLOAT_EQ(camera.angles[0], -20);
    EXPECT_FLOAT_EQ(camera.angles[1], -10);
    Math::_v3(camera_velocity, 1, 2, 3);
    reset();
    EXPECT_EQ(camera.location[0], 0);
    EXPECT_EQ(camera.angles[0], 0);
    EXPECT_EQ(camera.angles[1], 0);
    EXPECT_EQ(camera.offset[2], -100);
    EXPECT_EQ(selected_skill, skill);
    EXPECT_EQ(camera_velocity[2], 3);
    EXPECT_LE(std::fabs(skill->position[0]), 50);

    // Pause and help flip; clusters rebuild only when stale.
    togglePause();
    EXPECT_TRUE(freeze);
    togglePause();
    EXPECT_FALSE(freeze);
    toggleExtendedHelp();
    EXPECT_TRUE(show_extended_help);
    toggleExtendedHelp();
    CSkillGroup* group = skill_graph.groups.append(new CSkillGroup);
    float corners[4][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    for (auto& corner : corners) {
        CSkill* member = skill_graph.skills.append(new CSkill(Viewer::random));
        Math::_copy3(corner, member->position);
        group->members.append(member);
    }
    clusters_changed = false;
    toggleShowClusters();
    EXPECT_TRUE(show_clusters);
    EXPECT_EQ(group->hull.triangles.length(), 0u); // up to date: not rebuilt
    toggleShowClusters();
    clusters_changed = true;
    toggleShowClusters();
    EXPECT_EQ(group->hull.triangles.length(), 4u);
    EXPECT_FALSE(clusters_changed);
    toggleShowClusters();

    selected_skill = nullptr;
    Math::_clear(camera_velocity);
    skill_graph.clear();
    camera = startCamera();
}

TEST(CameraControls, PickingSelectsNearestAndToggles) {
    const Engine::CAngularCamera<float> camera = startCamera();
    PickGraph g;
    CSkill* centre = g.add(0, 0, 0);
    g.add(0, 0, 0); // a twin in the same place
    CSkill* right = g.add(20, 0, 0);
    float x, y;

    // Centre of the window: the earlier of two equal candidates.
    EXPECT_EQ(pickSkill(g.graph, camera, 0.5f, 0.5f, nullptr), centre);
    // Clicking the selected skill again deselects it.
    EXPECT_EQ(pickSkill(g.graph, camera, 0.5f, 0.5f, centre), nullptr);
    // Another skill replaces the selection.
    cursorOver(camera, right->position, x, y);
    EXPECT_EQ(pickSkill(g.graph, camera, x + 0.01f, y, centre), right);
    // Far from every skill: nothing.
    EXPECT_EQ(pickSkill(g.graph, camera, 0.02f, 0.98f, right), nullptr);
    EXPECT_EQ(pickSkill(g.graph, camera, 0.02f, 0.98f, nullptr), nullptr);
}

TEST(CameraControls, PickingTakesOnlySkillsInFrontOfTheEye) {
    const Engine::CAngularCamera<float> camera = startCamera();
    // The eye sits at z = 100 looking towards -z; (20, 0, 200) lies behind
    // it, and its projection is mirrored to the left of the centre. A click
    // there must not select what the user cannot see, but the skill seen
    // near that place.
    PickGraph g;
    CSkill* behind = g.add(20, 0, 200);
    float x, y;
    cursorOver(camera, behind->position, x, y);
    EXPECT_LT(x, 0.5f);
    EXPECT_EQ(pickSkill(g.graph, camera, x, y, nullptr), nullptr);
    CSkill* seen = g.add(-16, 0, 0);
    EXPECT_EQ(pickSkill(g.graph, camera, x, y, nullptr), seen);

    PickGraph plane;
    plane.add(0, 0, 100); // in the eye plane: no projection
    EXPECT_EQ(pickSkill(plane.graph, camera, 0.5f, 0.5f, nullptr), nullptr);
}

TEST(CameraControls, GlideMatchesOneStepAtFrameRatesAndStaysStableOnLongFrames) {
    // At 60 frames a second one step of the recurrence.
    float focus[3] = {1, 2, 3}, velocity[3] = {4, 0, -2};
    const float target[3] = {10, 0, 0};
    const float t = 1.0f / 60;
    float expected[3], expectedVelocity[3];
    for (int k = 0; k < 3; ++k) {
        expectedVelocity[k] = float(velocity[k] * std::pow(0.01, double(t)));
        expectedVelocity[k] = expectedVelocity[k] + (target[k] - focus[k]) * (10 * t);
        expected[k] = focus[k] + expectedVelocity[k] * t;
    }
    glideFocus(focus, velocity, target, t);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(focus[k], expected[k]);
        EXPECT_FLOAT_EQ(velocity[k], expectedVelocity[k]);
    }

    // Frames of half a second, where single steps grow without bound, and
    // one huge stall: the focus settles on the target.
    for (float frame : {0.5f, 2.0f, 1e9f}) {
        float f[3] = {0, 0, 0}, v[3] = {0, 0, 0};
        for (int i = 0; i < 40; ++i)
            glideFocus(f, v, target, frame);
        EXPECT_NEAR(f[0], 10, 1e-3) << frame;
        EXPECT_NEAR(v[0], 0, 1e-3) << frame;
    }

    // A step that is not positive moves nothing.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        float f[3] = {1, 1, 1}, v[3] = {2, 2, 2};
        glideFocus(f, v, target, bad);
        EXPECT_EQ(f[0], 1);
        EXPECT_EQ(v[0], 2);
    }
}

TEST(CameraControls, GlideFollowsSelectionOrReturnsToOrigin) {
    camera = startCamera();
    skill_graph.clear();
    CSkill* skill = skill_graph.skills.append(new CSkill(Viewer::random));
    Math::_v3(skill->position, 30, 0, 0);
    selected_skill = skill;
    for (int i = 0; i < 600; ++i)
        glideCamera(1.0f / 60);
    EXPECT_NEAR(camera.location[0], 30, 0.01);
    selected_skill = nullptr;
    for (int i = 0; i < 600; ++i)
        glideCamera(1.0f / 60);
    EXPECT_NEAR(camera.location[0], 0, 0.01);
    EXPECT_NEAR(camera.inverseModelview[12], 0, 0.01);
    Math::_clear(camera_velocity);
    skill_graph.clear();
    camera = startCamera();
}

using DarkBackgroundTest = GLContextTest;

TEST_F(DarkBackgroundTest, SwitchesAndClearsTheBackground) {
    glViewport(0, 0, 4, 4);
    const struct {
        bool dark;
        unsigned char grey;
    } expected[] = {{true, 0}, {false, 230}};
    for (const auto& e : expected) {
        toggleDarkBackground();
        EXPECT_EQ(dark_background, e.dark);
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_NEAR(clear[0], e.grey / 255.0f, 0.01f);
        EXPECT_EQ(clear[3], 0);
        unsigned char pixel[4];
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_NEAR(pixel[0], e.grey, 1);
        EXPECT_NEAR(pixel[2], e.grey, 1);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
