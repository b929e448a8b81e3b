#include "app/octree_drawing.h"

#include "engine/gl/gl_enhancement.h"

namespace Viewer {

namespace {

typedef void (*BoxDrawer)(const float* p, const float* q);

void drawScaled(const CEntityTree::Volume& volume, float factor, BoxDrawer draw) {
    float p[3], q[3];
    for (int a = 0; a < 3; ++a) {
        const float centre = (volume.lower[a] + volume.upper[a]) * 0.5f;
        p[a] = centre + (volume.lower[a] - centre) * factor;
        q[a] = centre + (volume.upper[a] - centre) * factor;
    }
    draw(p, q);
}

// levelsLeft counts down from the root's level, so a node that claims
// children beyond the divisions the root allows (or links back to an
// ancestor) cannot take the drawing any deeper.
void drawTree(const CEntityTree& tree, float factor, unsigned int levelsLeft, BoxDrawer draw) {
    drawScaled(tree.getVolume(), factor, draw);
    if (!tree.hasChildren() || levelsLeft == 0)
        return;
    for (unsigned char i = 0; i < 8; ++i)
        if (const CEntityTree* child = tree.getChild(i))
            drawTree(*child, factor * 0.99f, levelsLeft - 1, draw);
}

} // namespace

void renderSolidVolume(const CEntityTree::Volume& volume, float factor) {
    drawScaled(volume, factor, glSolidCube<float>);
}

void renderWireVolume(const CEntityTree::Volume& volume, float factor) {
    drawScaled(volume, factor, glWireCube<float>);
}

void renderSolidTree(const CEntityTree& tree, float factor) {
    drawTree(tree, factor, tree.getLevel(), glSolidCube<float>);
}

void renderWireTree(const CEntityTree& tree, float factor) {
    drawTree(tree, factor, tree.getLevel(), glWireCube<float>);
}

} // namespace Viewer
