#pragma once
// The node shared by the two entity octrees: the plain one over float boxes
// (entity_tree.h) and the one over sector-and-offset coordinates
// (coordinates.h). The coordinate model M supplies the types (Scalar, Point,
// Volume, Entity, Sum) and the arithmetic, comparisons and trace texts; the
// node holds the rebuild and lookup. Use the two trees, not this template.
//
// Ownership: a node owns its children; it never owns or deletes entities,
// which must outlive every tree that lists them.

#include "container/buffer.h"
#include "container/vector.h"

#include <cstdint>

namespace OctreeDetail {

// Chooses the constructor a rebuild makes its children with: the list
// starts without room and is filled to its exact size.
struct ChildNode {};

template <typename Derived, typename M> class TOctreeNode {
public:
    typedef typename M::Volume Volume;
    typedef typename M::Entity Entity;
    typedef typename M::Point Point;

    CBuffer<Entity*> elementList; // this node's entities, not owned
    Volume volume;
    Point splitVector;
    Derived* children[8]; // owned; null where an octant holds nothing
    std::uint32_t level;  // further divisions allowed below this node
    bool subdivided;

    TOctreeNode();
    TOctreeNode(const Volume& volume, unsigned int level);
    TOctreeNode(const TOctreeNode& other);
    TOctreeNode& operator=(const TOctreeNode& other);
    virtual ~TOctreeNode();

    // Deletes the children and empties the list, giving its room back;
    // volume, split and level stay.
    void clear();

    Derived* getChild(unsigned char i) const { return i < 8 ? children[i] : nullptr; }
    bool hasChildren() const { return subdivided; }
    unsigned int getLevel() const { return level; }
    const Point& getSplitVector() const { return splitVector; }
    const Volume& getVolume() const { return volume; }
    unsigned int countElements() const { return elementList.count(); }
    const CBuffer<Entity*>& getElementList() const { return elementList; }
    // Empties out and copies this node's entity pointers into it.
    unsigned int getElements(CBuffer<Entity*>& out) const;

protected:
    TOctreeNode(const Volume& volume, unsigned int level, ChildNode);
    void deleteChildren();
    // Empties the node, then, unless there is no entity, sets the level
    // (levels 0: the natural logarithm of the count) and the volume (the
    // union of the boxes that lie somewhere; the first box when none does).
    bool prepareRemap(const CBuffer<Entity*>& entities, unsigned int levels, float sectorSize);
    // Builds the tree below this node from input. It walks the nodes with a
    // stack of its own, so no levels value can exhaust the call stack.
    void recursiveRemap(const CBuffer<Entity*>& input, float sectorSize);
    // Appends every listed entity whose box overlaps the query, each once,
    // and returns how many it appended.
    unsigned int recursiveLookup(const Volume& query, CBuffer<Entity*>& result, float sectorSize);

private:
    struct Division;

    void copyFrom(const TOctreeNode& other);
    // Empties the node and takes the entities of input whose box lies
    // somewhere and meets its volume (all stay listed when input is its own
    // list), summing their centres; the list keeps no spare room. Returns
    // how many it took. Traces nothing.
    unsigned int take(const CBuffer<Entity*>& input, typename M::Sum& sum, float sectorSize);
    // Traces the node's first lines and, when it may and its level,
    // entities and budget (the entity pointers the rebuild may still list)
    // allow, divides it: creates and fills its children (not their
    // children), takes their pointers from the budget and records in
    // division which of them may divide. Returns whether it divided.
    bool divide(unsigned int inputCount, unsigned int placed, const typename M::Sum& sum, bool mayDivide,
                std::uint64_t& budget, float sectorSize, Division& division);
    // After the children's subtrees are built: deletes an only child that
    // is a leaf, making this node a leaf again, and gives its pointers back
    // to the budget.
    void mergeOnlyLeafChild(std::uint64_t& budget);
    void chooseSplit(unsigned int placed, float sectorSize);
    // recursiveLookup for a query that is not inverted and holds no NaN.
    // Only the list of the node a lookup starts at may hold entities that
    // lie nowhere (the vector form's root lists every entity), so only
    // there are inverted entities skipped; a NaN overlaps nothing anyway.
    unsigned int search(const Volume& query, CBuffer<Entity*>& result, float sectorSize, bool mayListNowhere);
};

} // namespace OctreeDetail
