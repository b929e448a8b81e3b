/*
 * Handlers for keys and the mouse. Each one changes the shared viewer state (the camera, the pause
 * and display flags, the selection) through the camera helpers and the layout functions.
 */
#include "app/controls.h"

#include "app/camera_controls.h"
#include "app/layout.h"
#include "app/viewer_globals.h"
#include "math/vector.h"

#include <GL/gl.h>

namespace Viewer {

void wheelAction(int wheelDelta) {
    zoomCamera(camera, wheelZoomFactor(wheelDelta));
}

void zoomIn(int) {
    // Because the factor divides the offset, 1.025 shrinks the eye offset and 0.975 grows it.
    // Either is a much finer step than one wheel notch at 1.3 or 0.7.
    zoomCamera(camera, 1.025);
}

void zoomOut(int) {
    zoomCamera(camera, 0.975);
}

void togglePause() {
    freeze = !freeze;
}

void toggleExtendedHelp() {
    show_extended_help = !show_extended_help;
}

void randomize() {
    randomize(skill_graph, random);
}

void reset() {
    Math::_clear(camera.location);
    Math::_clear(camera.angles);
    // Restores the start distance of -100 that startup also uses, then scatters the skills again.
    camera.offset[2] = -100;
    camera.build();
    randomize();
}

void toggleShowClusters() {
    show_clusters = !show_clusters;
    // Hulls are rebuilt only when they are shown and the layout has moved since they were last
    // built. The frame loop clears clusters_changed in the same way.
    if (show_clusters && clusters_changed) {
        static ObjectMath::CConvexHullBuilder<float> builder;
        rebuildHulls(skill_graph, builder);
        clusters_changed = false;
    }
}

void toggleDarkBackground() {
    dark_background = !dark_background;
    if (dark_background)
        glClearColor(0, 0, 0, 0);
    else
        glClearColor(0.9f, 0.9f, 0.9f, 0);
    // Clears at once so the new colour shows before the next frame.
    glClear(GL_COLOR_BUFFER_BIT);
}

void selectAt(float cursorX, float cursorY) {
    selected_skill = pickSkill(skill_graph, camera, cursorX, cursorY, selected_skill);
}

void rotateByDrag(float dx, float dy) {
    rotateCamera(camera, dx, dy);
}

void glideCamera(float t) {
    const float origin[3] = {0, 0, 0};
    // With nothing selected, the focus glides back to the origin.
    glideFocus(camera.location, camera_velocity, selected_skill ? selected_skill->position : origin, t);
    camera.build();
}

} // namespace Viewer
