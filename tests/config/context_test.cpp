/*
 * Tests the configuration tree: attribute and context lookup by slash-separated paths with an
 * optional "mode:" prefix, the typed getters that convert stored text, and how define,
 * createContext, defineMode, cleanup and clear change a tree. PathTree gives several tests one
 * fixed tree to query. The last two tests build chains of 200000 nested contexts, so destruction,
 * cleanup and path search must not recurse once per level.
 */
#include "io/config/context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Config::CContext;

namespace {

// Root with attribute width, child display holding width = 800, child a
// holding x = plain, root mode m holding child a with x = mode.
struct PathTree {
    CContext root;
    // Places x both in plain child a and in mode m's child a, so a lookup shows whether it took
    // the mode branch.
    PathTree() {
        root.define("width", "1");
        root.createContext("display")->define("width", "800");
        root.createContext("a")->define("x", "plain");
        root.defineModeContext("m", "a")->define("x", "mode");
        // defineMode returns the existing mode m here, so y sits beside that mode's child a, not
        // in a second mode.
        root.defineMode("m")->define("y", "in-mode");
    }
    const char* value(const char* path) const {
        const CContext::Attribute* attribute = root.getAttrib(path);
        // Gives null for not found, which lets table rows state a miss as a null expectation.
        return attribute ? attribute->value.c_str() : nullptr;
    }
};

} // namespace

TEST(ContextPaths, AttributeLookupTable) {
    PathTree tree;
    // A trailing slash is tolerated, but an empty part between slashes matches nothing. A space or
    // slash after "m:" is skipped. y is reachable only through its mode, and an unknown mode n
    // finds nothing rather than falling back to the plain a/x.
    const struct {
        const char* path;
        const char* expected; // null: not found
    } cases[] = {
        {"", nullptr},
        {"width", "1"},
        {"display/width", "800"},
        {"display/width/", "800"},
        {"display//width", nullptr},
        {"a/x", "plain"},
        {"m:a/x", "mode"},
        {"m:/a/x", "mode"},
        {"m: a/x", "mode"},
        {"m:y", "in-mode"},
        {"y", nullptr},
        {"n:a/x", nullptr},
        {"m:", nullptr},
        {"m: ", nullptr},
        {"m://", nullptr},
    };
    for (const auto& c : cases) {
        const char* got = tree.value(c.path);
        if (c.expected)
            EXPECT_STREQ(got, c.expected) << c.path;
        else
            EXPECT_EQ(got, nullptr) << c.path;
    }
}

TEST(ContextPaths, ModeOnDeeperContextAndNoFallbackOutsideMode) {
    CContext root;
    CContext* a = root.createContext("a");
    a->define("x", "plain");
    a->defineMode("m")->define("x", "deep");
    // m is defined on a, not on root, yet the prefix at the front still reaches it: the mode is
    // looked for along the path.
    EXPECT_EQ(root.get("m:a/x", "none"), "deep");

    // No context on the path has mode m: no fallback to a/x.
    CContext plain;
    plain.createContext("a")->define("x", "plain");
    EXPECT_EQ(plain.getAttrib("m:a/x"), nullptr);
    EXPECT_EQ(plain.get("a/x", "none"), "plain");
}

TEST(ContextPaths, ContextLookup) {
    PathTree tree;
    EXPECT_EQ(tree.root.getContext(""), nullptr);
    EXPECT_EQ(tree.root.getContext("display"), tree.root.children[0]);
    EXPECT_EQ(tree.root.getContext("m:a"), tree.root.modes[0]->children[0]);
    // "m:" keeps an empty part that names a child with the empty name.
    EXPECT_EQ(tree.root.getContext("m:"), nullptr);
    // Once the mode holds a child named by the empty string, "m:" resolves to it.
    CContext* unnamed = tree.root.defineMode("m")->createContext("");
    EXPECT_EQ(tree.root.getContext("m:"), unnamed);
}

