#pragma once
// The viewer's global scene: parameters, objects and the flags the controls
// switch. All of them are defined in one unit, in the order they must be
// built; the plain values are constant-initialised, so they hold their
// start values before any code runs.

#include "app/skill_graph.h"
#include "app/viewer_settings.h"
#include "engine/camera.h"
#include "engine/renderer/render_state.h"

namespace Viewer {

// Scene parameters; the settings overwrite the first three.
extern bool shadows;                        // draw node shadows
extern float node_size;                     // half the side of a node sprite
extern TLayoutParameters layout_parameters; // the force-directed layout's
extern float shadow_plane;                  // height (y) of the floor the shadows lie on
extern float light[3];                      // light direction of the hull shading

// Scene objects.
extern Engine::CAngularCamera<float> camera;   // the scene camera
extern Engine::COrthographicAspect<float> hud; // the overlay, 0..1 on both axes
extern CSkillGraph skill_graph;                // skills, groups and id_map
extern CRandom random;                         // every random position
extern Engine::CGLTextureObject marker;        // node sprite; empty until loaded
extern Engine::CGLTextureObject shadow;        // shadow sprite; empty until made

// State the controls change; all off (null, zero) at start.
extern bool freeze;             // simulation paused
extern bool show_extended_help; // full list of controls shown
extern bool show_clusters;      // group hulls shown
extern bool clusters_changed;   // skills moved since the hulls were built
extern bool dark_background;
extern CSkill* selected_skill;
extern float camera_velocity[3]; // of the focus point in its glide

// Takes the scene parameters of the settings.
void applyViewerSettings(const TViewerSettings& settings);

} // namespace Viewer
