// Joystick capabilities and positions in the unsigned ranges callers
// expect, mapped from the backend's signed axis readings.

#include "platform/joystick.h"

#include "window_layer.h"

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

// Valid ids run from 0 to 15; readJoystick rejects higher ones without asking the backend.
constexpr unsigned joystick_slots = 16;
constexpr int max_axes = 6;
constexpr int max_buttons = 32;

// Maps the backend's status to the result codes: Present to no error, NoDriver to no driver, and
// every other status to unplugged.
unsigned readJoystick(unsigned id, JoystickReading& reading) {
    if (id >= joystick_slots)
        return JOYERR_PARMS;
    switch (activeBackend().joystick(id, reading)) {
    case JoystickStatus::Present:
        return JOYERR_NOERROR;
    case JoystickStatus::NoDriver:
        return MMSYSERR_NODRIVER;
    default:
        return JOYERR_UNPLUGGED;
    }
}

// Shifts the signed range onto 0..65535: -32768 becomes 0, 0 becomes 32768 and 32767 becomes
// 65535.
std::uint32_t unsignedAxis(std::int16_t value) {
    return static_cast<std::uint32_t>(static_cast<int>(value) + 32768);
}

} // namespace

unsigned joystickSlots() {
    return joystick_slots;
}

// caps is zeroed first, so a failed call returns an all-zero structure.
unsigned joystickCaps(unsigned id, JoystickCaps& caps) {
    std::memset(&caps, 0, sizeof caps);
    JoystickReading reading;
    unsigned result = readJoystick(id, reading);
    if (result != JOYERR_NOERROR)
        return result;
    // Copying at most size - 1 bytes into the zeroed field keeps the name terminated.
    std::strncpy(caps.name, reading.name.c_str(), sizeof caps.name - 1);
    // The axis count is clamped to 0..6 so that it indexes maxima safely.
    int axes = std::max(0, std::min(reading.axes, max_axes));
    caps.axisCount = static_cast<std::uint32_t>(axes);
    caps.buttonCount = static_cast<std::uint32_t>(std::max(0, std::min(reading.buttons, max_buttons)));
    // An axis the device does not have keeps the empty range 0 to 0.
    std::uint32_t* maxima[max_axes] = {&caps.xMax, &caps.yMax, &caps.zMax,
                                       &caps.rMax, &caps.uMax, &caps.vMax};
    for (int axis = 0; axis < axes; ++axis)
        *maxima[axis] = 65535;
    // Axes beyond X and Y set one flag each: 4 axes set the Z and R flags.
    const std::uint32_t extraBits[] = {JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
    for (int axis = 2; axis < axes; ++axis)
        caps.caps |= extraBits[axis - 2];
    return JOYERR_NOERROR;
}

unsigned joystickPosition(unsigned id, JoystickPosition& position) {
    std::memset(&position, 0, sizeof position);
    JoystickReading reading;
    unsigned result = readJoystick(id, reading);
    if (result != JOYERR_NOERROR)
        return result;
    int axes = std::max(0, std::min(reading.axes, max_axes));
    std::uint32_t* values[max_axes] = {&position.x, &position.y, &position.z,
                                       &position.r, &position.u, &position.v};
    for (int axis = 0; axis < axes; ++axis)
        *values[axis] = unsignedAxis(reading.axis[axis]);
    // Clamped to 32 so that every button bit fits the 32-bit mask.
    int buttons = std::max(0, std::min(reading.buttons, max_buttons));
    for (int button = 0; button < buttons; ++button)
        if (reading.pressed & (std::uint64_t(1) << button)) {
            position.buttons |= std::uint32_t(1) << button;
            ++position.buttonsDown;
        }
    position.flags = JOY_RETURNALL;
    return JOYERR_NOERROR;
}

} // namespace Platform
