#pragma once
// The force-directed layout, one step per frame in four stages that the
// frame function interleaves with its drawing:
//   prepareLayout      every frame: clear forces and counts, recompute the
//                      group centres;
//   addContributions   per skill, unless paused: the pull of its group
//                      centre and the push or pull of every later skill;
//   moveSkills         unless paused: average, cap and apply the forces;
//   rebuildHulls       when the hulls are shown and positions moved.
// Related skills settle at related_ideal_distance (pushed apart twice as
// hard as they are pulled together), unrelated ones keep at least
// unrelated_min_distance, and a skill further than group_max_distance from
// its group centre is pulled back by the excess.

#include "app/skill_graph.h"
#include "geometry/convex_hull.h"

namespace Viewer {

struct TLayoutParameters {
    float related_ideal_distance = 4;
    float unrelated_min_distance = 20;
    float node_max_speed = 5;
    float simulation_factor = 5;
    float group_max_distance = 25;
};

// Every skill's force and contributions to zero; every group's centre to
// the mean of its members' positions ((0, 0, 0) for a group without any).
void prepareLayout(CSkillGraph& graph);

// Adds skill i's contributions: its group's pull, then one for every pair
// (i, j) with j after i whose distance is above the float tolerance (both
// sides count one, also when the pair exerts no force).
void addContributions(CSkillGraph& graph, unsigned i, const TLayoutParameters& parameters);

// Averages every skill's force over its contributions, caps its length at
// node_max_speed and moves the skill by force x simulation_factor. A force
// that is not a number takes the fatal road with the force as message.
void moveSkills(CSkillGraph& graph, const TLayoutParameters& parameters);

// One unpaused step without drawing: prepareLayout, addContributions for
// every skill, moveSkills.
void layoutStep(CSkillGraph& graph, const TLayoutParameters& parameters);

// Replaces every group's hull by the convex hull of its members' positions,
// built with builder.
void rebuildHulls(CSkillGraph& graph, ObjectMath::CConvexHullBuilder<float>& builder);

// Scatters every skill, in order, to a random position in [-50, 50]^3.
void randomize(CSkillGraph& graph, CRandom& generator);

} // namespace Viewer
