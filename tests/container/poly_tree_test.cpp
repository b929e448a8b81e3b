/*
 * Tests a tree whose levels (CPolyTree) hold named nodes (CTreeNode, with keys as CKeyNode), where
 * a node that owns a subtree acts as a group. Dotted paths are split into trimmed components;
 * add() reuses every group along the path except the last, which append mode always creates new
 * and enrich mode reuses. Each level keeps a search cursor (searchStart, lastFound, looped) that
 * "^" paths step forward, with a small stack of saved cursors. Groups built node by node through
 * add(node) know their parent node and so their full path, while groups made from a path do not.
 * The tests share only CountedNode::destroyed, which is reset wherever it is read.
 */
#include "container/poly_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Lists;

namespace {

// A group added node by node, so that it knows its level.
CPolyTree* addGroup(CPolyTree& level, const char* name) {
    // The group's own level starts in append mode and is attached through add(node), so getPath()
    // and findAncestor() can reach the levels above it.
    CTreeNode* node = new CTreeNode(name, new CPolyTree(TreeAppend));
    level.add(node);
    return node->subtree;
}

// The key is returned so that tests can compare the results of resolve() against it by pointer.
CKeyNode* addKey(CPolyTree& level, const char* name, const char* value) {
    CKeyNode* key = new CKeyNode(name, value);
    level.add(key);
    return key;
}

// Counts destructor calls in a shared static, so tests can see how many nodes clear(), reduceTo()
// and the root's destructor actually delete.
struct CountedNode : CTreeNode {
    static int destroyed;
    explicit CountedNode(const char* name) : CTreeNode(name) {}
    ~CountedNode() override { ++destroyed; }
};
int CountedNode::destroyed = 0;

// Looks at the entries of one level only, without descending; unsigned(level) gives the number of
// entries.
unsigned countNamed(CPolyTree& level, const char* name) {
    unsigned found = 0;
    for (unsigned i = 0; i < unsigned(level); ++i)
        if (level.get(i)->name == name)
            ++found;
    return found;
}

} // namespace

// With "a.b" added twice in append mode, root keeps one "a" but "a" gets a second "b", so only the
// last component is appended anew.
TEST(PolyTreePaths, AppendAndEnrichModes) {
    CPolyTree root(TreeAppend);
    CPolyTree* b1 = root.add("a.b");
    ASSERT_EQ(unsigned(root), 1u);
    CPolyTree* a = root.get(0)->subtree;
    EXPECT_EQ(a->get(0)->subtree, b1);
    EXPECT_EQ(b1->mode, TreeAppend);

    CPolyTree* b2 = root.add("a.b");
    EXPECT_EQ(unsigned(root), 1u);
    EXPECT_EQ(countNamed(*a, "b"), 2u);
    EXPECT_NE(b1, b2);

    // Only the level called on changes its mode.
    EXPECT_EQ(a->enrich("b"), b2);
    // The enrich behaviour applies only to the level it is called on: root.enrich("a.b") below
    // still appends a third "b", because the "b" is added inside "a", which stays in append mode.
    EXPECT_EQ(a->mode, TreeAppend);
    CPolyTree* b3 = root.enrich("a.b");
    EXPECT_EQ(countNamed(*a, "b"), 3u);
    EXPECT_NE(b3, b2);
    EXPECT_EQ(root.mode, TreeAppend);

    // Plain add() follows the level's mode: two "x" entries when appending, the existing one when
    // enriching. append() always makes a new entry, which gives two entries in the enriching
    // level.
    CPolyTree appending(TreeAppend);
    appending.add("x");
    appending.add("x");
    EXPECT_EQ(unsigned(appending), 2u);
    CPolyTree enriching(TreeEnrich);
    CPolyTree* x = enriching.add("x");
    EXPECT_EQ(enriching.add("x"), x);
    EXPECT_EQ(enriching.append("x") == x, false);
    EXPECT_EQ(unsigned(enriching), 2u);
    // A level made during append() keeps the mode it was made with.
    EXPECT_EQ(enriching.get(1)->subtree->mode, TreeAppend);
}

