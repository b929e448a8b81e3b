/*
 * Checks how CGroupNode parses a value list into a typed definition and how CDataNode parses a
 * field template, including the error code and message that each malformed text produces. A group
 * takes its type from its first entry and refuses later entries of another type. References such
 * as (COLORS) copy entries from the root's definitions, and a list may end in "open TYPE". The
 * FormatCodes tests cover the three-byte format codes and the helpers that map type and field
 * names.
 */
#include "io/typed_config/data_node.h"
#include "io/typed_config/group_node.h"

#include "typed_support.h"

#include <gtest/gtest.h>

using namespace Config;
using namespace TypedTest;

namespace {

// A root tree with the definitions COLORS (two strings), EMPTY (none) and
// SIZES (ints).
class DefinitionParserTest : public testing::Test {
protected:
    void SetUp() override {
        // Each definition is fed under [DEFINITIONS], and any parse error stops the test before it
        // can mislead later cases.
        feed(root, {"[DEFINITIONS]", "(COLORS) = {\"red\", \"green\"}", "(EMPTY) = { }", "(SIZES) = {1, 2}"});
        ASSERT_EQ(root.getError(), 0) << root.listErrors().c_str();
    }

    CConfigFile root;
};

std::vector<std::string> textsOf(const CGroupNode& group) {
    std::vector<std::string> texts;
    for (unsigned i = 0; i < group.count(); ++i)
        texts.push_back(group.getAsString(i).c_str());
    return texts;
}

} // namespace

