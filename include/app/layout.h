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

// The largest value of related_ideal_distance, unrelated_min_distance,
// node_max_speed and simulation_factor that the settings accept (a larger
// one takes the default). With all four at most this, the layout's float
// arithmetic cannot overflow for any document the reader accepts:
// - a document holds fewer than 2^30 skills (the XML reader takes at most
//   4 GiB, a skill row is at least six bytes), so a group centre and a
//   force sum each add up fewer than 2^30 terms;
// - skills start in [-50, 50]^3, and a step moves a skill by at most
//   node_max_speed x simulation_factor <= 1e8 (the averaged force is
//   capped first), so no coordinate passes 1e18 before 1e10 steps (about
//   four months at a thousand frames a second);
// - with coordinates up to 1e18 a distance L is at most 3.5e18 and its
//   square 1.2e37, under the float limit of 3.4e38; a pair adds at most
//   max(ideal, min / 2, L / 2) <= 1.8e18 to a force and the group pull at
//   most L, so a force sum stays below 2^30 x 1.8e18 + L = 2e27, an
//   averaged force below L (its square below 1.2e37), a centre sum below
//   2^30 x 1e18 = 1.1e27, and node_max_speed squared is at most 1e8.
// In practice the capped steps keep the skills within about
// node_max_speed x simulation_factor of the origin (below 1.1e8 over
// thousands of steps of the sample document at this bound), where the hull
// builder's products of coordinates (up to the fourth power) stay finite too.
constexpr float layout_parameter_max = 10000;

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
