/*
 * Builds coloured vertex lists in an immediate-mode style: colour calls change the pending vertex
 * held in current_, and each vertex call sets its position and copies it into the list picked by
 * the current primitive mode. The three lists stay apart by mode, while reset, compactify, resize
 * and translate act on all three at once. Sealing compacts the lists and makes select and
 * pushVertex throw from then on.
 */
#include "geometry/simple_geometry.h"

#include "container/exception.h"

namespace Engine {

CSimpleGeometry::CSimpleGeometry()
    : current_{0, 0, 0, 1, 1, 1, 1, 1}, mode_(Triangles),
      sealed_(false), lists_{CBuffer<TColorVertex>(InitialCapacity), CBuffer<TColorVertex>(InitialCapacity),
                             CBuffer<TColorVertex>(InitialCapacity)} {}

void CSimpleGeometry::select(Mode mode) {
    if (sealed_)
        guardedThrow(TCodeLocation("include/geometry/simple_geometry", "select", 47), "object is sealed");
    // An out-of-range mode would index past the three lists on the next append.
    if (static_cast<unsigned int>(mode) >= ModeCount)
        QUILL_THROW("no such primitive list");
    mode_ = mode;
}

// Changes only the pending colour. It goes into every later vertex until changed again, and stored
// vertices keep theirs.
void CSimpleGeometry::color(float r, float g, float b, float a) {
    current_.red = r;
    current_.green = g;
    current_.blue = b;
    current_.alpha = a;
}

void CSimpleGeometry::color3fv(const float* rgb) {
    color(rgb[0], rgb[1], rgb[2], 1.0f);
}

void CSimpleGeometry::color4fv(const float* rgba) {
    color(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void CSimpleGeometry::color3fva(const float* rgb, float a) {
    color(rgb[0], rgb[1], rgb[2], a);
}

void CSimpleGeometry::vertex(float x, float y, float z, float w) {
    current_.x = x;
    current_.y = y;
    current_.z = z;
    current_.w = w;
    pushVertex();
}

void CSimpleGeometry::pushVertex() {
    if (sealed_)
        guardedThrow(TCodeLocation("include/geometry/simple_geometry", "pushVertex", 40), "object is sealed");
    // select keeps mode_ below ModeCount, so this index stays within the three lists.
    lists_[mode_] << current_;
}

void CSimpleGeometry::reset() {
    for (auto& list : lists_)
        list.reset();
}

void CSimpleGeometry::compactify() {
    for (auto& list : lists_)
        list.compactify();
}

void CSimpleGeometry::seal() {
    sealed_ = true;
    compactify();
}

void CSimpleGeometry::resize(unsigned int n) {
    for (auto& list : lists_)
        list.resize(n);
}

void CSimpleGeometry::translate(float dx, float dy, float dz) {
    for (auto& list : lists_)
        for (unsigned int i = 0; i < list.count(); ++i) {
            // w is left unchanged.
            list[i].x += dx;
            list[i].y += dy;
            list[i].z += dz;
        }
}

} // namespace Engine
