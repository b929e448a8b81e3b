#pragma once
// An adaptive octree over entities that each occupy an axis-aligned box.
// remap() rebuilds it from a list of entities, choosing each node's split
// point from the entities' centres and moving it off entities it would cut
// where it can, and traces every decision line by line on standard output.
// lookup() returns the entities whose boxes overlap a query box.
//
// Boxes overlap when on every axis each one's upper bound is strictly above
// the other's lower bound: boxes that only touch do not overlap. A node
// lists every entity whose box touches or overlaps its volume, so a box
// flat on a split plane belongs to the nodes on both sides, and lookup
// finds exactly the entities a linear scan of all of them would. A box
// holding a NaN, or an inverted one (lower above upper on some axis),
// overlaps nothing: no node but the vector form's root lists it, it adds
// nothing to the volume or to a centre, and no lookup returns it; an
// inverted or NaN query finds nothing.
//
// Division stops where it would only copy entities: an axis without extent
// is not divided (a node that is a single point still is, into eight
// leaves); children stay leaves when two of them hold every entity
// (coincident points, identical boxes), when the entities went into seven
// of them or more on average, or when a child has its parent's whole
// volume, so that any levels value, up to UINT_MAX, ends once floats can
// divide no further. A rebuild lists at most 64 entity pointers per entity:
// once a node's children would take more, it stays a leaf. Every list keeps
// exactly the room its entities take. Memory is thus proportional to the
// number of entities; scenes that divide well never reach these limits.
// The rebuild walks the nodes with a stack of its own.
//
// Ownership: the tree owns its child nodes, never the entities; an entity's
// name text is not copied. Entities must outlive the tree's use of them.

#include "geometry/octree_node.h"

#include <cmath>
#include <string>

namespace OctreeDetail {
namespace Plain {

struct Volume {
    float lower[3];
    float upper[3];
};

// Named Entity so that a derived class can name its base by that name.
class Entity {
public:
    Volume box;       // set by the derived class
    const char* name; // stored, not copied

    explicit Entity(const char* entityName) : name(entityName) {}
    virtual ~Entity() = default;
};

} // namespace Plain

// Float coordinates, compared exactly.
struct PlainCoordinates {
    typedef float Scalar;
    typedef float Point[3];
    typedef Plain::Volume Volume;
    typedef Plain::Entity Entity;
    typedef float Sum[3];

    static Scalar get(const Point& p, int axis) { return p[axis]; }
    static void set(Point& p, int axis, Scalar value) { p[axis] = value; }
    static void copy(Point& to, const Point& from) {
        for (int a = 0; a < 3; ++a)
            to[a] = from[a];
    }
    static void clear(Point& p) { p[0] = p[1] = p[2] = 0; }

    static Scalar add(Scalar a, Scalar b, float) { return a + b; }
    static Scalar subtract(Scalar a, Scalar b, float) { return a - b; }
    static int compare(Scalar a, Scalar b, float) { return a > b ? 1 : a < b ? -1 : 0; }
    static bool above(Scalar a, Scalar b, float) { return a > b; }
    static Scalar fifth(Scalar extent, float) { return 0.2f * extent; }
    static Scalar half(Scalar value, float) { return value * 0.5f; }
    static Scalar twentieth(Scalar value, float) { return value / 20; }
    static Scalar centre(Scalar lo, Scalar hi, float) { return (lo + hi) * 0.5f; }
    static Scalar limit(Scalar value, float) { return value; }
    static bool isNaN(Scalar value) { return std::isnan(value); }

    static void clearSum(Sum& sum) { clear(sum); }
    static void addToSum(Sum& sum, int axis, Scalar value, float) { sum[axis] += value; }
    static void sumToPoint(const Sum& sum, Point& p) { copy(p, sum); }
    static void mean(const Sum& sum, unsigned int count, float, Point& p);

    static std::string text(Scalar value, float);
    static std::string text(unsigned int value);
    static std::string pointText(const Point& p, float);
};

} // namespace OctreeDetail

class CEntityTree : public OctreeDetail::TOctreeNode<CEntityTree, OctreeDetail::PlainCoordinates> {
    typedef OctreeDetail::TOctreeNode<CEntityTree, OctreeDetail::PlainCoordinates> Node;

public:
    typedef OctreeDetail::Plain::Volume Volume;
    typedef OctreeDetail::Plain::Entity Entity;

    // Level 1, no entities; volume and split mean nothing before remap().
    CEntityTree() = default;
    CEntityTree(const Volume& volume, unsigned int level) : Node(volume, level) {}

    // Rebuilds the tree from the entities; levels 0 chooses the natural
    // logarithm of their count. No entity: the tree is emptied, keeping its
    // level and volume, and nothing is traced. The vector form lists the
    // vector's entity pointers without taking them over.
    void remap(CVector<Entity>& entities, unsigned int levels);
    void remap(const CBuffer<Entity*>& entities, unsigned int levels);

    // Appends each entity whose box overlaps the query once and returns how
    // many were appended.
    unsigned int lookup(const Volume& query, CBuffer<Entity*>& result);

private:
    friend Node;
    CEntityTree(const Volume& volume, unsigned int level, OctreeDetail::ChildNode child)
        : Node(volume, level, child) {}
};