TEST(ContextGetters, ConversionTable) {
    CContext root;
    // Each value is stored under an attribute named as its own text, so a name shows the text it
    // holds.
    const char* values[] = {"Yes",  "on", "ENABLED", "1",   "off",  "0",  "TOGGLE", "maybe", "-5",
                            "0x1F", "+7", "2.5",     "1e3", "-inf", "2.", ".5",     "Space"};
    for (const char* v : values)
        root.define(v, v);

    EXPECT_TRUE(root.getBool("Yes", false));
    EXPECT_TRUE(root.getBool("on", false));
    EXPECT_TRUE(root.getBool("ENABLED", false));
    EXPECT_TRUE(root.getBool("1", false));
    EXPECT_FALSE(root.getBool("off", true));
    EXPECT_FALSE(root.getBool("0", true));
    // TOGGLE inverts the default, while unrecognised text such as maybe returns the default
    // unchanged.
    EXPECT_FALSE(root.getBool("TOGGLE", true));
    EXPECT_TRUE(root.getBool("TOGGLE", false));
    EXPECT_TRUE(root.getBool("maybe", true));
    EXPECT_FALSE(root.getBool("maybe", false));
    EXPECT_TRUE(root.getBool("missing", true));

    // An unsigned read refuses the leading minus and falls back to the default, while getInt
    // accepts it.
    EXPECT_EQ(root.getUnsigned("-5", 9u), 9u);
    EXPECT_EQ(root.getInt("-5", 9), -5);
    // A 0x prefix is read as hex: 1F gives 31.
    EXPECT_EQ(root.getUnsigned("0x1F", 9u), 31u);
    EXPECT_EQ(root.getUnsigned("+7", 9u), 7u);
    EXPECT_EQ(root.getUnsigned("maybe", 9u), 9u);
    EXPECT_EQ(root.getInt("missing", -3), -3);

    EXPECT_FLOAT_EQ(root.getFloat("2.5", 0), 2.5f);
    EXPECT_FLOAT_EQ(root.getFloat("1e3", 0), 1000.0f);
    EXPECT_TRUE(std::isinf(root.getFloat("-inf", 0)) && root.getFloat("-inf", 0) < 0);
    // Floats with no digit after the point, or none before it, are refused and give the default.
    EXPECT_FLOAT_EQ(root.getFloat("2.", 4.f), 4.f);
    EXPECT_FLOAT_EQ(root.getFloat(".5", 4.f), 4.f);

    EXPECT_EQ(root.getKey("Space", Key::Undefined), Key::Name(0x20));
    EXPECT_EQ(root.getKey("maybe", Key::Undefined), Key::Undefined);

    const CString fallback("fallback");
    // On a miss, get hands back a reference to the caller's fallback object itself.
    EXPECT_EQ(&root.get("missing", fallback), &fallback);
    EXPECT_EQ(root.getOperator("missing"), "");
}

TEST(ContextContents, DefineKeepsOperatorAndComment) {
    CContext root;
    CContext::Attribute* first = root.define("a", "1");
    first->op = "+=";
    first->comment = "note";
    // Redefining returns the same Attribute with only the value replaced; its operator and comment
    // stay, and no second entry is added.
    EXPECT_EQ(root.define("a", "2"), first);
    EXPECT_EQ(root.attributes.count(), 1u);
    EXPECT_EQ(root.get("a", ""), "2");
    EXPECT_EQ(root.getOperator("a"), "+=");
    EXPECT_EQ(first->comment, "note");
}

