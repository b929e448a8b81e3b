/*
 * Tests the balanced binary search tree containers by building trees of Item objects and walking
 * their nodes directly. Item counts its live instances, so each test can tell which elements the
 * tree deleted; the fixture zeroes that count before a test and demands zero after it. checkTree
 * recursively verifies parent and tree links, cached heights and subtree counts, the balance
 * condition and ascending order. It returns the idents in order so tests can compare them with an
 * expected sequence. findNode descends by ident the same way the order does, and insertAll hands
 * fresh heap Items to the owning tree.
 */
#include "container/binarytree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// Non-copyable element whose static alive counter rises on construction and falls on destruction,
// so a leak or a double delete shows as a nonzero count in TearDown.
struct Item {
    static int alive;
    unsigned ident;
    explicit Item(unsigned ident) : ident(ident) { ++alive; }
    Item(const Item&) = delete;
    ~Item() { --alive; }
};
int Item::alive = 0;

// Comparator given to the tree templates; both methods compare idents only, so two Items with
// equal idents count as duplicates.
struct ItemOrder {
    bool greater(const Item* a, const Item* b) const { return a->ident > b->ident; }
    bool less(const Item* a, const Item* b) const { return a->ident < b->ident; }
};

using Tree = CBinaryTree<Item, ItemOrder>;
using RefTree = CReferenceBinaryTree<Item, ItemOrder>;
using Node = CBinaryNode<Item, ItemOrder>;

// Checks links, heights, counts, balance and order below node; returns its
// height and appends the idents in order.
int checkSubtree(const Tree& tree, const Node* node, const Node* parent, std::vector<unsigned>& order) {
    // An empty subtree has height 0, so a leaf must carry height 1 by the check below.
    if (!node)
        return 0;
    EXPECT_EQ(node->tree, &tree);
    EXPECT_EQ(node->parent, parent);
    int low = checkSubtree(tree, node->child[0], node, order);
    order.push_back(node->element->ident);
    int high = checkSubtree(tree, node->child[1], node, order);
    // A node's two subtree heights may differ by at most one, the AVL balance rule.
    EXPECT_LE(std::abs(low - high), 1) << "unbalanced at " << node->element->ident;
    EXPECT_EQ(node->height, 1 + std::max(low, high));
    // countOf is used for the children so that a null child counts as zero.
    EXPECT_EQ(node->count, 1 + Node::countOf(node->child[0]) + Node::countOf(node->child[1]));
    return node->height;
}

std::vector<unsigned> checkTree(const Tree& tree) {
    std::vector<unsigned> order;
    checkSubtree(tree, tree.root, nullptr, order);
    // The tree's own count must equal the number of nodes actually reached, and the loop below
    // demands strictly rising idents, which also rules out stored duplicates.
    EXPECT_EQ(tree.count, static_cast<int>(order.size()));
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1], order[i]);
    return order;
}

Node* findNode(const Tree& tree, unsigned ident) {
    Node* node = tree.root;
    // Child 0 holds smaller idents and child 1 larger ones, the same order checkTree expects.
    while (node && node->element->ident != ident)
        node = node->child[ident < node->element->ident ? 0 : 1];
    return node;
}

void insertAll(Tree& tree, std::initializer_list<unsigned> idents) {
    for (unsigned ident : idents)
        tree.insert(new Item(ident));
}

class BinaryTreeTest : public testing::Test {
protected:
    void SetUp() override { Item::alive = 0; }
    void TearDown() override { EXPECT_EQ(Item::alive, 0); }
};

} // namespace

