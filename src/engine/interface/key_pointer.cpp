#include "engine/interface/key_pointer.h"

namespace Engine {

// Constant-initialised, so it is cleared before any constructor runs.
constexpr TKeyPointer unbound{};

bool TKeyPointer::call(int value) const {
    switch (kind) {
    case Function:
        if (!function)
            return false;
        reinterpret_cast<void (*)()>(function)();
        return true;
    case FunctionByte:
        if (!function)
            return false;
        reinterpret_cast<void (*)(unsigned char)>(function)(static_cast<unsigned char>(value & 0xFF));
        return true;
    case FunctionInt:
        if (!function)
            return false;
        reinterpret_cast<void (*)(int)>(function)(value);
        return true;
    case Member:
    case MemberByte:
    case MemberInt:
        // A record whose fields were set by hand has no caller to restore
        // the member's type; a null object cannot be called on.
        if (!caller || !object || !function)
            return false;
        caller(*this, value);
        return true;
    default:
        return false;
    }
}

bool TKeyPointer::operator==(const TKeyPointer& other) const {
    if (kind != other.kind)
        return false;
    if (kind != Unbound && function != other.function)
        return false;
    if (kind >= Member && object != other.object)
        return false;
    return true;
}

} // namespace Engine
