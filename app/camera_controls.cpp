/*
 * Turns input into camera changes and picks skills on screen. Wheel steps become zoom factors that
 * divide the camera's eye offset, and drag deltas become angle changes. A damped spring glides the
 * focus point toward a target over the frame time. A screen-space search finds the skill nearest
 * the cursor. Each function works on the camera and graph its caller passes in, and only the zoom
 * rebuilds the camera itself.
 */
#include "app/camera_controls.h"

#include "math/vector.h"

#include <algorithm>
#include <cmath>

namespace Viewer {

double wheelZoomFactor(int wheelDelta) {
    // Limits the delta to the 16-bit range. One notch is 120, so 240 gives 2 notches and a factor
    // of 1.3^2 = 1.69, while -120 gives 0.7.
    const int delta = std::clamp(wheelDelta, -32768, 32767);
    const double notches = double(delta) / 120.0;
    return notches >= 0 ? std::pow(1.3, notches) : std::pow(0.7, -notches);
}

void zoomCamera(Engine::CAngularCamera<float>& camera, double factor) {
    const float distance = float(camera.offset[2] / factor);
    // A zero or non-finite result is dropped, so the offset never collapses to zero or infinity; a
    // factor of 0 would give infinity. For example, an offset of -100 and a factor of 1.69 become
    // about -59.2.
    if (std::isfinite(distance) && distance != 0)
        camera.offset[2] = distance;
    camera.build();
}

void rotateCamera(Engine::CAngularCamera<float>& camera, float dx, float dy) {
    camera.alterAngles(-100 * dy, -100 * dx, 0);
}

void glideFocus(float* focus, float* velocity, const float* target, float t) {
    // A zero, negative or NaN t leaves both the focus and the velocity untouched.
    if (!(t > 0))
        return;
    // Long frames are capped, then split into equal substeps no longer than glide_max_step. For
    // example, t of 2.5 maximum steps gives 3 substeps of t/3.
    t = std::min(t, glide_max_time);
    const unsigned steps = unsigned(std::ceil(t / glide_max_step));
    const float step = steps > 1 ? t / float(steps) : t;
    // Each substep keeps 0.01 to the power step of the velocity. Over one time unit the velocity
    // therefore decays to 1% however the time is split.
    const double keep = Math::vpow(0.01, double(step));
    for (unsigned s = 0; s < steps; ++s) {
        float d[3];
        Math::_subtract(target, focus, d);
        Math::_multiply(velocity, keep);
        // The spring pulls with 10 times the remaining gap, and the focus then moves by the damped
        // velocity.
        Math::_multAdd(velocity, d, 10 * step);
        Math::_multAdd(focus, velocity, step);
    }
}

namespace {

// Where the camera shows a point, in normalised device coordinates; false
// for a point in the eye plane or behind the eye, which the user cannot see
// there (a projection behind the eye comes out mirrored through it). The
// depth range is not consulted.
bool visibleAt(const Engine::CAspect<float>& camera, const float* point, float* screen) {
    float eye[4];
    Math::__transform(camera.modelview, point, eye);
    eye[3] = 1;
    float clip[4];
    Math::__mult441(camera.projection, eye, clip);
    // A w below the float tolerance, or a NaN w, counts as not visible.
    if (!(clip[3] >= Math::getError<float>()))
        return false;
    screen[0] = clip[0] / clip[3];
    screen[1] = clip[1] / clip[3];
    return true;
}

} // namespace

CSkill* pickSkill(const CSkillGraph& graph, const Engine::CAspect<float>& camera, float cursorX,
                  float cursorY, const CSkill* previous) {
    // Maps the cursor from 0..1 to -1..1 on each axis; for example, 0.75 becomes 0.5.
    const float cursor[2] = {2 * cursorX - 1, 2 * cursorY - 1};
    // The squared distance must be under 0.05, which is about 0.22 in device units. A click
    // farther from every node picks nothing.
    float best = 0.05f;
    CSkill* picked = nullptr;
    for (unsigned i = 0; i < graph.skills.count(); ++i) {
        CSkill* skill = graph.skills[i];
        float screen[2];
        if (!visibleAt(camera, skill->position, screen))
            continue;
        const float distance = Math::_distanceSquare2(screen, cursor);
        if (distance < best) {
            best = distance;
            picked = skill;
        }
    }
    // Picking the skill that is already selected returns null, so a second click on it deselects
    // it.
    return picked == previous ? nullptr : picked;
}

} // namespace Viewer
