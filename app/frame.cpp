/*
 * Draws one frame of the skill graph and advances its force layout. loop first handles right-drag
 * rotation and the camera glide. With depth testing off, it then draws in a fixed order: floor
 * shadows, hulls under a light background, links (gathering each skill's layout forces as it
 * goes), camera-facing sprites, and hulls blended on top of a dark background. Afterwards it moves
 * the skills unless paused, rebuilds the hulls when they are shown and stale, and draws the help
 * text and profiler in the HUD view. prepareLayout must run before the links, because the force
 * pass reads the group centres it computes.
 */
#include "app/frame.h"

#include "app/controls.h"
#include "app/help_overlay.h"
#include "app/layout.h"
#include "app/startup.h"
#include "app/viewer_globals.h"
#include "engine/gl/gl_enhancement.h"
#include "engine/interface/input_map.h"
#include "engine/interface/mouse.h"
#include "engine/key_codes.h"
#include "engine/profiler.h"
#include "engine/timing.h"
#include "math/vector.h"

#include <GL/gl.h>

#include <algorithm>

namespace Viewer {

namespace {

// Node shadows are squares of this half side on the floor.
constexpr float shadow_half_side = 6;

const float* backgroundColour(const CSkillGroup& group) {
    // On a dark background, nodes and links use the group's lighter colour; on a light one they
    // use the darker.
    return dark_background ? group.lighterColor : group.darkerColor;
}

void drawNodeShadows() {
    // Each node casts a textured square onto the floor at shadow_plane, placed straight below it
    // by dropping its height.
    display.useTexture(&shadow, false, false);
    glBlack(0.03f);
    glBegin(GL_QUADS);
    for (unsigned i = 0; i < skill_graph.skills.count(); ++i) {
        const float* p = skill_graph.skills[i]->position;
        glTexCoord2f(0, 0);
        glVertex3f(p[0] - shadow_half_side, shadow_plane, p[2] + shadow_half_side);
        glTexCoord2f(1, 0);
        glVertex3f(p[0] + shadow_half_side, shadow_plane, p[2] + shadow_half_side);
        glTexCoord2f(1, 1);
        glVertex3f(p[0] + shadow_half_side, shadow_plane, p[2] - shadow_half_side);
        glTexCoord2f(0, 1);
        glVertex3f(p[0] - shadow_half_side, shadow_plane, p[2] - shadow_half_side);
    }
    glEnd();
    // Unbinds the texture so later geometry is drawn untextured; the cast selects the pointer
    // overload for null.
    display.useTexture(static_cast<const Engine::CGLTextureObject*>(nullptr), false, false);
}

void drawHullShadows() {
    for (unsigned g = 0; g < skill_graph.groups.count(); ++g) {
        const auto& hull = skill_graph.groups[g]->hull;
        // Hull triangles are flattened onto the floor by replacing y. Where they overlap, their
        // 0.02 alphas stack into a darker shade.
        glBlack(0.02f);
        glBegin(GL_TRIANGLES);
        for (unsigned t = 0; t < hull.triangles.count(); ++t)
            for (int k = 0; k < 3; ++k) {
                const float* v = hull.triangles[t].vertex[k]->position;
                glVertex3f(v[0], shadow_plane, v[2]);
            }
        glEnd();
    }
}

void drawHulls(bool dark) {
    float rgba[4];
    for (unsigned g = 0; g < skill_graph.groups.count(); ++g) {
        const CSkillGroup& group = *skill_graph.groups[g];
        glBegin(GL_TRIANGLES);
        for (unsigned t = 0; t < group.hull.triangles.count(); ++t)
            for (int k = 0; k < 3; ++k) {
                const float* v = group.hull.triangles[t].vertex[k]->position;
                // The colour is set per vertex, so shading varies across the hull's faces.
                hullVertexColour(group, v, dark, rgba);
                glColor4fv(rgba);
                glVertex3fv(v);
            }
        glEnd();
    }
}

// Each link fades out towards the required skill; the layout collects the
// skill's contributions right after its links are drawn.
void drawLinksAndGatherForces() {
    for (unsigned i = 0; i < skill_graph.skills.count(); ++i) {
        const CSkill* skill = skill_graph.skills[i];
        const float* rgb = backgroundColour(*skill->group);
        const float alpha = linkAlpha(skill, selected_skill);
        glBegin(GL_LINES);
        for (unsigned l = 0; l < skill->links.count(); ++l) {
            glColor4f(rgb[0], rgb[1], rgb[2], alpha);
            glVertex3fv(skill->position);
            glColor4f(rgb[0], rgb[1], rgb[2], 0);
            glVertex3fv(skill->links[l]->position);
        }
        glEnd();
        // Forces are only gathered while not frozen. Skill i also adds to the forces of later
        // skills, so every skill must pass through here before moveSkills.
        if (!freeze)
            addContributions(skill_graph, i, layout_parameters);
    }
}

// Sprites face the camera: their corners are laid out in eye space and
// turned back by the camera's inverse rotation.
void drawSprites() {
    float inverseRotation[16];
    std::copy(camera.inverseModelview, camera.inverseModelview + 16, inverseRotation);
    // Clearing the translation keeps only the rotation part of the camera's inverse.
    inverseRotation[12] = inverseRotation[13] = inverseRotation[14] = 0;
    inverseRotation[15] = 1;
    const float* m = camera.modelview;

    display.enterSubSystem(inverseRotation);
    display.useTexture(&marker, false, false);
    glColor4f(0, 0, 0, 1);
    const float s = node_size;
    glBegin(GL_QUADS);
    for (unsigned i = 0; i < skill_graph.skills.count(); ++i) {
        const CSkill* skill = skill_graph.skills[i];
        const float* rgb = backgroundColour(*skill->group);
        glColor4f(rgb[0], rgb[1], rgb[2], spriteAlpha(skill, selected_skill));
        const float* p = skill->position;
        // c is the node rotated into eye orientation without the camera's translation. Corners
        // offset in eye x and y, then turned back by the inverse rotation, give a quad parallel to
        // the screen at the node.
        const float c[3] = {m[0] * p[0] + m[4] * p[1] + m[8] * p[2], m[1] * p[0] + m[5] * p[1] + m[9] * p[2],
                            m[2] * p[0] + m[6] * p[1] + m[10] * p[2]};
        glTexCoord2f(0, 0);
        glVertex3f(c[0] - s, c[1] - s, c[2]);
        glTexCoord2f(1, 0);
        glVertex3f(c[0] + s, c[1] - s, c[2]);
        glTexCoord2f(1, 1);
        glVertex3f(c[0] + s, c[1] + s, c[2]);
        glTexCoord2f(0, 1);
        glVertex3f(c[0] - s, c[1] + s, c[2]);
    }
    glEnd();
    display.useTexture(static_cast<const Engine::CGLTextureObject*>(nullptr), false, false);
    display.exitSubSystem();
}

ObjectMath::CConvexHullBuilder<float>& frameHullBuilder() {
    // One builder is kept across frames, separate from the one in toggleShowClusters.
    static ObjectMath::CConvexHullBuilder<float> builder;
    return builder;
}

} // namespace

void hullVertexColour(const CSkillGroup& group, const float* vertex, bool darkBackground, float* rgba) {
    float n[3];
    // The normal is the direction from the group centre out to the vertex.
    Math::_subtract(vertex, group.centre, n);
    Math::_normalize0(n);
    // The Lambert term is clamped at zero. With a dot of 0.5, a dark background gives lit 0.1 and
    // alpha 0.4, while a light one gives lit 0.5 and alpha 0.1.
    const float x = std::max(Math::_dot(n, light), 0.0f);
    const float lit = darkBackground ? 0.2f * x : x;
    for (int k = 0; k < 3; ++k)
        rgba[k] = group.darkerColor[k] + lit;
    rgba[3] = (darkBackground ? 0.35f : 0.05f) + 0.1f * x;
}

float linkAlpha(const CSkill* skill, const CSkill* selected) {
    // When nothing is selected, every skill is drawn at full strength; otherwise only the selected
    // one is, and all the others are faded.
    return !selected || skill == selected ? 0.6f : 0.3f;
}

float spriteAlpha(const CSkill* skill, const CSkill* selected) {
    return !selected || skill == selected ? 1.0f : 0.5f;
}

bool loop() {
    const Engine::CMouse& mouse = Engine::mouse;
    // Button index 2 drives rotation by the pointer's movement since the previous frame.
    if (mouse.buttons[2])
        rotateByDrag(mouse.position[0] - mouse.previous[0], mouse.position[1] - mouse.previous[1]);
    glideCamera(Engine::timing.delta);

    display.pick(camera);
    // With the depth test off, draw order alone decides what covers what.
    glDisable(GL_DEPTH_TEST);

    prepareLayout(skill_graph);
    if (shadows)
        drawNodeShadows();
    if (show_clusters) {
        drawHullShadows();
        // On a light background, hulls lie beneath the links and sprites with normal blending. On
        // a dark one, they are drawn on top with the flare blend.
        if (!dark_background)
            drawHulls(false);
    }
    drawLinksAndGatherForces();
    drawSprites();
    if (show_clusters && dark_background) {
        display.setFlareBlendFunc();
        drawHulls(true);
        display.setDefaultBlendFunc();
    }

    if (!freeze) {
        moveSkills(skill_graph, layout_parameters);
        // Every move marks the hulls stale so that they follow the nodes.
        clusters_changed = true;
    }
    if (show_clusters && clusters_changed) {
        rebuildHulls(skill_graph, frameHullBuilder());
        clusters_changed = false;
    }

    display.pick(hud);
    writeOverlayText();
    Engine::Profiler::renderOrthographic();
    Engine::Profiler::update();

    // Returning false while Escape is held ends the display loop.
    return !Engine::input.state[Key::Escape];
}

} // namespace Viewer
