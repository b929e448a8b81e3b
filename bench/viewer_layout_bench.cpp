// One step of the viewer's force-directed layout (group pull, every pair,
// averaged and capped movement) at 100, 447, 1,000 and 3,000 skills: the
// viewer's step over its skill graph against a plain reference of the same
// formula over a std::vector of records with std::unordered_set relations.
// Both start every iteration from the same positions, and the setup checks
// that one step of each gives bit-identical positions.
#include "app/layout.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

// Skills grouped 22 to a group, ids as the sample document numbers them;
// most skills relate to an earlier one of their group, some to one of
// another group.
struct TGraphSpec {
    // Ids the viewer keys skills and relations by, 20000 + 100 × group + place in group, so group
    // 3, place 5 gives 20305; ids never repeat because a place stays below 22.
    std::vector<unsigned> ids;
    std::vector<unsigned> group;
    std::vector<std::pair<unsigned, unsigned>> relations; // skill indexes
    std::vector<float> positions;                         // 3 per skill
    unsigned groups = 0;
};

// Every choice comes from one CRandom built from n, drawn in a fixed order per skill: the relation
// inside the group, then the relation across groups, then the three coordinates.
TGraphSpec makeSpec(unsigned n) {
    TGraphSpec spec;
    CRandom random(n);
    const unsigned perGroup = 22;
    // The last group may be short; 447 skills make (447 + 21) / 22 = 21 groups, the last holding
    // 7.
    spec.groups = (n + perGroup - 1) / perGroup;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned g = i / perGroup, k = i % perGroup;
        spec.ids.push_back(20000 + 100 * g + k);
        spec.group.push_back(g);
        // A skill at place 0 is skipped, since it has no earlier skill in its group.
        if (k > 0 && random.get(9) < 8)
            spec.relations.push_back({i, i - 1 - random.get(k - 1)});
        // Group 0 has no earlier group to relate to.
        if (g > 0 && random.get(9) < 3)
            spec.relations.push_back({i, random.get(g * perGroup - 1)});
        // Stored flat, so skill i's coordinates sit at 3i, 3i + 1 and 3i + 2, where both place
        // methods read them.
        for (int axis = 0; axis < 3; ++axis)
            spec.positions.push_back(random.getFloat(-50, 50));
    }
    return spec;
}

class CViewerSide {
public:
    Viewer::CSkillGraph graph;
    // Handed to every CSkill constructor; place overwrites each skill's position before any step
    // is taken.
    CRandom random{1};

    explicit CViewerSide(const TGraphSpec& spec) {
        // Groups are created first so that each skill can point at its group by index.
        for (unsigned g = 0; g < spec.groups; ++g)
            graph.groups.append(new Viewer::CSkillGroup);
        for (unsigned i = 0; i < spec.ids.size(); ++i) {
            Viewer::CSkill* skill = graph.skills.append(new Viewer::CSkill(random));
            skill->typeID = spec.ids[i];
            skill->group = graph.groups[spec.group[i]];
            skill->group->members.append(skill);
            graph.id_map.set(skill->typeID, skill);
        }
        for (const auto& r : spec.relations) {
            Viewer::CSkill* a = graph.skills[r.first];
            Viewer::CSkill* b = graph.skills[r.second];
            // The relation is set on both skills, so a lookup from either skill of the pair finds
            // it.
            a->related.set(b->typeID);
            b->related.set(a->typeID);
        }
    }

    void place(const std::vector<float>& positions) {
        for (unsigned i = 0; i < graph.skills.count(); ++i)
            std::memcpy(graph.skills[i]->position, &positions[3 * i], sizeof(float[3]));
    }

    void step(const Viewer::TLayoutParameters& parameters) { Viewer::layoutStep(graph, parameters); }

    float position(unsigned i, int axis) const { return graph.skills[i]->position[axis]; }
};

