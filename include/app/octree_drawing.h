#pragma once
// Debug drawing of the entity octree in immediate mode, for looking at how
// a tree divides its space; the viewer's frame does not call it. Every box
// is drawn in the current colour, with the current matrices and blending,
// and nothing else of the GL state is touched.

#include "geometry/entity_tree.h"

namespace Viewer {

// The box between the volume's corners, each corner first scaled about the
// volume's centre by factor (1 draws the volume as it is, 0.5 half its size,
// 0 a point), as six quads or as its twelve edges.
void renderSolidVolume(const CEntityTree::Volume& volume, float factor);
void renderWireVolume(const CEntityTree::Volume& volume, float factor);

// The tree's volume as above, then, when the tree has children, every
// existing child of the eight in index order the same way with factor x
// 0.99, so each level sits just inside its parent. The descent stops at
// the tree's own level (the divisions it allows), whatever its nodes hold.
void renderSolidTree(const CEntityTree& tree, float factor);
void renderWireTree(const CEntityTree& tree, float factor);

} // namespace Viewer
