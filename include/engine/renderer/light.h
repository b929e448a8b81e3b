#pragma once
// One light source of the renderer: a parameter record that lives in one
// light scene of a visual interface. Only the interface makes and deletes
// lights (createLight, discardLight, clearLights, discardLightScene,
// resetLighting); a light owns nothing and tells its owner nothing when
// destroyed. A setter sends its change to the owner at once while the light
// is shining (enabled, in the current scene, lighting on); otherwise it only
// flags the light (moved or modified) for the owner's next full update.

#include "container/vector.h"
#include "engine/gl/renderer_enums.h"

namespace Engine {

class CVisualInterface;

class CLight : public CLightTypes {
public:
    CLight(CVector<CLight>* scene, CVisualInterface* owner);
    virtual ~CLight() = default;
    CLight(const CLight&) = delete;
    CLight& operator=(const CLight&) = delete;

    Type getType() const { return type; }
    bool isEnabled() const { return index != -1; }
    bool isShining() const;
    unsigned int getSceneIndex() const { return sceneIndex; }
    const float* getPosition() const { return position; }
    const float* getSpotDirection() const { return spotDirection; }
    const float* getDiffuse() const { return diffuse; }
    const float* getAmbient() const { return ambient; }
    const float* getSpecular() const { return specular; }
    float getSpotCutoff() const { return spotCutoff; }
    unsigned char getSpotExponent() const { return spotExponent; }
    const float* getAttenuation() const { return attenuation; }
    float getConstantAttenuation() const { return attenuation[0]; }
    float getLinearAttenuation() const { return attenuation[1]; }
    float getQuadraticAttenuation() const { return attenuation[2]; }

    CLight& enable();
    CLight& disable();
    CLight& setEnabled(bool on);
    // Sends the light (or flags it) without changing anything.
    void update();
    // Disables the light when enabled, then has the owner delete it: the
    // light must not be used afterwards.
    void discard();
    void destroy() { discard(); }

    // Colours: red, green and blue; alpha keeps its value.
    CLight& setDiffuse(const float* rgb);
    CLight& setDiffuse(const double* rgb);
    CLight& setDiffuse(float r, float g, float b);
    CLight& setDiffuse(float v);
    CLight& setAmbient(const float* rgb);
    CLight& setAmbient(const double* rgb);
    CLight& setAmbient(float r, float g, float b);
    CLight& setAmbient(float v);
    CLight& setSpecular(const float* rgb);
    CLight& setSpecular(const double* rgb);
    CLight& setSpecular(float r, float g, float b);
    CLight& setSpecular(float v);

    // Sent only for a spot light; stored for every type.
    CLight& setSpotCutoff(float degrees);
    CLight& setSpotExponent(unsigned char e);
    CLight& setExponent(unsigned char e) { return setSpotExponent(e); }
    CLight& setAttenuation(float constant, float linear, float quadratic);
    CLight& setSpotDirection(float x, float y, float z);
    CLight& setSpotDirection(const float* v);
    CLight& setSpotDirection(const double* v);

    // A direct light stores its position as a unit vector towards the light.
    CLight& setPosition(float x, float y, float z);
    CLight& moveTo(float x, float y, float z) { return setPosition(x, y, z); }
    // The direction the light travels: the spot axis of a spot light, else
    // the negated position.
    CLight& setDirection(float x, float y, float z);
    CLight& setDirection(const float* v);
    CLight& setDirection(const double* v);
    // The direction from the scene towards the light.
    CLight& setNegativeDirection(float x, float y, float z);
    CLight& setNegativeDirection(const float* v);
    CLight& setNegativeDirection(const double* v);
    CLight& setType(Type t);

    // Unit vector of (x, y, z); (1, 0, 0) when the squared length is not a
    // number or at most 1e-6.
    static void normalize(float x, float y, float z, float* out);

private:
    friend class CVisualInterface;

    int index = -1; // slot in the owner's active list; -1 while disabled
    unsigned int sceneIndex;
    CVector<CLight>* scene;
    CVisualInterface* owner;
    bool moved = false;
    bool modified = false;
    Type type = Omni;
    float position[3] = {0, 0, 0};
    float diffuse[4] = {1, 1, 1, 1};
    float ambient[4] = {1, 1, 1, 1};
    float specular[4] = {1, 1, 1, 1};
    float spotDirection[3] = {1, 0, 0};
    float spotCutoff = 180;
    unsigned char spotExponent = 0;
    float attenuation[3] = {1, 0, 0};

    CLight& modifiedRule();
    CLight& positionRule();
    CLight& storePosition(float x, float y, float z);
    CLight& travel(float x, float y, float z);
    CLight& towards(float x, float y, float z);
};

} // namespace Engine
