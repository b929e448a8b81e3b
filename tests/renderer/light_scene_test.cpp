/*
 * Tests CLight and the light scenes of the visual interface through RecordingInterface.
 * RecordingInterface appends each call the interface makes (light enable, disable, update,
 * position, and scene pick) to visual.calls, so each test compares the exact sequence. A light
 * sends its changes only while it shines, meaning it is enabled, lighting is on and it belongs to
 * the current scene. Otherwise its setters only raise its moved or modified flag. Scenes are keyed
 * by number and scene 0 exists from construction. Creating a scene also picks it, which changes
 * which lights shine.
 */
#include "recording_interface.h"
#include "renderer_test_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using Engine::CLight;
using RendererTest::Call;
using RendererTest::lightCall;
using RendererTest::pickCall;
using RendererTest::RecordingInterface;
using RendererTest::thrownBy;

namespace {

using Calls = std::vector<Call>;

// Only the first three components are compared, with float tolerance; callers check a colour's
// fourth component exactly on their own.
void expectVector(const float* v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v[0], x);
    EXPECT_FLOAT_EQ(v[1], y);
    EXPECT_FLOAT_EQ(v[2], z);
}

} // namespace

// A light created disabled sends nothing. It starts with every colour white at alpha 1 and points
// its spot along +x with cutoff 180 and attenuation (1, 0, 0).
TEST(Light, NewLightDefaults) {
    RecordingInterface visual;
    CLight* light = visual.createLight(false);
    EXPECT_EQ(light->getType(), CLight::Omni);
    EXPECT_FALSE(light->isEnabled());
    EXPECT_EQ(RecordingInterface::getIndexOf(light), -1);
    for (const float* color : {light->getDiffuse(), light->getAmbient(), light->getSpecular()}) {
        expectVector(color, 1, 1, 1);
        EXPECT_EQ(color[3], 1.0f);
    }
    expectVector(light->getPosition(), 0, 0, 0);
    expectVector(light->getSpotDirection(), 1, 0, 0);
    EXPECT_EQ(light->getSpotCutoff(), 180.0f);
    EXPECT_EQ(light->getSpotExponent(), 0);
    expectVector(light->getAttenuation(), 1, 0, 0);
    EXPECT_FALSE(RecordingInterface::hasMoved(light));
    EXPECT_FALSE(RecordingInterface::wasModified(light));
    EXPECT_EQ(RecordingInterface::getLightSceneOf(light), visual.scene());
    EXPECT_TRUE(visual.calls.empty());
}

