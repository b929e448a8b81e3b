// The light model on the fixed-function lights: active light i of the
// current scene is GL_LIGHT0 + i. Positions are sent again after every
// model-view load (GL stores them in eye coordinates), or marked stale while
// lighting is off.

#include "engine/renderer/opengl.h"

#include <GL/gl.h>

namespace Engine {

namespace {

CString unsignedText(int value) {
    // The int is reinterpreted as unsigned, so an inactive index of -1 prints as 4294967295 where
    // unsigned is 32 bits.
    return CString(static_cast<unsigned>(value));
}

CString vectorText(const float* v, unsigned n) {
    // A null array prints "f(NULL)" without being read; otherwise the n values come out as "f(a,
    // b, ...)".
    if (!v)
        return "f(NULL)";
    CString text = "f(";
    for (unsigned i = 0; i < n; ++i) {
        if (i)
            text += ", ";
        text += CString(v[i]);
    }
    return text + ")";
}

} // namespace

void COpenGL::enableLight(CLight* light) {
    CGLRenderSetup& setup = render_state.setup;
    // Lights of other scenes are ignored; they can take a slot only once pickLightScene makes
    // their scene current.
    if (getLightSceneOf(light) != currentScene)
        return;
    // Already active: a second slot would show it twice under one index.
    if (getIndexOf(light) != -1)
        return;
    // When every slot is taken the call returns silently and the light stays inactive.
    if (setup.lightCount >= setup.lights.length())
        return;
    // Active lights fill slots 0 to lightCount - 1 with no gaps, and slot i drives GL_LIGHT0 + i.
    setIndexOf(light, setup.lightCount);
    setup.lights[setup.lightCount++] = light;
    updateLight(light);
    setup.changed = true;
}

void COpenGL::disableLight(CLight* light) {
    CGLRenderSetup& setup = render_state.setup;
    // A light from another scene loses its index here, so the check below returns without touching
    // the current slots.
    if (getLightSceneOf(light) != currentScene)
        setIndexOf(light, static_cast<unsigned>(-1));
    int index = getIndexOf(light);
    if (index == -1)
        return;
    // An index at or past the active count means the light and the slot list disagree.
    if (static_cast<unsigned>(index) >= setup.lightCount)
        QUILL_THROW("invalid state");
    --setup.lightCount;
    // Later lights shift down one slot to keep the list gapless, and each one is sent again under
    // its new GL light. Example: with A, B and C in slots 0 to 2, disabling A moves B to 0 and C
    // to 1, and GL_LIGHT2 is switched off.
    for (unsigned i = static_cast<unsigned>(index); i < setup.lightCount; ++i) {
        CLight* moved = setup.lights[i + 1];
        setup.lights[i] = moved;
        setIndexOf(moved, i);
        updateLight(moved);
    }
    setup.lights[setup.lightCount] = nullptr;
    glDisable(GL_LIGHT0 + setup.lightCount);
    setIndexOf(light, static_cast<unsigned>(-1));
    setup.changed = true;
}

void COpenGL::updateLight(CLight* light) {
    int index = getIndexOf(light);
    // The prefix is built before the activity check, so an inactive light still logs, with -1
    // printed as unsigned.
    CString prefix = "updateLight(" + unsignedText(index) + "): ";
    if (verbose)
        log_file << prefix + "updating light." << StrStream::nl;
    if (index == -1 || getLightSceneOf(light) != currentScene)
        return;
    if (verbose)
        log_file << prefix + "is active." << StrStream::nl;
    GLenum gl = GL_LIGHT0 + static_cast<unsigned>(index);
    glEnable(gl);
    glLightfv(gl, GL_DIFFUSE, light->getDiffuse());
    glLightfv(gl, GL_AMBIENT, light->getAmbient());
    glLightfv(gl, GL_SPECULAR, light->getSpecular());
    if (verbose)
        log_file << prefix + "color set to diffuse: " + vectorText(light->getDiffuse(), 4) +
                        " ambient: " + vectorText(light->getAmbient(), 4) +
                        " specular: " + vectorText(light->getSpecular(), 4)
                 << StrStream::nl;
    if (light->getType() == CLight::Spot) {
        glLightf(gl, GL_SPOT_CUTOFF, light->getSpotCutoff());
        glLighti(gl, GL_SPOT_EXPONENT, light->getSpotExponent());
        if (verbose)
            log_file << prefix + "light type is spot (cutoff: " + CString(light->getSpotCutoff()) +
                            "; exponent: " + CString(static_cast<int>(light->getSpotExponent())) + ")"
                     << StrStream::nl;
    } else {
        // A cutoff of 180 is GL's value for a light without a cone; it also clears spot settings
        // that an earlier spot light left in this slot.
        glLightf(gl, GL_SPOT_CUTOFF, 180);
        glLighti(gl, GL_SPOT_EXPONENT, 0);
        if (verbose)
            log_file << prefix + "light type is direct or omni (no cutoff or exponent)" << StrStream::nl;
    }
    if (verbose)
        log_file << prefix + "update attenuation to: const: " + CString(light->getConstantAttenuation()) +
                        " linear: " + CString(light->getLinearAttenuation()) +
                        " quad: " + CString(light->getQuadraticAttenuation())
                 << StrStream::nl;
    glLightf(gl, GL_LINEAR_ATTENUATION, light->getLinearAttenuation());
    glLightf(gl, GL_QUADRATIC_ATTENUATION, light->getQuadraticAttenuation());
    glLightf(gl, GL_CONSTANT_ATTENUATION, light->getConstantAttenuation());
    // With lighting off the position is not sent, and hasMoved is not cleared here, so
    // updateLighting can still send it later.
    if (lighting) {
        if (verbose)
            log_file << prefix + "lighting is enabled. updating light position (" + unsignedText(index) + ")"
                     << StrStream::nl;
        updateLightPosition(light);
    }
    // Clearing the modified flag lets updateLighting skip the full update for this light until it
    // changes again.
    setWasModified(light, false);
    render_state.setup.changed = true;
}

void COpenGL::updateLightPosition(CLight* light) {
    int index = getIndexOf(light);
    if (index == -1)
        return;
    const float* p = light->getPosition();
    // GL reads w = 0 as a direction and w = 1 as a point, so direct lights get 0 and all other
    // lights get 1.
    float position[4] = {p[0], p[1], p[2], light->getType() == CLight::Direct ? 0.f : 1.f};
    GLenum gl = GL_LIGHT0 + static_cast<unsigned>(index);
    glEnable(gl);
    // GL transforms the position by the model-view matrix current at this call, which is why it
    // must be sent again after every load.
    glLightfv(gl, GL_POSITION, position);
    if (verbose)
        log_file << "updateLightPosition(): light position (" + unsignedText(index) + ") updated to " +
                        vectorText(position, 4)
                 << StrStream::nl;
    if (light->getType() == CLight::Spot)
        glLightfv(gl, GL_SPOT_DIRECTION, light->getSpotDirection());
    setHasMoved(light, false);
}

void COpenGL::updateLighting(bool all) {
    CGLRenderSetup& setup = render_state.setup;
    if (verbose)
        log_file << "updateLighting(): updating all lights (" + CString(setup.lightCount) +
                        "). matrix_changed is " + (render_state.matrix_changed ? "true" : "false")
                 << StrStream::nl;
    for (unsigned i = 0; i < setup.lightCount; ++i) {
        CLight* light = setup.lights[i];
        // all forces a full update; otherwise a modified light gets everything, and an unmodified
        // one gets only its position, and only if the matrix changed or the light moved.
        if (all || wasModified(light))
            updateLight(light);
        else if (render_state.matrix_changed || hasMoved(light))
            updateLightPosition(light);
    }
}

void COpenGL::enableLighting() {
    if (verbose)
        log_file << "enableLighting(): " + CString(render_state.setup.lightCount) + " light(s)"
                 << StrStream::nl;
    glEnable(GL_LIGHTING);
    lighting = true;
    updateLighting(false);
    // Positions have just been sent under the current matrix, so the stale mark is cleared.
    render_state.matrix_changed = false;
}

void COpenGL::disableLighting() {
    // The lights keep their GL state and their slots; only the lighting switch and the flag
    // change.
    glDisable(GL_LIGHTING);
    lighting = false;
}

void COpenGL::onModelviewChange() {
    if (!lighting) {
        // No positions are sent while lighting is off; enableLighting sends them again when it
        // finds this mark.
        render_state.matrix_changed = true;
        return;
    }
    CGLRenderSetup& setup = render_state.setup;
    if (verbose)
        log_file << "matrix loaded updating lights (" + CString(setup.lightCount) + ")" << StrStream::nl;
    // Every active light is sent again, moved or not, since each stored position was transformed
    // by the old matrix.
    for (unsigned i = 0; i < setup.lightCount; ++i)
        updateLightPosition(setup.lights[i]);
}

bool COpenGL::pickLightScene(unsigned int scene) {
    CGLRenderSetup& setup = render_state.setup;
    LightScene* picked = nullptr;
    // False when the scene number is unknown or maps to null; the current scene and its slots then
    // stay as they were.
    if (!scenes.query(scene, picked) || !picked)
        return false;
    if (picked == currentScene)
        return true;
    // The old count is kept so that GL lights the new scene no longer fills can be switched off.
    unsigned previous = setup.lightCount;
    setup.lightCount = 0;
    currentScene = picked;
    for (unsigned i = 0; i < picked->count(); ++i) {
        CLight* light = (*picked)[i];
        // Only lights that already hold an index get a slot, in the scene's order; the others stay
        // off.
        if (getIndexOf(light) == -1)
            continue;
        if (setup.lightCount < setup.lights.length()) {
            setIndexOf(light, setup.lightCount);
            setup.lights[setup.lightCount++] = light;
            updateLight(light);
        } else
            setIndexOf(light, static_cast<unsigned>(-1));
    }
    // Example: with 3 lights active before and 1 after, slots 1 and 2 are emptied and GL_LIGHT1
    // and GL_LIGHT2 are disabled.
    for (unsigned i = setup.lightCount; i < previous; ++i) {
        setup.lights[i] = nullptr;
        glDisable(GL_LIGHT0 + i);
    }
    setup.changed = true;
    return true;
}

} // namespace Engine
