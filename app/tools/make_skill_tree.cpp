// Writes the viewer's sample skill document: 447 invented skills in 20
// groups, with prerequisites inside and across groups. The output depends
// only on the fixed seed, so running it again gives the same file.
//
//   make_skill_tree <file>
#include "container/random.h"
#include "io/xml/node.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// One entry per group written.
struct TGroupSpec {
    const char* name;
    const char* stem; // the craft word every skill name of the group carries
    unsigned size;
};

// Sizes add up to 447.
const TGroupSpec groupSpecs[] = {
    {"Lanterncraft", "Lantern", 24},
    {"Tidewright Lore", "Tide", 22},
    {"Emberwork", "Ember", 25},
    {"Skyloom Navigation", "Skyloom", 21},
    {"Quarry Songs", "Quarry", 20},
    {"Mirewalking", "Mire", 23},
    {"Glasswind Tactics", "Glasswind", 26},
    {"Thornbinding", "Thorn", 19},
    {"Starfold Engineering", "Starfold", 27},
    {"Hearthkeeping", "Hearth", 18},
    {"Ashen Cartography", "Ashmap", 22},
    {"Rune Gardening", "Runeroot", 24},
    {"Coppervein Trade", "Coppervein", 21},
    {"Driftcaller Rites", "Drift", 23},
    {"Moonmill Logistics", "Moonmill", 20},
    {"Stormhew Gunnery", "Stormhew", 25},
    {"Velvet Diplomacy", "Velvet", 19},
    {"Bramblelight Medicine", "Bramble", 22},
    {"Frostkiln Smithing", "Frostkiln", 24},
    {"Echo Archiving", "Echo", 22},
};

const char* const adjectives[] = {"Gentle",   "Patient",   "Hollow", "Lucent", "Brisk",    "Quiet",
                                  "Crooked",  "Deep",      "Woven",  "Steady", "Restless", "Gilded",
                                  "Muted",    "Wandering", "Bright", "Rooted", "Kindled",  "Careful",
                                  "Unbroken", "Folded",    "Distant"};

const char* const suffixes[] = {"Practice", "Theory",     "Drills",   "Focus",   "Mastery",   "Studies",
                                "Handling", "Tuning",     "Rhythm",   "Insight", "Logistics", "Upkeep",
                                "Craft",    "Discipline", "Measures", "Doctrine"};

const char* const purposes[] = {"the handling of", "the upkeep of", "the range of",  "the yield of",
                                "the accuracy of", "the speed of",  "the safety of", "the reach of"};

const char* const objects[] = {"lanterns",        "tide engines", "ember cells", "sky looms",
                               "quarry drums",    "mire boats",   "glass sails", "thorn nets",
                               "starfold frames", "hearth stones"};

// Draws an index with get(N - 1). N comes from the array type, so a table can grow without other
// changes.
template <typename T, unsigned N> const T& pick(CRandom& random, const T (&items)[N]) {
    return items[random.get(N - 1)];
}

std::string describe(CRandom& random, const std::string& name, const TGroupSpec& group, unsigned serial) {
    // The percent written is 2 plus get(8).
    std::string text = "Improves " + std::string(pick(random, purposes)) + " " + pick(random, objects) +
                       " by " + std::to_string(2 + random.get(8)) + "% per level.";
    // serial % 7 picks extra text holding characters that need escaping or a line break. For
    // example, serial 8 gives 1, the ampersand sentence.
    switch (serial % 7) {
    case 1: // an ampersand, written as an entity
        text += " Favoured by " + std::string(group.stem) + " crews & their apprentices.";
        break;
    case 3: // a line break
        text += "\nTrained at the " + std::string(group.name) + " halls.";
        break;
    case 5: // quotes and a comparison, written as entities too
        text += " Known as \"" + name + "\" where output < demand.";
        break;
    default:
        break;
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the output file; otherwise it returns 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_skill_tree <file>\n");
        return 2;
    }
    // A fixed seed makes every run write the same document.
    CRandom random(0x5ca1ab1e);
    XML::CContainer document;
    XML::CNode* eveapi = document.root.newChild("eveapi");
    eveapi->set("version", "2");
    XML::CNode* groupList = eveapi->newChild("result")->newChild("rowset");
    groupList->set("name", "skillGroups");
    groupList->set("key", "groupID");

    std::vector<unsigned> earlierIds; // ids of every skill written so far
    unsigned serial = 0;
    unsigned groupNumber = 0;
    for (const TGroupSpec& spec : groupSpecs) {
        XML::CNode* groupRow = groupList->newChild("row");
        groupRow->set("groupName", spec.name);
        // Group ids are 400 plus the group index; the third group gets 402.
        groupRow->set("groupID", CString(400 + groupNumber));
        XML::CNode* skillList = groupRow->newChild("rowset");
        skillList->set("name", "skills");
        skillList->set("key", "typeID");

        std::vector<unsigned> groupIds;
        std::set<std::string> names;
        for (unsigned k = 0; k < spec.size; ++k, ++serial) {
            std::string name;
            // Draws again until the name is new within the group. With 21 adjectives and 16
            // suffixes there are 336 combinations, far more than the largest group of 27.
            do
                name = std::string(pick(random, adjectives)) + " " + spec.stem + " " + pick(random, suffixes);
            while (!names.insert(name).second);
            // For example, group 2, skill 5 gets 20205. Every group has fewer than 100 skills, so
            // id ranges never overlap.
            const unsigned id = 20000 + 100 * groupNumber + k;

            XML::CNode* row = skillList->newChild("row");
            row->set("typeName", name.c_str());
            row->set("groupID", CString(400 + groupNumber));
            row->set("typeID", CString(id));
            row->create("description", describe(random, name, spec, serial).c_str());
            row->create("rank", CString(1 + random.get(4)));
            XML::CNode* required = row->newChild("rowset");
            required->set("name", "requiredSkills");
            required->set("key", "typeID");
            // Most skills build on an earlier skill of their own group, about
            // a third on one of an earlier group as well or instead.
            if (k > 0 && random.get(9) < 8)
                required->newChild("row")->set("typeID", CString(groupIds[random.get(k - 1)]));
            // earlierIds holds only finished groups, so cross-group prerequisites always point
            // back to ids already written. resolvePrerequisites can therefore find every one.
            if (!earlierIds.empty() && random.get(9) < 3)
                required->newChild("row")->set(
                    "typeID", CString(earlierIds[random.get(unsigned(earlierIds.size()) - 1)]));
            groupIds.push_back(id);
        }
        // Added only after the whole group, so a group never draws its own skills here.
        earlierIds.insert(earlierIds.end(), groupIds.begin(), groupIds.end());
        ++groupNumber;
    }
    if (!document.saveToFile(argv[1], true)) {
        std::fprintf(stderr, "make_skill_tree: %s\n", document.getError().c_str());
        return 1;
    }
    return 0;
}