// Each of these orders leaves a three-node chain before rebalancing: 1,2,3 and 3,2,1 need a single
// rotation, 3,1,2 and 1,3,2 a double one. Every one must end with 2 at the root, height 2 and
// count 3.
TEST_F(BinaryTreeTest, SingleAndDoubleRotationGiveTheSameShape) {
    for (auto idents : {std::initializer_list<unsigned>{1, 2, 3}, std::initializer_list<unsigned>{3, 1, 2},
                        std::initializer_list<unsigned>{3, 2, 1}, std::initializer_list<unsigned>{1, 3, 2}}) {
        Tree tree;
        insertAll(tree, idents);
        ASSERT_NE(tree.root, nullptr);
        EXPECT_EQ(tree.root->element->ident, 2u);
        EXPECT_EQ(tree.root->height, 2);
        EXPECT_EQ(tree.root->count, 3);
        for (int side : {0, 1}) {
            ASSERT_NE(tree.root->child[side], nullptr);
            EXPECT_EQ(tree.root->child[side]->element->ident, side ? 3u : 1u);
            EXPECT_EQ(tree.root->child[side]->height, 1);
            EXPECT_EQ(tree.root->child[side]->count, 1);
        }
        checkTree(tree);
    }
}

// On a duplicate ident, insert returns the node already holding it and does not take the new Item.
// The Item stays with the unique_ptr, so alive is 4 (three in the tree plus the duplicate) and
// falls to zero only after both are destroyed.
TEST_F(BinaryTreeTest, DuplicateReturnsTheOldNodeAndStaysTheCallers) {
    Tree tree;
    insertAll(tree, {5, 3, 8});
    Node* old = findNode(tree, 3);
    auto duplicate = std::make_unique<Item>(3);
    EXPECT_EQ(tree.insert(duplicate.get()), old);
    EXPECT_NE(old->element, duplicate.get());
    EXPECT_EQ(tree.count, 3);
    EXPECT_EQ(Item::alive, 4);
}

TEST_F(BinaryTreeTest, RemovalCasesKeepTheTreeValid) {
    // Each case names the shape of the node to remove; the flags let the test confirm, before
    // removing, that the insertion order really produced that shape.
    struct Case {
        const char* what;
        std::vector<unsigned> idents;
        unsigned removed;
        bool hasLeft, hasRight, successorIsRightChild;
    } cases[] = {
        {"leaf", {4, 2, 6, 1, 3, 5, 7}, 7, false, false, false},
        {"only a right child", {4, 2, 6, 1, 3, 5, 7, 8}, 7, false, true, false},
        {"only a left child", {4, 2, 6, 1, 3, 5, 8, 7}, 8, true, false, false},
        {"successor is the right child", {4, 2, 6, 1, 3, 5, 7}, 6, true, true, true},
        {"successor deeper", {4, 2, 6, 1, 3, 5, 7}, 4, true, true, false},
        {"successor deeper, rotation below",
         {8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15, 16},
         8,
         true,
         true,
         false},
        {"last node", {1}, 1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        for (unsigned ident : c.idents)
            tree.insert(new Item(ident));
        auto before = checkTree(tree);
        Node* node = findNode(tree, c.removed);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->child[0] != nullptr, c.hasLeft);
        EXPECT_EQ(node->child[1] != nullptr, c.hasRight);
        if (c.hasLeft && c.hasRight) {
            // With two children, the in-order successor is the right child exactly when that child
            // has no left child. In {4,2,6,1,3,5,7}, removing 6 finds 7 with no left child, while
            // removing 4 must descend to 5 below 6.
            EXPECT_EQ(node->child[1]->child[0] == nullptr, c.successorIsRightChild);
        }
        // Passing false lets the tree delete the element, so afterwards alive must equal the
        // remaining count.
        tree.removeNode(node, false);
        auto after = checkTree(tree);
        // The expected order is the old one with only the removed ident taken out.
        before.erase(std::find(before.begin(), before.end(), c.removed));
        EXPECT_EQ(after, before);
        EXPECT_EQ(Item::alive, tree.count);
    }
}

