// Quads from the bound material, vertex and index sources.

#include "engine/renderer/opengl.h"

#include <GL/gl.h>

namespace Engine {

void COpenGL::renderQuads(unsigned first, unsigned count) {
    renderExplict(GL_QUADS, first, count);
}

} // namespace Engine
