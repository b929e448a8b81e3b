#pragma once
// The rebuild and lookup of the octree node, instantiated by each tree's
// source file for its coordinate model.

#include "geometry/octree_node.h"

#include <cmath>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

namespace OctreeDetail {

namespace {

constexpr unsigned int initialRoom = 1024;

// One line of the rebuild trace, flushed.
inline void trace(const std::string& line) {
    std::cout << line << std::endl;
}

} // namespace

template <typename D, typename M>
TOctreeNode<D, M>::TOctreeNode()
    : elementList(initialRoom), volume(), children(), level(1), subdivided(false) {
    M::clear(splitVector);
}

template <typename D, typename M>
TOctreeNode<D, M>::TOctreeNode(const Volume& box, unsigned int levels)
    : elementList(initialRoom), volume(box), children(), level(levels), subdivided(false) {
    M::clear(splitVector);
}

template <typename D, typename M>
TOctreeNode<D, M>::TOctreeNode(const Volume& box, unsigned int levels, ChildNode)
    : elementList(0), volume(box), children(), level(levels), subdivided(false) {
    M::clear(splitVector);
}

template <typename D, typename M>
TOctreeNode<D, M>::TOctreeNode(const TOctreeNode& other)
    : elementList(0), volume(other.volume), children(), level(other.level), subdivided(false) {
    copyFrom(other);
}

template <typename D, typename M> TOctreeNode<D, M>& TOctreeNode<D, M>::operator=(const TOctreeNode& other) {
    if (&other != this) {
        deleteChildren();
        copyFrom(other);
    }
    return *this;
}

template <typename D, typename M> TOctreeNode<D, M>::~TOctreeNode() {
    deleteChildren();
}

// Copies everything but the children this node may still have; they must
// have been deleted.
template <typename D, typename M> void TOctreeNode<D, M>::copyFrom(const TOctreeNode& other) {
    volume = other.volume;
    M::copy(splitVector, other.splitVector);
    level = other.level;
    subdivided = other.subdivided;
    elementList.reset();
    elementList.append(other.elementList.begin, other.elementList.count());
    elementList.compactify();
    for (int o = 0; o < 8; ++o)
        children[o] = other.children[o] ? new D(*other.children[o]) : nullptr;
}

template <typename D, typename M> void TOctreeNode<D, M>::deleteChildren() {
    for (D*& child : children) {
        delete child;
        child = nullptr;
    }
}

template <typename D, typename M> void TOctreeNode<D, M>::clear() {
    deleteChildren();
    subdivided = false;
    elementList.reset();
    elementList.compactify();
}

template <typename D, typename M> unsigned int TOctreeNode<D, M>::getElements(CBuffer<Entity*>& out) const {
    out.reset();
    out.append(elementList.begin, elementList.count());
    return out.count();
}

namespace {

// An inverted box has its lower bound above its upper one on some axis.
template <typename M> bool inverted(const typename M::Volume& box, float size) {
    for (int axis = 0; axis < 3; ++axis)
        if (M::above(M::get(box.lower, axis), M::get(box.upper, axis), size))
            return true;
    return false;
}

// Boxes overlap when each one's upper bound lies above the other's lower
// bound on every axis, and neither is inverted. This is the first half: on
// its own it would let an inverted box overlap a box that holds its
// inverted range.
template <typename M>
bool overlapsStrictly(const typename M::Volume& a, const typename M::Volume& b, float size) {
    for (int axis = 0; axis < 3; ++axis)
        if (!M::above(M::get(a.upper, axis), M::get(b.lower, axis), size) ||
            !M::above(M::get(b.upper, axis), M::get(a.lower, axis), size))
            return false;
    return true;
}

// Closed boxes that share at least a point: touching counts. Nodes are
// filled and searched by this test, so that a box lying on a split plane
// (or a query lying on one) reaches the nodes on both sides: a box that
// overlaps the query shares a point with it and with the node, and so with
// one of the node's octants, which hold it and are searched for the query.
template <typename M> bool meets(const typename M::Volume& a, const typename M::Volume& b, float size) {
    for (int axis = 0; axis < 3; ++axis)
        if (M::above(M::get(b.lower, axis), M::get(a.upper, axis), size) ||
            M::above(M::get(a.lower, axis), M::get(b.upper, axis), size))
            return false;
    return true;
}

// A box holding a NaN, or an inverted one, lies nowhere: it meets no node,
// so no child takes it and it adds nothing to a centre, while a NaN in a
// node's volume would let every box meet it (each comparison with a NaN is
// false), and an inverted box would meet some nodes and not others.
template <typename M> bool liesNowhere(const typename M::Volume& box, float size) {
    for (int axis = 0; axis < 3; ++axis)
        if (M::isNaN(M::get(box.lower, axis)) || M::isNaN(M::get(box.upper, axis)))
            return true;
    return inverted<M>(box, size);
}

template <typename M> bool sameVolume(const typename M::Volume& a, const typename M::Volume& b, float size) {
    for (int axis = 0; axis < 3; ++axis)
        if (M::compare(M::get(a.lower, axis), M::get(b.lower, axis), size) != 0 ||
            M::compare(M::get(a.upper, axis), M::get(b.upper, axis), size) != 0)
            return false;
    return true;
}

// floor(ln(n)) for n >= 1.
inline unsigned int levelsFor(unsigned int count) {
    return unsigned(std::log(double(count)));
}

// The most entity pointers a rebuild lists, per entity given to it.
constexpr std::uint64_t pointersPerEntity = 64;

} // namespace

// A divided node whose children's subtrees are being built: the next child
// to build and what its parent found for each child.
template <typename D, typename M> struct TOctreeNode<D, M>::Division {
    D* node;
    unsigned int next;
    unsigned int taken[8];
    typename M::Sum sums[8];
    bool mayDivide[8];
};

template <typename D, typename M>
bool TOctreeNode<D, M>::prepareRemap(const CBuffer<Entity*>& entities, unsigned int levels, float size) {
    clear();
    const unsigned int count = entities.count();
    if (!count)
        return false;
    level = levels ? levels : levelsFor(count);
    // From the first box that lies somewhere: a NaN taken into the volume
    // would stay there through every comparison below.
    unsigned int first = 0;
    while (first < count && liesNowhere<M>(entities[first]->box, size))
        ++first;
    volume = entities[first < count ? first : 0]->box;
    for (unsigned int i = first + 1; i < count; ++i) {
        const Volume& box = entities[i]->box;
        if (liesNowhere<M>(box, size))
            continue;
        for (int axis = 0; axis < 3; ++axis) {
            // Exact, not within a tolerance: a box just outside the volume
            // would belong to none of its octants.
            if (M::above(M::get(volume.lower, axis), M::get(box.lower, axis), size))
                M::set(volume.lower, axis, M::get(box.lower, axis));
            if (M::above(M::get(box.upper, axis), M::get(volume.upper, axis), size))
                M::set(volume.upper, axis, M::get(box.upper, axis));
        }
    }
    return true;
}

template <typename D, typename M>
void TOctreeNode<D, M>::recursiveRemap(const CBuffer<Entity*>& input, float size) {
    typename M::Sum sum;
    const unsigned int placed = take(input, sum, size);
    const std::uint64_t entities = input.count() > placed ? input.count() : placed;
    std::uint64_t budget = pointersPerEntity * entities - elementList.count();

    // Depth first, children in octant order, as a recursion would: the
    // trace keeps its order. The stack holds one entry per divided node on
    // the path from this node.
    std::vector<Division> path(1);
    if (!divide(input.count(), placed, sum, true, budget, size, path.back()))
        return;
    path.back().node = static_cast<D*>(this);
    while (!path.empty()) {
        Division& current = path.back();
        D* node = current.node;
        if (current.next > 0) {
            D*& built = node->children[current.next - 1];
            if (built && !built->elementList.count()) {
                delete built;
                built = nullptr;
            }
        }
        if (current.next == 8) {
            node->mergeOnlyLeafChild(budget);
            path.pop_back();
            continue;
        }
        const unsigned int o = current.next++;
        D* child = node->children[o];
        if (!child)
            continue;
        // current stays in place until the push below.
        Division below;
        if (child->divide(node->elementList.count(), current.taken[o], current.sums[o], current.mayDivide[o],
                          budget, size, below)) {
            below.node = child;
            path.push_back(below);
        }
    }
}

template <typename D, typename M>
unsigned int TOctreeNode<D, M>::take(const CBuffer<Entity*>& input, typename M::Sum& sum, float size) {
    const bool ownList = &input == &elementList;
    // Room for every input entity, given back below: one allocation
    // instead of a doubling for each entity taken.
    if (!ownList) {
        elementList.reset();
        elementList.resize(input.count());
    }
    deleteChildren();
    subdivided = false;
    M::clear(splitVector);

    M::clearSum(sum);
    unsigned int placed = 0;
    const unsigned int inputCount = input.count();
    for (unsigned int i = 0; i < inputCount; ++i) {
        Entity* entity = input[i];
        if (liesNowhere<M>(entity->box, size) || !meets<M>(entity->box, volume, size))
            continue;
        for (int axis = 0; axis < 3; ++axis)
            M::addToSum(sum, axis,
                        M::centre(M::get(entity->box.lower, axis), M::get(entity->box.upper, axis), size),
                        size);
        if (!ownList)
            elementList << entity;
        ++placed;
    }
    elementList.compactify();
    M::sumToPoint(sum, splitVector);
    return placed;
}

// Only the entities that met the volume count: the root of the vector form
// also lists those that lie nowhere, which must not move its centre or
// decide its division.
template <typename D, typename M>
bool TOctreeNode<D, M>::divide(unsigned int inputCount, unsigned int placed, const typename M::Sum& sum,
                               bool mayDivide, std::uint64_t& budget, float size, Division& division) {
    trace("now processing node on level " + M::text(level) + " with " + M::text(inputCount) +
          " input entities");
    trace(" determining center");
    if (level == 0 || placed < 2 || !mayDivide)
        return false;

    M::mean(sum, placed, size, splitVector);
    trace(" center is " + M::pointText(splitVector, size));
    elementList.compactify();
    trace(" compactified");

    chooseSplit(placed, size);
    if (!subdivided)
        return false;

    // An axis without extent is not divided: both halves would be the whole
    // axis and list the same entities, doubling them at every level. A node
    // that is a single point is still divided into its eight octants, each
    // the point itself; they stay leaves by the rules below.
    bool flat[3];
    bool extent = false;
    for (int axis = 0; axis < 3; ++axis) {
        flat[axis] = M::compare(M::get(volume.upper, axis), M::get(volume.lower, axis), size) == 0;
        extent |= !flat[axis];
    }
    std::uint64_t listed = 0;
    unsigned int holdingAll = 0;
    for (unsigned int o = 0; o < 8; ++o) {
        division.taken[o] = 0;
        Volume box = volume;
        bool skipped = false;
        for (int axis = 0; axis < 3; ++axis) {
            const bool upperHalf = (o >> (2 - axis)) & 1;
            if (extent && flat[axis])
                skipped |= upperHalf; // the lower octant keeps the whole axis
            else if (upperHalf)
                M::set(box.lower, axis, M::get(splitVector, axis));
            else
                M::set(box.upper, axis, M::get(splitVector, axis));
        }
        if (skipped)
            continue;
        children[o] = new D(box, level - 1, ChildNode());
        division.taken[o] = children[o]->take(elementList, division.sums[o], size);
        listed += division.taken[o];
        holdingAll += division.taken[o] == placed;
    }
    // A rebuild lists at most a fixed number of entity pointers per entity,
    // whatever the scene and the levels: once its children's lists would
    // cost more than is left, a node stays a leaf. Scenes that divide well
    // list far fewer.
    if (listed > budget) {
        deleteChildren();
        subdivided = false;
        return false;
    }
    budget -= listed;

    for (unsigned int o = 0; o < 8; ++o) {
        D* child = children[o];
        division.mayDivide[o] = false;
        if (!child)
            continue;
        // Two children that each hold every entity show a division that
        // separated nothing: every entity meets both octants, as coincident
        // points or identical boxes do in every octant at every depth.
        // Dividing those children again would copy every entity into eight
        // more nodes at each level below, so they stay leaves. A single
        // child that receives every entity is still divided: it has a
        // smaller volume than this node, in which its entities may yet come
        // apart.
        if (holdingAll >= 2 && division.taken[o] == placed)
            continue;
        // So do all children when the entities went, on average, into seven
        // of them or more: boxes that cover most of the node, as large
        // overlapping boxes do deep down, would be copied as often again at
        // every level below while hardly coming apart.
        if (listed >= 7 * std::uint64_t(placed))
            continue;
        // A child with its parent's whole volume (floats can divide it no
        // further) would be divided the same way at every level.
        if (sameVolume<M>(child->volume, volume, size))
            continue;
        division.mayDivide[o] = true;
    }
    division.next = 0;
    return true;
}

template <typename D, typename M> void TOctreeNode<D, M>::mergeOnlyLeafChild(std::uint64_t& budget) {
    D* only = nullptr;
    unsigned int left = 0;
    for (D* child : children)
        if (child) {
            only = child;
            ++left;
        }
    if (left == 1 && !only->subdivided) {
        budget += only->elementList.count();
        deleteChildren();
        subdivided = false;
    }
}

// Chooses the split point from the mean centre in splitVector, axis by axis,
// and decides whether the node is divided (sets subdivided). placed: the
// entities that met the volume.
template <typename D, typename M> void TOctreeNode<D, M>::chooseSplit(unsigned int placed, float size) {
    typedef typename M::Scalar Scalar;
    Scalar finalValue[3];
    bool collapsed[3] = {false, false, false};
    int longest = 0;
    Scalar longestHalf = M::subtract(M::get(volume.lower, 0), M::get(volume.lower, 0), size); // zero
    const unsigned int count = elementList.count();

    for (int axis = 0; axis < 3; ++axis) {
        trace("  processing axis " + M::text(unsigned(axis)));
        const Scalar lower = M::get(volume.lower, axis);
        const Scalar upper = M::get(volume.upper, axis);
        const Scalar margin = M::fifth(M::subtract(upper, lower, size), size);
        const Scalar lowLimit = M::limit(M::add(lower, margin, size), size);
        const Scalar highLimit = M::limit(M::subtract(upper, margin, size), size);
        Scalar clamped = M::get(splitVector, axis);
        if (M::compare(lowLimit, clamped, size) > 0)
            clamped = lowLimit;
        if (M::compare(highLimit, clamped, size) < 0)
            clamped = highLimit;
        M::set(splitVector, axis, clamped);

        // Move the candidate off the entities it cuts. Once it has left the
        // clamped centre it only moves further the same way, so the passes
        // end; the bound only guards against rounding.
        Scalar s = clamped;
        bool moved = true;
        for (unsigned int pass = 0; moved && pass <= 2 * count + 2; ++pass) {
            moved = false;
            for (unsigned int i = 0; i < count; ++i) {
                const Scalar lo = M::get(elementList[i]->box.lower, axis);
                const Scalar hi = M::get(elementList[i]->box.upper, axis);
                if (!(M::compare(lo, s, size) < 0 && M::compare(hi, s, size) > 0))
                    continue;
                trace("  entity " + M::text(i) + " intersects new split at " + M::text(s, size));
                trace("   entity range is " + M::text(lo, size) + " - " + M::text(hi, size));
                const Scalar step = M::twentieth(M::subtract(hi, lo, size), size);
                const int side = M::compare(s, clamped, size);
                bool up;
                if (side > 0) {
                    trace("   moving new split to upper entity boundary");
                    up = true;
                } else if (side < 0) {
                    trace("   moving new split to lower entity boundary");
                    up = false;
                } else {
                    trace("   rare case");
                    up = M::compare(M::centre(lo, hi, size), s, size) <= 0;
                }
                s = up ? M::add(hi, step, size) : M::subtract(lo, step, size);
                moved = true;
            }
        }
        trace(" split vector component determined at " + M::text(s, size));

        if (M::compare(s, lower, size) < 0)
            s = lower;
        else if (M::compare(s, upper, size) > 0)
            s = upper;
        trace(" split vector component clamped to " + M::text(s, size));

        const Scalar half = M::half(margin, size);
        const Scalar lowWall = M::add(lower, half, size);
        const Scalar highWall = M::subtract(upper, half, size);
        if (M::compare(s, lowWall, size) < 0) {
            s = lowWall;
            collapsed[axis] = true;
        } else if (M::compare(s, highWall, size) > 0) {
            s = highWall;
            collapsed[axis] = true;
        }
        finalValue[axis] = s;
        trace(" final split vector component determined at " + M::text(s, size));

        if (M::compare(half, longestHalf, size) > 0) {
            longestHalf = half;
            longest = axis;
        }
    }

    if (collapsed[0] && collapsed[1] && collapsed[2]) {
        trace(" all collapsed");
        if (placed < 4)
            return;
        trace("  but split required");
        for (int axis = 0; axis < 3; ++axis)
            if (axis != longest)
                M::set(splitVector, axis, finalValue[axis]);
    } else {
        for (int axis = 0; axis < 3; ++axis)
            M::set(splitVector, axis, finalValue[axis]);
    }
    subdivided = true;
}

template <typename D, typename M>
unsigned int TOctreeNode<D, M>::recursiveLookup(const Volume& query, CBuffer<Entity*>& result, float size) {
    if (liesNowhere<M>(query, size))
        return 0;
    return search(query, result, size, true);
}

template <typename D, typename M>
unsigned int TOctreeNode<D, M>::search(const Volume& query, CBuffer<Entity*>& result, float size,
                                       bool mayListNowhere) {
    const unsigned int count = elementList.count();
    if (!count || !meets<M>(volume, query, size))
        return 0;
    if (level == 0 || count < 8 * level || !subdivided) {
        unsigned int found = 0;
        for (unsigned int i = 0; i < count; ++i) {
            const Volume& box = elementList[i]->box;
            if (overlapsStrictly<M>(box, query, size) && !(mayListNowhere && inverted<M>(box, size))) {
                result << elementList[i];
                ++found;
            }
        }
        return found;
    }

    // Entities that span octants are listed by several children. A child
    // that found all of this node's entities (each once) found them all, so
    // the whole list stands in; otherwise the children's findings are
    // merged, each entity kept once.
    const unsigned int start = result.count();
    for (D* child : children) {
        if (!child)
            continue;
        if (child->search(query, result, size, false) == count) {
            result.truncate(start);
            result.append(elementList.begin, count);
            return count;
        }
    }
    std::unordered_set<Entity*> seen;
    unsigned int kept = start;
    const unsigned int end = result.count();
    for (unsigned int i = start; i < end; ++i)
        if (seen.insert(result[i]).second)
            result[kept++] = result[i];
    result.truncate(kept);
    return kept - start;
}

} // namespace OctreeDetail
