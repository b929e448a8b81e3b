#pragma once
// What an octree holds, for tests that bound its memory: entity pointers,
// nodes, list slots beyond the entities, and its depth.

#include <algorithm>

struct Held {
    unsigned long pointers = 0, nodes = 0, spareRoom = 0, depth = 0;
};

template <typename Tree> void measure(const Tree& node, Held& held, unsigned long depth = 0) {
    held.pointers += node.countElements();
    held.nodes += 1;
    held.spareRoom += node.getElementList().capacity() - node.countElements();
    held.depth = std::max(held.depth, depth);
    for (unsigned char o = 0; o < 8; ++o)
        if (const Tree* child = node.getChild(o))
            measure(*child, held, depth + 1);
}
