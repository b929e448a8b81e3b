/*
 * Checks CGraphMaterial's static node-type table, its graph validation, its out-edge counting and
 * how TNode::setType resizes a node's inputs. Every graph is built node by node with addNode, with
 * node 0 as the root. Each input names a source node and one of that node's outputs. The invalid
 * cases all start from one valid four-node graph and break a single field each, so a change to any
 * validation rule shows up as one named failing case.
 */
#include "engine/renderer/graph_material.h"

#include <gtest/gtest.h>

#include <string>

using Engine::CGraphMaterial;

namespace {

// Indices into CGraphMaterial::type. The tests bear out that Constant takes no inputs, Add and
// Brightness two, Mix three, and Phong one input with two outputs.
enum TypeNumber { None = 0, Constant = 1, Add = 2, Mix = 4, Phong = 5, Brightness = 9 };

// One input's source: the index of the node read and which of its outputs.
struct Wire {
    unsigned node, output;
};

// Appends a node of the given type whose inputs read the given outputs.
void addNode(CGraphMaterial& graph, unsigned typeNumber, std::initializer_list<Wire> wires) {
    // The new array is one slot longer; the existing nodes are copied into it, the new node goes
    // in the last slot, and the result then replaces graph.nodes.
    CArray<CGraphMaterial::TNode> grown(graph.nodes.length() + 1);
    for (unsigned i = 0; i < graph.nodes.length(); ++i)
        grown[i] = graph.nodes[i];
    CGraphMaterial::TNode& node = grown.last();
    // setType sizes inputs to the type's arity, and the resize that follows matches the wires
    // given instead, so a caller can build a node with the wrong input count.
    node.setType(&CGraphMaterial::type[typeNumber]);
    node.inputs.resize(unsigned(wires.size()));
    unsigned i = 0;
    for (const Wire& w : wires)
        node.inputs[i++] = {w.node, w.output};
    graph.nodes.adoptFrom(grown);
}

// Copies Length() characters, so EXPECT_EQ compares and prints the whole name as a std::string.
std::string text(const CString& s) {
    return std::string(s.c_str(), s.Length());
}

} // namespace

TEST(GraphMaterial, TypeTable) {
    const auto& table = CGraphMaterial::type;
    EXPECT_EQ(text(table[0].name), "None");
    EXPECT_EQ(table[0].inputs.length() + table[0].outputs.length(), 0u);
    EXPECT_EQ(text(table[4].inputs[2]), "mix");
    EXPECT_EQ(table[5].inputs.length(), 1u);
    ASSERT_EQ(table[5].outputs.length(), 2u);
    EXPECT_EQ(text(table[5].outputs[1]), "specular");
    for (unsigned n : {6u, 7u}) {
        EXPECT_EQ(table[n].textureType, 4);
        EXPECT_TRUE(table[n].directionLookup);
    }
    EXPECT_EQ(text(table[10].name), "Texture_lookup_2d");
    EXPECT_EQ(table[10].textureType, 2);
    EXPECT_FALSE(table[10].directionLookup);
    // typeOf maps each table entry's address back to its index; an address outside the table, or
    // null, gives a number above 10.
    for (unsigned n = 0; n < CGraphMaterial::CTypeTable::Count; ++n)
        EXPECT_EQ(table.typeOf(&table[n]), n);
    CGraphMaterial::TNodeType stray;
    EXPECT_GT(table.typeOf(&stray), 10u);
    EXPECT_GT(table.typeOf(nullptr), 10u);
}