TEST_F(BinaryTreeTest, RemovalWithElementKeptLeavesItAlive) {
    Tree tree;
    insertAll(tree, {1, 2, 3});
    Node* node = findNode(tree, 2);
    Item* kept = node->element;
    // Passing true unlinks the node but leaves the Item alive, so the test must delete it itself
    // before TearDown.
    tree.removeNode(node, true);
    EXPECT_EQ(Item::alive, 3);
    EXPECT_EQ(kept->ident, 2u);
    delete kept;
    checkTree(tree);
}

// Interleaves about two inserts per removal over 400 possible idents and compares against
// std::set; the fixed seed keeps the run repeatable.
TEST_F(BinaryTreeTest, RandomizedRunAgainstStdSet) {
    std::mt19937 generator(12345);
    Tree tree;
    std::set<unsigned> reference;
    for (int step = 0; step < 6000; ++step) {
        unsigned ident = generator() % 400;
        if (generator() % 3) {
            auto item = std::make_unique<Item>(ident);
            Node* node = tree.insert(item.get());
            // The Item leaves the unique_ptr only when the tree stored it; a rejected duplicate is
            // deleted by the unique_ptr at the end of the iteration.
            bool taken = node->element == item.get();
            EXPECT_EQ(taken, reference.insert(ident).second);
            if (taken)
                item.release();
        } else {
            Node* node = findNode(tree, ident);
            EXPECT_EQ(node != nullptr, reference.erase(ident) == 1);
            if (node)
                tree.removeNode(node, false);
        }
        // Full validation is costly, so it runs every seventh step and at each of the final steps.
        if (step % 7 == 0 || step > 5900) {
            auto order = checkTree(tree);
            ASSERT_EQ(order, std::vector<unsigned>(reference.begin(), reference.end())) << "step " << step;
        }
    }
    // Every Item removed with false or rejected as a duplicate has been deleted, so only the
    // tree's elements remain alive; the height bound below uses 1.45, just above the known AVL
    // factor of about 1.44.
    EXPECT_EQ(Item::alive, tree.count);
    // The height stays logarithmic.
    EXPECT_LE(tree.root->height, 1.45 * std::log2(tree.count + 2));
}

TEST_F(BinaryTreeTest, OwningTreeDeletesElementsReferenceTreeDoesNot) {
    std::vector<std::unique_ptr<Item>> items;
    {
        // The reference tree only links the caller's Items, so destroying it at the closing brace
        // must leave all 50 alive until items is cleared. Since 7 and 50 share no factor, i*7%50
        // yields each value 0 to 49 once, so all inserts are distinct.
        RefTree references;
        for (unsigned i = 0; i < 50; ++i) {
            items.push_back(std::make_unique<Item>(i * 7 % 50));
            references.insert(items.back().get());
        }
        EXPECT_EQ(references.count, 50);
    }
    EXPECT_EQ(Item::alive, 50);
    items.clear();
    {
        // The owning tree deletes its 50 Items in its destructor, which brings alive back to zero.
        Tree owning;
        for (unsigned i = 0; i < 50; ++i)
            owning.insert(new Item(i));
        EXPECT_EQ(Item::alive, 50);
    }
    EXPECT_EQ(Item::alive, 0);
}

TEST_F(BinaryTreeTest, RebalanceUpperOutsideTheGivenUpperNodeThrows) {
    Tree tree;
    insertAll(tree, {2, 1, 3});
    Node* left = findNode(tree, 1);
    Node* right = findNode(tree, 3);
    try {
        // Nodes 1 and 3 are siblings, so neither lies above the other; rebalanceUpper rejects this
        // by throwing a heap CException pointer, which the catch block takes ownership of.
        tree.rebalanceUpper(left, right);
        FAIL() << "no exception";
    } catch (CException* error) {
        std::unique_ptr<CException> owned(error);
        EXPECT_STREQ(error->message, "boundary breached");
        EXPECT_STREQ(error->file, "include/container/binarytree");
        EXPECT_STREQ(error->function, "rebalanceUpper");
        EXPECT_EQ(error->line, 1230u);
    }
    // The failed call must leave the tree unchanged and valid.
    checkTree(tree);
}