TEST(ContextContents, DuplicateChildrenAndModes) {
    CContext root;
    CContext* first = root.createContext("a");
    // createContext appends even when the name exists; name lookup and defineContext then give the
    // newer one.
    CContext* second = root.createContext("a");
    CArray<CContext*> exported;
    root.exportChildren(exported);
    ASSERT_EQ(exported.length(), 2u);
    EXPECT_EQ(exported[0], first);
    EXPECT_EQ(exported[1], second);
    EXPECT_EQ(root.getContext("a"), second);
    EXPECT_EQ(root.defineContext("a"), second);

    CContext* mode = root.defineMode("m");
    // Modes are not duplicated: a second defineMode with the same name returns the first.
    EXPECT_EQ(root.defineMode("m"), mode);
    EXPECT_TRUE(mode->isMode);
    EXPECT_FALSE(first->isMode);
}

TEST(ContextContents, CleanupRemovesEmptySubtreesAndKeepsNamesakesIndexed) {
    CContext root;
    root.define("kept", "1");
    root.createContext("a")->createContext("b");
    root.createContext("full")->define("x", "1");
    root.defineMode("emptyMode");
    // cleanup drops a, whose only child b holds nothing, and the empty mode, but keeps full and
    // root's own attribute.
    root.cleanup();
    EXPECT_EQ(root.children.count(), 1u);
    EXPECT_EQ(root.children[0]->name, "full");
    EXPECT_EQ(root.modes.count(), 0u);
    EXPECT_EQ(root.get("kept", ""), "1");

    // The older namesake survives and must stay reachable by name.
    CContext other;
    other.createContext("n")->define("x", "old");
    other.createContext("n");
    other.cleanup();
    EXPECT_EQ(other.get("n/x", "lost"), "old");
    // defineContext finds the surviving n instead of appending another.
    EXPECT_EQ(other.defineContext("n"), other.children[0]);
    EXPECT_EQ(other.children.count(), 1u);
}

TEST(ContextContents, ClearKeepsNameAndEmptiesIndexes) {
    CContext root;
    root.name = "root";
    root.createContext("a")->define("x", "1");
    root.defineMode("m");
    root.define("y", "2");
    // clear keeps the name but drops attributes, children and modes; the lookups below check that
    // the name indexes were emptied too.
    root.clear();
    EXPECT_EQ(root.name, "root");
    EXPECT_TRUE(root.isEmpty());
    EXPECT_EQ(root.getAttrib("a/x"), nullptr);
    EXPECT_EQ(root.getAttrib("y"), nullptr);
    EXPECT_EQ(root.getContext("m:"), nullptr);
    EXPECT_EQ(root.getContext("a"), nullptr);
}

TEST(ContextContents, DeepTreeIsReleasedWithoutRecursion) {
    // The root is on the heap so that its destructor runs at the delete, over 200000 nested
    // levels.
    CContext* root = new CContext();
    CContext* context = root;
    for (int i = 0; i < 200000; ++i)
        context = context->createContext("d");
    context->define("x", "1");
    delete root; // would overflow the stack if destruction recursed
}

TEST(ContextContents, DeepTreeIsCleanedUpAndSearchedWithoutRecursion) {
    constexpr int Levels = 200000;
    CContext root;
    CContext* context = &root;
    std::string path;
    for (int i = 0; i < Levels; ++i) {
        context = context->createContext("d");
        path += "d/";
    }
    CContext::Attribute* leaf = context->define("x", "1");
    root.cleanup(); // nothing to remove: the deepest context holds x
    EXPECT_EQ(root.getAttrib((path + "x").c_str()), leaf);
    // A mode prefix after the path, or one naming a mode that no context defines yet, finds
    // nothing.
    EXPECT_EQ(root.getAttrib((path + "m:x").c_str()), nullptr);
    EXPECT_EQ(root.getAttrib(("m:" + path + "x").c_str()), nullptr);
    context->defineMode("m")->define("y", "2");
    // With m defined on the deepest context, the prefix at the front reaches it through every
    // level.
    EXPECT_NE(root.getAttrib(("m:" + path + "y").c_str()), nullptr);
    context->clear();
    // After clearing the deepest context, no level holds anything below it, so cleanup removes the
    // whole chain.
    root.cleanup(); // now every level is empty
    EXPECT_TRUE(root.isEmpty());
}
