#pragma once
// A visual interface without GL: it keeps the active-light bookkeeping the
// renderer would keep and records every light operation in call order.

#include "engine/renderer/visual_interface.h"

#include <ostream>
#include <string>
#include <vector>

namespace RendererTest {

struct Call {
    std::string operation;
    const void* subject; // the light, or null for a scene pick
    unsigned int key;    // the picked scene

    // The subject is compared by address, so an expected call must name the same light object, not
    // an equal one.
    bool operator==(const Call& other) const {
        return operation == other.operation && subject == other.subject && key == other.key;
    }
};

// Lets gtest print a Call when a comparison of call lists fails.
inline std::ostream& operator<<(std::ostream& out, const Call& call) {
    return out << call.operation << '(' << call.subject << ", " << call.key << ')';
}

inline Call lightCall(const char* operation, const Engine::CLight* light) {
    return {operation, light, 0};
}

inline Call pickCall(unsigned int key) {
    return {"pick", nullptr, key};
}

class RecordingInterface final : public Engine::CVisualInterface {
public:
    std::vector<Call> calls;
    // Counts enables minus disables; a disable never renumbers the lights enabled after it.
    unsigned int slotsInUse = 0;

    ~RecordingInterface() = default;

    void enableLight(Engine::CLight* light) override {
        calls.push_back(lightCall("enable", light));
        setIndexOf(light, slotsInUse++);
    }
    void disableLight(Engine::CLight* light) override {
        calls.push_back(lightCall("disable", light));
        setIndexOf(light, unsigned(-1));
        --slotsInUse;
    }
    void updateLight(Engine::CLight* light) override {
        calls.push_back(lightCall("update", light));
        setWasModified(light, false);
    }
    void updateLightPosition(Engine::CLight* light) override {
        calls.push_back(lightCall("position", light));
        setHasMoved(light, false);
    }
    // The pick is recorded even when the key is unknown, and on a miss the current scene is left
    // as it was.
    bool pickLightScene(unsigned int key) override {
        calls.push_back(pickCall(key));
        LightScene* scene = nullptr;
        if (!scenes.query(key, scene))
            return false;
        currentScene = scene;
        return true;
    }

    void setLighting(bool on) { lighting = on; }
    unsigned int tableSlots() const { return scenes.carriers.length(); }
    unsigned int sceneCount() const { return scenes.count; }
    LightScene* scene() const { return currentScene; }
};

} // namespace RendererTest
