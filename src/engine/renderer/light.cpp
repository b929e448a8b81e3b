/*
 * Holds one light's colours, attenuation, spot settings and position, and forwards changes to the
 * owning visual interface. Each setter stores its value and then either pushes it to the owner at
 * once or records it in modified or moved. It pushes only when the light is enabled, belongs to
 * the owner's current light scene and lighting is on. Directions are normalized, with a near-zero
 * or NaN vector replaced by the x axis, and setters return the light for chaining.
 */
#include "engine/renderer/light.h"

#include "engine/renderer/visual_interface.h"

#include <cmath>

namespace Engine {
namespace {

void setRgb(float* color, float r, float g, float b) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
}

} // namespace

CLight::CLight(CVector<CLight>* scene, CVisualInterface* owner)
    : sceneIndex(scene ? scene->count() : 0), scene(scene), owner(owner) {}

bool CLight::isShining() const {
    // index -1 marks a disabled light.
    return index != -1 && owner->currentLightScene() == scene && owner->lightingEnabled();
}

void CLight::normalize(float x, float y, float z, float* out) {
    // Squares are summed in long double, and a squared length of at most 1e-6 (a length of 0.001)
    // or NaN gives (1, 0, 0). So (0, 0, 0) becomes the x axis, while (3, 0, 4) becomes (0.6, 0,
    // 0.8).
    const long double s =
        static_cast<long double>(x) * x + static_cast<long double>(y) * y + static_cast<long double>(z) * z;
    if (std::isnan(s) || s <= static_cast<long double>(1e-6f)) {
        out[0] = 1;
        out[1] = 0;
        out[2] = 0;
        return;
    }
    const float length = static_cast<float>(std::sqrt(s));
    out[0] = x / length;
    out[1] = y / length;
    out[2] = z / length;
}

CLight& CLight::modifiedRule() {
    // When the light is not shining, the change is only flagged in modified rather than sent to
    // the owner.
    if (isShining())
        owner->updateLight(this);
    else
        modified = true;
    return *this;
}

CLight& CLight::positionRule() {
    // Position changes have their own owner call and their own flag, moved.
    if (isShining())
        owner->updateLightPosition(this);
    else
        moved = true;
    return *this;
}

CLight& CLight::enable() {
    // enable and disable call the owner only when index shows the state would change.
    if (index == -1)
        owner->enableLight(this);
    return *this;
}

CLight& CLight::disable() {
    if (index != -1)
        owner->disableLight(this);
    return *this;
}

CLight& CLight::setEnabled(bool on) {
    return on ? enable() : disable();
}

void CLight::update() {
    modifiedRule();
}

void CLight::discard() {
    // An enabled light is disabled before the owner discards it.
    if (index != -1)
        owner->disableLight(this);
    owner->discardLight(this);
}

CLight& CLight::setDiffuse(const float* rgb) {
    return setDiffuse(rgb[0], rgb[1], rgb[2]);
}
CLight& CLight::setDiffuse(const double* rgb) {
    return setDiffuse(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}
CLight& CLight::setDiffuse(float r, float g, float b) {
    setRgb(diffuse, r, g, b);
    return modifiedRule();
}
CLight& CLight::setDiffuse(float v) {
    return setDiffuse(v, v, v);
}

CLight& CLight::setAmbient(const float* rgb) {
    return setAmbient(rgb[0], rgb[1], rgb[2]);
}
CLight& CLight::setAmbient(const double* rgb) {
    return setAmbient(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}
CLight& CLight::setAmbient(float r, float g, float b) {
    setRgb(ambient, r, g, b);
    return modifiedRule();
}
CLight& CLight::setAmbient(float v) {
    return setAmbient(v, v, v);
}

CLight& CLight::setSpecular(const float* rgb) {
    return setSpecular(rgb[0], rgb[1], rgb[2]);
}
CLight& CLight::setSpecular(const double* rgb) {
    return setSpecular(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}
CLight& CLight::setSpecular(float r, float g, float b) {
    setRgb(specular, r, g, b);
    return modifiedRule();
}
CLight& CLight::setSpecular(float v) {
    return setSpecular(v, v, v);
}

CLight& CLight::setSpotCutoff(float degrees) {
    spotCutoff = degrees;
    // Only spot lights report a cutoff change, and for other types the value is just stored.
    return type == Spot ? modifiedRule() : *this;
}

CLight& CLight::setSpotExponent(unsigned char e) {
    spotExponent = e;
    return modifiedRule();
}

CLight& CLight::setAttenuation(float constant, float linear, float quadratic) {
    attenuation[0] = constant;
    attenuation[1] = linear;
    attenuation[2] = quadratic;
    return modifiedRule();
}

CLight& CLight::setSpotDirection(float x, float y, float z) {
    normalize(x, y, z, spotDirection);
    return modifiedRule();
}
CLight& CLight::setSpotDirection(const float* v) {
    return setSpotDirection(v[0], v[1], v[2]);
}
CLight& CLight::setSpotDirection(const double* v) {
    return setSpotDirection(float(v[0]), float(v[1]), float(v[2]));
}

CLight& CLight::storePosition(float x, float y, float z) {
    // Direct lights keep a unit-length position, while other types keep the point exactly as
    // given.
    if (type == Direct) {
        normalize(x, y, z, position);
    } else {
        position[0] = x;
        position[1] = y;
        position[2] = z;
    }
    return positionRule();
}

CLight& CLight::setPosition(float x, float y, float z) {
    return storePosition(x, y, z);
}

CLight& CLight::travel(float x, float y, float z) {
    // For spot lights the argument becomes the spot direction. Otherwise the position becomes the
    // negated vector, so a direct light given (0, -1, 0) stores (0, 1, 0).
    if (type == Spot)
        return setSpotDirection(x, y, z);
    return storePosition(-x, -y, -z);
}

CLight& CLight::towards(float x, float y, float z) {
    // Works like travel with the sign flipped on both branches.
    if (type == Spot)
        return setSpotDirection(-x, -y, -z);
    return storePosition(x, y, z);
}

CLight& CLight::setDirection(float x, float y, float z) {
    return travel(x, y, z);
}
CLight& CLight::setDirection(const float* v) {
    return travel(v[0], v[1], v[2]);
}
CLight& CLight::setDirection(const double* v) {
    return travel(float(v[0]), float(v[1]), float(v[2]));
}

CLight& CLight::setNegativeDirection(float x, float y, float z) {
    return towards(x, y, z);
}
CLight& CLight::setNegativeDirection(const float* v) {
    return towards(v[0], v[1], v[2]);
}
CLight& CLight::setNegativeDirection(const double* v) {
    return towards(float(v[0]), float(v[1]), float(v[2]));
}

CLight& CLight::setType(Type t) {
    type = t;
    // Switching to Direct normalizes the stored position in place, and the change is reported
    // through modifiedRule, not positionRule.
    if (t == Direct)
        normalize(position[0], position[1], position[2], position);
    return modifiedRule();
}

} // namespace Engine
