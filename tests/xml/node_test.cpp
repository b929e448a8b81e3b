/*
 * Tests of the XML node tree, built directly with newChild and create instead of by parsing: path
 * lookup with find, setting and removing attributes, creating paths, deep copy and assignment,
 * clearing a container and very deep trees. The local helper walks the attribute list's circular
 * links from its sentinel to read names in list order. Each test uses fresh nodes, so no state is
 * shared between them.
 */
#include "io/xml/node.h"

#include <gtest/gtest.h>

using XML::CContainer;
using XML::CNode;

namespace {

// Attribute names in list order, joined by ','.
std::string attributeNames(const CNode& node) {
    std::string names;
    const auto& list = node.attributes;
    // Stops on returning to the sentinel, so an empty list yields an empty string.
    for (const auto* link = list.sentinel.next; link != &list.sentinel; link = link->next)
        names += std::string(link->element->name.c_str()) + ",";
    return names;
}

} // namespace

TEST(XmlNode, FindFollowsTheFirstMatchAtEachLevel) {
    CContainer document;
    CNode* result = document.create("eveapi/result", "");
    CNode* first = result->newChild("rowset");
    result->newChild("rowset");
    document.root.newChild("r")->newChild("x");
    document.root.newChild("r")->newChild("y");

    // Two children are both named rowset, and find returns the first; a trailing slash does not
    // change the result.
    EXPECT_EQ(document.find("eveapi/result/rowset"), first);
    EXPECT_EQ(document.find("eveapi/result/rowset/"), first);
    EXPECT_EQ(static_cast<const CContainer&>(document).find("eveapi/result/rowset"), first);
    // find descends only into the first r, whose one child is x, so the second r's y is never
    // reached.
    EXPECT_EQ(document.find("r/y"), nullptr);
    EXPECT_NE(document.find("r/x"), nullptr);
    // An empty path and a path with a leading slash both find nothing.
    EXPECT_EQ(document.find(""), nullptr);
    EXPECT_EQ(document.find("/eveapi"), nullptr);
    EXPECT_EQ(document.find("eveapi/missing"), nullptr);
}

TEST(XmlNode, AttributesKeepTheirFirstPlace) {
    CNode node;
    node.set("k", "1");
    node.set("other", "x");
    // Setting an existing key replaces its value but keeps its position ahead of other.
    node.set("k", "2");
    EXPECT_EQ(attributeNames(node), "k,other,");
    CString value("untouched");
    ASSERT_TRUE(node.query("k", value));
    EXPECT_EQ(value, "2");
    node.unset("k");
    // Removing a key that is already gone has no effect.
    node.unset("k");
    EXPECT_EQ(attributeNames(node), "other,");
    value = "untouched";
    // A failed query leaves the output value as it was.
    EXPECT_FALSE(node.query("k", value));
    EXPECT_EQ(value, "untouched");
    // The static form accepts a null node and returns false.
    EXPECT_FALSE(CNode::query(nullptr, "other", value));
    EXPECT_TRUE(CNode::query(&node, "other", value));
    EXPECT_EQ(value, "x");
}

TEST(XmlNode, CreateReusesInnerSegmentsAndAppendsTheLast) {
    CNode node;
    CNode* c1 = node.create("a/b/c", "x");
    // The same path reuses a and b but appends a new c each time, so b ends with two children.
    CNode* c2 = node.create("a/b/c", "y");
    ASSERT_EQ(node.children.count(), 1u);
    CNode* a = node.children[0];
    ASSERT_EQ(a->children.count(), 1u);
    CNode* b = a->children[0];
    ASSERT_EQ(b->children.count(), 2u);
    EXPECT_EQ(b->children[0], c1);
    EXPECT_EQ(b->children[1], c2);
    EXPECT_EQ(c1->innerText, "x");
    EXPECT_EQ(c2->innerText, "y");
    EXPECT_EQ(c2->parent, b);
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(a->parent, &node);

    // An empty path creates nothing and returns null.
    EXPECT_EQ(node.create("", "z"), nullptr);
    EXPECT_EQ(node.children.count(), 1u);
    // a/ is treated as a single last segment, so a new a is appended beside the existing one.
    node.create("a/", "");
    EXPECT_EQ(node.children.count(), 2u);
}

TEST(XmlNode, CopyAndAssignmentAreDeepAndReparent) {
    CNode source;
    source.name = "s";
    source.set("k", "v");
    CNode* child = source.create("c/d", "text");
    CNode copy(source);
    // The copy is detached, and its children point back at the copy, not at the source.
    EXPECT_EQ(copy.parent, nullptr);
    ASSERT_NE(copy.find("c/d"), nullptr);
    EXPECT_EQ(copy.find("c/d")->innerText, "text");
    EXPECT_EQ(copy.children[0]->parent, &copy);
    copy.find("c/d")->innerText = "changed";
    copy.set("k", "w");
    // Edits to the copy's text and attributes leave the source unchanged.
    EXPECT_EQ(child->innerText, "text");
    CString value;
    source.query("k", value);
    EXPECT_EQ(value, "v");

    CNode holder;
    CNode* self = holder.newChild("self");
    self->set("a", "1");
    self->newChild("kid")->newChild("grandkid")->innerText = "g";
    *self = *self;
    EXPECT_EQ(self->parent, &holder);
    ASSERT_NE(self->find("kid/grandkid"), nullptr);
    EXPECT_EQ(self->find("kid/grandkid")->innerText, "g");

    // From a node inside its own subtree.
    *self = *self->children[0];
    // After assigning from its own child, self takes kid's name and subtree and no attributes, but
    // keeps its place under holder.
    EXPECT_EQ(self->name, "kid");
    EXPECT_EQ(self->parent, &holder);
    ASSERT_EQ(self->children.count(), 1u);
    EXPECT_EQ(self->children[0]->name, "grandkid");
    EXPECT_EQ(self->children[0]->parent, self);
    EXPECT_EQ(self->attributes.count, 0u);
}

TEST(XmlNode, ClearEmptiesTheDocument) {
    CContainer document;
    document.create("a/b", "x");
    document.root.set("r", "1");
    // clear removes both the root's children and its attributes.
    document.clear();
    EXPECT_EQ(document.find("a"), nullptr);
    EXPECT_EQ(document.root.children.count(), 0u);
    EXPECT_EQ(document.root.attributes.count, 0u);
}

TEST(XmlNode, DeepTreesAreCopiedAndReleasedWithoutRecursion) {
    CNode* root = new CNode();
    CNode* node = root;
    // A chain 200000 levels deep; copy and delete are expected to finish, and the copy must still
    // reach the bottom text.
    for (int i = 0; i < 200000; ++i)
        node = node->newChild("d");
    node->innerText = "bottom";
    CNode* copy = new CNode(*root);
    CNode* walk = copy;
    while (walk->children.count())
        walk = walk->children[0];
    EXPECT_EQ(walk->innerText, "bottom");
    delete copy;
    delete root;
}