TEST_F(DefinitionParserTest, ValueListTyping) {
    struct Case {
        const char* text;
        eDataType type;
        std::vector<std::string> entries;
        int code;
        const char* lastMessage; // behind the section prefix; "" for none
        bool open;
    };
    // In "1, 2.5", int is fixed by the first entry, so 2.5 fails with code -4 and only 1 is kept.
    const Case cases[] = {
        {"1, 2.5", DataInt, {"1"}, -4, "entry 2: int expected but float found", false},
        {"1.5, 2", DataFloat, {"1.5", "2"}, 0, "", false},
        {"true, 0, 7", DataBool, {"true", "false", "true"}, 0, "", false},
        {"true, TOGGLE", DataBool, {"true", "false"}, 0, "", false},
        {"TOGGLE", DataBool, {"true"}, 0, "", false}, // nothing before it: flips false
        {"\"12\", \"a\\\"b\"", DataString, {"12", "a\"b"}, 0, "", false},
        {"\"a\", 3", DataString, {"a"}, -4, "entry 2: string expected but int found", false},
        {"'x'", DataUndefined, {}, -5, "unable to determine type of ''x''", false},
        {"word, 1", DataUndefined, {}, -4, "entry 2: undef expected but int found", false},
        {"open float", DataFloat, {}, 0, "", true},
        {"open str", DataUndefined, {}, -5, "unknown type (\"str\") for open data", false},
        {"1, open float", DataInt, {"1"}, -4, "entry 2: 'open int' expected", false},
        {"1, open int", DataInt, {"1"}, 0, "", true},
        {"", DataUndefined, {}, 0, "", false},
        {"(COLORS), \"blue\"", DataString, {"red", "green", "blue"}, 0, "", false},
        {"1, (COLORS)",
         DataInt,
         {"1"},
         -4,
         "entry 2 (definition \"COLORS\"): int expected but string found",
         false},
        {"(NOPE)", DataUndefined, {}, -7, "unable to find definition \"NOPE\"", false},
        {"(EMPTY)",
         DataUndefined,
         {},
         -4,
         "entry 1 (definition \"EMPTY\"): undef expected but undef found",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int code = 0;
        Lists::CStringList errors;
        CGroupNode group("g", c.text, code, errors, &root);
        EXPECT_EQ(group.type, c.type);
        EXPECT_EQ(textsOf(group), c.entries);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(group.open, c.open);
        const std::string expected =
            *c.lastMessage ? "syntax-error in section '" + std::string(c.text) + "': " + c.lastMessage : "";
        EXPECT_EQ(std::string(errors.last().c_str()), expected);
    }
}

TEST_F(DefinitionParserTest, ReferencesCopyEntriesAndTakeSameNamedDefinitionsInTurn) {
    // A second COLORS definition: the first reference takes the original, and the next takes this
    // one.
    feed(root, {"[DEFINITIONS]", "(COLORS) = {\"cyan\"}"});
    int code = 0;
    Lists::CStringList errors;
    CGroupNode first("a", "(COLORS)", code, errors, &root);
    CGroupNode second("b", "(COLORS)", code, errors, &root);
    EXPECT_EQ(textsOf(first), (std::vector<std::string>{"red", "green"}));
    EXPECT_EQ(textsOf(second), (std::vector<std::string>{"cyan"}));
    // Copies, not shared elements.
    first.setAsString("x", 0);
    // The root's COLORS entry stays "red" after the group's copy is changed.
    EXPECT_EQ(std::string(root.getGroup("definitions.COLORS")->getAsString(0).c_str()), "red");
    EXPECT_EQ(code, 0);
}

TEST_F(DefinitionParserTest, Templates) {
    struct Case {
        const char* text;
        eFieldKind kind;
        eDataType type;
        int definitionEntries; // -1: no definition
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"int", FieldSimple, DataInt, -1, 0, ""},
        {"simple int", FieldSimple, DataUndefined, -1, -5,
         "undefined data_type \"simple\" in \"simple int\"!"},
        {"skip", FieldSkip, DataUndefined, -1, -6, "internal error!"},
        {"multikey {1, 2} of float", FieldMultikey, DataFloat, 2, 0, ""},
        {"multikey {1, 2} of real", FieldMultikey, DataUndefined, -1, -5,
         "undefined data_type \"real\" in \"multikey {1, 2} of real\"!"},
        {"multikey {1} for float", FieldMultikey, DataUndefined, -1, -4,
         "multikey-format invalid (\"multikey {1} for float\").\nShould be >multifield {DEFINITION} of "
         "DATATYPE<!"},
        {"selection from {(COLORS)}", FieldSelection, DataString, 2, 0, ""},
        {"multiselection from {(SIZES), 3}", FieldMultiselection, DataInt, 3, 0, ""},
        {"selection {1}", FieldSelection, DataUndefined, -1, -4,
         "format of multi-/single-selection invalid. Should be >multiselection from {DEFINITION}<!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int code = 0;
        Lists::CStringList errors;
        CDataNode node("value", c.text, code, errors, &root);
        EXPECT_EQ(node.kind, c.kind);
        EXPECT_EQ(node.type, c.type);
        EXPECT_EQ(node.definition ? int(node.definition->count()) : -1, c.definitionEntries);
        EXPECT_EQ(code, c.code);
        // isFaulty is set only by a nonzero code on a kind other than skip.
        EXPECT_EQ(node.isFaulty(), c.code != 0 && c.kind != FieldSkip);
        const std::string expected =
            *c.message ? "syntax-error in section '" + std::string(c.text) + "': " + c.message : "";
        EXPECT_EQ(std::string(errors.last().c_str()), expected);
    }
}

TEST(FormatCodes, MatchAndDescription) {
    const CString openMultikeyFloat("\x02\x03\x02");
    const CString simpleInt("\x01\x02\x01");
    const CString skip("\x01\x01\x01");
    EXPECT_EQ(std::string(getFormatDescription(openMultikeyFloat + simpleInt + skip).c_str()),
              "open mulkey(fl),(int),skp()");
    // Codes are compared in pairs, and a skip code matches any code, but both sides must have the
    // same number of codes.
    EXPECT_TRUE(formatMatch(simpleInt + openMultikeyFloat, simpleInt + skip));
    EXPECT_FALSE(formatMatch(simpleInt + openMultikeyFloat, simpleInt + simpleInt));
    EXPECT_FALSE(formatMatch(simpleInt, simpleInt + skip));
    // Bytes outside the codes are described, not indexed.
    EXPECT_EQ(std::string(getFormatDescription(CString("\x01\x09\x09")).c_str()), "?(undef)");
}

TEST(FormatCodes, TypeNames) {
    EXPECT_STREQ(type2str(DataFloat), "float");
    EXPECT_STREQ(type2str(DataUndefined), "undef");
    // A tag outside the known set is named "bad type".
    EXPECT_STREQ(type2str(eDataType(9)), "bad type");
    EXPECT_EQ(str2type("bool"), DataBool);
    // str2type is case sensitive.
    EXPECT_EQ(str2type("Bool"), DataUndefined);
    EXPECT_EQ(getFieldID("multiselection"), 4u);
    // An unknown field name gives all bits set.
    EXPECT_EQ(getFieldID("x"), 0xFFFFFFFFu);
}
