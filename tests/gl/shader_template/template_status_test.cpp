/*
 * Checks the key that CGLTemplateStatus builds from its lights and numbered variables. The key
 * lists one light type per light, then the value of each variable in number order. Number 0 is
 * never a variable: fog is 1, lighting is 2, and define appends numbers after these. The lighting
 * flag that isLighting reports stays outside the key. clear resets lights, variables and the flag,
 * while resetVariables keeps the lights and the flag.
 */
#include "engine/gl/template_status.h"

#include <gtest/gtest.h>

#include <vector>

using Engine::CGLTemplateStatus;
using Engine::CLightTypes;

namespace {

std::vector<int> keyOf(CGLTemplateStatus& status) {
    CArray<int>& key = status.getKey();
    // Copies the key's current values, so later changes to the status do not alter the vector.
    return std::vector<int>(key.data, key.data + key.length());
}

} // namespace

TEST(TemplateStatus, NewStatusHasFogAndLightingAtZero) {
    CGLTemplateStatus status;
    EXPECT_EQ(keyOf(status), (std::vector<int>{0, 0}));
    EXPECT_EQ(status.locate("fog"), 1u);
    EXPECT_EQ(status.locate("lighting"), 2u);
    EXPECT_EQ(status.locate("Fog"), 0u);
}

TEST(TemplateStatus, DefineAppendsOnlyNewNames) {
    CGLTemplateStatus status;
    // New names are numbered on from the two built-ins, starting at 3.
    EXPECT_EQ(status.define("a"), 3u);
    EXPECT_EQ(status.define("b"), 4u);
    EXPECT_EQ(status.define("a"), 3u);
    EXPECT_EQ(status.variableCount(), 4u);
    EXPECT_TRUE(status.setByName("b", 7));
    EXPECT_EQ(keyOf(status), (std::vector<int>{0, 0, 0, 7}));
}

TEST(TemplateStatus, OutOfRangeNumbersChangeNothing) {
    CGLTemplateStatus status;
    status.define("a");
    status.set(3, 5);
    const std::vector<int> before = keyOf(status);
    // Number 0 and any number past the last variable are refused, and value reads 0 for them.
    EXPECT_FALSE(status.set(0, 9));
    EXPECT_FALSE(status.set(4, 9));
    EXPECT_FALSE(status.setByName("unknown", 9));
    EXPECT_EQ(keyOf(status), before);
    EXPECT_EQ(status.value(0), 0);
    EXPECT_EQ(status.value(4), 0);
    EXPECT_EQ(status.value(3), 5);
}

TEST(TemplateStatus, KeyFollowsLightsAndValues) {
    CGLTemplateStatus status;
    status.set(1, 1);
    EXPECT_EQ(keyOf(status), (std::vector<int>{1, 0}));
    status.setLights(2, CLightTypes::Omni, CLightTypes::Spot);
    // Omni (2) and spot (3) come before fog (1) and lighting (0).
    EXPECT_EQ(keyOf(status), (std::vector<int>{2, 3, 1, 0}));
    // The lighting flag is not part of the key.
    status.setLighting(true);
    EXPECT_EQ(keyOf(status), (std::vector<int>{2, 3, 1, 0}));
    status.setLights(0);
    // Setting zero lights takes the light entries out of the key again.
    EXPECT_EQ(keyOf(status), (std::vector<int>{1, 0}));
    status.setLights(3, CLightTypes::Direct, CLightTypes::Disabled, CLightTypes::Omni);
    status.define("extra");
    // clear drops the lights, the extra variable and the lighting flag.
    status.clear();
    EXPECT_FALSE(status.isLighting());
    EXPECT_EQ(keyOf(status), (std::vector<int>{0, 0}));
    // Numbering restarts after a reset.
    EXPECT_EQ(status.define("next"), 3u);
}

TEST(TemplateStatus, ResetVariablesKeepsLights) {
    CGLTemplateStatus status;
    status.setLights(1, CLightTypes::Spot);
    status.setLighting(true);
    status.define("a");
    status.set(1, 4);
    status.resetVariables();
    EXPECT_TRUE(status.isLighting());
    // The spot light (3) stays in the key. fog is back to 0, and "a" is gone, so only one light
    // and the two built-ins remain.
    EXPECT_EQ(keyOf(status), (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(status.locate("a"), 0u);
}
