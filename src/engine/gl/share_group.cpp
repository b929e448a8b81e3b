/*
 * Looks up the share group of the context that Platform reports as current.
 */
#include "engine/gl/share_group.h"

namespace Engine {

Platform::GLShareGroup currentShareGroup() {
    return Platform::glShareGroup(Platform::currentGLContext());
}

} // namespace Engine
