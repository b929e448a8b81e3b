#pragma once
// Height-balanced (AVL) search tree of element pointers. Every node keeps
// its height and the size of its subtree. The order comes from a policy
// class (greater/less over two element pointers); equal elements are
// rejected. CBinaryTree owns its elements, CReferenceBinaryTree leaves them
// alive.
//
// Users walk the nodes for look-ups themselves; insertion and removal go
// through insert() and removeNode(), or through insertRec/terminate followed
// by rebalanceUpper for finer control.

#include "container/exception.h"

#include <cstdint>

template <class T, class Order> class CBinaryTree;

template <class T, class Order> class CBinaryNode : public Order {
public:
    using Tree = CBinaryTree<T, Order>;

    Tree* tree;
    CBinaryNode* parent;
    T* element; // deleted with the node unless set to null first
    std::int32_t height;
    std::int32_t count;
    CBinaryNode* child[2]; // [0] ranks below element, [1] above

    CBinaryNode(Tree* tree, CBinaryNode* parent, T* element)
        : tree(tree), parent(parent), element(element), height(1), count(1), child{nullptr, nullptr} {}
    CBinaryNode(const CBinaryNode&) = delete;
    CBinaryNode& operator=(const CBinaryNode&) = delete;

    // Destroys both subtrees (the depth is the tree's height), then the element.
    virtual ~CBinaryNode() {
        delete child[0];
        delete child[1];
        delete element;
    }

    static std::int32_t heightOf(const CBinaryNode* node) { return node ? node->height : 0; }
    static std::int32_t countOf(const CBinaryNode* node) { return node ? node->count : 0; }

    // Height and count from the children.
    void recompute() {
        std::int32_t low = heightOf(child[0]), high = heightOf(child[1]);
        height = 1 + (low > high ? low : high);
        count = 1 + countOf(child[0]) + countOf(child[1]);
    }

    // This node goes down on side d; its child on the other side comes up.
    void rotate(unsigned char d) {
        d = d ? 1 : 0;
        CBinaryNode* up = child[1 - d];
        if (!up)
            return;
        replaceInParent(up);
        CBinaryNode* inner = up->child[d];
        child[1 - d] = inner;
        if (inner)
            inner->parent = this;
        up->child[d] = this;
        up->parent = parent;
        parent = up;
        recompute();
        up->recompute();
    }

    // Recomputes this node and restores its balance with one single or
    // double rotation.
    void balance() {
        recompute();
        std::int32_t difference = heightOf(child[0]) - heightOf(child[1]);
        if (difference >= -1 && difference <= 1)
            return;
        unsigned char taller = difference > 1 ? 0 : 1;
        CBinaryNode* c = child[taller];
        if (heightOf(c->child[taller]) < heightOf(c->child[1 - taller]))
            c->rotate(taller);
        rotate(1 - taller);
    }

    // Inserts into this subtree; returns the new node or the node already
    // holding an equal element. The same as descending recursively and, on
    // the way back, restoring the balance on the side that received the
    // element and recomputing; done in a loop, and above a subtree that
    // neither grew nor rotated only the counts change, so the other side is
    // not looked at there.
    CBinaryNode* insertRec(T* e) {
        CBinaryNode* node = this;
        int side;
        for (;;) {
            if (this->greater(node->element, e))
                side = 0;
            else if (this->less(node->element, e))
                side = 1;
            else
                return node;
            if (!node->child[side])
                break;
            node = node->child[side];
        }
        CBinaryNode* const result = new CBinaryNode(tree, node, e);
        node->child[side] = result;

        // A rotation recomputes the rotated node's parent from a child that
        // is not recomputed yet, so each parent's height is taken before its
        // child is worked on.
        CBinaryNode* below = nullptr; // the child on `side` before the insertion
        std::int32_t belowHeight = 0;
        std::int32_t nodeHeight = node->height;
        for (;;) {
            CBinaryNode* const parentBefore = node->parent;
            const std::int32_t parentHeight = parentBefore ? parentBefore->height : 0;
            const int parentSide = parentBefore && parentBefore->child[1] == node ? 1 : 0;
            if (below && node->child[side] == below && below->height == belowHeight) {
                ++node->count;
            } else {
                if (heightOf(node->child[side]) - heightOf(node->child[1 - side]) > 1) {
                    CBinaryNode* c = node->child[side];
                    if (heightOf(c->child[1 - side]) > heightOf(c->child[side]))
                        c->rotate(static_cast<unsigned char>(side));
                    node->rotate(static_cast<unsigned char>(1 - side));
                }
                node->recompute();
            }
            if (node == this)
                return result;
            below = node;
            belowHeight = nodeHeight;
            node = parentBefore;
            nodeHeight = parentHeight;
            side = parentSide;
        }
    }

    // Removes this node from its tree and deletes it (with its element unless
    // that was set to null). Returns the node that took its place, or null.
    // The caller rebalances from the former parent upwards and lowers the
    // tree's count.
    CBinaryNode* terminate() {
        CBinaryNode* result;
        if (!child[0] && !child[1]) {
            replaceInParent(nullptr);
            result = nullptr;
        } else if (!child[0] || !child[1]) {
            CBinaryNode* only = child[0] ? child[0] : child[1];
            only->parent = parent;
            replaceInParent(only);
            result = only;
        } else {
            CBinaryNode* successor = child[1];
            while (successor->child[0])
                successor = successor->child[0];
            if (successor == child[1]) {
                successor->child[0] = child[0];
                child[0]->parent = successor;
            } else {
                CBinaryNode* successorParent = successor->parent;
                successorParent->child[0] = successor->child[1];
                if (successor->child[1])
                    successor->child[1]->parent = successorParent;
                tree->rebalanceUpper(successorParent, this);
                successor->child[0] = child[0];
                successor->child[1] = child[1];
                child[0]->parent = successor;
                child[1]->parent = successor;
            }
            successor->parent = parent;
            successor->recompute();
            replaceInParent(successor);
            successor->balance();
            result = successor;
        }
        child[0] = child[1] = nullptr;
        parent = nullptr;
        delete this;
        return result;
    }

    // Sets element to null in every node of this subtree.
    void flushRec() {
        if (child[0])
            child[0]->flushRec();
        if (child[1])
            child[1]->flushRec();
        element = nullptr;
    }

private:
    // The link that pointed to this node (in the parent, which is
    // recomputed, or the tree's root) now points to replacement.
    void replaceInParent(CBinaryNode* replacement) {
        if (parent) {
            parent->child[parent->child[0] == this ? 0 : 1] = replacement;
            parent->recompute();
        } else {
            tree->root = replacement;
        }
    }
};