// Components are split on '.', trimmed of spaces and tabs, and empty ones dropped, so all three
// paths mean "a.b". In append mode each call adds its own "b" under the single "a".
TEST(PolyTreePaths, ComponentsAreTrimmedAndEmptyOnesDropped) {
    CPolyTree root(TreeAppend);
    CPolyTree* first = root.add(" a . b ");
    CPolyTree* second = root.add("a..b");
    CPolyTree* third = root.add("a.\tb.");
    ASSERT_EQ(unsigned(root), 1u);
    CPolyTree* a = root.get(0)->subtree;
    ASSERT_EQ(unsigned(*a), 3u);
    EXPECT_EQ(a->get(0)->subtree, first);
    EXPECT_EQ(a->get(1)->subtree, second);
    EXPECT_EQ(a->get(2)->subtree, third);
    EXPECT_EQ(a->get(2)->name, "b");

    // No component at all: the empty-named group, reused in either mode.
    CPolyTree* empty = root.add("");
    // " . " is left with no components after trimming, so it maps to the same empty-named group as
    // "".
    EXPECT_EQ(root.add(" . "), empty);
    EXPECT_EQ(root.get(1)->name, "");
    EXPECT_EQ(unsigned(root), 2u);
}

TEST(PolyTreePaths, NamesAndAncestors) {
    CPolyTree root(TreeAppend);
    // A level with no owning node reports "Unnamed" both as its path and as its name.
    EXPECT_EQ(root.getPath(), "Unnamed");
    EXPECT_EQ(root.name(), "Unnamed");

    // Groups made from a path do not know their level, so the path is the
    // group's own name: the configuration reader tells its sections by it.
    CPolyTree* b = root.add("a.b");
    EXPECT_EQ(b->getPath(), "b");
    EXPECT_EQ(b->name(), "b");
    EXPECT_EQ(root.add("x.external")->getPath(), "external");

    // These groups are attached node by node, so getPath() joins the names of all owning nodes
    // with dots.
    CPolyTree* top = addGroup(root, "top");
    CPolyTree* middle = addGroup(*top, "middle");
    CPolyTree* bottom = addGroup(*middle, "bottom");
    EXPECT_EQ(bottom->getPath(), "top.middle.bottom");
    // findAncestor() returns the owning node itself, beginning with the group's own node
    // ("bottom"). The root has no owning node, so it finds nothing. root.get(2) is "top" because
    // "a" and "x" come first.
    EXPECT_EQ(bottom->findAncestor("top"), root.get(2));
    EXPECT_EQ(bottom->findAncestor("bottom"), middle->get(0));
    EXPECT_EQ(bottom->findAncestor("nowhere"), nullptr);
    EXPECT_EQ(root.findAncestor("top"), nullptr);
    // The search stops at a group made from a path.
    CPolyTree* below = b->add("c");
    EXPECT_EQ(below->findAncestor("c"), b->get(0));
    EXPECT_EQ(below->findAncestor("b"), nullptr);
}

