#pragma once
// A polygon mesh: exact-size arrays of vertex, edge, triangle and quad
// records, in which faces point at records of the same mesh's vertex array.
//
// Ownership: the mesh owns its arrays and its attachment. Triangle vertex
// pointers stay valid only while the vertex array is not reallocated; an
// operation that changes the vertex count (such as a hull export with a
// different number of vertices) reallocates it, so readers take the pointers
// afresh after each such change.

#include "container/array.h"

#include <cstdint>

// Traits of a mesh over coordinates of type F.
template <typename F> struct TVsDef {
    typedef F Float;
    // Polymorphic base of every mesh; it holds nothing.
    class Mesh {
    public:
        virtual ~Mesh() = default;
    };
};

namespace ObjectMath {

// Plain records. Only the position of a vertex and the vertex pointers of a
// triangle are used; the words around them keep the records' layout.
template <typename Def> struct CObjVertex {
    std::uint32_t head[3];
    typename Def::Float position[3];
    std::uint32_t tail[2];
};

template <typename Def> struct CObjTriangle {
    std::uint32_t head[3];
    CObjVertex<Def>* vertex[3]; // in the triangle's vertex order
    std::uint32_t tail[2];
};

template <typename Def> struct CObjEdge { CObjVertex<Def>* vertex[2]; };

template <typename Def> struct CObjQuad { CObjVertex<Def>* vertex[4]; };

// Any object a caller attaches to a mesh; the mesh deletes it.
class CMeshAttachment {
public:
    virtual ~CMeshAttachment() = default;
};

template <typename Def> class CMesh : public Def::Mesh {
public:
    CMeshAttachment* attachment = nullptr; // owned; deleted with the mesh
    CArray<CObjVertex<Def>> vertices;
    CArray<CObjEdge<Def>> edges;
    CArray<CObjTriangle<Def>> triangles;
    CArray<CObjQuad<Def>> quads;

    CMesh() = default;
    // Copies would share the attachment and point into each other's arrays.
    CMesh(const CMesh&) = delete;
    CMesh& operator=(const CMesh&) = delete;
    ~CMesh() override { delete attachment; }
};

} // namespace ObjectMath
