/*
 * Checks lookups on a parsed configuration: presence and type queries, typed getters with defaults
 * and the lookupFailed flag, section counting and selection, the bounded context stack, sub-group
 * search and the text listings of groups and templates. Most tests build their tree by feeding
 * lines to a CConfigFile and then query it by dotted paths.
 */
#include "io/typed_config/config_file.h"

#include "typed_support.h"

#include <gtest/gtest.h>

using namespace Config;
using namespace TypedTest;

namespace {

class ConfigLookupTest : public testing::Test {
protected:
    void SetUp() override {
        feed(file, {"[bindings]", "jump = Space", "fire = nokey", "[numbers]", "hex = 0x20", "bad = 12abc",
                    "neg = -5", "real = 2.5", "flip = TOGGLE", "list = {1, 2}", "[KEY]", "name = \"k\"",
                    "value = [float]"});
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
        // partly parsed tree.
        ASSERT_EQ(file.getError(), 0) << file.listErrors().c_str();
    }

    CConfigFile file;
};

} // namespace

TEST_F(ConfigLookupTest, PresenceAndTypes) {
    // The second argument narrows the match to a node type name, the same text that getType
    // returns.
    EXPECT_TRUE(file.defined("bindings.jump", "Key"));
    EXPECT_FALSE(file.defined("bindings.jump", "Group"));
    EXPECT_TRUE(file.defined("numbers"));
    EXPECT_FALSE(file.defined("numbers.none"));
    EXPECT_EQ(file.getType("nothing"), nullptr);
    EXPECT_STREQ(file.getType("numbers"), "Default");
    EXPECT_STREQ(file.getType("numbers.list"), "Group");
    EXPECT_STREQ(file.getType("KEY.value"), "Template");
    EXPECT_NE(file.getGroup("numbers.list"), nullptr);
    EXPECT_EQ(file.getGroup("numbers.hex"), nullptr);
    EXPECT_NE(file.getData("KEY.value"), nullptr);
    EXPECT_EQ(file.getData("numbers.list"), nullptr);
    EXPECT_EQ(file.getKey("numbers.list"), nullptr);
}

TEST_F(ConfigLookupTest, TypedGettersReportWhetherTheyFellBack) {
    struct Case {
        const char* path;
        int expected;
        bool failed;
    };
    // "0x20" is read as hex, giving 32. Text such as "12abc", a group or a missing path returns
    // the default 7.
    const Case ints[] = {
        {"numbers.hex", 32, false}, {"numbers.bad", 7, true},
        {"numbers.neg", -5, false}, {"numbers.list", 7, true}, // a group is no key
        {"numbers.none", 7, true},
    };
    for (const Case& c : ints) {
        SCOPED_TRACE(c.path);
        // The flag is preset to the opposite of the expected value, so each check proves that the
        // getter wrote it.
        file.lookupFailed = !c.failed;
        EXPECT_EQ(file.getInt(c.path, 7), c.expected);
        EXPECT_EQ(file.lookupFailed, c.failed);
    }

    // The getter refuses negative text and returns the default 9.
    EXPECT_EQ(file.getUnsigned("numbers.neg", 9u), 9u);
    EXPECT_TRUE(file.lookupFailed);
    EXPECT_EQ(file.getFloat("numbers.real", 0.0f), 2.5f);
    EXPECT_FALSE(file.lookupFailed);
    // "TOGGLE" yields the inverse of the default: true gives false, and false gives true.
    EXPECT_FALSE(file.getBool("numbers.flip", true));
    EXPECT_FALSE(file.lookupFailed);
    EXPECT_TRUE(file.getBool("numbers.flip", false));

    // "Space" maps to key 0x20; "nokey" is not accepted, so the default comes back and the flag is
    // set.
    EXPECT_EQ(file.getKey("bindings.jump", Key::Undefined), Key::Name(0x20));
    EXPECT_FALSE(file.lookupFailed);
    EXPECT_EQ(file.getKey("bindings.fire", Key::Name(5)), Key::Name(5));
    EXPECT_TRUE(file.lookupFailed);

    // getString leaves the flag as it was.
    file.lookupFailed = false;
    EXPECT_EQ(std::string(file.getString("numbers.none", "d").c_str()), "d");
    EXPECT_FALSE(file.lookupFailed);
}

