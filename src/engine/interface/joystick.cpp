/*
 * Polls joystick 0 through the platform layer on every update. Axes are scaled to -1..1 and
 * dead-zoned, and changes in the button bitmask become keyDown and keyUp calls on the input map.
 * Capabilities are read at construction and retried on each update until a read succeeds.
 * regAnalogInputs exposes the four axes to the map by name.
 */
#include "engine/interface/joystick.h"

#include <cmath>
#include <cstring>

namespace Engine {

namespace {

constexpr unsigned JoystickId = 0;

// p within [min, max] as -1 to 1. False for an empty range, which would
// divide by zero.
bool mapAxis(std::uint32_t p, std::uint32_t min, std::uint32_t max, float& out) {
    if (max <= min)
        return false;
    // For example, with min 0 and max 100, p = 0 gives -1, p = 50 gives 0, and p = 100 gives 1.
    out = 2.0f * static_cast<float>(p - min) / static_cast<float>(max - min) - 1.0f;
    return true;
}

} // namespace

CJoystick joystick(input);

CJoystick::CJoystick(CInputMap& inputMap) : inputMap(inputMap) {
    std::memset(&info, 0, sizeof info);
    info.flags = Platform::JOY_RETURNALL;
    readCaps();
}

bool CJoystick::readCaps() {
    std::memset(&caps, 0, sizeof caps);
    // A failed read leaves every range zero, so mapAxis rejects each axis and they stay at 0.
    capsRead = Platform::joystickCaps(JoystickId, caps) == Platform::JOYERR_NOERROR;
    if (!capsRead)
        std::memset(&caps, 0, sizeof caps);
    return capsRead;
}

void CJoystick::update() {
    // Axes are zeroed first, so a failed position read reports a centred stick.
    x = y = rudder = throttle = 0;
    if (!capsRead)
        readCaps();
    if (Platform::joystickPosition(JoystickId, info) != Platform::JOYERR_NOERROR)
        return;

    auto deadened = [this](float& axis) {
        if (std::fabs(axis) < deadZone)
            axis = 0;
    };
    if (mapAxis(info.x, caps.xMin, caps.xMax, x))
        deadened(x);
    if (mapAxis(info.y, caps.yMin, caps.yMax, y))
        deadened(y);
    // The throttle is only negated, never dead-zoned, and is read only when the device reports a Z
    // axis.
    if ((caps.caps & Platform::JOYCAPS_HASZ) && mapAxis(info.z, caps.zMin, caps.zMax, throttle))
        throttle = -throttle;
    if ((caps.caps & Platform::JOYCAPS_HASR) && mapAxis(info.r, caps.rMin, caps.rMax, rudder))
        deadened(rudder);

    for (unsigned i = 0; i < Key::JoystickButtonCount; ++i) {
        const bool pressed = (info.buttons >> i) & 1u;
        const unsigned code = Key::joystickButton(i);
        // Compares against the map's own pressed byte, so only transitions raise events. A button
        // held across many updates fires keyDown once.
        if (pressed != (inputMap.state[code] != 0)) {
            if (pressed)
                inputMap.keyDown(code);
            else
                inputMap.keyUp(code);
        }
    }
}

void CJoystick::regAnalogInputs() {
    inputMap.regAnalog("JoystickX", x, -1.0f, 1.0f);
    inputMap.regAnalog("JoystickY", y, -1.0f, 1.0f);
    inputMap.regAnalog("JoystickThrottle", throttle, -1.0f, 1.0f);
    inputMap.regAnalog("JoystickRudder", rudder, -1.0f, 1.0f);
}

} // namespace Engine
