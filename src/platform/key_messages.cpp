// How key changes become key messages; shared by the backends so that the
// scripted one produces what the real one does.

#include "platform/virtual_keys.h"
#include "window_layer.h"

namespace Platform {

unsigned keyMessage(bool down, int virtualKey, bool altHeld, bool ctrlHeld) {
    bool system = !ctrlHeld && (altHeld || virtualKey == VK_MENU || virtualKey == VK_F1 + 9);
    if (system)
        return down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    return down ? WM_KEYDOWN : WM_KEYUP;
}

LParam keyFlags(bool down, bool repeat, bool extended, bool altHeld) {
    LParam flags = 1;
    if (extended)
        flags |= KF_EXTENDED_BIT;
    if (altHeld)
        flags |= KF_ALTDOWN_BIT;
    if (!down || repeat)
        flags |= KF_REPEAT_BIT;
    if (!down)
        flags |= KF_UP_BIT;
    return flags;
}

} // namespace Platform