TEST(ConfigSections, CountSelectAndTheContextStack) {
    CConfigFile file;
    feed(file, {"[s]", "a = 1", "[s]", "b = 2"});
    EXPECT_EQ(file.count("s"), 2u);
    // Indexes count from zero: 1 makes the second s section the context, so c lands only there,
    // and 2 clears the context.
    file.select("s", 1);
    file.parseLine("c = 3");
    EXPECT_TRUE(file.defined("s.c"));
    EXPECT_EQ(file.count("s.c"), 1u);
    Lists::CPolyTree* second = file.context;
    file.select("s", 2);
    EXPECT_EQ(file.context, nullptr);

    // Full and empty stacks refuse instead of wrapping around.
    file.context = second;
    // Each push saves the current context; after ContextStackSize pushes the next one is refused.
    for (unsigned i = 0; i < CConfigFile::ContextStackSize; ++i)
        ASSERT_TRUE(file.push());
    file.context = nullptr;
    EXPECT_FALSE(file.push());
    // Every saved entry is the same section, so each pop restores it. A pop on the empty stack
    // leaves the context unchanged.
    for (unsigned i = 0; i < CConfigFile::ContextStackSize; ++i) {
        ASSERT_TRUE(file.pop());
        ASSERT_EQ(file.context, second);
    }
    file.context = nullptr;
    EXPECT_FALSE(file.pop());
    EXPECT_EQ(file.context, nullptr);
}

TEST(ConfigSections, IndexOfSubGroup) {
    CConfigFile file;
    feed(file, {"[item]", "id = 1", "[item.part]", "kind = a", "[item]", "id = 2", "[item.part]", "kind = a",
                "[item.part]", "kind = b"});
    // The result counts from 1 among the sub-groups of the matching item: item id 2 has parts a
    // and b, so b gives 2. A result of 0 means no match and sets lookupFailed.
    EXPECT_EQ(file.getIndexOfSubGroup("item", "id", "2", "part", "kind", "b"), 2u);
    EXPECT_FALSE(file.lookupFailed);
    EXPECT_EQ(file.getIndexOfSubGroup("item", "id", "1", "part", "kind", "a"), 1u);
    EXPECT_EQ(file.getIndexOfSubGroup("item", "id", "1", "part", "kind", "b"), 0u);
    EXPECT_TRUE(file.lookupFailed);
    EXPECT_EQ(file.getIndexOfSubGroup("none", "id", "1", "part", "kind", "a"), 0u);
    EXPECT_TRUE(file.lookupFailed);
}

TEST(ConfigListings, GroupsAndTemplates) {
    CConfigFile file;
    feed(file, {"[DEFINITIONS]", "(C) = {\"red\", \"green\"}", "(O) = {\"red\", \"green\", open string}",
                "[s]", "colours = {(C)}", "more = {(O)}", "[KEY]", "name = \"a\"", "value = [float]", "[KEY]",
                "name = \"b\"", "value = [selection from {(C)}]", "[KEY]", "name = \"c\"",
                "value = [multikey {1} of bool]"});
    ASSERT_EQ(file.getError(), 0) << file.listErrors().c_str();
    // The header holds the name, the element count and the element type, followed by one indented
    // line per element. An open definition adds "(...)".
    EXPECT_EQ(std::string(file.getGroup("s.colours")->list("").c_str()), "colours(2) [string]\n red\n green");
    EXPECT_EQ(std::string(file.getGroup("definitions.O")->list("").c_str()),
              "O(2) [string]\n red\n green\n (...)");
    EXPECT_EQ(std::string(file.getData("KEY.value")->list("").c_str()), "simple [float]");
    // The value templates of the second and third key sections.
    const auto templateOf = [&](unsigned section) { return file.get(section)->subtree->get(1); };
    // Section 0 is definitions, 1 is s and 2 to 4 are the KEY sections; child 1 of a KEY section
    // is its value template.
    EXPECT_EQ(std::string(templateOf(3)->list("").c_str()),
              "selection (2) from \n (2) [string]\n  red\n  green");
    // The argument prefixes the nested lines, so each nesting level gets one more space.
    EXPECT_EQ(std::string(templateOf(4)->list(" ").c_str()), "multikey (1) [bool]\n  (1) [int]\n   1");

    // A template whose definition failed cannot list itself.
    int code = 0;
    Lists::CStringList errors;
    // "real" is not a type the parser accepts, so this node is left without a valid definition.
    CDataNode broken("value", "multikey {1} of real", code, errors, &file);
    EXPECT_EQ(thrownMessage([&] { broken.list(""); }), "bad state");
}
