#pragma once
// Coordinates for very large spaces: an integer sector and a float offset
// within it, whose value is sector * size + offset, and the entity octree
// over boxes given in such coordinates. The sector size is not stored in the
// coordinates; every operation that needs it takes it as an argument.
//
// The octree works as the plain one (entity_tree.h), with the same rules on
// inverted boxes, on where division stops and on the pointers it lists,
// with every coordinate a sector-and-offset pair and every comparison made
// with a tolerance of 1e-6: a value is greater than another when their
// difference exceeds 1e-6. The overlap of boxes, and whether a box is
// inverted, are decided on the exact difference.

#include "geometry/octree_node.h"
#include "string/str_class.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace Coordinates {

extern const float default_sector_size; // 50000

struct CComposite {
    std::int32_t sector;
    float offset;

    // Moves whole sectors out of the offset, which keeps its sign and ends
    // strictly between -size and size. Nothing happens for a size that is not
    // a positive finite number or an offset that is not finite; the sector
    // saturates at the ends of its range.
    void wrap(float size);
};

struct CSpaceCoordinates {
    static const float default_sector_size; // 50000

    std::int32_t sector[3];
    float offset[3];

    void wrap(float size);
    // "[s0, s1, s2] o0, o1, o2 (=g0, g1, g2)" with g the values.
    CString toString(float size) const;
};

// Composite arithmetic for a given sector size. Sums and differences work on
// sectors and offsets separately and are not wrapped; sectors saturate at
// the ends of their range.
float difference(const CComposite& a, const CComposite& b, float size);
// 1 when a - b > 1e-6, -1 when a - b < -1e-6, else 0.
int compare(const CComposite& a, const CComposite& b, float size);
CComposite add(const CComposite& a, const CComposite& b);
CComposite subtract(const CComposite& a, const CComposite& b);
// sector / k truncated toward zero; offset / k plus the sector's remainder
// (with the sector's sign) / k * size.
CComposite divide(const CComposite& a, std::int64_t k, float size);

} // namespace Coordinates

namespace OctreeDetail {
namespace Composite {

struct Volume {
    Coordinates::CSpaceCoordinates lower;
    Coordinates::CSpaceCoordinates upper;
};

// Named Entity so that a derived class can name its base by that name.
class Entity {
public:
    Volume box; // set by the derived class
    virtual ~Entity() = default;
};

} // namespace Composite

// Sector-and-offset coordinates, compared with the tolerance.
struct CompositeCoordinates {
    typedef Coordinates::CComposite Scalar;
    typedef Coordinates::CSpaceCoordinates Point;
    typedef Composite::Volume Volume;
    typedef Composite::Entity Entity;
    // Sector sums in 64 bits, so that many centres cannot overflow them.
    struct Sum {
        std::int64_t sector[3];
        float offset[3];
    };

    static Scalar get(const Point& p, int axis) { return {p.sector[axis], p.offset[axis]}; }
    static void set(Point& p, int axis, const Scalar& value) {
        p.sector[axis] = value.sector;
        p.offset[axis] = value.offset;
    }
    static void copy(Point& to, const Point& from) { to = from; }
    static void clear(Point& p) { p = Point(); }

    static Scalar add(const Scalar& a, const Scalar& b, float) { return Coordinates::add(a, b); }
    static Scalar subtract(const Scalar& a, const Scalar& b, float) { return Coordinates::subtract(a, b); }
    static int compare(const Scalar& a, const Scalar& b, float size) {
        return Coordinates::compare(a, b, size);
    }
    static bool above(const Scalar& a, const Scalar& b, float size) {
        return Coordinates::difference(a, b, size) > 0;
    }
    static Scalar fifth(const Scalar& extent, float size) { return Coordinates::divide(extent, 5, size); }
    static Scalar half(const Scalar& value, float size) { return Coordinates::divide(value, 2, size); }
    static Scalar twentieth(const Scalar& value, float size) { return Coordinates::divide(value, 20, size); }
    static Scalar centre(const Scalar& lo, const Scalar& hi, float size);
    static Scalar limit(const Scalar& value, float size);
    static bool isNaN(const Scalar& value) { return std::isnan(value.offset); }

    static void clearSum(Sum& sum) { sum = Sum(); }
    static void addToSum(Sum& sum, int axis, const Scalar& value, float);
    static void sumToPoint(const Sum& sum, Point& p);
    static void mean(const Sum& sum, unsigned int count, float size, Point& p);

    static std::string text(const Scalar& value, float size);
    static std::string text(unsigned int value);
    static std::string pointText(const Point& p, float size);
};

} // namespace OctreeDetail

class CCompositeEntityTree
    : public OctreeDetail::TOctreeNode<CCompositeEntityTree, OctreeDetail::CompositeCoordinates> {
    typedef OctreeDetail::TOctreeNode<CCompositeEntityTree, OctreeDetail::CompositeCoordinates> Node;

public:
    typedef OctreeDetail::Composite::Volume Volume;
    typedef OctreeDetail::Composite::Entity Entity;

    float sectorSize = Coordinates::CSpaceCoordinates::default_sector_size; // of the last remap

    // Level 1, zero volume and split, no entities.
    CCompositeEntityTree() = default;
    CCompositeEntityTree(const Volume& volume, unsigned int level) : Node(volume, level) {}

    // As CEntityTree::remap, after storing the sector size. A sector size
    // that is not a positive finite number (zero, below zero, NaN, infinite)
    // is not used: the default size (50000) is stored and used instead, as
    // such a size would drop the sectors from every value or turn their
    // order round, making ordinary boxes inverted.
    void remap(CVector<Entity>& entities, float sectorSize, unsigned int levels);
    void remap(const CBuffer<Entity*>& entities, float sectorSize, unsigned int levels);

    // Appends each entity whose box overlaps the query once, with the sector
    // size of the last remap (the default one when sectorSize has been set
    // to a size remap would not use), and returns how many were appended.
    unsigned int lookup(const Volume& query, CBuffer<Entity*>& result);

private:
    friend Node;
    CCompositeEntityTree(const Volume& volume, unsigned int level, OctreeDetail::ChildNode child)
        : Node(volume, level, child) {}
};
