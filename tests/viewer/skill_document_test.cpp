/*
 * Tests how a skill tree in eveapi XML is read and linked. readSkillDocument builds groups and
 * skills from a loaded XML::CContainer and draws each skill's position from a CRandom.
 * resolvePrerequisites then turns requiredSkills ids into links and marks each linked pair as
 * related both ways. The helper load runs both steps in that order, and the string builders
 * compose small documents for the edge cases. The death tests check that loadSkillTree ends the
 * program through onFatal with FatalExitStatus and a located message, and the last test loads the
 * shipped sample tree.
 */
#include "app/skill_document.h"

#include "container/exception.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Viewer;

namespace {

// Three groups and a non-group element between them; a hex id, an id that
// does not convert, a list that is not "requiredSkills", an entity and a
// group without skills.
const char* const smallTree = R"(<?xml version="1.0" encoding="UTF-8" ?>
<!-- test fixture -->
<eveapi version="2">
  <result>
    <rowset name="groups">
      <row groupName="Alpha">
        <rowset name="skills">
          <row typeName="Alpha One" typeID="100">
            <description>Base skill &amp; start.</description>
            <rank>1</rank>
            <rowset name="requiredSkills"/>
          </row>
          <row typeName="Alpha Two" typeID="101">
            <description>Needs Alpha One.</description>
            <rank>two</rank>
            <rowset name="requiredSkills">
              <row typeID="100" level="3"/>
            </rowset>
          </row>
        </rowset>
      </row>
      <note>not a group</note>
      <row groupName="Beta">
        <rowset name="skills">
          <row typeName="Beta One" typeID="0xc8">
            <rank>3</rank>
            <rowset name="requiredSkills">
              <row typeID="101"/>
              <skill typeID="abc"/>
            </rowset>
            <rowset name="otherList">
              <row typeID="999"/>
            </rowset>
            <rowset><row typeID="998"/></rowset>
          </row>
        </rowset>
      </row>
      <row groupName="Empty"/>
    </rowset>
  </result>
</eveapi>
)";

// Wraps group rows in eveapi/result/rowset, the path the reader needs; this rowset has no name and
// still loads, as the empty-list case shows.
std::string tree(const std::string& groupRows) {
    return "<eveapi><result><rowset>" + groupRows + "</rowset></result></eveapi>";
}

// Each skill is named "s<id>", has a decimal typeID and always a requiredSkills list, possibly
// empty; skillRow(6, requirement(5)) gives skill 6 requiring skill 5.
std::string skillRow(unsigned id, const std::string& required = "") {
    return "<row typeName=\"s" + std::to_string(id) + "\" typeID=\"" + std::to_string(id) +
           "\"><rowset name=\"requiredSkills\">" + required + "</rowset></row>";
}

// A group row with no groupName and an unnamed skills rowset.
std::string groupRow(const std::string& skillRows) {
    return "<row><rowset>" + skillRows + "</rowset></row>";
}

// A requirement with only a typeID and no level.
std::string requirement(unsigned id) {
    return "<row typeID=\"" + std::to_string(id) + "\"/>";
}

// Reads and resolves text into graph; fails the test when either step fails.
void load(const std::string& text, CSkillGraph& graph, CRandom& generator) {
    XML::CContainer document;
    ASSERT_TRUE(document.loadFromString(text.c_str())) << document.getError().c_str();
    CString error;
    // A failed read leaves its reason in error. A fatal ASSERT in a void helper returns only from
    // load, so callers go on with a partly filled graph.
    ASSERT_TRUE(readSkillDocument(document, graph, generator, error)) << error.c_str();
    unsigned missing = 0;
    // On failure, missing holds the requirement id that matched no skill.
    ASSERT_TRUE(resolvePrerequisites(graph, missing)) << missing;
}

// related is a set keyed by typeID, so a skill's relations are tested by id and not by pointer.
bool related(const CSkill* a, const CSkill* b) {
    return a->related.isset(b->typeID);
}

} // namespace

