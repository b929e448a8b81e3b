#pragma once
// Pieces of the colour-map image form (CImage::compress / decompress).
//
// CColorMap is a binary search tree of distinct colours in byte-wise order.
// Nodes point at colour bytes they do not own (pixels of the image being
// coded), so the bytes must outlive the tree. Each node owns its two
// subtrees. Every walk is iterative, so a tree degenerated into a list by
// ordered input costs no stack.
//
// The block coder works on an id map: one id per pixel, pixel (x, y) at
// x + y * stride.

#include "string/str_class.h"

#include <cstdint>

class CBitStream;

class CColorMap {
public:
    CColorMap* lower = nullptr;  // owned, smaller colours
    CColorMap* higher = nullptr; // owned, larger colours
    unsigned char* color = nullptr;
    std::uint8_t length = 0;
    std::uint32_t id = 0;
    std::uint32_t depth = 0;
    CColorMap* parent = nullptr; // not owned

    CColorMap() = default;
    CColorMap(unsigned char* color, unsigned char length);
    CColorMap(CColorMap* parent, unsigned char* color, unsigned char length);
    CColorMap(const CColorMap&) = delete;
    CColorMap& operator=(const CColorMap&) = delete;
    virtual ~CColorMap();

    // 0 when color is smaller than this node's, 1 when larger, 255 when equal.
    std::uint8_t compareTo(const unsigned char* color) const;
    // The node of color below this one, created as a leaf when missing; the
    // depths along the path are raised as needed.
    CColorMap* map(unsigned char* color);
    // Numbers the subtree in ascending order from first; returns the next
    // free number.
    std::uint32_t identify(std::uint32_t first);
    // Writes the subtree's colours in ascending order while each one ends
    // before the last byte of the buffer; returns how many were written.
    std::uint32_t resolve(unsigned char* buffer, unsigned int bufferLength) const;
    void updateDepth();
    void setChild(CColorMap* old, CColorMap* replacement);
    // Debugging views of the tree's upper levels.
    CString toString(unsigned int level, unsigned int width) const;
    CString toString() const;
};

// id + 1 when the size x size block at (x0, y0) holds one id, else 0.
std::uint32_t fuseColors(const std::uint32_t* ids, unsigned int stride, unsigned int x0, unsigned int y0,
                         unsigned int size);
// Appends the quadtree code of the block; id + 1 when it was coded uniform.
std::uint32_t sectorField(const std::uint32_t* ids, unsigned int stride, CBitStream* stream, unsigned int x0,
                          unsigned int y0, unsigned int size, unsigned int idBits, unsigned int minBlock);
// Reads the quadtree code of the block into the id map. Stops at the first
// read past the stream's end (the stream's error flag), leaving the rest.
void sectorReLink(std::uint32_t* ids, unsigned int stride, CBitStream* stream, unsigned int x0,
                  unsigned int y0, unsigned int size, unsigned int idBits, unsigned int minBlock);
