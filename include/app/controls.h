#pragma once
// The viewer's input handlers and per-frame camera moves, working on the
// scene globals of viewer_globals.h. Handlers run between frames.

namespace Viewer {

// Mouse wheel: the distance divided by wheelZoomFactor(wheelDelta).
void wheelAction(int wheelDelta);
// Up and Down arrows: distance / 1.025 (closer) and / 0.975 (farther); the
// key code is ignored.
void zoomIn(int key);
void zoomOut(int key);
// Space: pause or resume the simulation.
void togglePause();
// H: full list of controls or the short one.
void toggleExtendedHelp();
// Return and keypad separator: scatter every skill again.
void randomize();
// R: focus on the origin from distance 100 with zero angles, then scatter.
// The selection and the glide velocity stay.
void reset();
// C: show or hide the group hulls; hulls that are stale when they are
// switched on are rebuilt at once.
void toggleShowClusters();
// B: black background or light grey; sets the clear colour of the current
// GL context and clears its colour buffer at once.
void toggleDarkBackground();

// Left click at (cursorX, cursorY), window fractions with y up: selects the
// skill under the cursor, or deselects (pickSkill).
void selectAt(float cursorX, float cursorY);

// Frame steps: the right-button drag by (dx, dy) window fractions, and the
// focus glide over a frame of t seconds towards the selected skill, or the
// origin when none is selected.
void rotateByDrag(float dx, float dy);
void glideCamera(float t);

} // namespace Viewer
