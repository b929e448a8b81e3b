/*
 * Reads a skill tree XML document into a CSkillGraph and links the prerequisites.
 * readSkillDocument walks the group rows under eveapi/result/rowset, making a group per row and a
 * skill per nested row. readSkill stores the ids of required skills rather than pointers.
 * resolvePrerequisites runs once every id is in id_map and turns those ids into links and two-way
 * related marks. loadSkillTree runs these steps and ends the program on any failure.
 */
#include "app/skill_document.h"

#include "container/exception.h"
#include "math/vector.h"
#include "string/converter.h"

namespace Viewer {

namespace {

void readSkill(const XML::CNode& row, CSkillGroup& group, CSkillGraph& graph, CRandom& generator) {
    // The constructor scatters the skill at random, and the graph's list and the group's member
    // list both hold it.
    CSkill* skill = graph.skills.append(new CSkill(generator));
    group.members.append(skill);
    skill->group = &group;

    XML::CNode::query(&row, "typeName", skill->name);
    CString text;
    // Without a convertible typeID, the skill keeps the typeID it already had, and id_map is set
    // with that value all the same.
    if (XML::CNode::query(&row, "typeID", text))
        convert<unsigned int>(text.c_str(), skill->typeID);
    graph.id_map.set(skill->typeID, skill);
    if (const XML::CNode* description = row.find("description"))
        skill->description = description->innerText;
    if (const XML::CNode* rank = row.find("rank"))
        convert<unsigned int>(rank->innerText.c_str(), skill->rank);

    for (unsigned i = 0; i < row.children.count(); ++i) {
        const XML::CNode& list = *row.children[i];
        // Only rowsets named requiredSkills supply prerequisites; other child nodes are ignored.
        if (list.name != "rowset" || !XML::CNode::query(&list, "name", text) || text != "requiredSkills")
            continue;
        for (unsigned k = 0; k < list.children.count(); ++k) {
            unsigned id;
            // Rows whose typeID is missing or does not convert are silently skipped.
            if (XML::CNode::query(list.children[k], "typeID", text) &&
                convert<unsigned int>(text.c_str(), id))
                skill->requiredIds << id;
        }
    }
}

} // namespace

bool readSkillDocument(const XML::CContainer& document, CSkillGraph& graph, CRandom& generator,
                       CString& error) {
    const XML::CNode* groupList = document.find("eveapi/result/rowset");
    if (!groupList) {
        error = "Unable to find eveapi/result/rowset in XML document";
        return false;
    }
    unsigned groupNumber = 0;
    for (unsigned g = 0; g < groupList->children.count(); ++g) {
        const XML::CNode& groupRow = *groupList->children[g];
        if (groupRow.name != "row")
            continue;
        CSkillGroup* group = graph.groups.append(new CSkillGroup);
        // Colours cycle through the 16 table entries, so group number 16 repeats the first group's
        // colours.
        Math::_copy3(darker_colors[groupNumber & 15], group->darkerColor);
        Math::_copy3(lighter_colors[groupNumber & 15], group->lighterColor);
        // Only row nodes advance the counter, so other nodes do not shift the colours.
        ++groupNumber;

        const XML::CNode* skillList = groupRow.find("rowset");
        // A group without a skill rowset stays empty, and prepareLayout leaves its centre at zero.
        if (!skillList)
            continue;
        for (unsigned s = 0; s < skillList->children.count(); ++s) {
            const XML::CNode& skillRow = *skillList->children[s];
            if (skillRow.name == "row")
                readSkill(skillRow, *group, graph, generator);
        }
    }
    return true;
}

bool resolvePrerequisites(CSkillGraph& graph, unsigned& missingId) {
    for (unsigned s = 0; s < graph.skills.count(); ++s) {
        CSkill* skill = graph.skills[s];
        for (unsigned r = 0; r < skill->requiredIds.count(); ++r) {
            const unsigned id = skill->requiredIds[r];
            CSkill* required;
            // The first unknown id stops the pass; links added before it stay in place.
            if (!graph.id_map.query(id, required)) {
                missingId = id;
                return false;
            }
            skill->links << required;
            // Both directions are marked because addContributions checks b's set for a's id,
            // whichever of the two comes first in the list.
            required->related.set(skill->typeID);
            skill->related.set(required->typeID);
        }
    }
    return true;
}

void loadSkillTree(const CString& fileName, CSkillGraph& graph, CRandom& generator) {
    // The document is released as soon as the graph is read.
    {
        XML::CContainer document;
        if (!document.loadFromFile(fileName))
            fatal(TCodeLocation("varkel/main", "Main", 707), "Failed to load SkillTree.xml");
        CString error;
        if (!readSkillDocument(document, graph, generator, error))
            fatal(TCodeLocation("varkel/main", "Main", 711), error);
    }
    unsigned missingId = 0;
    if (!resolvePrerequisites(graph, missingId))
        fatal(TCodeLocation("varkel/main", "Main", 771),
              CString("Failed to lookup skill #") + CString(missingId));
}

} // namespace Viewer