TEST(SkillDocument, ReadsGroupsSkillsAndPrerequisites) {
    CSkillGraph graph;
    CRandom generator(7);
    load(smallTree, graph, generator);

    // The note element between groups is skipped, and "Empty" still counts as a group although it
    // has no skills.
    ASSERT_EQ(graph.groups.count(), 3u);
    for (unsigned g = 0; g < 3; ++g) {
        for (int c = 0; c < 3; ++c) {
            // Group colours come from the darker_colors and lighter_colors rows in document order
            // of the groups.
            EXPECT_EQ(graph.groups[g]->darkerColor[c], darker_colors[g][c]) << g;
            EXPECT_EQ(graph.groups[g]->lighterColor[c], lighter_colors[g][c]) << g;
        }
    }
    EXPECT_EQ(graph.groups[0]->members.count(), 2u);
    EXPECT_EQ(graph.groups[1]->members.count(), 1u);
    EXPECT_EQ(graph.groups[2]->members.count(), 0u);

    ASSERT_EQ(graph.skills.count(), 3u);
    CSkill* one = graph.skills[0];
    CSkill* two = graph.skills[1];
    CSkill* beta = graph.skills[2];
    EXPECT_STREQ(one->name.c_str(), "Alpha One");
    EXPECT_STREQ(one->description.c_str(), "Base skill & start.");
    EXPECT_EQ(one->rank, 1u);
    // A rank that does not convert becomes 0.
    EXPECT_EQ(two->rank, 0u); // "two" does not convert
    // The hex id 0xc8 reads as 200.
    EXPECT_EQ(beta->typeID, 200u);
    // A skill without a description element gets an empty string.
    EXPECT_STREQ(beta->description.c_str(), "");
    EXPECT_EQ(beta->rank, 3u);
    EXPECT_EQ(one->group, graph.groups[0]);
    EXPECT_EQ(beta->group, graph.groups[1]);

    CSkill* found = nullptr;
    for (unsigned id : {100u, 101u, 200u}) {
        ASSERT_TRUE(graph.id_map.query(id, found)) << id;
        EXPECT_EQ(found->typeID, id);
    }
    EXPECT_EQ(graph.id_map.count, 3u);

    // Only requiredSkills lists count, and only ids that convert.
    EXPECT_EQ(one->links.count(), 0u);
    ASSERT_EQ(two->links.count(), 1u);
    EXPECT_EQ(two->links[0], one);
    // Of the two entries under requiredSkills only 101 is kept: "abc" does not convert, and 999
    // and 998 sit in other lists, which are ignored.
    ASSERT_EQ(beta->requiredIds.count(), 1u);
    ASSERT_EQ(beta->links.count(), 1u);
    EXPECT_EQ(beta->links[0], two);

    // Each link marks both ends. one and beta are linked only through two, so the relation does
    // not carry across two links.
    EXPECT_TRUE(related(one, two) && related(two, one));
    EXPECT_TRUE(related(two, beta) && related(beta, two));
    EXPECT_FALSE(related(one, beta) || related(beta, one));
}

// Each skill takes three getFloat(-50, 50) calls, one per axis, skill by skill in document order,
// so a second generator with the same seed replays them. The box spans one unit on each side: a
// value of 12.5 gives 11.5 to 13.5.
TEST(SkillDocument, PositionsComeFromTheGeneratorInDocumentOrder) {
    CSkillGraph graph;
    CRandom generator(1234);
    load(smallTree, graph, generator);

    CRandom expected(1234);
    for (unsigned i = 0; i < graph.skills.count(); ++i) {
        const CSkill* skill = graph.skills[i];
        for (int axis = 0; axis < 3; ++axis) {
            const float value = expected.getFloat(-50, 50);
            EXPECT_EQ(skill->position[axis], value) << i << " " << axis;
            EXPECT_GE(value, -50.0f);
            EXPECT_LE(value, 50.0f);
            EXPECT_EQ(skill->box.lower[axis], value - 1);
            EXPECT_EQ(skill->box.upper[axis], value + 1);
        }
    }
}

TEST(SkillDocument, EdgeCasesOfGroupsAndIdentifiers) {
    CRandom generator(3);
    {
        // The seventeenth group takes the first colour row again.
        std::string rows;
        // Seventeen groups with one skill each, ids 1 to 17.
        for (unsigned g = 0; g < 17; ++g)
            rows += groupRow(skillRow(g + 1));
        CSkillGraph graph;
        load(tree(rows), graph, generator);
        ASSERT_EQ(graph.groups.count(), 17u);
        // The colour rows repeat every 16 groups: group 16 takes row 0 while group 15 still has
        // its own row.
        EXPECT_EQ(graph.groups[16]->darkerColor[0], darker_colors[0][0]);
        EXPECT_EQ(graph.groups[16]->lighterColor[0], lighter_colors[0][0]);
        EXPECT_EQ(graph.groups[15]->darkerColor[2], darker_colors[15][2]);
    }
    {
        // Two skills share an id: both load, requirements resolve to the later.
        CSkillGraph graph;
        // Both skills with id 5 are stored, but id_map keeps the later one, so skill 6's
        // requirement links to skills[1].
        load(tree(groupRow(skillRow(5) + skillRow(5) + skillRow(6, requirement(5)))), graph, generator);
        ASSERT_EQ(graph.skills.count(), 3u);
        EXPECT_EQ(graph.skills[2]->links[0], graph.skills[1]);
    }
    {
        // A skill that requires itself links to itself.
        CSkillGraph graph;
        // Duplicate requirements are not merged: two entries give two links, both to the skill
        // itself.
        load(tree(groupRow(skillRow(9, requirement(9) + requirement(9)))), graph, generator);
        const CSkill* skill = graph.skills[0];
        ASSERT_EQ(skill->links.count(), 2u);
        EXPECT_EQ(skill->links[0], skill);
        EXPECT_TRUE(skill->related.isset(9u));
    }
    {
        // An empty group list loads nothing.
        CSkillGraph graph;
        // An empty group rowset is valid and loads nothing, unlike a missing rowset in the next
        // test.
        load(tree(""), graph, generator);
        EXPECT_EQ(graph.groups.count(), 0u);
        EXPECT_EQ(graph.skills.count(), 0u);
    }
}