// Three groups, two of them named "x", so a stepping search has two matches to cycle through.
TEST(PolyTreeSearch, SteppingWrapsAndSetsLooped) {
    CPolyTree root(TreeAppend);
    addGroup(root, "x");
    addGroup(root, "y");
    addGroup(root, "x");
    CTreeNode* x1 = root.get(0);
    CTreeNode* x2 = root.get(2);

    // A "^" path searches from searchStart and leaves searchStart one past the match. A third step
    // finds no "x" at index 3 or above, wraps to index 0 and sets looped.
    EXPECT_EQ(root.resolve("^x", false), x1);
    EXPECT_EQ(root.searchStart, 1u);
    EXPECT_FALSE(root.looped);
    EXPECT_EQ(root.resolve("^x", false), x2);
    EXPECT_EQ(root.searchStart, 3u);
    EXPECT_FALSE(root.looped);
    EXPECT_EQ(root.resolve("^x", false), x1);
    EXPECT_TRUE(root.looped);
    EXPECT_TRUE(root.loopedRec());

    root.resetCursor();
    EXPECT_FALSE(root.looped);
    // A plain path searches from the start of the level: searchStart stays 0 and lastFound records
    // the match's index.
    EXPECT_EQ(root.resolve("x", false), x1);
    EXPECT_EQ(root.searchStart, 0u);
    EXPECT_EQ(root.lastFound, 0u);

    // A plain search that fails its first pass clears looped.
    root.resolve("^x", false);
    root.resolve("^x", false);
    root.resolve("^x", false);
    EXPECT_TRUE(root.looped);
    // With searchStart past the last entry, the first pass finds nothing and the search wraps to
    // x1, which clears looped.
    root.searchStart = 3;
    EXPECT_EQ(root.find(false, "x"), x1);
    EXPECT_FALSE(root.looped);
    root.searchStart = 1;
    // A plain find() starting at index 1 returns x2 at index 2, yet leaves searchStart at 1.
    EXPECT_EQ(root.find(false, "x"), x2);
    EXPECT_EQ(root.searchStart, 1u);

    // When find() is called with true and fails, searchStart drops to 0; a null name finds
    // nothing.
    EXPECT_EQ(root.find(true, "missing"), nullptr);
    EXPECT_EQ(root.searchStart, 0u);
    EXPECT_EQ(root.find(true, nullptr), nullptr);
}

TEST(PolyTreeSearch, WalkingRepeatedGroupsLikeTheConfiguration) {
    // Three groups named "light", each with one key "value" holding 1, 2 or 3.
    CPolyTree root(TreeAppend);
    for (const char* value : {"1", "2", "3"})
        addKey(*addGroup(root, "light"), "value", value);
    // The cursor in use is saved first, so the walk can begin from the start and then hand the old
    // position back.
    root.searchStart = 2;
    root.backupCursor();
    root.resetCursor();
    std::vector<std::string> values;
    // Each "^light.value" steps to the next "light" group; looped marks the end of a full round.
    // The guard bounds the loop if looped were never set.
    for (int guard = 0; guard < 10; ++guard) {
        CTreeNode* node = root.resolve("^light.value", false);
        if (root.looped)
            break;
        ASSERT_NE(node, nullptr);
        values.push_back(static_cast<CKeyNode*>(node)->value.c_str());
    }
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3"}));
    root.restoreCursor();
    EXPECT_EQ(root.searchStart, 2u);
}

TEST(PolyTreeSearch, PathsThroughSameNamedGroups) {
    CPolyTree root(TreeAppend);
    // a1 has no "k", a2 has two, a3 has two, and a key named "a" plus group "g" follow.
    CPolyTree* a1 = addGroup(root, "a");
    addKey(*a1, "other", "0");
    CPolyTree* a2 = addGroup(root, "a");
    CKeyNode* k = addKey(*a2, "k", "1");
    CKeyNode* k2 = addKey(*a2, "k", "2");
    CPolyTree* a3 = addGroup(root, "a");
    addKey(*a3, "k", "3");
    addKey(*a3, "k", "4");
    addKey(root, "a", "key");
    CPolyTree* g = addGroup(root, "g");
    CKeyNode* keyInG = addKey(*g, "a", "inner");

    // The path skips a1, which has no "k", and continues to a2; lastFound becomes 1, a2's index.
    EXPECT_EQ(root.resolve("a.k", false), k);
    EXPECT_EQ(root.lastFound, 1u);
    // With true, "a" gives the first group; "g.a" still reaches the key named "a" inside g. Paths
    // that go past a key ("a.k.deeper") find nothing.
    EXPECT_EQ(root.resolve("a", true), root.get(0));
    EXPECT_EQ(root.resolve("g.a", true), keyInG);
    EXPECT_EQ(root.resolve("a.nothing", false), nullptr);
    EXPECT_EQ(root.resolve("a.k.deeper", false), nullptr);

    // "a" counts 3 with true (groups only) but 4 with false, which also counts the key named "a".
    // "a.k" counts 2, not all four "k" entries in a2 and a3.
    EXPECT_EQ(root.countInstances("a", true), 3u);
    EXPECT_EQ(root.countInstances("a", false), 4u);
    EXPECT_EQ(root.countInstances("a.k", false), 2u);
    EXPECT_EQ(root.countInstances("b.k", false), 0u);

    root.resetCursorRec();
    // Instance 1 of "a.k" is the second "k" in a2, and a2's own cursor is left pointing one past
    // it.
    EXPECT_EQ(root.resolveInstance("a.k", 1, false), k2);
    EXPECT_EQ(a2->lastFound, 1u);
    EXPECT_EQ(a2->searchStart, 2u);
    EXPECT_EQ(root.resolveInstance("a", 0, true), root.get(0));
    // Index 3 of "a" would be the key named "a", which true excludes.
    EXPECT_EQ(root.resolveInstance("a", 3, true), nullptr); // the key named a

    // A failing resolveInstance() leaves every cursor it touched as it was before the call. a2
    // keeps the searchStart of 2 from the earlier call.
    root.searchStart = 2;
    root.lastFound = 1;
    a1->searchStart = 1;
    EXPECT_EQ(root.resolveInstance("a.k", 5, false), nullptr);
    EXPECT_EQ(root.searchStart, 2u);
    EXPECT_EQ(root.lastFound, 1u);
    EXPECT_EQ(a1->searchStart, 1u);
    EXPECT_EQ(a2->searchStart, 2u);
    EXPECT_EQ(a3->searchStart, 0u);
}

