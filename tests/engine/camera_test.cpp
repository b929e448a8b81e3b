#include "engine/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Camera = Engine::CAngularCamera<float>;

void multiply4(const float* a, const float* b, float* out) {
    for (int c = 0; c < 4; ++c)
        Math::__mult441(a, b + 4 * c, out + 4 * c);
}

void expectIdentityProduct(const float* a, const float* b, float tolerance) {
    float product[16];
    multiply4(a, b, product);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0f : 0.0f, tolerance) << "element " << i;
}

TEST(Camera, StartsAsIdentityView) {
    Camera camera;
    float screen[2] = {};
    const float point[3] = {0.25f, -0.5f, 0.75f};
    EXPECT_TRUE(camera.pointToScreen(point, screen));
    EXPECT_FLOAT_EQ(screen[0], 0.25f);
    EXPECT_FLOAT_EQ(screen[1], -0.5f);
    EXPECT_EQ(camera.fov, 90.0f);
    EXPECT_EQ(camera.depthTest, Engine::VisualEnum::DepthTestLessEqual);
}

TEST(Camera, PerspectiveMatchesHandComputedMatrix) {
    // Region twice as wide as high: the horizontal scale is halved.
    Engine::CCamera<float> camera;
    camera.region.set(0, 0, 2, 1);
    camera.make(1, 1, 3, 90);
    const float expected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(camera.projection[i], expected[i], 1e-6f) << "element " << i;
    expectIdentityProduct(camera.projection, camera.inverseProjection, 1e-5f);
    EXPECT_EQ(camera.fov, 90.0f);

    // clip (1, 1, 1, 2): inside, at depth 0.5
    const float point[3] = {2, 1, -2};
    float screen[2];
    EXPECT_TRUE(camera.pointToScreen(point, screen));
    EXPECT_NEAR(screen[0], 0.5f, 1e-6f);
    EXPECT_NEAR(screen[1], 0.5f, 1e-6f);

    // The pixel aspect divides the horizontal scale as well.
    camera.region.set(0, 0, 1, 1);
    camera.make(2, 1, 3, 90);
    EXPECT_NEAR(camera.projection[0], 0.5f, 1e-6f);
    EXPECT_NEAR(camera.projection[5], 1.0f, 1e-6f);
}

TEST(Camera, OrbitingCameraLooksAtLocation) {
    Camera camera;
    Math::_v3(camera.offset, 0, 0, -100);
    camera.build();
    float translation[16];
    Math::__eye4(translation);
    translation[14] = -100;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(camera.modelview[i], translation[i]) << "element " << i;

    camera.make(1, 0.1f, 1000, 45);
    const float origin[3] = {0, 0, 0};
    float screen[2] = {9, 9};
    EXPECT_TRUE(camera.pointToScreen(origin, screen));
    EXPECT_NEAR(screen[0], 0.0f, 1e-6f);
    EXPECT_NEAR(screen[1], 0.0f, 1e-6f);

    // Turned a quarter to the left about location (5, 6, 7): the eye sits
    // 100 units along +x from it, and location stays in the centre.
    Math::_v3(camera.location, 5, 6, 7);
    camera.alterAngles(0.0f, 90.0f, 0);
    EXPECT_NEAR(camera.inverseModelview[12], 105.0f, 1e-4f);
    EXPECT_NEAR(camera.inverseModelview[13], 6.0f, 1e-4f);
    EXPECT_NEAR(camera.inverseModelview[14], 7.0f, 1e-4f);
    expectIdentityProduct(camera.modelview, camera.inverseModelview, 1e-5f);
    EXPECT_TRUE(camera.pointToScreen(camera.location, screen));
    EXPECT_NEAR(screen[0], 0.0f, 1e-6f);
    EXPECT_NEAR(screen[1], 0.0f, 1e-6f);

    // Tilting down by 30 degrees lifts the eye above location.
    camera.angles[1] = 0;
    camera.alterAngles(30.0f, 0.0f, 0);
    EXPECT_NEAR(camera.inverseModelview[12], 5.0f, 1e-4f);
    EXPECT_NEAR(camera.inverseModelview[13], 6.0f + 50.0f, 1e-3f);
    EXPECT_NEAR(camera.inverseModelview[14], 7.0f + 100.0f * std::sqrt(0.75f), 1e-3f);
}

