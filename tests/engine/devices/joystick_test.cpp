/*
 * Tests CJoystick against a scripted fake platform backend: each test scripts a device state for
 * slot 0, builds a CJoystick over a fresh CInputMap, calls update and checks the normalised axes
 * and the handler calls recorded in the shared calls() log. SetUp clears that log and installs the
 * fake before any joystick is built, and TearDown removes it. The axis cases pin the mapping: a
 * raw range of 0 to 65535 onto -1 to 1, a dead zone just under 0.05 for x, y and rudder, and a
 * reversed throttle without one.
 */
#include "engine/interface/joystick.h"

#include "engine/input/handler_log.h"
#include "platform/fake_window_backend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using Engine::CInputMap;
using Engine::CJoystick;
using namespace InputTest;
namespace Fake = Platform::Fake;

namespace {

class JoystickTest : public testing::Test {
protected:
    void SetUp() override {
        calls().clear();
        Fake::install();
    }
    void TearDown() override { Fake::remove(); }

    // Builds a device state with the given axis count and, by default, 32 buttons; every other
    // field keeps its default, so tests set only the axes and bits they check.
    static Fake::JoystickState stick(int axes, int buttons = 32) {
        Fake::JoystickState state;
        state.axes = axes;
        state.buttons = buttons;
        return state;
    }

