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
        if (skill->group)
            Math::_add(skill->group->centre, skill->position);
    }
    for (unsigned g = 0; g < graph.groups.count(); ++g) {
        CSkillGroup* group = graph.groups[g];
        if (group->members.count())
            Math::_divide(group->centre, group->members);
    }
}

void addContributions(CSkillGraph& graph, unsigned i, const TLayoutParameters& parameters) {
    const unsigned count = graph.skills.count();
    if (i >= count)
        return;
    CSkill* const* skills = graph.skills.items;
    CSkill& a = *skills[i];

    if (a.group) {
        float d[3];
        Math::_subtract(a.group->centre, a.position, d);
        const float L = Math::_length(d);
        if (L > parameters.group_max_distance) {
            Math::_multAdd(a.force, d, (L - parameters.group_max_distance) / L);
            ++a.contributions;
        }
    }

    const float ideal = parameters.related_ideal_distance;
    const float minimum = parameters.unrelated_min_distance;
    for (unsigned j = i + 1; j < count; ++j) {
        CSkill& b = *skills[j];
        float d[3];
        Math::_subtract(b.position, a.position, d);
        const float L = Math::_length(d);
        if (Math::vabs(L) <= Math::getError<float>())
            continue;
        float f;
        if (b.related.isset(a.typeID)) {
            f = ideal - L;
            if (f > 0)
                f *= 2;
        } else {
            f = L < minimum ? minimum - L : 0;
        }
        const double factor = -0.5 * double(f) / double(L);
        float v[3];
        Math::_multiply(d, factor, v);
        Math::_add(a.force, v);
        Math::_subtract(b.force, v);
        ++a.contributions;
        ++b.contributions;
    }
}

void moveSkills(CSkillGraph& graph, const TLayoutParameters& parameters) {
    const float maxSpeed = parameters.node_max_speed;
    for (unsigned i = 0; i < graph.skills.count(); ++i) {
        CSkill* skill = graph.skills[i];
        if (skill->contributions)
            Math::_divide(skill->force, skill->contributions);
        if (Math::_isNAN(skill->force))
            fatal(TCodeLocation("varkel/main", "loop", 477), Math::_toString(skill->force, 3));
        if (Math::_dot(skill->force) > maxSpeed * maxSpeed)
            Math::_setLen(skill->force, maxSpeed);
        Math::_multAdd(skill->position, skill->force, parameters.simulation_factor);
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
