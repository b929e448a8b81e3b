#pragma once
// A recorder of coloured vertices in three lists (lines, triangles, quads),
// written like immediate-mode drawing but kept in memory so the renderer can
// draw each list with one call every frame. The geometry owns its lists.
// Once sealed it refuses new vertices and list changes ("object is sealed");
// colours, reset, resize and translate still work.

#include "container/buffer.h"

namespace Engine {

// The renderer reads position at byte 0 and colour at byte 16, stride 32.
struct TColorVertex {
    float x, y, z, w;
    float red, green, blue, alpha;
};
static_assert(sizeof(TColorVertex) == 32, "the renderer's vertex arrays read 32-byte records");

class CSimpleGeometry {
public:
    // Also the index of the selected list.
    enum Mode { Lines = 0, Triangles = 1, Quads = 2 };
    static constexpr unsigned int ModeCount = 3;
    static constexpr unsigned int InitialCapacity = 1024;

    CSimpleGeometry();
    CSimpleGeometry(const CSimpleGeometry&) = delete;
    CSimpleGeometry& operator=(const CSimpleGeometry&) = delete;

    // Throws when sealed, and for a mode that names no list.
    void select(Mode mode);
    void color(float r, float g, float b, float a);
    void color3fv(const float* rgb); // alpha becomes 1
    void color4fv(const float* rgba);
    void color3fva(const float* rgb, float a);
    // Stores the current vertex, then pushVertex(); when sealed the current
    // vertex is still replaced before the throw.
    void vertex(float x, float y, float z, float w);
    // Appends the current vertex and colour to the selected list; throws
    // when sealed.
    void pushVertex();
    // Empties the lists, keeping their storage.
    void reset();
    // Shrinks each list's storage to its contents (none for an empty list).
    void compactify();
    void seal();
    // Gives every list whose capacity is not n fresh storage for n vertices,
    // dropping its contents; a list of capacity n keeps its vertices.
    void resize(unsigned int n);
    void translate(float dx, float dy, float dz);

    bool isSealed() const { return sealed_; }
    Mode selected() const { return mode_; }
    const TColorVertex& currentVertex() const { return current_; }
    const CBuffer<TColorVertex>& list(Mode mode) const { return lists_[mode]; }
    const CBuffer<TColorVertex>& lines() const { return lists_[Lines]; }
    const CBuffer<TColorVertex>& triangles() const { return lists_[Triangles]; }
    const CBuffer<TColorVertex>& quads() const { return lists_[Quads]; }

private:
    // Position and colour of the next vertex; a pushVertex() before any
    // vertex() appends the origin.
    TColorVertex current_;
    Mode mode_;
    bool sealed_;
    CBuffer<TColorVertex> lists_[ModeCount];
};

} // namespace Engine