TEST(Light, DirectionsAndNormalisation) {
    // Each case names the light type, one setter to apply, and the position, spot direction and
    // moved and modified flags expected afterwards.
    struct Case {
        const char* what;
        CLight::Type type;
        void (*set)(CLight&);
        float position[3], spot[3];
        bool moved, modified;
    } cases[] = {
        {"direct origin",
         CLight::Direct,
         [](CLight& l) { l.setPosition(0, 0, 0); },
         {1, 0, 0},
         {1, 0, 0},
         1,
         0},
        {"omni origin", CLight::Omni, [](CLight& l) { l.setPosition(0, 0, 0); }, {0, 0, 0}, {1, 0, 0}, 1, 0},
        {"direct 0 3 4",
         CLight::Direct,
         [](CLight& l) { l.moveTo(0, 3, 4); },
         {0, 0.6f, 0.8f},
         {1, 0, 0},
         1,
         0},
        {"omni travels",
         CLight::Omni,
         [](CLight& l) { l.setDirection(1, 2, 2); },
         {-1, -2, -2},
         {1, 0, 0},
         1,
         0},
        {"spot travels",
         CLight::Spot,
         [](CLight& l) { l.setDirection(1, 2, 2); },
         {0, 0, 0},
         {1 / 3.0f, 2 / 3.0f, 2 / 3.0f},
         0,
         1},
        {"direct towards",
         CLight::Direct,
         [](CLight& l) {
             const double v[3] = {0, 0, 2};
             // setNegativeDirection has a double-array overload alongside the three-value form;
             // for a direct light (0, 0, 2) leaves the position at (0, 0, 1), while the spot case
             // below gets direction (0, 0, -1).
             l.setNegativeDirection(v);
         },
         {0, 0, 1},
         {1, 0, 0},
         1,
         0},
        {"spot towards",
         CLight::Spot,
         [](CLight& l) { l.setNegativeDirection(0, 0, 2); },
         {0, 0, 0},
         {0, 0, -1},
         0,
         1},
        {"too short",
         CLight::Spot,
         [](CLight& l) { l.setSpotDirection(0.0005f, 0, 0); },
         {0, 0, 0},
         {1, 0, 0},
         0,
         1},
        {"not a number",
         CLight::Spot,
         [](CLight& l) {
             const float v[3] = {NAN, 1, 0};
             l.setSpotDirection(v);
         },
         {0, 0, 0},
         {1, 0, 0},
         0,
         1},
    };
    // Worked numbers from the cases: moveTo(0, 3, 4) on a direct light stores (0, 0.6, 0.8), the
    // point divided by its length 5. setDirection(1, 2, 2) on a spot light divides by 3, while on
    // an omni light it leaves the position at (-1, -2, -2) and only raises the moved flag. A
    // direction of length 0.0005, or one with a NaN, is ignored and (1, 0, 0) stays, yet the
    // modified flag is still raised.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingInterface visual;
        CLight* light = visual.createLight(false);
        light->setType(c.type);
        // Clearing the flag here means the modified flag afterwards reflects only the case's own
        // setter.
        RecordingInterface::setWasModified(light, false);
        c.set(*light);
        expectVector(light->getPosition(), c.position[0], c.position[1], c.position[2]);
        expectVector(light->getSpotDirection(), c.spot[0], c.spot[1], c.spot[2]);
        EXPECT_EQ(RecordingInterface::hasMoved(light), c.moved);
        EXPECT_EQ(RecordingInterface::wasModified(light), c.modified);
        // The light is disabled, so none of the setters reach the interface.
        EXPECT_TRUE(visual.calls.empty());
    }

    RecordingInterface visual;
    CLight* light = visual.createLight(false);
    light->setType(CLight::Direct); // at the origin
    // Switching the type alone gives a direct light at the origin the same (1, 0, 0) as
    // setPosition(0, 0, 0) does.
    expectVector(light->getPosition(), 1, 0, 0);
}

TEST(Light, ChangesReachTheOwnerOnlyWhileShining) {
    RecordingInterface visual;
    CLight* light = visual.createLight(true);
    // Creating an enabled light sends its enable at once, even before lighting is on.
    EXPECT_EQ(visual.calls, Calls({lightCall("enable", light)}));
    visual.calls.clear();

    // Enabled but lighting off: flags only.
    light->setDiffuse(0.5f).setSpotExponent(3).moveTo(1, 2, 3);
    EXPECT_TRUE(visual.calls.empty());
    EXPECT_TRUE(RecordingInterface::wasModified(light));
    EXPECT_TRUE(RecordingInterface::hasMoved(light));
    // A single-value setDiffuse leaves the alpha component at 1.
    EXPECT_EQ(light->getDiffuse()[3], 1.0f);

    // Once the light shines, its changes reach the interface as "update" and "position" calls, and
    // afterwards both flags are clear. The ambient given as doubles reads back as the float 0.3.
    visual.setLighting(true);
    EXPECT_TRUE(light->isShining());
    light->setSpotCutoff(45); // an omni light sends no cutoff
    const double ambient[3] = {0.1, 0.2, 0.3};
    light->setAmbient(ambient).setPosition(4, 5, 6).setAttenuation(1, 0.5f, 0.25f);
    light->setType(CLight::Spot).setSpotCutoff(30);
    light->update();
    EXPECT_EQ(light->getSpotCutoff(), 30.0f);
    EXPECT_FLOAT_EQ(light->getAmbient()[2], 0.3f);
    EXPECT_EQ(visual.calls,
              Calls({lightCall("update", light), lightCall("position", light), lightCall("update", light),
                     lightCall("update", light), lightCall("update", light), lightCall("update", light)}));
    EXPECT_FALSE(RecordingInterface::wasModified(light));
    EXPECT_FALSE(RecordingInterface::hasMoved(light));

    // Enabled, lighting on, but not in the current scene.
    visual.createLightScene();
    visual.calls.clear();
    EXPECT_FALSE(light->isShining());
    light->setSpecular(0.25f).setDirection(1, 0, 0);
    EXPECT_TRUE(visual.calls.empty());
    EXPECT_TRUE(RecordingInterface::wasModified(light));
}