template <class T, class Order> class CBinaryTree : public Order {
public:
    using Node = CBinaryNode<T, Order>;

    Node* root;
    std::int32_t count;

    CBinaryTree() : root(nullptr), count(0) {}
    CBinaryTree(const CBinaryTree&) = delete;
    CBinaryTree& operator=(const CBinaryTree&) = delete;

    // Destroys every node and every element.
    virtual ~CBinaryTree() {
        delete root;
        root = nullptr;
        count = 0;
    }

    // Inserts the element. Returns its new node, or the node of an equal
    // element already held; in that case the element stays the caller's.
    Node* insert(T* element) {
        if (!root) {
            root = new Node(this, nullptr, element);
            count = 1;
            return root;
        }
        Node* node = root->insertRec(element);
        if (node->element == element)
            ++count;
        return node;
    }

    // Recomputes and balances every node from `from` up to `upper` (excluded),
    // or up to and including the root when upper is null.
    void rebalanceUpper(Node* from, Node* upper) {
        for (Node* node = from; node != upper; node = node->parent) {
            if (!node)
                guardedThrow(TCodeLocation("include/container/binarytree", "rebalanceUpper", 1230),
                             "boundary breached");
            node->balance();
        }
    }

    // Removes the node and deletes it, with its element unless keepElement.
    // The same as terminate() and rebalanceUpper(former parent, null); above
    // the first subtree whose height the removal left unchanged only the
    // counts change, so the walk just lowers them from there.
    void removeNode(Node* node, bool keepElement) {
        if (keepElement)
            node->element = nullptr;
        Node* formerParent = node->parent;
        // A rotation recomputes the rotated node's parent from a child that
        // is not recomputed yet, so each height is taken before the node
        // below it is worked on; the former parent's before terminate().
        std::int32_t before = formerParent ? formerParent->height : 0;
        node->terminate();
        for (Node* at = formerParent; at;) {
            Node* const parentBefore = at->parent;
            const std::int32_t parentHeight = parentBefore ? parentBefore->height : 0;
            at->balance();
            const bool rotated = at->parent != parentBefore;
            if (!rotated && at->height == before) {
                for (Node* above = parentBefore; above; above = above->parent)
                    --above->count;
                break;
            }
            at = parentBefore;
            before = parentHeight;
        }
        --count;
    }
};

template <class T, class Order> class CReferenceBinaryTree : public CBinaryTree<T, Order> {
public:
    // Destroys the nodes only; the elements stay alive.
    ~CReferenceBinaryTree() override {
        if (this->root)
            this->root->flushRec();
        delete this->root;
        this->root = nullptr;
        this->count = 0;
    }
};
