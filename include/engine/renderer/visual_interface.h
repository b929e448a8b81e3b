#pragma once
// The abstract base of the renderer. It owns the lights, gathered into light
// scenes (owning vectors of lights, each under an unsigned key); exactly one
// scene is current, and scene 0 always exists. Every effect on the graphics
// state goes through the pure light operations that the renderer
// implements. Not thread-safe: light and scene operations run on the thread
// that owns the renderer's context.

#include "container/array.h"
#include "container/hashtable.h"
#include "container/vector.h"
#include "engine/renderer/light.h"
#include "general/sync_objects.h"

namespace Engine {

class CVisualInterface {
public:
    using LightScene = CVector<CLight>;

    // Held by the renderer while it creates or deletes GL objects and while
    // it uses its shared-texture table; shared by every renderer.
    static System::CMutex vs_mutex;

    CVisualInterface(const CVisualInterface&) = delete;
    CVisualInterface& operator=(const CVisualInterface&) = delete;

    // Gives a light of the current scene a slot in the active list when one
    // is free (sets its index) and sends it.
    virtual void enableLight(CLight* light) = 0;
    // Frees the light's slot; its index becomes -1.
    virtual void disableLight(CLight* light) = 0;
    // Sends all parameters and clears the light's modified flag.
    virtual void updateLight(CLight* light) = 0;
    // Sends the position and clears the light's moved flag.
    virtual void updateLightPosition(CLight* light) = 0;
    // A new light in the current scene, enabled at once when asked.
    virtual CLight* createLight(bool enable);
    // Disables the light when enabled, takes it out of its own scene and
    // deletes it. Throws "bad light" (changing nothing) when its scene does
    // not hold it where it says.
    virtual void discardLight(CLight* light);
    // Disables and deletes every light of the current scene.
    virtual void clearLights();
    // Removes every scene and light and starts again with an empty scene 0.
    virtual void resetLighting();
    // Makes the scene with that key current and switches the active lights.
    virtual bool pickLightScene(unsigned int key) = 0;

    // The key the next createLightScene hands out.
    unsigned int getLightScene() const { return nextSceneKey; }
    bool isLightScene(unsigned int key) const { return scenes.isset(key); }
    // The current scene's lights (or only the enabled ones), in scene order.
    void getSceneLights(CArray<CLight*>& out, bool enabledOnly) const;
    // A new empty scene, picked; returns its key.
    unsigned int createLightScene();
    // Removes the scene and deletes its lights; scene 0 and absent keys are
    // left alone. When the scene is current, scene 0 is picked first.
    void discardLightScene(unsigned int key);

    const LightScene* currentLightScene() const { return currentScene; }
    bool lightingEnabled() const { return lighting; }

    static bool hasMoved(CLight* light) { return light->moved; }
    static void setHasMoved(CLight* light, bool moved) { light->moved = moved; }
    static bool wasModified(CLight* light) { return light->modified; }
    static void setWasModified(CLight* light, bool modified) { light->modified = modified; }
    static int getIndexOf(CLight* light) { return light->index; }
    static void setIndexOf(CLight* light, unsigned int index) { light->index = static_cast<int>(index); }
    static LightScene* getLightSceneOf(CLight* light) { return light->scene; }

protected:
    unsigned int nextSceneKey = 0;
    CIndexContainer<LightScene> scenes;
    LightScene* currentScene = nullptr; // never null after construction
    bool lighting = false;              // set and cleared by the renderer

    CVisualInterface();
    // Deletes every scene and light without calling any light operation.
    // Not virtual: objects are destroyed through their most-derived type.
    ~CVisualInterface() = default;

private:
    void disableEnabledLights(LightScene& scene);
};

} // namespace Engine