// A repeated enable or disable sends once. Discarding the enabled light b sends its disable, and
// destroying a, already disabled, sends nothing. Both lights leave the scene.
TEST(Light, SwitchingAndDiscarding) {
    RecordingInterface visual;
    CLight* a = visual.createLight(false);
    CLight* b = visual.createLight(false);
    a->setEnabled(true).enable();
    a->disable().disable();
    b->enable();
    b->discard();
    a->destroy();
    EXPECT_EQ(visual.calls, Calls({lightCall("enable", a), lightCall("disable", a), lightCall("enable", b),
                                   lightCall("disable", b)}));
    EXPECT_EQ(visual.scene()->count(), 0u);
}

// Scene 0 exists from the start and survives being discarded, and an unknown key such as 7 is
// ignored. Keys handed out count up from 1 and start at 1 again after resetLighting.
TEST(VisualInterface, SceneZeroAndKeys) {
    RecordingInterface visual;
    EXPECT_EQ(visual.getLightScene(), 1u);
    EXPECT_TRUE(visual.isLightScene(0));
    EXPECT_FALSE(visual.isLightScene(1));
    EXPECT_TRUE(visual.calls.empty()); // nothing picked during construction
    EXPECT_EQ(visual.createLightScene(), 1u);
    EXPECT_EQ(visual.createLightScene(), 2u);
    EXPECT_EQ(visual.calls, Calls({pickCall(1), pickCall(2)}));
    visual.discardLightScene(0);
    visual.discardLightScene(7);
    EXPECT_TRUE(visual.isLightScene(0));
    visual.resetLighting();
    EXPECT_EQ(visual.createLightScene(), 1u);
}

// Lights take scene indices in creation order.
TEST(VisualInterface, LightsInAScene) {
    RecordingInterface visual;
    CLight* a = visual.createLight(false);
    CLight* b = visual.createLight(true);
    CLight* c = visual.createLight(true);
    EXPECT_EQ(a->getSceneIndex(), 0u);
    EXPECT_EQ(c->getSceneIndex(), 2u);

    CArray<CLight*> out(5);
    // getSceneLights replaces out's contents, dropping its five earlier slots. With true it
    // returns only the enabled lights, b and c in scene order; with false it returns all three.
    visual.getSceneLights(out, true);
    ASSERT_EQ(out.length(), 2u);
    EXPECT_EQ(out[0], b);
    EXPECT_EQ(out[1], c);
    visual.getSceneLights(out, false);
    EXPECT_EQ(out.length(), 3u);

    visual.calls.clear();
    // discardLight disables b and closes the gap: c moves from index 2 to 1, and a keeps 0.
    visual.discardLight(b);
    EXPECT_EQ(visual.calls, Calls({lightCall("disable", b)}));
    ASSERT_EQ(visual.scene()->count(), 2u);
    EXPECT_EQ(a->getSceneIndex(), 0u);
    EXPECT_EQ(c->getSceneIndex(), 1u);
    EXPECT_EQ(visual.scene()->get(1), c);

    visual.calls.clear();
    // clearLights sends a disable only for lights still enabled, here c alone, then empties the
    // scene.
    visual.clearLights();
    EXPECT_EQ(visual.calls, Calls({lightCall("disable", c)}));
    EXPECT_EQ(visual.scene()->count(), 0u);
}

