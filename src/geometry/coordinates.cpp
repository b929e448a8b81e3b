/*
 * Each coordinate is held as a whole number of sectors plus a float offset, the value being sector
 * × size + offset, so a float keeps its precision far from the origin. Sums and differences work
 * on the two parts separately, with sectors widened and saturated to the int32 range, and wrap
 * then moves whole sectors out of the offset. CompositeCoordinates adapts these helpers to the
 * octree node template, which is instantiated here for CCompositeEntityTree.
 */
#include "geometry/coordinates.h"

#include "octree_node_impl.h"
#include "string/number_format.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Coordinates {

const float default_sector_size = 50000;
const float CSpaceCoordinates::default_sector_size = 50000;

namespace {

// Clamps to the int32 range instead of wrapping round, so a sector past either limit sticks at
// that limit.
std::int32_t saturate(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(value);
}

std::string text(const CString& s) {
    return std::string(s.c_str(), s.length);
}

float valueOf(std::int64_t sector, float offset, float size) {
    return float(double(sector) * size + offset);
}

} // namespace

// Moves whole sectors out of the offset, truncating toward zero so the offset keeps its sign and
// ends below size in magnitude. With size 50000, offset 120000 gives sector +2 and offset 20000,
// and offset -120000 gives -2 and -20000. The move is cut to what sector can still take before the
// int32 limit, and the rest stays in offset. A bad size or a non-finite offset leaves the value as
// it is.
void CComposite::wrap(float size) {
    if (!(size > 0) || !std::isfinite(size) || !std::isfinite(offset))
        return;
    const double sectors = std::trunc(double(offset) / size);
    const double room = sectors > 0 ? double(std::numeric_limits<std::int32_t>::max()) - sector
                                    : double(std::numeric_limits<std::int32_t>::min()) - sector;
    const double moved = std::fabs(sectors) > std::fabs(room) ? room : sectors;
    sector = std::int32_t(sector + std::int64_t(moved));
    offset = float(double(offset) - moved * size);
}

void CSpaceCoordinates::wrap(float size) {
    for (int a = 0; a < 3; ++a) {
        CComposite axis{sector[a], offset[a]};
        axis.wrap(size);
        sector[a] = axis.sector;
        offset[a] = axis.offset;
    }
}

CString CSpaceCoordinates::toString(float size) const {
    return "[" + IntToStr(sector[0]) + ", " + IntToStr(sector[1]) + ", " + IntToStr(sector[2]) + "] " +
           CString(offset[0]) + ", " + CString(offset[1]) + ", " + CString(offset[2]) +
           " (=" + CString(valueOf(sector[0], offset[0], size)) + ", " +
           CString(valueOf(sector[1], offset[1], size)) + ", " +
           CString(valueOf(sector[2], offset[2], size)) + ")";
}

// Widens the sectors to int64 before subtracting, so sectors near opposite limits cannot overflow,
// and rounds to float once at the end.
float difference(const CComposite& a, const CComposite& b, float size) {
    return float(double(std::int64_t(a.sector) - b.sector) * size + (double(a.offset) - b.offset));
}

int compare(const CComposite& a, const CComposite& b, float size) {
    const float d = difference(a, b, size);
    return d > 1e-6f ? 1 : d < -1e-6f ? -1 : 0;
}

CComposite add(const CComposite& a, const CComposite& b) {
    // Offsets are added unwrapped; callers such as centre wrap the result when they need it.
    return {saturate(std::int64_t(a.sector) + b.sector), a.offset + b.offset};
}

CComposite subtract(const CComposite& a, const CComposite& b) {
    return {saturate(std::int64_t(a.sector) - b.sector), a.offset - b.offset};
}