TEST(PolyTreeCursor, SavedCursorsAndClearing) {
    CPolyTree root(TreeAppend);
    // Seventeen saves, but the stack holds only 16, so the seventeenth is dropped.
    for (unsigned i = 0; i < 17; ++i) {
        root.searchStart = i;
        root.lastFound = i + 100;
        root.backupCursor();
    }
    EXPECT_EQ(root.cursorDepth, 16u);
    // The sixteenth restore brings back the first save (0, 100); the seventeenth finds the stack
    // empty and changes nothing.
    for (unsigned i = 0; i < 17; ++i)
        root.restoreCursor();
    EXPECT_EQ(root.searchStart, 0u);
    EXPECT_EQ(root.lastFound, 100u);
    EXPECT_EQ(root.cursorDepth, 0u);

    addGroup(root, "x");
    root.searchStart = 5;
    root.backupCursor();
    // clear() empties the entries and the saved cursors but leaves searchStart. A find() on the
    // empty level then resets searchStart and lastFound to 0.
    root.clear();
    EXPECT_EQ(unsigned(root), 0u);
    EXPECT_EQ(root.cursorDepth, 0u);
    EXPECT_EQ(root.searchStart, 5u);
    EXPECT_EQ(root.find(false, "x"), nullptr);
    EXPECT_EQ(root.searchStart, 0u);
    EXPECT_EQ(root.lastFound, 0u);
}

TEST(PolyTreeListing, Formats) {
    CPolyTree root(TreeAppend);
    // An empty level lists only its count line. A group lists as Default "name":, with its level
    // indented two spaces and ending in that level's own count.
    EXPECT_EQ(root.list(""), "Count: 0");
    addKey(*addGroup(root, "a"), "k", "v");
    EXPECT_EQ(root.list(""), "Default \"a\":\n  Key k(v)\n  Count: 1\nCount: 1");

    // A node without a level lists as its quoted name followed by :NA. A key lists as name(value)
    // whatever indent it is given, and the three-argument constructor also keeps the operator
    // text.
    CTreeNode leaf("n");
    EXPECT_EQ(leaf.list(""), "\"n\":NA");
    CKeyNode key("name", "=", "value");
    EXPECT_EQ(key.list("ignored"), "name(value)");
    EXPECT_EQ(key.operatorText, "=");
    EXPECT_EQ(key.type, "Key");
}

