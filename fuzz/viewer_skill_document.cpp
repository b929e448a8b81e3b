// Reads the input as a skill document and resolves its prerequisites. A
// document that reads must give a consistent graph: every skill in one
// group's members and in id_map under its id (or a later namesake), every
// resolved link a skill of the graph that is related both ways.
#include "app/skill_document.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 18)
        return 0;
    CArray<char> text(static_cast<unsigned>(size));
    std::memcpy(text.data, data, size);
    text.data[size] = 0;
    XML::CContainer document;
    document.loadFromCharArray(text);

    Viewer::CSkillGraph graph;
    CRandom generator(5);
    CString error;
    if (!Viewer::readSkillDocument(document, graph, generator, error))
        return 0;
    unsigned missing = 0;
    const bool resolved = Viewer::resolvePrerequisites(graph, missing);

    std::unordered_set<const Viewer::CSkill*> skills, members;
    for (unsigned i = 0; i < graph.skills.count(); ++i)
        skills.insert(graph.skills[i]);
    for (unsigned g = 0; g < graph.groups.count(); ++g) {
        const Viewer::CSkillGroup* group = graph.groups[g];
        for (unsigned m = 0; m < group->members.count(); ++m) {
            check(group->members[m]->group == group);
            check(members.insert(group->members[m]).second);
        }
    }
    check(members == skills);

    for (unsigned i = 0; i < graph.skills.count(); ++i) {
        const Viewer::CSkill* skill = graph.skills[i];
        Viewer::CSkill* mapped = nullptr;
        check(graph.id_map.query(skill->typeID, mapped) && mapped->typeID == skill->typeID);
        check(skill->links.count() <= skill->requiredIds.count());
        if (resolved)
            check(skill->links.count() == skill->requiredIds.count());
        for (unsigned k = 0; k < skill->links.count(); ++k) {
            const Viewer::CSkill* required = skill->links[k];
            check(skills.count(required) == 1);
            check(required->related.isset(skill->typeID) && skill->related.isset(required->typeID));
        }
    }
    return 0;
}
