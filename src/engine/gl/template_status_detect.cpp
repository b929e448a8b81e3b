// The part of the template status that reads the current GL context.

#include "engine/gl/extensions.h"
#include "engine/gl/template_status.h"

#include <GL/gl.h>

#include <cmath>

namespace Engine {

void CGLTemplateStatus::redetect() {
    lightTypes.reset();
    lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    if (lighting) {
        // Disabled slots are listed too, so slot numbers stay GL light numbers.
        for (int i = 0; i < gl_extensions.maxLights; ++i) {
            const GLenum light = GLenum(GL_LIGHT0 + i);
            if (glIsEnabled(light) != GL_TRUE) {
                lightTypes << CLightTypes::Disabled;
                continue;
            }
            GLfloat position[4] = {0, 0, 0, 1};
            glGetLightfv(light, GL_POSITION, position);
            if (std::fabs(position[3]) <= 1e-6f) {
                lightTypes << CLightTypes::Direct;
                continue;
            }
            GLfloat cutoff = 180;
            glGetLightfv(light, GL_SPOT_CUTOFF, &cutoff);
            lightTypes << (cutoff < 180 ? CLightTypes::Spot : CLightTypes::Omni);
        }
    }
    values[0] = glIsEnabled(GL_FOG) == GL_TRUE ? 1 : 0;
    values[1] = lighting ? 1 : 0;
    keyStale = true;
}

} // namespace Engine
