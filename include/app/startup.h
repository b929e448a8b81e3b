#pragma once
// The viewer's start-up and the global objects it sets up besides the scene
// of viewer_globals.h: the display (window, GL context, frame loop), the
// overlay text output and the frame-rate graph.

#include "engine/display.h"
#include "engine/profiler_graph_stacked.h"
#include "engine/textout.h"

namespace Viewer {

extern Engine::CDisplay<Engine::COpenGL> display;
extern Engine::CTextout<Engine::GLRasterFont> textout;
extern Engine::Profiler::CStackedGraph<Engine::COpenGL, Engine::GLRasterFont> fps_graph;

// The whole run in the working directory: reads config.ini, opens the
// window, loads SkillTree.xml and the sprites, binds the controls and runs
// the frame loop until Escape or the window closes. Returns 0 after a
// normal end, 1 when the window cannot be created or an error thrown in
// the run was caught (and shown). A skill document that cannot be loaded
// ends the process through the fatal road.
int runViewer();

} // namespace Viewer
