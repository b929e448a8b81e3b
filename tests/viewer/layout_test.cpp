/*
 * Checks the force-directed skill layout one stage at a time. `prepareLayout` recomputes group
 * centres, `addContributions` accumulates pair and group-centre forces for one skill index,
 * `moveSkills` averages, caps and scales forces into new positions, and `layoutStep` runs the
 * whole cycle. `LayoutGraph` builds graphs by hand, and further tests cover stability at the
 * parameter bounds, a fatal stop on a NaN force, hull rebuilding and random scattering.
 */
#include "app/layout.h"

#include "container/exception.h"
#include "math/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace Viewer;

namespace {

// A graph built by hand: skills with given positions, each in a group of
// its own unless told otherwise.
class LayoutGraph {
public:
    CSkillGraph graph;
    CRandom generator{11};

    // Unless a group is given, each skill gets a fresh group of its own. The skill is registered
    // in `id_map`, and its box is updated once it has its position.
    CSkill* add(float x, float y, float z, CSkillGroup* group = nullptr) {
        if (!group)
            group = graph.groups.append(new CSkillGroup);
        CSkill* skill = graph.skills.append(new CSkill(generator));
        // The count taken after appending makes type IDs one-based: the first skill gets 1.
        skill->typeID = graph.skills.count();
        Math::_v3(skill->position, x, y, z);
        skill->updateBox();
        skill->group = group;
        group->members.append(skill);
        graph.id_map.set(skill->typeID, skill);
        return skill;
    }

    // Sets the relation on both skills, because the layout reads it from one side only.
    static void relate(CSkill* a, CSkill* b) {
        a->related.set(b->typeID);
        b->related.set(a->typeID);
    }
};

void expectVector(const float* actual, float x, float y, float z, const char* what) {
    EXPECT_NEAR(actual[0], x, 1e-5f) << what;
    EXPECT_NEAR(actual[1], y, 1e-5f) << what;
    EXPECT_NEAR(actual[2], z, 1e-5f) << what;
}

} // namespace

TEST(Layout, PairContributionsByDistanceAndRelation) {
    // The second skill lies at distance L along x from the first, so
    // d = (L, 0, 0) and the first skill's force is L x (-0.5 f / L).
    struct Case {
        const char* name;
        bool related;
        float distance;
        float firstForceX; // before averaging; the second gets the opposite
        unsigned contributions;
    };
    // The numbers fit defaults of an ideal distance of 4 and a minimum of 20. A far related pair
    // is pulled by half the excess, (10 - 4)/2 = 3, and a close unrelated pair is pushed by half
    // the shortfall, (10 - 20)/2 = -5. A related pair closer than ideal is pushed by the full
    // shortfall, 2 - 4 = -2.
    const Case cases[] = {
        {"related, closer than ideal: pushed twice as hard", true, 2, -2, 1},
        {"related, at the ideal distance", true, 4, 0, 1},
        {"related, farther than ideal: pulled", true, 10, 3, 1},
        {"unrelated, closer than minimum: pushed", false, 10, -5, 1},
        {"unrelated, beyond minimum: counted without force", false, 25, 0, 1},
        {"coincident: no interaction", true, 0, 0, 0},
        {"within the tolerance: no interaction", false, 1e-7f, 0, 0},
    };
    const TLayoutParameters parameters;
    for (const Case& c : cases) {
        LayoutGraph g;
        CSkill* a = g.add(1, 2, 3);
        CSkill* b = g.add(1 + c.distance, 2, 3);
        if (c.related)
            LayoutGraph::relate(a, b);
        prepareLayout(g.graph);
        // Both indices are processed, after which each skill holds one contribution per pair it
        // interacted with.
        addContributions(g.graph, 0, parameters);
        addContributions(g.graph, 1, parameters);
        expectVector(a->force, c.firstForceX, 0, 0, c.name);
        expectVector(b->force, -c.firstForceX, 0, 0, c.name);
        EXPECT_EQ(a->contributions, c.contributions) << c.name;
        EXPECT_EQ(b->contributions, c.contributions) << c.name;
    }
}

