#pragma once
// The first joystick, polled: four axes (x, y, throttle, rudder) as floats
// from -1 to 1 with a dead zone, and 32 buttons reported to the input map
// as codes 256-287 when they change. The input map's state bytes are the
// memory of the previous poll. Nothing polls by itself: an owner that wants
// the joystick calls update once per frame.
//
// The capabilities (axis ranges) are read at construction and again at
// every poll until a read succeeds, so a joystick plugged in later works.
// An axis whose range is empty stays 0.
//
// Runs on one thread (the one that polls); nothing is locked.

#include "engine/interface/input_map.h"
#include "platform/joystick.h"

namespace Engine {

class CJoystick {
public:
    Platform::JoystickPosition info; // last poll; all fields returned
    Platform::JoystickCaps caps;     // of joystick 0; cleared while unread
    CInputMap& inputMap;
    float x = 0;
    float y = 0;
    float rudder = 0;   // R axis
    float throttle = 0; // Z axis, sign reversed: the minimum is +1
    float deadZone = 0.05f;

    // Reads the capabilities; keeps a reference to the map without using
    // it, so the joystick may be built before the map.
    explicit CJoystick(CInputMap& inputMap);
    CJoystick(const CJoystick&) = delete;
    CJoystick& operator=(const CJoystick&) = delete;

    // One poll. Without a joystick the axes are 0 and the map is not told
    // anything.
    void update();
    // "JoystickX", "JoystickY", "JoystickThrottle", "JoystickRudder", each
    // ranging from -1 to 1.
    void regAnalogInputs();

private:
    bool readCaps();

    bool capsRead = false;
};

// The program's joystick, feeding Engine::input.
extern CJoystick joystick;

} // namespace Engine
