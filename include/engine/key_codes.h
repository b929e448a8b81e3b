#pragma once
// Codes of the input layer that have a role of their own, and the codes of
// the device buttons. Keyboard keys keep their Windows virtual-key numbers.

#include "string/key_names.h"

namespace Key {

constexpr Name Shift = Name(16); // read by the text input
constexpr Name Ctrl = Name(17);  // selects the Ctrl handlers while down
constexpr Name Escape = Name(27);

constexpr unsigned JoystickButtonCount = 32;
constexpr unsigned MouseButtonCount = 5;

// Joystick button n (below 32) and mouse button n (below 5; 0 left,
// 1 middle, 2 right, 3 and 4 the extra buttons).
constexpr Name joystickButton(unsigned n) {
    return Name(FirstJoystickButton + int(n));
}
constexpr Name mouseButton(unsigned n) {
    return Name(FirstMouseButton + int(n));
}

} // namespace Key