TEST(Layout, RelationIsReadFromTheLaterSkill) {
    // Only j's set is consulted for the pair (i, j), i before j.
    LayoutGraph g;
    CSkill* a = g.add(0, 0, 0);
    CSkill* b = g.add(0, 0, 10);
    // Only a knows b and b's set stays empty, so the pair counts as unrelated: 10 apart, below the
    // minimum, a is pushed by (10 - 20)/2 = -5 along z.
    a->related.set(b->typeID);
    prepareLayout(g.graph);
    addContributions(g.graph, 0, TLayoutParameters());
    expectVector(a->force, 0, 0, -5, "unrelated push");
}

TEST(Layout, GroupCentrePullsStraySkillsBack) {
    LayoutGraph g;
    CSkillGroup* group = g.graph.groups.append(new CSkillGroup);
    CSkill* left = g.add(-30, 0, 0, group);
    CSkill* right = g.add(30, 0, 0, group);
    // `prepareLayout` moves a group without members from (7, 7, 7) to the origin.
    CSkillGroup* empty = g.graph.groups.append(new CSkillGroup);
    Math::_v3(empty->centre, 7, 7, 7);
    prepareLayout(g.graph);
    // The centre is the members' mean: (-30 + 30)/2 = 0.
    expectVector(group->centre, 0, 0, 0, "centre");
    expectVector(empty->centre, 0, 0, 0, "centre without members");

    addContributions(g.graph, 0, TLayoutParameters());
    addContributions(g.graph, 1, TLayoutParameters());
    // Each lies 30 from the centre: a pull of the excess 5; the pair is 60
    // apart, unrelated, and adds a count without force.
    expectVector(left->force, 5, 0, 0, "left");
    expectVector(right->force, -5, 0, 0, "right");
    EXPECT_EQ(left->contributions, 2u);
    EXPECT_EQ(right->contributions, 2u);
}

TEST(Layout, MovementAveragesCapsAndScales) {
    LayoutGraph g;
    CSkill* fast = g.add(0, 0, 0);
    CSkill* slow = g.add(100, 0, 0);
    CSkill* alone = g.add(-100, 0, 0);
    prepareLayout(g.graph);
    // Averaged length 12 is capped at 5 and scaled by 5.
    Math::_v3(fast->force, 0, 24, 0);
    fast->contributions = 2;
    // For `slow`, a force of 3 over 3 contributions averages to 1, and times 5 it moves 5 along x.
    Math::_v3(slow->force, 3, 0, 0);
    slow->contributions = 3;
    // Without contributions the force is taken as it is: 0.5 x 5 = 2.5.
    Math::_v3(alone->force, 0, 0, 0.5f);
    moveSkills(g.graph, TLayoutParameters());
    expectVector(fast->position, 0, 25, 0, "capped");
    expectVector(slow->position, 105, 0, 0, "averaged");
    expectVector(alone->position, -100, 0, 2.5f, "no contributions");
    // The box follows the new position with a half side of 1: y = 25 gives 24 to 26.
    EXPECT_EQ(fast->box.lower[1], 24);
    EXPECT_EQ(fast->box.upper[1], 26);

    TLayoutParameters slower;
    slower.node_max_speed = 1;
    slower.simulation_factor = 2;
    prepareLayout(g.graph);
    Math::_v3(fast->force, 3, 4, 0);
    moveSkills(g.graph, slower);
    // (3, 4) has length 5; capped to 1 it becomes (0.6, 0.8), and times 2 it adds (1.2, 1.6) to
    // (0, 25).
    expectVector(fast->position, 1.2f, 26.6f, 0, "custom cap and factor");
}

TEST(Layout, StepMovesARelatedPairTowardsEachOther) {
    LayoutGraph g;
    CSkillGroup* group = g.graph.groups.append(new CSkillGroup);
    CSkill* a = g.add(0, 0, 0, group);
    CSkill* b = g.add(6, 0, 0, group);
    LayoutGraph::relate(a, b);
    layoutStep(g.graph, TLayoutParameters());
    // f = -2, v = (6,0,0) x (1/6): each moves 1 x 5 towards the other.
    expectVector(a->position, 5, 0, 0, "a");
    expectVector(b->position, 1, 0, 0, "b");
}

