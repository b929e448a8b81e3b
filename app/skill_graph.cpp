/*
 * Holds the skill graph's data. Two 16-entry colour tables are indexed by group number. Skills
 * start at a random spot and keep a box one unit out from their position on each axis. Groups
 * start with zeroed colours and centre, and clear empties the id map and both lists.
 */
#include "app/skill_graph.h"

#include "math/vector.h"

namespace Viewer {

// The darker colours shade hulls, and they also colour nodes and links on a light background.
const float darker_colors[16][3] = {
    {0.8f, 0, 0},     {0.7f, 0.7f, 0},  {0, 0.8f, 0},     {0, 0.8f, 0.8f},  {0, 0, 0.8f}, {0.8f, 0.4f, 0},
    {0, 0.7f, 0.35f}, {0, 0.35f, 0.5f}, {0.5f, 0, 0},     {0.3f, 0.3f, 0},  {0, 0.5f, 0}, {0, 0.5f, 0.5f},
    {0, 0, 0.5f},     {0.5f, 0.25f, 0}, {0, 0.5f, 0.25f}, {0, 0.25f, 0.5f},
};

const float lighter_colors[16][3] = {
    {1, 0, 0},    {1, 1, 0},        {0, 1, 0},        {0, 1, 1},        {0, 0, 1},    {1, 0.7f, 0},
    {0, 1, 0.7f}, {0, 0.7f, 1},     {0.7f, 0, 0},     {0.7f, 0.7f, 0},  {0, 0.7f, 0}, {0, 0.7f, 0.7f},
    {0, 0, 0.7f}, {0.7f, 0.35f, 0}, {0, 0.7f, 0.35f}, {0, 0.35f, 0.7f},
};

CSkill::CSkill(CRandom& generator) : CEntityTree::Entity("Skill") {
    Math::_clear(force);
    scatter(generator);
}

CSkill::~CSkill() = default;

void CSkill::scatter(CRandom& generator) {
    // Three separate statements: the draws must go to x, y, z in that order.
    position[0] = generator.getFloat(-50, 50);
    position[1] = generator.getFloat(-50, 50);
    position[2] = generator.getFloat(-50, 50);
    updateBox();
}

void CSkill::updateBox() {
    // The box reaches one unit out from the position on each axis, 2 units across.
    Math::_subtractValue(position, 1.0f, box.lower);
    Math::_addValue(position, 1.0f, box.upper);
}

CSkillGroup::CSkillGroup() {
    Math::_clear(darkerColor);
    Math::_clear(lighterColor);
    Math::_clear(centre);
}

void CSkillGraph::clear() {
    id_map.clear();
    skills.clear();
    groups.clear();
}

} // namespace Viewer
