#pragma once
// The camera moves of the viewer and the picking rule, on the objects given
// (the handlers of controls.h apply them to the scene). The camera's
// location is the focus point, the z component of its offset the distance
// from it (negative: the eye sits on the focus' near side).

#include "app/skill_graph.h"
#include "engine/camera.h"

namespace Viewer {

// Steps of the focus glide are at most this long; longer frames are split
// into equal sub-steps, which keeps the glide stable however long a frame
// takes. Frames at 25 per second or more take one step.
constexpr float glide_max_step = 0.04f;
// A frame counts at most this long for the glide (after a stall the focus
// has arrived long before).
constexpr float glide_max_time = 10;

// What one mouse wheel event divides the distance by: 1.3 per notch (120
// units) away from the user, 0.7 per notch towards, fractions of a notch
// pro rata. Positive and finite for any delta: a wheel message carries a
// 16-bit delta, larger amounts are taken as the largest one.
double wheelZoomFactor(int wheelDelta);

// Divides the distance by factor and rebuilds the camera. A result that is
// zero or not finite leaves the distance as it was.
void zoomCamera(Engine::CAngularCamera<float>& camera, double factor);

// Turns the camera by (-100 dy, -100 dx, 0) degrees for a cursor move of
// (dx, dy) in window fractions (y up): a drag across the window turns it by
// 100 degrees.
void rotateCamera(Engine::CAngularCamera<float>& camera, float dx, float dy);

// Moves focus towards target over t seconds: per step the velocity keeps 1 %
// of itself per second and gains 10 x step x (target - focus), then the
// focus moves by velocity x step. A t that is not positive does nothing.
void glideFocus(float* focus, float* velocity, const float* target, float t);

// The skill a click selects at (cursorX, cursorY), window fractions with y
// up: the skill whose projection by camera lies nearest the cursor with a
// squared distance in normalised device coordinates below 0.05, the earlier
// one on a tie. Only skills in front of the eye take part: those in the eye
// plane have no projection, and those behind it would come out mirrored
// where the user sees something else.
// Clicking previous again (or clicking off every skill with none selected)
// gives null.
CSkill* pickSkill(const CSkillGraph& graph, const Engine::CAspect<float>& camera, float cursorX,
                  float cursorY, const CSkill* previous);

} // namespace Viewer
