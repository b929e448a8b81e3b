/*
 * Keeps lights grouped into keyed scenes, with one scene current at a time. Scene 0 is present
 * after construction and after reset. New lights go into the current scene. Each light records its
 * scene, its position in that scene as sceneIndex, and an index that is -1 while it is not
 * enabled. Each path that removes lights or scenes first disables the enabled ones through their
 * owner, and only then drops them.
 */
#include "engine/renderer/visual_interface.h"

#include "container/exception.h"

#include <memory>
#include <vector>

namespace Engine {

System::CMutex CVisualInterface::vs_mutex;

CVisualInterface::CVisualInterface() {
    // The renderer does not exist yet, so scene 0 is not picked.
    scenes.set(0u, new LightScene());
    nextSceneKey = 1;
    scenes.query(0u, currentScene);
}

CLight* CVisualInterface::createLight(bool enable) {
    // The unique_ptr deletes the light if append throws. Ownership passes to the scene only once
    // append has returned.
    std::unique_ptr<CLight> light(new CLight(currentScene, this));
    CLight* added = currentScene->append(light.get());
    light.release();
    if (enable && added->index == -1)
        enableLight(added);
    return added;
}

void CVisualInterface::discardLight(CLight* light) {
    LightScene* scene = light ? light->scene : nullptr;
    if (!scene || scene->get(light->sceneIndex) != light)
        QUILL_THROW("bad light");
    if (light->index != -1)
        light->owner->disableLight(light);
    const unsigned int removed = light->sceneIndex;
    scene->erase(removed);
    // Keeps sceneIndex equal to position: erasing index 2 of five lights renumbers the lights
    // formerly at 3 and 4 to 2 and 3.
    for (unsigned int i = removed; i < scene->count(); ++i)
        scene->get(i)->sceneIndex = i;
}

void CVisualInterface::disableEnabledLights(LightScene& scene) {
    for (unsigned int i = 0; i < scene.count(); ++i) {
        CLight* light = scene.get(i);
        if (light->index != -1)
            light->owner->disableLight(light);
    }
}

void CVisualInterface::clearLights() {
    disableEnabledLights(*currentScene);
    currentScene->clear();
}

void CVisualInterface::getSceneLights(CArray<CLight*>& out, bool enabledOnly) const {
    unsigned int n = 0;
    // The first pass counts, so out is resized once to its final size before the second pass fills
    // it.
    for (unsigned int i = 0; i < currentScene->count(); ++i)
        if (!enabledOnly || currentScene->get(i)->index != -1)
            ++n;
    out.resize(n);
    unsigned int at = 0;
    for (unsigned int i = 0; i < currentScene->count(); ++i) {
        CLight* light = currentScene->get(i);
        if (!enabledOnly || light->index != -1)
            out[at++] = light;
    }
}

unsigned int CVisualInterface::createLightScene() {
    const unsigned int key = nextSceneKey++;
    bool created = false;
    auto* carrier = scenes.find(CStdHash::hash(key), key, true, &created);
    // An existing entry can only come from keys that wrapped around.
    if (created)
        carrier->value = new LightScene();
    pickLightScene(key);
    return key;
}

void CVisualInterface::discardLightScene(unsigned int key) {
    LightScene* scene = nullptr;
    if (key == 0 || !scenes.query(key, scene))
        return;
    scenes.unset(key); // the container does not delete on unset
    // The scene is out of the map but still alive here. It is deleted when owned leaves scope,
    // after its lights are disabled below.
    std::unique_ptr<LightScene> owned(scene);
    if (scene == currentScene)
        pickLightScene(0);
    disableEnabledLights(*scene);
}

void CVisualInterface::resetLighting() {
    std::vector<LightScene*> collected;
    // Scenes are gathered before clear so their enabled lights can be disabled while the scenes
    // still exist.
    for (unsigned int i = 0; i < scenes.carriers.length(); ++i)
        if (scenes.carriers[i].occupied && scenes.carriers[i].value)
            collected.push_back(scenes.carriers[i].value);
    for (LightScene* scene : collected)
        disableEnabledLights(*scene);
    scenes.clear(); // deletes the scenes and their lights; back to 4 slots
    nextSceneKey = 1;
    scenes.set(0u, new LightScene());
    scenes.query(0u, currentScene);
    pickLightScene(0);
}

} // namespace Engine
