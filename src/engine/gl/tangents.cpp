// Tangents sent through a texture-coordinate set.

#include "engine/gl/extensions.h"

namespace Engine {

// Texture unit whose coordinate set carries the tangent; glTangentTextureLayer changes it for
// every later call.
unsigned tangent_layer = GL_TEXTURE1;

// Does nothing when the entry point is not loaded.
void glTangent3f(float x, float y, float z) {
    if (OpenGLExtPointer::glMultiTexCoord3f)
        OpenGLExtPointer::glMultiTexCoord3f(tangent_layer, x, y, z);
}

void glTangent3fv(const float* tangent) {
    if (OpenGLExtPointer::glMultiTexCoord3fv)
        OpenGLExtPointer::glMultiTexCoord3fv(tangent_layer, tangent);
}

void glTangentTextureLayer(unsigned layer) {
    tangent_layer = layer;
}

} // namespace Engine
