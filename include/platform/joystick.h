#pragma once
// Joysticks, polled. Numbered from 0; the SDL backend opens a device when
// it is first asked about it. Axis positions are unsigned: a present axis
// ranges from 0 to 65535 with its rest near 32767; an absent axis has the
// empty range 0 to 0 and reads 0. At most 32 buttons are reported. GUI
// thread only.

#include <cstdint>

namespace Platform {

// Results.
constexpr unsigned JOYERR_NOERROR = 0;
constexpr unsigned MMSYSERR_NODRIVER = 6; // no joystick support at all
constexpr unsigned JOYERR_PARMS = 165;    // no such joystick number
constexpr unsigned JOYERR_UNPLUGGED = 167;

// Capability bits.
constexpr std::uint32_t JOYCAPS_HASZ = 0x0001;
constexpr std::uint32_t JOYCAPS_HASR = 0x0002;
constexpr std::uint32_t JOYCAPS_HASU = 0x0004;
constexpr std::uint32_t JOYCAPS_HASV = 0x0008;

// Flags of JoystickPosition::flags: which fields a poll filled (always all).
constexpr std::uint32_t JOY_RETURNALL = 0x000000FFu;

struct JoystickCaps {
    char name[32];
    std::uint32_t xMin, xMax, yMin, yMax, zMin, zMax, rMin, rMax, uMin, uMax, vMin, vMax;
    std::uint32_t caps;        // JOYCAPS_* for the axes beyond x and y
    std::uint32_t buttonCount; // at most 32
    std::uint32_t axisCount;   // at most 6
};

struct JoystickPosition {
    std::uint32_t flags;
    std::uint32_t x, y, z, r, u, v;
    std::uint32_t buttons;     // bit n: button n is down
    std::uint32_t buttonsDown; // how many are down
};

// Highest joystick number plus one that may be asked about (16).
unsigned joystickSlots();
// Capabilities of joystick id. JOYERR_PARMS for an id at or past
// joystickSlots(), JOYERR_UNPLUGGED when no device has that number, caps
// cleared on failure.
unsigned joystickCaps(unsigned id, JoystickCaps& caps);
// Position and buttons now. Failures as joystickCaps; position cleared.
unsigned joystickPosition(unsigned id, JoystickPosition& position);

} // namespace Platform