namespace {

CComposite divideWide(std::int64_t sector, float offset, std::int64_t k, float size) {
    // Truncating sector division carries the remainder sectors into the offset as a fraction of
    // size. Sector 3, offset 10, k 2 and size 50000 give sector 1 and offset 5 + 25000 = 25005,
    // which is 75005, half of 150010.
    return {saturate(sector / k), offset / float(k) + float(sector % k) / float(k) * size};
}

} // namespace

CComposite divide(const CComposite& a, std::int64_t k, float size) {
    return divideWide(a.sector, a.offset, k, size);
}

} // namespace Coordinates

namespace OctreeDetail {

using Coordinates::CComposite;

CComposite CompositeCoordinates::centre(const Scalar& lo, const Scalar& hi, float size) {
    CComposite middle = Coordinates::divide(Coordinates::add(lo, hi), 2, size);
    middle.wrap(size);
    return middle;
}

CComposite CompositeCoordinates::limit(const Scalar& value, float size) {
    CComposite wrapped = value;
    wrapped.wrap(size);
    return wrapped;
}

// The sum keeps sectors and offsets apart and unwrapped; sumToPoint saturates its sectors and mean
// divides them only at the end.
void CompositeCoordinates::addToSum(Sum& sum, int axis, const Scalar& value, float) {
    sum.sector[axis] += value.sector;
    sum.offset[axis] += value.offset;
}

void CompositeCoordinates::sumToPoint(const Sum& sum, Point& p) {
    for (int a = 0; a < 3; ++a) {
        p.sector[a] = Coordinates::saturate(sum.sector[a]);
        p.offset[a] = sum.offset[a];
    }
}

void CompositeCoordinates::mean(const Sum& sum, unsigned int count, float size, Point& p) {
    for (int a = 0; a < 3; ++a)
        set(p, a, Coordinates::divideWide(sum.sector[a], sum.offset[a], count, size));
}

std::string CompositeCoordinates::text(const Scalar& value, float size) {
    return "[" + Coordinates::text(IntToStr(value.sector)) + "] " + Coordinates::text(CString(value.offset)) +
           " (=" + Coordinates::text(CString(Coordinates::valueOf(value.sector, value.offset, size))) + ")";
}

std::string CompositeCoordinates::text(unsigned int value) {
    return std::to_string(value);
}

std::string CompositeCoordinates::pointText(const Point& p, float size) {
    return Coordinates::text(p.toString(size));
}

// Compiles the node's template code from octree_node_impl.h for the composite model.
template class TOctreeNode<CCompositeEntityTree, CompositeCoordinates>;

} // namespace OctreeDetail

namespace {

// Sector sizes of zero or below would drop the sectors from every value or
// turn their order round, making ordinary boxes inverted.
float usableSectorSize(float size) {
    return size > 0 && std::isfinite(size) ? size : Coordinates::CSpaceCoordinates::default_sector_size;
}

} // namespace

void CCompositeEntityTree::remap(CVector<Entity>& entities, float givenSize, unsigned int levels) {
    const float size = usableSectorSize(givenSize);
    // Stored so that lookup uses the sector size of the last rebuild.
    sectorSize = size;
    CBuffer<Entity*> listed;
    const unsigned int count = entities.count();
    for (unsigned int i = 0; i < count; ++i)
        listed << entities[i];
    if (!prepareRemap(listed, levels, size))
        return;
    // The root then rebuilds from its own list, which keeps every entity given, including those
    // that lie nowhere.
    elementList.append(listed.begin, listed.count());
    recursiveRemap(elementList, size);
}

void CCompositeEntityTree::remap(const CBuffer<Entity*>& entities, float givenSize, unsigned int levels) {
    const float size = usableSectorSize(givenSize);
    sectorSize = size;
    // Here the node takes from the caller's buffer only the entities that meet the volume.
    if (prepareRemap(entities, levels, size))
        recursiveRemap(entities, size);
}

unsigned int CCompositeEntityTree::lookup(const Volume& query, CBuffer<Entity*>& result) {
    return recursiveLookup(query, result, usableSectorSize(sectorSize));
}
