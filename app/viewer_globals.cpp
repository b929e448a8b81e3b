/*
 * Shared viewer state lives here as namespace-scope globals in Viewer: display switches, layout
 * parameters, lighting, camera, HUD, graph, random source, textures, selection and camera motion.
 * applyViewerSettings updates only part of this state.
 */
#include "app/viewer_globals.h"

namespace Viewer {

bool shadows = true;
float node_size = 1;
TLayoutParameters layout_parameters;
float shadow_plane = -80;
float light[3] = {0.577f, 0.577f, 0.577f};

// Built in this order, destroyed in reverse.
Engine::CAngularCamera<float> camera;
Engine::COrthographicAspect<float> hud;
CSkillGraph skill_graph;
CRandom random;
Engine::CGLTextureObject marker;
Engine::CGLTextureObject shadow;

bool freeze = false;
bool show_extended_help = false;
bool show_clusters = false;
bool clusters_changed = false;
bool dark_background = false;
CSkill* selected_skill = nullptr;
float camera_velocity[3] = {0, 0, 0};

// Only shadows, node_size and layout are copied; the settings' width, height, bpp and line_width
// are not applied here.
void applyViewerSettings(const TViewerSettings& settings) {
    shadows = settings.shadows;
    node_size = settings.node_size;
    layout_parameters = settings.layout;
}

} // namespace Viewer