TEST(GraphMaterial, ValidGraphsAndSharedSources) {
    CGraphMaterial graph;
    EXPECT_FALSE(graph.isValid()); // no nodes: the root is out of range

    addNode(graph, Constant, {});
    EXPECT_TRUE(graph.isValid());
    // A lone node is the root, and the root is counted with one out-edge although no node reads
    // it.
    graph.fillOutEdgeCount();
    EXPECT_EQ(graph.nodes[0].outEdges, 1u);

    CGraphMaterial sum;
    addNode(sum, Add, {{1, 0}, {2, 0}});
    addNode(sum, Constant, {});
    addNode(sum, Constant, {});
    EXPECT_TRUE(sum.isValid());
    sum.fillOutEdgeCount();
    EXPECT_EQ(sum.nodes[0].outEdges, 1u);
    EXPECT_EQ(sum.nodes[1].outEdges, 1u);
    EXPECT_EQ(sum.nodes[2].outEdges, 1u);

    // One node feeding both inputs, and a diamond below the root, are no cycle.
    sum.nodes[0].inputs[1].node = 1;
    // With both Add inputs pointing at node 1, node 1 has two out-edges and node 2, now unread,
    // has zero; a source read twice is no cycle.
    EXPECT_TRUE(sum.isValid());
    sum.fillOutEdgeCount();
    EXPECT_EQ(sum.nodes[1].outEdges, 2u);
    EXPECT_EQ(sum.nodes[2].outEdges, 0u);

    CGraphMaterial diamond;
    addNode(diamond, Add, {{1, 0}, {2, 0}});
    // Nodes 1 and 2 both read node 3, and Brightness reads it on both inputs, so node 3 is reached
    // three ways from the root without a loop.
    addNode(diamond, Brightness, {{3, 0}, {3, 0}});
    addNode(diamond, Phong, {{3, 0}});
    addNode(diamond, Constant, {});
    EXPECT_TRUE(diamond.isValid());
}

TEST(GraphMaterial, InvalidWiringAndRealCycles) {
    struct Case {
        const char* what;
        void (*breakIt)(CGraphMaterial&);
    } cases[] = {
        {"arity", [](CGraphMaterial& g) { g.nodes[0].inputs.resize(1); }},
        {"node index", [](CGraphMaterial& g) { g.nodes[0].inputs[0].node = 4; }},
        {"output index",
         [](CGraphMaterial& g) {
             // Phong has two outputs, so output index 2 is one past its last.
             g.nodes[0].inputs[1] = {2, 2};
         }},
        {"root index", [](CGraphMaterial& g) { g.rootNode = 4; }},
        {"type", [](CGraphMaterial& g) { g.nodes[3].type = nullptr; }},
        {"reads the root", [](CGraphMaterial& g) { g.nodes[2].inputs[0].node = 0; }},
        {"loop below the root",
         [](CGraphMaterial& g) {
             // Node 3 becomes table entry 8 with an input from node 2, so nodes 2 and 3 read each
             // other below the root.
             g.nodes[3].setType(&CGraphMaterial::type[8]), g.nodes[3].inputs[0] = {2, 0};
         }},
        {"reads itself", [](CGraphMaterial& g) { g.nodes[2].inputs[0].node = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGraphMaterial graph;
        // Base graph: Add reads output 0 of node 1 and output 1 of the Phong node 2, which reads
        // node 3. Indices run from 0 to 3, so 4 is one past the end in the node and root cases.
        addNode(graph, Add, {{1, 0}, {2, 1}});
        addNode(graph, Constant, {});
        addNode(graph, Phong, {{3, 0}});
        addNode(graph, Constant, {});
        ASSERT_TRUE(graph.isValid());
        c.breakIt(graph);
        EXPECT_FALSE(graph.isValid());
    }
}

// Going from Mix's three inputs to Add's two keeps the first two wires unchanged, and a type with
// no inputs empties the list.
TEST(GraphMaterial, SetTypeKeepsLeadingInputs) {
    CGraphMaterial::TNode node;
    node.setType(&CGraphMaterial::type[Mix]);
    ASSERT_EQ(node.inputs.length(), 3u);
    node.inputs[0] = {7, 1};
    node.inputs[1] = {8, 0};
    node.setType(&CGraphMaterial::type[Add]);
    ASSERT_EQ(node.inputs.length(), 2u);
    EXPECT_EQ(node.inputs[0].node, 7u);
    EXPECT_EQ(node.inputs[0].output, 1u);
    EXPECT_EQ(node.inputs[1].node, 8u);
    node.setType(&CGraphMaterial::type[None]);
    EXPECT_EQ(node.inputs.length(), 0u);
}

TEST(GraphMaterialDeathTest, OutEdgeCountOfAnOutOfRangeInputIsFatal) {
    CGraphMaterial graph;
    addNode(graph, Brightness, {{0, 0}, {5, 0}});
    // Node 0 reads itself on input 0 and the nonexistent node 5 on input 1; on the out-of-range
    // index, fillOutEdgeCount ends the process with status 70 instead of counting.
    EXPECT_EXIT(graph.fillOutEdgeCount(), testing::ExitedWithCode(70), "");
}