TEST(Camera, AnglesTurnTiltAndRollTheView) {
    // Field of view 90 and a square region: screen = (x, y) / -z in eye space.
    struct Case {
        float angles[3];
        float point[3];
        float screen[2];
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 2, -10}, {0.1f, 0.2f}},    {{0, 90, 0}, {-10, 0, 0}, {0, 0}}, // looks along -x
        {{0, 90, 0}, {-10, 0, -1}, {0.1f, 0}},     // and -z is on its right
        {{30, 0, 0}, {0, -5, -8.660254f}, {0, 0}}, // forward (0, -sin, -cos)
        {{0, 0, 90}, {1, 0, -10}, {0, 0.1f}},      // rolled: +x shows upwards
    };
    for (const Case& c : cases) {
        Camera camera;
        camera.make(1, 0.1f, 1000, 90);
        Math::_copy3(c.angles, camera.angles);
        camera.build();
        float screen[2] = {9, 9};
        EXPECT_TRUE(camera.pointToScreen(c.point, screen))
            << c.angles[0] << " " << c.angles[1] << " " << c.angles[2];
        EXPECT_NEAR(screen[0], c.screen[0], 1e-5f) << c.angles[0] << " " << c.angles[1] << " " << c.angles[2];
        EXPECT_NEAR(screen[1], c.screen[1], 1e-5f) << c.angles[0] << " " << c.angles[1] << " " << c.angles[2];
        // orientation is the eye-to-world inverse of rotation
        float product[9];
        Math::__mult3(camera.rotation, camera.orientation, product);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(product[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6f);
    }
}

TEST(Camera, PointsBehindOrInTheEyePlane) {
    Camera camera;
    camera.make(1, 0.1f, 1000, 45);

    // Behind the eye: written, but reported outside (depth about 1.02).
    const float behind[3] = {1, 1, 10};
    float screen[2] = {9, 9};
    EXPECT_FALSE(camera.pointToScreen(behind, screen));
    const float scale = 1.0f / std::tan(3.14159265f / 8);
    EXPECT_NEAR(screen[0], -scale / 10, 1e-5f);
    EXPECT_NEAR(screen[1], -scale / 10, 1e-5f);

    // In the eye plane there is no projection: screen stays untouched.
    const float inPlane[3] = {1, 1, 0};
    screen[0] = screen[1] = 9;
    EXPECT_FALSE(camera.pointToScreen(inPlane, screen));
    EXPECT_EQ(screen[0], 9.0f);
    EXPECT_EQ(screen[1], 9.0f);

    // Beyond the far plane: outside as well.
    const float far[3] = {0, 0, -2000};
    EXPECT_FALSE(camera.pointToScreen(far, screen));
}

TEST(OrthographicAspect, OverlayMapsUnitSquareToDeviceCoordinates) {
    Engine::COrthographicAspect<float> overlay;
    EXPECT_EQ(overlay.depthTest, Engine::VisualEnum::DepthTestOff);
    overlay.make(0, 0, 1, 1, -1, 1);
    overlay.build();
    struct Case {
        float point[3];
        float screen[2];
    };
    const Case cases[] = {{{0.5f, 0.5f, 0}, {0, 0}}, {{1, 1, 0}, {1, 1}}, {{0, 0, 0.5f}, {-1, -1}}};
    for (const Case& c : cases) {
        float screen[2];
        EXPECT_TRUE(overlay.pointToScreen(c.point, screen));
        EXPECT_NEAR(screen[0], c.screen[0], 1e-6f);
        EXPECT_NEAR(screen[1], c.screen[1], 1e-6f);
    }
    expectIdentityProduct(overlay.projection, overlay.inverseProjection, 1e-5f);
    const float outside[3] = {0.5f, 0.5f, 2};
    float screen[2];
    EXPECT_FALSE(overlay.pointToScreen(outside, screen));
}

TEST(OrthographicAspect, PlacementMovesTheView) {
    // The placement is eye-to-world: an aspect placed at (10, 0, 0) and
    // turned a quarter about z sees world (10, 1, 0) at eye (1, 0, 0).
    Engine::COrthographicAspect<float> aspect;
    aspect.make(-2, -2, 2, 2, -1, 1);
    const float quarterZ[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    Math::__copy9(quarterZ, aspect.orientation);
    Math::_v3(aspect.location, 10, 0, 0);
    aspect.build();
    EXPECT_EQ(aspect.inverseModelview[12], 10.0f);
    expectIdentityProduct(aspect.modelview, aspect.inverseModelview, 1e-6f);
    const float point[3] = {10, 1, 0};
    float screen[2];
    EXPECT_TRUE(aspect.pointToScreen(point, screen));
    EXPECT_NEAR(screen[0], 0.5f, 1e-6f);
    EXPECT_NEAR(screen[1], 0.0f, 1e-6f);
}

} // namespace
