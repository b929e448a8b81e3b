#pragma once
// A material described as a graph of shading nodes: each node has a type
// from a fixed table of eleven, and each of its inputs is wired to an output
// of another node; the root node gives the material's result. The graph
// owns its nodes; nodes point into the static type table, which lives for
// the whole process.

#include "container/array.h"
#include "engine/renderer/material_configuration.h"
#include "string/str_class.h"

#include <cstdint>

namespace Engine {

class CGraphMaterial {
public:
    struct TNodeType {
        CString name;
        int textureType = 0;          // 0 none, 2 two-dimensional, 4 cube map
        bool directionLookup = false; // a cube map sampled by a direction
        CArray<CString> inputs;
        CArray<CString> outputs;
    };

    class CTypeTable {
    public:
        static constexpr unsigned int Count = 11;

        CTypeTable();
        CTypeTable(const CTypeTable&) = delete;
        CTypeTable& operator=(const CTypeTable&) = delete;

        TNodeType& operator[](unsigned int number) { return entries_[number]; }
        const TNodeType& operator[](unsigned int number) const { return entries_[number]; }
        // The number of the entry t points to; all ones for any pointer that
        // is not one of the entries.
        unsigned int typeOf(const TNodeType* t) const;

    private:
        TNodeType entries_[Count];
    };

    struct TNodeInput {
        unsigned int node = 0;   // source node's index in nodes
        unsigned int output = 0; // index in the source type's outputs
    };

    struct TNode {
        TNodeType* type = nullptr;
        CArray<TNodeInput> inputs; // one per input of the type, in its order
        std::uint32_t data[4] = {0, 0, 0, 0};
        // Inputs reading this node, plus one for the root; set by
        // fillOutEdgeCount.
        unsigned int outEdges = 0;
        std::uint32_t moreData[2] = {0, 0};

        // Keeps the first min(old, new) inputs; new ones read output 0 of
        // node 0.
        void setType(TNodeType* t);
    };

    CArray<TNode> nodes;
    unsigned int rootNode = 0;
    std::uint32_t data[4] = {0, 0, 0, 0};
    CArray<TVertexSection> sections;
    std::uint32_t moreData[2] = {0, 0};
    bool flag = false;

    static CTypeTable type;

    // Types, arities and wiring are in range, and no path from the root
    // leads back to a node on it. A node feeding several inputs is fine.
    // Changes nothing.
    bool isValid() const;
    // Walks the inputs below node; false when the walk meets a node that is
    // still on its path. state holds one entry per node: 0 unseen, 1 on the
    // path, 2 done. Expects the wiring to be in range.
    bool checkForCycles(unsigned int node, unsigned char* state) const;
    // Recounts outEdges; an input or root index out of range is fatal.
    void fillOutEdgeCount();
};

} // namespace Engine