// The reference: the same arithmetic in the same order, written plainly.
class CReferenceSide {
public:
    // force sums this step's pushes and contributions counts them, so the final move is their
    // average.
    struct TNode {
        float position[3];
        float force[3];
        // A box of half-size 1 around the position, rewritten after every move.
        float lower[3], upper[3];
        unsigned contributions;
        unsigned group;
        unsigned id;
        std::unordered_set<unsigned> related;
    };
    struct TGroup {
        float centre[3];
        unsigned members = 0;
    };
    std::vector<TNode> nodes;
    std::vector<TGroup> groups;

    // Member counts are taken once here and serve as the divisor for each step's group centres.
    explicit CReferenceSide(const TGraphSpec& spec) : nodes(spec.ids.size()), groups(spec.groups) {
        for (unsigned i = 0; i < nodes.size(); ++i) {
            nodes[i].id = spec.ids[i];
            nodes[i].group = spec.group[i];
            ++groups[spec.group[i]].members;
        }
        for (const auto& r : spec.relations) {
            nodes[r.first].related.insert(nodes[r.second].id);
            nodes[r.second].related.insert(nodes[r.first].id);
        }
    }

    void place(const std::vector<float>& positions) {
        for (unsigned i = 0; i < nodes.size(); ++i)
            std::memcpy(nodes[i].position, &positions[3 * i], sizeof(float[3]));
    }

    static float length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

    // Three passes in a fixed order: group centres, then pair forces, then averaging, capping and
    // moving each node.
    void step(const Viewer::TLayoutParameters& p) {
        for (TGroup& g : groups)
            g.centre[0] = g.centre[1] = g.centre[2] = 0;
        // Every node is cleared before the pair loop, because that loop also writes to nodes after
        // i.
        for (TNode& n : nodes) {
            n.force[0] = n.force[1] = n.force[2] = 0;
            n.contributions = 0;
            for (int k = 0; k < 3; ++k)
                groups[n.group].centre[k] = groups[n.group].centre[k] + n.position[k];
        }
        // A group with no members keeps a zero centre instead of dividing 0 by 0.
        for (TGroup& g : groups)
            if (g.members)
                for (int k = 0; k < 3; ++k)
                    g.centre[k] = g.centre[k] / float(g.members);

        const size_t count = nodes.size();
        for (size_t i = 0; i < count; ++i) {
            TNode& a = nodes[i];
            float d[3];
            for (int k = 0; k < 3; ++k)
                d[k] = groups[a.group].centre[k] - a.position[k];
            const float L = length(d);
            // Only a skill further than group_max_distance from its group's centre is pulled, and
            // only by the excess: with L = 15 and a limit of 10, pull = 5/15 and the force is d/3,
            // which is 5 units long toward the centre.
            if (L > p.group_max_distance) {
                const float pull = (L - p.group_max_distance) / L;
                for (int k = 0; k < 3; ++k)
                    a.force[k] = a.force[k] + d[k] * pull;
                ++a.contributions;
            }
            // Each unordered pair is visited once and pushes both nodes equally and oppositely.
            for (size_t j = i + 1; j < count; ++j) {
                TNode& b = nodes[j];
                for (int k = 0; k < 3; ++k)
                    d[k] = b.position[k] - a.position[k];
                const float L = length(d);
                // Coincident nodes are skipped and not counted, because dividing by L would leave
                // no direction.
                if (std::fabs(L) <= 1e-6f)
                    continue;
                float f;
                // Related pairs spring toward related_ideal_distance and push apart twice as hard
                // when too close. Unrelated pairs only repel inside unrelated_min_distance;
                // otherwise f = 0, yet the pair still counts as a contribution.
                if (b.related.count(a.id)) {
                    f = p.related_ideal_distance - L;
                    if (f > 0)
                        f *= 2;
                } else {
                    f = L < p.unrelated_min_distance ? p.unrelated_min_distance - L : 0;
                }
                // With d pointing from a to b, a positive f moves a away from b: an ideal of 10
                // and L = 4 give f = 12 and factor = -1.5, a push of 6 units on each node. The
                // product is taken in double and rounded once to float; another order can change
                // the low bits that sameOutput compares.
                const double factor = -0.5 * double(f) / double(L);
                for (int k = 0; k < 3; ++k) {
                    const float v = float(d[k] * factor);
                    a.force[k] = a.force[k] + v;
                    b.force[k] = b.force[k] - v;
                }
                ++a.contributions;
                ++b.contributions;
            }
        }

        // Dividing by contributions dilutes a node's force over every pair it met, including pairs
        // that gave zero force.
        for (TNode& n : nodes) {
            if (n.contributions)
                for (int k = 0; k < 3; ++k)
                    n.force[k] = n.force[k] / float(n.contributions);
            if (std::isnan(n.force[0]) || std::isnan(n.force[1]) || std::isnan(n.force[2]))
                std::abort();
            const float square = n.force[0] * n.force[0] + n.force[1] * n.force[1] + n.force[2] * n.force[2];
            // Squared lengths are compared so that only nodes over node_max_speed pay for a sqrt,
            // and those are scaled down to that speed.
            if (square > p.node_max_speed * p.node_max_speed) {
                const float scale = float(p.node_max_speed / std::sqrt(square));
                for (int k = 0; k < 3; ++k)
                    n.force[k] = n.force[k] * scale;
            }
            for (int k = 0; k < 3; ++k) {
                n.position[k] = n.position[k] + n.force[k] * p.simulation_factor;
                n.lower[k] = n.position[k] - 1;
                n.upper[k] = n.position[k] + 1;
            }
        }
    }

