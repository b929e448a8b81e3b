/*
 * Starts the render setup with eight light slots, each null.
 */
#include "engine/renderer/render_state.h"

namespace Engine {

CGLRenderSetup::CGLRenderSetup() : lights(8) {
    lights.fill(static_cast<CLight*>(nullptr), 0, lights.length());
}

} // namespace Engine
