#pragma once
// The viewer's frame: camera moves, one layout step interleaved with the
// drawing of shadows, hulls, links and sprites, then the overlay. All 3-D
// drawing is immediate mode in painter's order (depth test off, blending
// on); no depth sorting.

#include "app/skill_graph.h"

namespace Viewer {

// The frame function handed to the display: draws one frame and advances
// the layout. False once Escape is held (that frame is still drawn whole).
bool loop();

// Colour of a hull vertex, shaded by the angle between the vertex' direction
// from the group centre and the light: the group's darker colour brightened
// by the lit fraction, faint on the light background and stronger for the
// additive pass on the dark one.
void hullVertexColour(const CSkillGroup& group, const float* vertex, bool darkBackground, float* rgba);

// Opacity of a skill's links at their start and of its sprite: full while
// nothing is selected or it is the selected one, dimmed otherwise.
float linkAlpha(const CSkill* skill, const CSkill* selected);
float spriteAlpha(const CSkill* skill, const CSkill* selected);

} // namespace Viewer