// Both the stray light, whose slot its scene does not hold, and null are refused by an exception
// naming discardLight. No call is made and the scene keeps a and b in place.
TEST(VisualInterface, ADiscardedLightThatItsSceneDoesNotHoldIsRefused) {
    RecordingInterface visual;
    CLight* a = visual.createLight(true);
    CLight* b = visual.createLight(false);
    RecordingInterface other;
    CLight stray(visual.scene(), &other); // claims slot 2, which does not exist
    visual.calls.clear();
    for (CLight* bad : {&stray, static_cast<CLight*>(nullptr)}) {
        // thrownBy runs the lambda and reports whether it threw, with the message and function
        // name of what was thrown.
        auto refused = thrownBy([&] { visual.discardLight(bad); });
        EXPECT_TRUE(refused.thrown);
        EXPECT_EQ(refused.message, "bad light");
        EXPECT_EQ(refused.function, "discardLight");
    }
    EXPECT_TRUE(visual.calls.empty());
    EXPECT_EQ(visual.scene()->count(), 2u);
    EXPECT_EQ(visual.scene()->get(0), a);
    EXPECT_EQ(visual.scene()->get(1), b);
}

// Discarding the current scene picks scene 0 before disabling that scene's enabled lights in
// order, skipping the disabled one; scene 0's light stays enabled.
TEST(VisualInterface, DiscardingTheCurrentScenePicksSceneZeroFirst) {
    RecordingInterface visual;
    CLight* keep = visual.createLight(true);
    const unsigned int key = visual.createLightScene();
    CLight* on = visual.createLight(true);
    visual.createLight(false);
    CLight* alsoOn = visual.createLight(true);
    visual.calls.clear();
    visual.discardLightScene(key);
    EXPECT_EQ(visual.calls, Calls({pickCall(0), lightCall("disable", on), lightCall("disable", alsoOn)}));
    EXPECT_FALSE(visual.isLightScene(key));
    ASSERT_EQ(visual.scene()->count(), 1u);
    EXPECT_EQ(visual.scene()->get(0), keep);
    EXPECT_TRUE(keep->isEnabled());

    // Another scene than the current one: no pick.
    const unsigned int second = visual.createLightScene();
    // With scene 0 current, discarding the other scene records no call at all.
    visual.pickLightScene(0);
    visual.calls.clear();
    visual.discardLightScene(second);
    EXPECT_TRUE(visual.calls.empty());
}

// Seven scenes, each with one enabled and one disabled light, grow the scene table past four
// slots.
TEST(VisualInterface, ResetDisablesEveryEnabledLightAndStartsAgain) {
    RecordingInterface visual;
    CLight* zero = visual.createLight(true);
    visual.createLight(false);
    std::vector<const CLight*> enabled = {zero};
    for (int s = 0; s < 6; ++s) {
        visual.createLightScene();
        enabled.push_back(visual.createLight(true));
        visual.createLight(false);
    }
    EXPECT_GT(visual.tableSlots(), 4u);
    visual.calls.clear();
    // Reset sends one disable per enabled light, in no fixed order here, and then picks scene 0
    // last: eight calls for seven lights. The table shrinks back to four slots with none in use,
    // and only scene 0 is left, empty.
    visual.resetLighting();
    ASSERT_EQ(visual.calls.size(), enabled.size() + 1);
    for (const CLight* light : enabled)
        EXPECT_NE(std::find(visual.calls.begin(), visual.calls.end(), lightCall("disable", light)),
                  visual.calls.end());
    EXPECT_EQ(visual.calls.back(), pickCall(0));
    EXPECT_EQ(visual.slotsInUse, 0u);
    EXPECT_EQ(visual.tableSlots(), 4u);
    EXPECT_EQ(visual.sceneCount(), 1u);
    EXPECT_TRUE(visual.isLightScene(0));
    EXPECT_EQ(visual.getLightScene(), 1u);
    EXPECT_EQ(visual.scene()->count(), 0u);
}
