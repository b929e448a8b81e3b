#pragma once
// The skill graph: one CSkill per skill of the document, one CSkillGroup per
// group, and the table from a skill's typeID to the skill.
//
// Ownership: CSkillGraph owns its skills and groups; a group's members, a
// skill's links and group, and the id_map values point into the same graph
// and stay valid for its lifetime (nothing is added or removed after the
// load).

#include "container/buffer.h"
#include "container/hashtable.h"
#include "container/random.h"
#include "container/vector.h"
#include "geometry/entity_tree.h"
#include "geometry/mesh.h"
#include "string/str_class.h"

namespace Viewer {

class CSkillGroup;

class CSkill : public CEntityTree::Entity {
public:
    unsigned typeID = 0;
    unsigned rank = 0;
    CBuffer<unsigned int> requiredIds; // document order, duplicates kept
    CIndexTable<bool> related;         // typeIDs linked by a prerequisite either way
    // The layout's pair pass reads related, position, force and
    // contributions of every other skill for each skill, every frame: kept
    // side by side, they share cache lines.
    float position[3];
    float force[3];             // the layout's accumulator of the current frame
    unsigned contributions = 0; // force contributions of the current frame
    CBuffer<CSkill*> links;     // the required skills, as requiredIds resolved
    CString name;
    CString description;
    CSkillGroup* group = nullptr;

    // Places the skill at three draws of generator in [-50, 50] (x, y, z).
    explicit CSkill(CRandom& generator);
    ~CSkill() override;

    // New random position in [-50, 50] on each axis, box kept around it.
    void scatter(CRandom& generator);
    // The entity box: position - 1 to position + 1 on each axis.
    void updateBox();
};

class CSkillGroup {
public:
    CReferenceVector<CSkill> members; // document order
    float darkerColor[3];
    float lighterColor[3];
    float centre[3];
    ObjectMath::CMesh<TVsDef<float>> hull; // empty until first built

    CSkillGroup();
};

// Group colour tables; group n takes row n modulo 16 of both.
extern const float darker_colors[16][3];
extern const float lighter_colors[16][3];

struct CSkillGraph {
    CVector<CSkill> skills; // document order
    CVector<CSkillGroup> groups;
    CIndexTable<CSkill*> id_map; // a later skill with the same typeID wins

    // Deletes every skill and group.
    void clear();
};

} // namespace Viewer
