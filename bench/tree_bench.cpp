// AVL tree insert, look-up and removal against std::set on the same keys.
#include "container/binarytree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

struct Key {
    unsigned value;
};

struct KeyOrder {
    bool greater(const Key* a, const Key* b) const { return a->value > b->value; }
    bool less(const Key* a, const Key* b) const { return a->value < b->value; }
};

using Tree = CBinaryTree<Key, KeyOrder>;
using Node = CBinaryNode<Key, KeyOrder>;

std::vector<unsigned> shuffledKeys(std::size_t n) {
    std::vector<unsigned> keys(n);
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = static_cast<unsigned>(i * 2654435761u);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    return keys;
}

Node* findNode(const Tree& tree, unsigned value) {
    Node* node = tree.root;
    while (node && node->element->value != value)
        node = node->child[value < node->element->value ? 0 : 1];
    return node;
}

// Insertion and removal without any search on either side: the tree has no
// find of its own (its users walk the nodes), so both sides remove through
// the handle their insertion returned. The tree holds pointers to elements
// its caller made; they are made once here and kept on removal, so that
// both sides allocate one node per insertion.
void BM_Quill_treeInsertRemove(benchmark::State& state) {
    auto keys = shuffledKeys(static_cast<std::size_t>(state.range(0)));
    std::vector<Key> elements(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        elements[i].value = keys[i];
    std::vector<Node*> nodes(keys.size());
    for (auto _ : state) {
        CReferenceBinaryTree<Key, KeyOrder> tree;
        for (std::size_t i = 0; i < keys.size(); ++i)
            nodes[i] = tree.insert(&elements[i]);
        for (Node* node : nodes)
            tree.removeNode(node, true);
        benchmark::DoNotOptimize(tree.root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Quill_treeInsertRemove)->Arg(1000)->Arg(100000);

void BM_Std_setInsertErase(benchmark::State& state) {
    auto keys = shuffledKeys(static_cast<std::size_t>(state.range(0)));
    std::vector<std::set<unsigned>::iterator> positions(keys.size());
    for (auto _ : state) {
        std::set<unsigned> set;
        for (std::size_t i = 0; i < keys.size(); ++i)
            positions[i] = set.insert(keys[i]).first;
        for (auto position : positions)
            set.erase(position);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Std_setInsertErase)->Arg(1000)->Arg(100000);

// Look-up: the walk the tree's users do, against std::set::find.
void BM_Quill_treeFind(benchmark::State& state) {
    auto keys = shuffledKeys(static_cast<std::size_t>(state.range(0)));
    Tree tree;
    for (unsigned k : keys)
        tree.insert(new Key{k});
    for (auto _ : state)
        for (unsigned k : keys)
            benchmark::DoNotOptimize(findNode(tree, k));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Quill_treeFind)->Arg(1000)->Arg(100000);

void BM_Std_setFind(benchmark::State& state) {
    auto keys = shuffledKeys(static_cast<std::size_t>(state.range(0)));
    std::set<unsigned> set(keys.begin(), keys.end());
    for (auto _ : state)
        for (unsigned k : keys)
            benchmark::DoNotOptimize(set.find(k));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Std_setFind)->Arg(1000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