// Every level's text is written once, not copied again at every level above
// it: a chain of a few thousand levels lists at once.
TEST(PolyTreeListing, DeepTreesListEveryLevel) {
    // Counting the lines: 3000 group headers, one key line, then 3001 count lines (one per group
    // plus the root), which gives 2 * depth + 2.
    const unsigned depth = 3000;
    CPolyTree root(TreeAppend);
    CPolyTree* level = &root;
    for (unsigned i = 0; i < depth; ++i)
        level = addGroup(*level, "g");
    addKey(*level, "k", "v");

    const CString listed = root.list(">");
    const std::string text(listed.c_str(), listed.Length());
    std::vector<std::string> lines;
    // Splits on '\n'. Because start may equal the text's size, text ending in '\n' would also
    // count a final empty line.
    for (size_t start = 0, end; start <= text.size(); start = end + 1) {
        end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 2 * depth + 2);
    EXPECT_EQ(lines[0], ">Default \"g\":");
    EXPECT_EQ(lines[1], ">  Default \"g\":");
    EXPECT_EQ(lines[depth], ">" + std::string(2 * depth, ' ') + "Key k(v)");
    EXPECT_EQ(lines[depth + 1], ">" + std::string(2 * depth, ' ') + "Count: 1");
    EXPECT_EQ(lines.back(), ">Count: 1");
}

// reduceTo(1) keeps the first entry and deletes the rest together with their subtrees. That is
// "inner" and "third", so 2 are destroyed. reduceTo(5) with fewer entries does nothing, and the
// root's destructor deletes "first".
TEST(PolyTreeListing, ReduceToDeletesSubtrees) {
    CountedNode::destroyed = 0;
    {
        CPolyTree root(TreeAppend);
        root.add(new CountedNode("first"));
        addGroup(root, "second")->add(new CountedNode("inner"));
        root.add(new CountedNode("third"));
        root.reduceTo(1);
        EXPECT_EQ(unsigned(root), 1u);
        EXPECT_EQ(CountedNode::destroyed, 2);
        root.reduceTo(5);
        EXPECT_EQ(unsigned(root), 1u);
    }
    EXPECT_EQ(CountedNode::destroyed, 3);
}

// Each level holds a counted leaf and the group that leads one level down.
void addChain(CPolyTree& root, unsigned depth) {
    // Each of the depth levels gets one CountedNode, so destroyed should grow by depth for each
    // chain deleted.
    CPolyTree* level = &root;
    for (unsigned i = 0; i < depth; ++i) {
        level->add(new CountedNode("leaf"));
        level = addGroup(*level, "g");
    }
}

// Far deeper than the stack could take with one call per level.
TEST(PolyTreeLifetime, DeepTreesAreClearedResetAndDestroyed) {
    // clear(), resetCursorRec() and the destructor each have to reach all 300000 levels.
    const int depth = 300000;
    CountedNode::destroyed = 0;
    {
        CPolyTree root(TreeAppend);
        addChain(root, depth);
        root.clear();
        EXPECT_EQ(unsigned(root), 0u);
        EXPECT_EQ(CountedNode::destroyed, depth);

        addChain(root, depth);
        root.resetCursorRec();
    }
    EXPECT_EQ(CountedNode::destroyed, 2 * depth);
}

// A node with a level but whose type has been changed from the plain one is not treated as a
// group. It is skipped when groups are asked for, paths do not go through it, and add("t") makes a
// new group beside it. A plain search still returns the node itself.
TEST(PolyTreeListing, OnlyPlainNodesWithALevelAreGroups) {
    CPolyTree root(TreeAppend);
    CTreeNode* typed = new CTreeNode("t", new CPolyTree(TreeAppend));
    typed->type = "Group";
    root.add(typed);
    addKey(*typed->subtree, "k", "v");
    EXPECT_EQ(root.resolve("t", true), nullptr);
    EXPECT_EQ(root.resolve("t.k", false), nullptr);
    EXPECT_EQ(root.resolve("t", false), typed);
    EXPECT_EQ(root.findLastTree("t"), nullptr);
    // add() does not reuse it either.
    root.add("t");
    EXPECT_EQ(unsigned(root), 2u);
}