TEST(SkillDocument, ReportsWhatCannotBeReadOrResolved) {
    CRandom generator(3);
    CSkillGraph graph;
    XML::CContainer document;
    ASSERT_TRUE(document.loadFromString("<eveapi><result></result></eveapi>"));
    CString error;
    // A result without a rowset fails the read with this message and adds no groups.
    EXPECT_FALSE(readSkillDocument(document, graph, generator, error));
    EXPECT_STREQ(error.c_str(), "Unable to find eveapi/result/rowset in XML document");
    EXPECT_EQ(graph.groups.count(), 0u);

    // Reuses the graph left empty by the failed read.
    ASSERT_TRUE(document.loadFromString(tree(groupRow(skillRow(1) + skillRow(2, requirement(999)))).c_str()));
    ASSERT_TRUE(readSkillDocument(document, graph, generator, error));
    unsigned missing = 0;
    // Requirement 999 matches no skill, so resolution fails and reports that id.
    EXPECT_FALSE(resolvePrerequisites(graph, missing));
    EXPECT_EQ(missing, 999u);
}

// A suite name ending in DeathTest makes gtest run these tests before the others.
class SkillTreeFileTest : public TempDirTest {};
using SkillTreeFileDeathTest = SkillTreeFileTest;

namespace {

// Installed as onFatal in the child so that the exception text reaches stderr, where EXPECT_EXIT
// matches it.
void printFatal(const CException& error) {
    std::fprintf(stderr, "%s\n", error.toString());
}

} // namespace

TEST_F(SkillTreeFileDeathTest, DocumentsThatCannotBeLoadedEndTheProgram) {
    struct Case {
        const char* content; // null: no file
        const char* message;
    };
    // Messages are regular expressions, hence the escaped parentheses. A missing file and broken
    // XML share one location. The rowset error repeats the reader's message. The hex requirement
    // 0x3e7 is reported in decimal as #999.
    const Case cases[] = {
        {nullptr, "line 707 of varkel/main::Main\\(\\)\n\"Failed to load SkillTree.xml\""},
        {"<eveapi><result>", "line 707 of varkel/main::Main\\(\\)\n\"Failed to load SkillTree.xml\""},
        {"<!DOCTYPE x><eveapi/>", "line 707 of varkel/main::Main\\(\\)"},
        {"<eveapi><result></result></eveapi>",
         "line 711 of varkel/main::Main\\(\\)\n\"Unable to find eveapi/result/rowset in XML document\""},
        {"<eveapi><result><rowset><row><rowset><row typeID=\"1\"><rowset name=\"requiredSkills\">"
         "<row typeID=\"0x3e7\"/></rowset></row></rowset></row></rowset></result></eveapi>",
         "line 771 of varkel/main::Main\\(\\)\n\"Failed to lookup skill #999\""},
    };
    for (const Case& c : cases) {
        // Each case starts with no file, so the null case really has none and no case sees the
        // previous file.
        std::remove("SkillTree.xml");
        if (c.content)
            writeFile("SkillTree.xml", c.content);
        // The block runs in a child process. The exit(0) makes a load that returns normally fail
        // the expected exit status.
        EXPECT_EXIT(
            {
                onFatal = printFatal;
                CSkillGraph graph;
                CRandom generator(1);
                loadSkillTree("SkillTree.xml", graph, generator);
                std::exit(0);
            },
            testing::ExitedWithCode(FatalExitStatus), c.message)
            << (c.content ? c.content : "(no file)");
    }
}

TEST(SampleSkillTree, LoadsAndResolves) {
    CSkillGraph graph;
    CRandom generator(1);
    loadSkillTree(QUILL_APP_DATA_DIR "/SkillTree.xml", graph, generator);

    // Counts of the shipped data; id_map matching the skill count means no id repeats.
    EXPECT_EQ(graph.skills.count(), 447u);
    EXPECT_EQ(graph.groups.count(), 20u);
    EXPECT_EQ(graph.id_map.count, graph.skills.count()); // ids are unique

    unsigned crossGroupLinks = 0, withEntity = 0, withLineBreak = 0;
    for (unsigned i = 0; i < graph.skills.count(); ++i) {
        const CSkill* skill = graph.skills[i];
        EXPECT_NE(skill->name.Length(), 0u);
        EXPECT_NE(skill->description.Length(), 0u);
        for (unsigned k = 0; k < skill->links.count(); ++k)
            crossGroupLinks += skill->links[k]->group != skill->group;
        // A non-zero Pos counts as found, showing that descriptions with & or a line break survive
        // loading.
        withEntity += skill->description.Pos('&') != 0;
        withLineBreak += skill->description.Pos('\n') != 0;
    }
    EXPECT_GT(crossGroupLinks, 20u);
    EXPECT_GT(withEntity, 0u);
    EXPECT_GT(withLineBreak, 0u);
}
