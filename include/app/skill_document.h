#pragma once
// Reading SkillTree.xml into a skill graph and resolving prerequisites.
//
// Document structure: eveapi/result/rowset lists the groups; each of its
// "row" children is a group whose first "rowset" child lists the group's
// skills, one "row" each, with the attributes typeName and typeID, optional
// "description" and "rank" children and any number of "rowset" children
// named "requiredSkills" whose children carry the typeIDs of prerequisites.

#include "app/skill_graph.h"
#include "io/xml/node.h"

namespace Viewer {

// Appends the document's groups and skills to graph, drawing each new
// skill's position from generator. False, with the reason in error and
// nothing appended, when the document has no eveapi/result/rowset.
bool readSkillDocument(const XML::CContainer& document, CSkillGraph& graph, CRandom& generator,
                       CString& error);

// Links every skill to the skills its requiredIds name and marks both sides
// related. False, with missingId set and the links of the skills before the
// failing one made, when an identifier names no skill.
bool resolvePrerequisites(CSkillGraph& graph, unsigned& missingId);

// Loads the file into graph and resolves it. A document that cannot be read
// or resolved takes the fatal road with the viewer's messages ("Failed to
// load SkillTree.xml", "Unable to find eveapi/result/rowset in XML
// document", "Failed to lookup skill #N").
void loadSkillTree(const CString& fileName, CSkillGraph& graph, CRandom& generator);

} // namespace Viewer