    float position(unsigned i, int axis) const { return nodes[i].position[axis]; }
};

// Generates each size's spec once per process and hands the stored copy to both sides and to every
// later call.
const TGraphSpec& specOf(unsigned n) {
    static std::vector<std::pair<unsigned, TGraphSpec>> specs;
    for (const auto& s : specs)
        if (s.first == n)
            return s.second;
    specs.emplace_back(n, makeSpec(n));
    return specs.back().second;
}

// True when one step of each side from the generated positions ends at the
// same positions, bit for bit.
bool sameOutput(const TGraphSpec& spec) {
    // Fresh objects for both sides, so this check never touches the objects being timed.
    CViewerSide viewer(spec);
    CReferenceSide reference(spec);
    const Viewer::TLayoutParameters parameters;
    viewer.place(spec.positions);
    reference.place(spec.positions);
    viewer.step(parameters);
    reference.step(parameters);
    for (unsigned i = 0; i < spec.ids.size(); ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            const float a = viewer.position(i, axis), b = reference.position(i, axis);
            // Bits are compared, so 0 and -0 differ and a NaN matches only a NaN with the same
            // bits.
            if (std::memcmp(&a, &b, sizeof(float)) != 0)
                return false;
        }
    }
    return true;
}

template <typename Side> void layoutStep(benchmark::State& state) {
    const TGraphSpec& spec = specOf(unsigned(state.range(0)));
    if (!sameOutput(spec)) {
        state.SkipWithError("the two steps give different positions");
        return;
    }
    Side side(spec);
    const Viewer::TLayoutParameters parameters;
    for (auto _ : state) {
        // Positions are reset inside the timed loop, so every iteration times the same first step,
        // plus the copy.
        side.place(spec.positions);
        side.step(parameters);
        benchmark::DoNotOptimize(side.position(0, 0));
    }
    const double n = double(spec.ids.size());
    // The per-iteration value is multiplied by the iteration count and divided by time; at 100
    // skills each step covers 4950 pairs.
    state.counters["pairs/s"] =
        benchmark::Counter(n * (n - 1) / 2, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LayoutStep_Viewer(benchmark::State& state) {
    layoutStep<CViewerSide>(state);
}
void BM_LayoutStep_PlainReference(benchmark::State& state) {
    layoutStep<CReferenceSide>(state);
}

// Interleaved by size, so that both sides of a size run under the same load.
BENCHMARK(BM_LayoutStep_Viewer)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutStep_PlainReference)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutStep_Viewer)->Arg(447)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutStep_PlainReference)->Arg(447)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutStep_Viewer)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutStep_PlainReference)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutStep_Viewer)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutStep_PlainReference)->Arg(3000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
