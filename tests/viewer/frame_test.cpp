/*
 * Checks pure helpers of the viewer frame: the help overlay's lines, the shading of convex-hull
 * vertices and the transparency of links and sprites around a selection. Every expectation is a
 * hand-worked number, so no drawing context is needed.
 */
#include "app/frame.h"
#include "app/help_overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Viewer::helpLines;

TEST(HelpOverlay, LinesFollowTheFlags) {
    struct Case {
        bool paused, clusters, extended;
        std::size_t count;
        const char* space;
        const char* c;
        const char* last;
    } cases[] = {
        {false, false, false, 5, " Space: Pause simulation", " C: Show skill clusters",
         " H: show all controls"},
        {true, true, false, 5, " Space: Unpause simulation", " C: Hide skill clusters",
         " H: show all controls"},
        {false, true, true, 12, " Space: Pause simulation", " C: Hide skill clusters", " H: hide this list"},
    };
    for (const Case& c : cases) {
        // The paused and clusters flags choose the wording of the Space and C lines. The extended
        // flag grows the list from 5 to 12 lines and changes the wording of the H line at the end.
        const auto lines = helpLines(c.paused, c.clusters, c.extended);
        ASSERT_EQ(lines.size(), c.count);
        EXPECT_STREQ(lines[0], "Controls:");
        EXPECT_STREQ(lines[1], " Escape: Quit");
        EXPECT_STREQ(lines[2], c.space);
        EXPECT_STREQ(lines[3], c.c);
        EXPECT_STREQ(lines.back(), c.last);
    }
    const auto extended = helpLines(false, false, true);
    EXPECT_STREQ(extended[4], " Return: Re-randomize skill positions");
    EXPECT_STREQ(extended[10], " Up/Down keys: alternative zoom");
}

TEST(FrameColours, HullVerticesAreShadedByTheLight) {
    Viewer::CSkillGroup group;
    const float darker[3] = {0.1f, 0.2f, 0.3f};
    for (int k = 0; k < 3; ++k) {
        group.darkerColor[k] = darker[k];
        group.lighterColor[k] = 0.9f; // never used for hulls
        group.centre[k] = 10;
    }
    // Seen from the centre (10, 10, 10), this vertex lies along (1, 1, 1)/√3. A dot product of
    // 0.577 x √3, about 1, fits a light of 0.577 on each axis, as the centre case's 0.577 for
    // direction (1, 0, 0) also shows.
    const float towardsLight[3] = {15, 15, 15}; // n . light = 0.577 x sqrt 3
    const float awayFromLight[3] = {5, 5, 5};   // lit fraction clamped to 0
    const float atCentre[3] = {10, 10, 10};     // direction taken as (1, 0, 0)
    const float lit = 0.577f * std::sqrt(3.0f);
    // Light mode adds the lit fraction to the darker colour, and 0.1 of it to a base alpha of
    // 0.05. Dark mode adds a fifth of the lit fraction and starts alpha at 0.35.
    struct Case {
        const float* vertex;
        bool dark;
        float add, alpha;
    } cases[] = {
        {towardsLight, false, lit, 0.05f + 0.1f * lit},
        {towardsLight, true, 0.2f * lit, 0.35f + 0.1f * lit},
        {awayFromLight, false, 0, 0.05f},
        {awayFromLight, true, 0, 0.35f},
        {atCentre, false, 0.577f, 0.05f + 0.0577f},
    };
    for (const Case& c : cases) {
        float rgba[4];
        Viewer::hullVertexColour(group, c.vertex, c.dark, rgba);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(rgba[k], darker[k] + c.add, 1e-4f) << c.vertex[0] << (c.dark ? " dark" : " light");
        EXPECT_NEAR(rgba[3], c.alpha, 1e-4f) << c.vertex[0] << (c.dark ? " dark" : " light");
    }
}

TEST(FrameColours, SelectionDimsEverythingElse) {
    CRandom generator;
    Viewer::CSkill a(generator), b(generator);
    // With no selection, or for the selected skill itself, links draw at 0.6 and sprites at 1; any
    // other skill is halved to 0.3 and 0.5.
    EXPECT_FLOAT_EQ(Viewer::linkAlpha(&a, nullptr), 0.6f);
    EXPECT_FLOAT_EQ(Viewer::spriteAlpha(&a, nullptr), 1.0f);
    EXPECT_FLOAT_EQ(Viewer::linkAlpha(&a, &a), 0.6f);
    EXPECT_FLOAT_EQ(Viewer::spriteAlpha(&a, &a), 1.0f);
    EXPECT_FLOAT_EQ(Viewer::linkAlpha(&b, &a), 0.3f);
    EXPECT_FLOAT_EQ(Viewer::spriteAlpha(&b, &a), 0.5f);
}

} // namespace
