/*
 * Binds the octree node template to plain float coordinates and gives CEntityTree its rebuild and
 * lookup entry points. Each of them passes 0 as the sector size, which the methods shown for this
 * model do not use.
 */
#include "geometry/entity_tree.h"

#include "math/number_text.h"
#include "octree_node_impl.h"

#include <sstream>

namespace OctreeDetail {

// Divides each axis of the summed centres by the count; divide calls this only once two or more
// entities were placed.
void PlainCoordinates::mean(const Sum& sum, unsigned int count, float, Point& p) {
    for (int a = 0; a < 3; ++a)
        p[a] = sum[a] / float(count);
}

// The stream's default form: six significant digits.
std::string PlainCoordinates::text(Scalar value, float) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string PlainCoordinates::text(unsigned int value) {
    return std::to_string(value);
}

std::string PlainCoordinates::pointText(const Point& p, float) {
    const CString described = Math::_toString<float>(p, 3);
    return std::string(described.c_str(), described.length);
}

template class TOctreeNode<CEntityTree, PlainCoordinates>;

} // namespace OctreeDetail

void CEntityTree::remap(CVector<Entity>& entities, unsigned int levels) {
    CBuffer<Entity*> listed;
    const unsigned int count = entities.count();
    for (unsigned int i = 0; i < count; ++i)
        listed << entities[i];
    if (!prepareRemap(listed, levels, 0))
        return;
    // As in the composite tree, the root rebuilds from its own list, so it keeps every entity
    // given.
    elementList.append(listed.begin, listed.count());
    recursiveRemap(elementList, 0);
}

void CEntityTree::remap(const CBuffer<Entity*>& entities, unsigned int levels) {
    if (prepareRemap(entities, levels, 0))
        recursiveRemap(entities, 0);
}

unsigned int CEntityTree::lookup(const Volume& query, CBuffer<Entity*>& result) {
    return recursiveLookup(query, result, 0);
}
