/*
 * Describes the material graph node types and checks material graphs built from them. A static
 * table gives each type its name, input and output names, texture type and direction-lookup flag.
 * Nodes point into that table, and typeOf turns such a pointer back into an index. isValid checks
 * the root, each node's type and input count, every input reference and that no cycle is reachable
 * from the root. fillOutEdgeCount counts how many readers each node's results have.
 */
#include "engine/renderer/graph_material.h"

#include "container/exception.h"

#include <cstdint>
#include <vector>

namespace Engine {
namespace {

void setNames(CArray<CString>& names, std::initializer_list<const char*> list) {
    names.resize(unsigned(list.size()));
    unsigned int i = 0;
    for (const char* name : list)
        names[i++] = CString(name);
}

void define(CGraphMaterial::TNodeType& entry, const char* name, std::initializer_list<const char*> inputs,
            std::initializer_list<const char*> outputs, int textureType, bool directionLookup) {
    entry.name = CString(name);
    setNames(entry.inputs, inputs);
    setNames(entry.outputs, outputs);
    entry.textureType = textureType;
    entry.directionLookup = directionLookup;
}

} // namespace

// Filled during static initialization, and nodes refer to its entries by address.
CGraphMaterial::CTypeTable CGraphMaterial::type;

CGraphMaterial::CTypeTable::CTypeTable() {
    define(entries_[0], "None", {}, {}, 0, false);
    define(entries_[1], "Constant", {}, {"result"}, 0, false);
    define(entries_[2], "Math_color_add", {"left", "right"}, {"result"}, 0, false);
    define(entries_[3], "Math_color_multiply", {"left", "right"}, {"result"}, 0, false);
    define(entries_[4], "Math_color_mix", {"color1", "color2", "mix"}, {"result"}, 0, false);
    define(entries_[5], "Component_phong", {"specular_shininess"}, {"diffuse", "specular"}, 0, false);
    define(entries_[6], "Component_reflection", {}, {"result"}, 4, true);
    define(entries_[7], "Component_refraction", {}, {"result"}, 4, true);
    define(entries_[8], "Component_falloff", {"amount"}, {"result"}, 0, false);
    define(entries_[9], "Color_brightness", {"color", "amount"}, {"result"}, 0, false);
    define(entries_[10], "Texture_lookup_2d", {}, {"result"}, 2, false);
}

unsigned int CGraphMaterial::CTypeTable::typeOf(const TNodeType* t) const {
    // Compared as addresses: a pointer outside the table has no distance.
    const auto first = reinterpret_cast<std::uintptr_t>(entries_);
    const auto at = reinterpret_cast<std::uintptr_t>(t);
    // Rejects addresses before the table, between entries or past the last one. An entry at index
    // 3 lies 3 × sizeof(TNodeType) bytes in and yields 3, and anything else yields ~0u.
    if (at < first || (at - first) % sizeof(TNodeType) != 0 || (at - first) / sizeof(TNodeType) >= Count)
        return ~0u;
    return unsigned((at - first) / sizeof(TNodeType));
}

// Resizes inputs to the new type's input count and keeps the leading existing inputs. A null type
// empties them.
void CGraphMaterial::TNode::setType(TNodeType* t) {
    type = t;
    const unsigned int n = t ? t->inputs.length() : 0;
    if (n == inputs.length() || n == ~0u)
        return;
    CArray<TNodeInput> resized(n);
    for (unsigned int i = 0; i < n && i < inputs.length(); ++i)
        resized[i] = inputs[i];
    inputs.adoptFrom(resized);
}

bool CGraphMaterial::isValid() const {
    const unsigned int count = nodes.length();
    if (rootNode >= count)
        return false;
    for (unsigned int i = 0; i < count; ++i) {
        const TNode& node = nodes[i];
        // typeOf is tested first so that the type pointer is known to lie in the table before its
        // input list is read.
        if (type.typeOf(node.type) >= CTypeTable::Count || node.inputs.length() != node.type->inputs.length())
            return false;
    }
    for (unsigned int i = 0; i < count; ++i) {
        const TNode& node = nodes[i];
        for (unsigned int k = 0; k < node.inputs.length(); ++k) {
            const TNodeInput& input = node.inputs[k];
            // Each input must name an existing node and one of that node's outputs, and this
            // relies on the previous loop having validated every type.
            if (input.node >= count || input.output >= nodes[input.node].type->outputs.length())
                return false;
        }
    }
    // Every node starts at state 0, unvisited, and the walk only covers nodes reachable from the
    // root.
    std::vector<unsigned char> state(count, 0);
    return checkForCycles(rootNode, state.data());
}

// Depth-first walk in which state 1 means on the current path and 2 means finished, so meeting a 1
// means a loop. If root A reads B and B reads A, A is still 1 when B reaches it, and false comes
// back.
bool CGraphMaterial::checkForCycles(unsigned int node, unsigned char* state) const {
    if (state[node] == 1)
        return false;
    if (state[node] == 2)
        return true; // already walked below: reached again without a loop
    state[node] = 1;
    const TNode& current = nodes[node];
    for (unsigned int k = 0; k < current.inputs.length(); ++k)
        if (!checkForCycles(current.inputs[k].node, state))
            return false;
    state[node] = 2;
    return true;
}

// Counts the inputs that read each node, plus one for the root: a node feeding two inputs ends at
// 2.
void CGraphMaterial::fillOutEdgeCount() {
    const unsigned int count = nodes.length();
    for (unsigned int i = 0; i < count; ++i)
        nodes[i].outEdges = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const TNode& node = nodes[i];
        for (unsigned int k = 0; k < node.inputs.length(); ++k) {
            const unsigned int source = node.inputs[k].node;
            QUILL_ASSERT_COMPARE2(source < count, source, count);
            ++nodes[source].outEdges;
        }
    }
    QUILL_ASSERT_COMPARE2(rootNode < count, rootNode, count);
    ++nodes[rootNode].outEdges;
}

} // namespace Engine