// Runs 3000 steps with four parameters at `layout_parameter_max` and checks every coordinate after
// each step for NaN or infinity. Hulls are rebuilt every 100 steps, and each group must end with a
// non-empty hull.
TEST(Layout, StaysFiniteWithEveryParameterAtItsBound) {
    // Groups of skills in chains of prerequisites, with links across
    // groups, scattered as a document's skills are.
    LayoutGraph g;
    for (int group = 0; group < 4; ++group) {
        CSkillGroup* members = g.graph.groups.append(new CSkillGroup);
        for (int i = 0; i < 15; ++i) {
            CSkill* skill = g.add(0, 0, 0, members);
            skill->scatter(g.generator);
            if (i > 0)
                LayoutGraph::relate(skill, g.graph.skills[g.graph.skills.count() - 2]);
            // The eighth skill of every later group is also linked to `skills[7]`, which belongs
            // to the first group, tying the groups together.
            if (group > 0 && i == 7)
                LayoutGraph::relate(skill, g.graph.skills[unsigned(i)]);
        }
    }
    TLayoutParameters atBound;
    atBound.node_max_speed = layout_parameter_max;
    atBound.simulation_factor = layout_parameter_max;
    atBound.related_ideal_distance = layout_parameter_max;
    atBound.unrelated_min_distance = layout_parameter_max;
    ObjectMath::CConvexHullBuilder<float> builder;
    for (int step = 1; step <= 3000; ++step) {
        layoutStep(g.graph, atBound);
        if (step % 100 == 0)
            rebuildHulls(g.graph, builder);
        for (unsigned i = 0; i < g.graph.skills.count(); ++i) {
            const float* p = g.graph.skills[i]->position;
            ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
                << "skill " << i << " after " << step << " steps";
        }
    }
    for (unsigned k = 0; k < g.graph.groups.count(); ++k)
        EXPECT_GT(g.graph.groups[k]->hull.triangles.length(), 0u);
}

using LayoutDeathTest = testing::Test;

namespace {

// Prints the exception's text to stderr, where `EXPECT_EXIT` matches it.
void printFatal(const CException& error) {
    std::fprintf(stderr, "%s\n", error.toString());
}

} // namespace

TEST(LayoutDeathTest, ForceThatIsNotANumberEndsTheProgram) {
    // The body runs in a child process, where `onFatal` is set. A NaN force must stop the child
    // inside `moveSkills` with `FatalExitStatus` and the expected text, before it reaches
    // `exit(0)`.
    EXPECT_EXIT(
        {
            onFatal = printFatal;
            LayoutGraph g;
            CSkill* skill = g.add(0, 0, 0);
            prepareLayout(g.graph);
            skill->force[1] = std::numeric_limits<float>::quiet_NaN();
            moveSkills(g.graph, TLayoutParameters());
            std::exit(0);
        },
        testing::ExitedWithCode(FatalExitStatus),
        "line 477 of varkel/main::loop\\(\\)\n\"f\\(0, NAN, 0\\)\"");
}

TEST(Layout, HullsAndScattering) {
    LayoutGraph g;
    CSkillGroup* group = g.graph.groups.append(new CSkillGroup);
    g.add(0, 0, 0, group);
    g.add(10, 0, 0, group);
    g.add(0, 10, 0, group);
    g.add(0, 0, 10, group);
    // This skill lies inside the tetrahedron of the other four, so the hull keeps 4 triangles and
    // 4 vertices.
    g.add(1, 1, 1, group); // inside
    ObjectMath::CConvexHullBuilder<float> builder;
    rebuildHulls(g.graph, builder);
    EXPECT_EQ(group->hull.triangles.length(), 4u);
    EXPECT_EQ(group->hull.vertices.length(), 4u);
    // Rebuilding with the same builder replaces the hull.
    g.graph.skills[4]->position[0] = 20;
    rebuildHulls(g.graph, builder);
    EXPECT_EQ(group->hull.vertices.length(), 5u);

    // Both generators have the same seed, so `randomize` must draw each skill's x, y and z in
    // order from `getFloat(-50, 50)`. It must also set each box to reach one unit above the
    // position.
    CRandom generator(99), expected(99);
    randomize(g.graph, generator);
    for (unsigned i = 0; i < g.graph.skills.count(); ++i) {
        const CSkill* skill = g.graph.skills[i];
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(skill->position[axis], expected.getFloat(-50, 50));
            EXPECT_EQ(skill->box.upper[axis], skill->position[axis] + 1);
        }
    }
}
