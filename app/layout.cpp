/*
 * Runs a force-directed layout over the skill graph. prepareLayout zeroes each force and count and
 * recomputes the group centres. addContributions then adds, for one skill, a pull toward its group
 * centre and a spring to every later skill. moveSkills averages each force over its contribution
 * count, caps it and moves the skill. layoutStep runs the three in order, while the frame loop
 * interleaves the middle one with drawing.
 */
#include "app/layout.h"

#include "container/exception.h"
#include "math/number_text.h"
#include "math/vector.h"

namespace Viewer {

void prepareLayout(CSkillGraph& graph) {
    for (unsigned g = 0; g < graph.groups.count(); ++g)
        Math::_clear(graph.groups[g]->centre);
    for (unsigned i = 0; i < graph.skills.count(); ++i) {
        CSkill* skill = graph.skills[i];
        Math::_clear(skill->force);
        skill->contributions = 0;
        // Only skills with a group add to a centre; the sum is then divided by that group's member
        // count.
        if (skill->group)
            Math::_add(skill->group->centre, skill->position);
    }
    for (unsigned g = 0; g < graph.groups.count(); ++g) {
        CSkillGroup* group = graph.groups[g];
        // An empty group keeps its centre at zero instead of dividing by zero.
        if (group->members.count())
            Math::_divide(group->centre, group->members);
    }
}

void addContributions(CSkillGraph& graph, unsigned i, const TLayoutParameters& parameters) {
    const unsigned count = graph.skills.count();
    // An index past the end is ignored.
    if (i >= count)
        return;
    CSkill* const* skills = graph.skills.items;
    CSkill& a = *skills[i];

    if (a.group) {
        float d[3];
        Math::_subtract(a.group->centre, a.position, d);
        const float L = Math::_length(d);
        // The pull applies only beyond group_max_distance and grows with the overshoot. With a
        // maximum of 10 and a distance of 15, it adds d * 5/15, a vector of length 5 toward the
        // centre.
        if (L > parameters.group_max_distance) {
            Math::_multAdd(a.force, d, (L - parameters.group_max_distance) / L);
            ++a.contributions;
        }
    }

    // The pair pass is quadratic and runs every frame: i's position, force
    // and count stay in locals (only this loop touches them until it ends),
    // which keeps the sums in the same order as writing them through.
    const float ideal = parameters.related_ideal_distance;
    const float minimum = parameters.unrelated_min_distance;
    const float tolerance = Math::getError<float>();
    const float ax = a.position[0], ay = a.position[1], az = a.position[2];
    const unsigned id = a.typeID;
    float fx = a.force[0], fy = a.force[1], fz = a.force[2];
    unsigned counted = 0;
    // Starting at i + 1 visits each pair once; b receives the equal and opposite share.
    for (unsigned j = i + 1; j < count; ++j) {
        CSkill& b = *skills[j];
        const float dx = b.position[0] - ax, dy = b.position[1] - ay, dz = b.position[2] - az;
        const float L = Math::vsqrt(dx * dx + dy * dy + dz * dz);
        // Coincident skills are skipped, which avoids dividing by a zero length.
        if (Math::vabs(L) <= tolerance)
            continue;
        float f;
        // Related skills spring toward the ideal distance, with pushes doubled. Unrelated skills
        // only push apart when nearer than the minimum.
        if (b.related.isset(id)) {
            f = ideal - L;
            if (f > 0)
                f *= 2;
        } else {
            f = L < minimum ? minimum - L : 0;
        }
        // For example, with ideal 20 and L = 10, f becomes 20 and the factor -1. a then gets -d
        // (10 units away from b), and b gets +d.
        const double factor = -0.5 * double(f) / double(L);
        const float vx = float(dx * factor), vy = float(dy * factor), vz = float(dz * factor);
        fx = fx + vx;
        fy = fy + vy;
        fz = fz + vz;
        b.force[0] = b.force[0] - vx;
        b.force[1] = b.force[1] - vy;
        b.force[2] = b.force[2] - vz;
        ++counted;
        ++b.contributions;
    }
    Math::_v3(a.force, fx, fy, fz);
    a.contributions += counted;
}

void moveSkills(CSkillGraph& graph, const TLayoutParameters& parameters) {
    const float maxSpeed = parameters.node_max_speed;
    for (unsigned i = 0; i < graph.skills.count(); ++i) {
        CSkill* skill = graph.skills[i];
        // Averaging keeps skills with many neighbours from moving faster; a zero count leaves the
        // force as it is.
        if (skill->contributions)
            Math::_divide(skill->force, skill->contributions);
        if (Math::_isNAN(skill->force))
            fatal(TCodeLocation("varkel/main", "loop", 477), Math::_toString(skill->force, 3));
        // The length is compared as a square, and longer forces are cut to node_max_speed.
        if (Math::_dot(skill->force) > maxSpeed * maxSpeed)
            Math::_setLen(skill->force, maxSpeed);
        Math::_multAdd(skill->position, skill->force, parameters.simulation_factor);
        // Keeps the entity box in step with the new position.
        skill->updateBox();
    }
}

void layoutStep(CSkillGraph& graph, const TLayoutParameters& parameters) {
    prepareLayout(graph);
    for (unsigned i = 0; i < graph.skills.count(); ++i)
        addContributions(graph, i, parameters);
    moveSkills(graph, parameters);
}

void rebuildHulls(CSkillGraph& graph, ObjectMath::CConvexHullBuilder<float>& builder) {
    for (unsigned g = 0; g < graph.groups.count(); ++g) {
        CSkillGroup* group = graph.groups[g];
        // One builder serves every group, so it is reset before each group.
        builder.reset();
        for (unsigned m = 0; m < group->members.count(); ++m)
            builder.include(group->members[m]->position);
        builder.exportToMesh(group->hull);
    }
}

void randomize(CSkillGraph& graph, CRandom& generator) {
    for (unsigned i = 0; i < graph.skills.count(); ++i)
        graph.skills[i]->scatter(generator);
}

} // namespace Viewer