    // The fixture is built again for each test, so every test starts with an empty map and no
    // bindings.
    std::unique_ptr<CInputMap> map = std::make_unique<CInputMap>();
};

TEST_F(JoystickTest, WithoutAJoystickTheAxesStayZeroAndTheMapHearsNothing) {
    CJoystick joystick(*map);
    map->bind(Key::joystickButton(0), pressed, released);
    // Preset to a non-zero value so the checks show that update writes zero rather than leaving
    // the old value.
    joystick.x = joystick.y = joystick.rudder = joystick.throttle = 0.7f;
    joystick.update();
    EXPECT_EQ(joystick.x, 0.0f);
    EXPECT_EQ(joystick.y, 0.0f);
    EXPECT_EQ(joystick.rudder, 0.0f);
    EXPECT_EQ(joystick.throttle, 0.0f);
    EXPECT_TRUE(calls().empty());
    for (unsigned i = 0; i < Key::JoystickButtonCount; ++i)
        EXPECT_EQ(map->state[Key::joystickButton(i)], 0);
}

TEST_F(JoystickTest, AxesMapTheirRangeOntoMinusOneToOneWithADeadZone) {
    // Scripted values run from -32768 to 32767 over the range 0 to 65535.
    struct Case {
        std::int16_t value;
        float expected; // x, y and rudder; the throttle is reversed and has no dead zone
        float throttle;
    };
    // Worked example: 1671 is raw 34439, and 34439 * 2 / 65535 - 1 = 0.05101; 1605 gives 0.04900,
    // under the dead zone. At rest the throttle reads 32768 * 2 / 65535 - 1 = 1/65535, reversed to
    // -1/65535.
    const Case cases[] = {
        {-32768, -1.0f, 1.0f},        {32767, 1.0f, -1.0f},
        {0, 0.0f, -1.0f / 65535},    // rest: inside the dead zone
        {1605, 0.0f, -0.04900f},     // |v| just below 0.05: zeroed
        {1671, 0.05101f, -0.05101f}, // just above: kept
        {-1672, -0.05101f, 0.05101f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Fake::JoystickState state = stick(4);
        for (int axis = 0; axis < 4; ++axis)
            state.axis[axis] = c.value;
        Fake::setJoystick(0, state);
        // A new joystick for each case, so its capabilities are read from the state just scripted.
        CJoystick joystick(*map);
        joystick.update();
        EXPECT_NEAR(joystick.x, c.expected, 1e-4f);
        EXPECT_NEAR(joystick.y, c.expected, 1e-4f);
        EXPECT_NEAR(joystick.rudder, c.expected, 1e-4f);
        EXPECT_NEAR(joystick.throttle, c.throttle, 1e-4f);
    }
}

TEST_F(JoystickTest, AxesTheDeviceLacksOrReportsWithAnEmptyRangeStayZero) {
    Fake::JoystickState state = stick(3); // x, y, z: no rudder
    for (int axis = 0; axis < 6; ++axis)
        state.axis[axis] = -32768;
    Fake::setJoystick(0, state);
    CJoystick joystick(*map);
    joystick.update();
    EXPECT_FLOAT_EQ(joystick.x, -1.0f);
    EXPECT_FLOAT_EQ(joystick.throttle, 1.0f);
    EXPECT_EQ(joystick.rudder, 0.0f);

    // A device that reports min == max for an axis: no division by zero.
    joystick.caps.xMax = joystick.caps.xMin;
    // With xMax equal to xMin and zMin equal to zMax, x and the throttle both get an empty range.
    joystick.caps.zMin = joystick.caps.zMax;
    joystick.caps.caps |= Platform::JOYCAPS_HASR;
    joystick.update();
    EXPECT_EQ(joystick.x, 0.0f);
    EXPECT_EQ(joystick.throttle, 0.0f);
    EXPECT_EQ(joystick.rudder, 0.0f); // the absent R axis has the range 0 to 0
    EXPECT_FLOAT_EQ(joystick.y, -1.0f);
}

TEST_F(JoystickTest, CapabilitiesAreReadAgainUntilAJoystickIsThere) {
    CJoystick joystick(*map); // nothing plugged in yet
    joystick.update();
    EXPECT_EQ(joystick.x, 0.0f);

    Fake::JoystickState state = stick(2);
    state.axis[0] = 32767;
    Fake::setJoystick(0, state);
    joystick.update();
    EXPECT_FLOAT_EQ(joystick.x, 1.0f);
    // Once a device is present its capabilities are stored, here with the full 0 to 65535 range.
    EXPECT_EQ(joystick.caps.xMax, 65535u);

    Fake::unplugJoystick(0);
    joystick.update();
    EXPECT_EQ(joystick.x, 0.0f);
}

TEST_F(JoystickTest, ButtonChangesReachTheMapOncePerChange) {
    map->bind(Key::joystickButton(0), pressed, released);
    map->bind(Key::joystickButton(31), intHandler);
    Fake::JoystickState state = stick(2);
    Fake::setJoystick(0, state);
    CJoystick joystick(*map);

    // The repeated 0x1 and the second 0x0 change no bit, so they add nothing to the log; only the
    // three transitions below are recorded.
    const std::uint64_t sequence[] = {0x1, 0x1, 0x80000001ull, 0x0, 0x0};
    for (std::uint64_t pressedBits : sequence) {
        state.pressed = pressedBits;
        Fake::setJoystick(0, state);
        joystick.update();
    }
    EXPECT_EQ(calls(), (std::vector<Call>{{"pressed", -1}, {"int", 287}, {"released", -1}}));
    EXPECT_EQ(map->state[Key::joystickButton(31)], 0);
}

TEST_F(JoystickTest, AxesAreRegisteredAsAnalogInputs) {
    CJoystick joystick(*map);
    joystick.regAnalogInputs();
    struct Case {
        const char* name;
        float* value;
    };
    // The names differ only in letter case from one another, so findAnalog must match them
    // whatever their case.
    const Case cases[] = {{"joystickx", &joystick.x},
                          {"JoystickY", &joystick.y},
                          {"JOYSTICKTHROTTLE", &joystick.throttle},
                          {"JoystickRudder", &joystick.rudder}};
    for (const Case& c : cases) {
        Engine::TAnalogSource* source = map->findAnalog(c.name);
        ASSERT_NE(source, nullptr) << c.name;
        EXPECT_EQ(source->value, c.value);
        EXPECT_EQ(source->min, -1.0f);
        EXPECT_EQ(source->max, 1.0f);
    }
}

} // namespace
