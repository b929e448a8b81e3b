#include "engine/gl/share_group.h"

namespace Engine {

Platform::GLShareGroup currentShareGroup() {
    return Platform::glShareGroup(Platform::currentGLContext());
}

void abandonGLObjects(CGLShaderObject& program) {
    program.program = program.vertexShader = program.fragmentShader = program.geometryShader = 0;
    program.installed = false;
    if (CGLShaderObject::installed_object == &program)
        CGLShaderObject::installed_object = nullptr;
}

} // namespace Engine
