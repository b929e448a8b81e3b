/*
 * Converts a square image to a palette-and-quadtree form and back, and provides a binary search
 * tree of colours. compress sorts the image's distinct colours into a palette and replaces each
 * pixel by its palette index. It then writes a 4-byte colour count, the palette bytes and a bit
 * stream: a 3-bit exponent that fixes the smallest block side, followed by the quadtree code from
 * sectorField. decompress reads the same layout into an image whose side and channel count are
 * already set, using readBlock, which parses the code in the same quadrant order. The CColorMap
 * tree stores colours in byte order, numbers them in that order with identify and copies them back
 * out with resolve.
 */
#include "image/colour_map.h"
#include "image/image.h"
#include "io/bit_stream.h"
#include "string/message.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Binary digits of n: the id width of a palette of n colours.
unsigned int idWidth(std::uint32_t n) {
    // Examples: 0 gives 0, 4 gives 3, 5 gives 3 and 256 gives 9. Ids run from 0 to n-1, which
    // always fit in this width.
    unsigned int bits = 0;
    while (n) {
        ++bits;
        n >>= 1;
    }
    return bits;
}

// A colour of up to four bytes as a number whose order is the byte-wise
// colour order.
std::uint32_t colourKey(const unsigned char* colour, unsigned int channels) {
    // Bytes are packed most significant first and missing channels become zero, so comparing keys
    // compares colours byte by byte: with 3 channels, bytes 1, 2, 3 give 0x01020300.
    std::uint32_t key = 0;
    for (unsigned int c = 0; c < 4; ++c)
        key = (key << 8) | (c < channels ? colour[c] : 0u);
    return key;
}

// The id is split into bytes, low byte first, and idBits bits of them are pushed; readId must use
// the same width to read it back.
void pushId(CBitStream* stream, std::uint32_t id, unsigned int idBits) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                    static_cast<unsigned char>(id >> 16),
                                    static_cast<unsigned char>(id >> 24)};
    stream->push(bytes, idBits);
}

std::uint32_t readId(CBitStream* stream, unsigned int idBits) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    stream->get(bytes, idBits);
    // Reassembles the id in the low-byte-first order that pushId uses.
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

} // namespace

// ---------------------------------------------------------------------------
// Colour tree

CColorMap::CColorMap(unsigned char* color_, unsigned char length_) : color(color_), length(length_) {}

CColorMap::CColorMap(CColorMap* parent_, unsigned char* color_, unsigned char length_)
    : color(color_), length(length_), parent(parent_) {}

CColorMap::~CColorMap() {
    // Children are detached before they are deleted, so no destructor recurses.
    std::vector<CColorMap*> pending;
    if (lower)
        pending.push_back(lower);
    if (higher)
        pending.push_back(higher);
    lower = higher = nullptr;
    while (!pending.empty()) {
        CColorMap* node = pending.back();
        pending.pop_back();
        if (node->lower)
            pending.push_back(node->lower);
        if (node->higher)
            pending.push_back(node->higher);
        node->lower = node->higher = nullptr;
        delete node;
    }
}

// Compares the first length bytes: returns 0 when other sorts below this colour, 1 when it sorts
// above, and 255 when the two are equal.
std::uint8_t CColorMap::compareTo(const unsigned char* other) const {
    for (unsigned int i = 0; i < length; ++i) {
        if (other[i] < color[i])
            return 0;
        if (other[i] > color[i])
            return 1;
    }
    return 255;
}

// Finds the node that holds other's colour, or inserts that colour as a new leaf where the search
// ends, and returns the node either way. The new node keeps the pointer other rather than a copy,
// so those bytes must stay valid as long as the tree lives.
CColorMap* CColorMap::map(unsigned char* other) {
    CColorMap* node = this;
    for (;;) {
        const std::uint8_t order = node->compareTo(other);
        if (order == 255)
            return node;
        CColorMap*& child = order == 0 ? node->lower : node->higher;
        if (!child) {
            child = new CColorMap(node, other, length);
            CColorMap* created = child;
            // Raises the depth of each ancestor, up to this node, to at least one more than the
            // child below it; a root of depth 0 gets depth 1 from its first child. Nodes above
            // this one are not visited.
            for (CColorMap* below = created; below != this; below = below->parent) {
                CColorMap* above = below->parent;
                if (above->depth < below->depth + 1)
                    above->depth = below->depth + 1;
            }
            return created;
        }
        node = child;
    }
}

// Numbers the nodes in order using an explicit stack, smallest colour first, starting at first.
// Three nodes with first 0 get 0, 1 and 2, and the call returns 3, the next free id.
std::uint32_t CColorMap::identify(std::uint32_t first) {
    std::vector<CColorMap*> stack;
    CColorMap* node = this;
    while (node || !stack.empty()) {
        while (node) {
            stack.push_back(node);
            node = node->lower;
        }
        node = stack.back();
        stack.pop_back();
        node->id = first++;
        node = node->higher;
    }
    return first;
}

// Copies colours in the same in-order sequence as identify, so a colour's slot in buffer equals
// its id when identify started at 0. A colour is written only if it ends before bufferLength: with
// length 3 and bufferLength 10, three colours fit (the third ends at offset 9) and the fourth
// stops the walk. Returns how many colours were copied.
std::uint32_t CColorMap::resolve(unsigned char* buffer, unsigned int bufferLength) const {
    std::vector<const CColorMap*> stack;
    const CColorMap* node = this;
    std::uint32_t written = 0;
    while (node || !stack.empty()) {
        while (node) {
            stack.push_back(node);
            node = node->lower;
        }
        node = stack.back();
        stack.pop_back();
        if (std::uint64_t(written) * length + length >= bufferLength)
            return written;
        std::memcpy(buffer + std::size_t(written) * length, node->color, length);
        ++written;
        node = node->higher;
    }
    return written;
}

// Recomputes this node's depth only from its children's stored depths: a leaf gets 0, any other
// node one more than its deeper child. Ancestors are not updated.
void CColorMap::updateDepth() {
    std::uint32_t deepest = 0;
    bool hasChild = false;
    for (const CColorMap* child : {lower, higher})
        if (child) {
            hasChild = true;
            deepest = std::max(deepest, child->depth);
        }
    depth = hasChild ? deepest + 1 : 0;
}

// Replaces a child pointer that equals old with replacement; the replacement's parent pointer and
// the depths are left as they are.
void CColorMap::setChild(CColorMap* old, CColorMap* replacement) {
    if (lower == old)
        lower = replacement;
    if (higher == old)
        higher = replacement;
}

// Renders one row of the tree. Each step down costs one level and one unit of width; level 0
// prints the node's id and a missing child prints x. Each child's text is padded to 2^(depth+1)
// characters, capped by width, and depths of 63 or more use the largest value so the shift stays
// defined.
CString CColorMap::toString(unsigned int level, unsigned int width) const {
    if (level == 0 || width == 0)
        return CString(id);
    CString text;
    for (const CColorMap* child : {lower, higher}) {
        CString part = child ? child->toString(level - 1, width - 1) : CString("x");
        const std::uint64_t wanted =
            child ? (child->depth + 1 >= 63 ? ~std::uint64_t(0) : std::uint64_t(1) << (child->depth + 1)) : 2;
        while (part.Length() < wanted && part.Length() < width)
            part += ' ';
        text += part;
    }
    return text;
}

CString CColorMap::toString() const {
    CString text("tree\n");
    // Prints at most ten rows, levels 0 to 9, each with width 10.
    const unsigned int last = std::min<std::uint32_t>(depth, 9);
    for (unsigned int level = 0; level <= last; ++level) {
        text += toString(level, 10);
        text += "\n";
    }
    return text;
}

// ---------------------------------------------------------------------------
// Block coder

std::uint32_t fuseColors(const std::uint32_t* ids, unsigned int stride, unsigned int x0, unsigned int y0,
                         unsigned int size) {
    // Returns the block's common id plus one, or 0 when any pixel differs; the offset lets id 0
    // still mark a uniform block, so a 2 x 2 block of id 0 returns 1.
    const std::uint32_t id = ids[x0 + std::size_t(y0) * stride];
    for (unsigned int y = y0; y < y0 + size; ++y)
        for (unsigned int x = x0; x < x0 + size; ++x)
            if (ids[x + std::size_t(y) * stride] != id)
                return 0;
    return id + 1;
}

// Writes the code for the size x size block at (x0, y0) and returns the same value fuseColors
// would. Above minBlock it writes flag 0 and then the four quadrants in the order top-left,
// top-right, bottom-right, bottom-left. If all four come back uniform with the same id, it rewinds
// to the mark and writes flag 1 and the id instead. So a 4 x 4 block of one id with minBlock 2
// costs 1 + idBits bits rather than 1 + 4(1 + idBits).
std::uint32_t sectorField(const std::uint32_t* ids, unsigned int stride, CBitStream* stream, unsigned int x0,
                          unsigned int y0, unsigned int size, unsigned int idBits, unsigned int minBlock) {
    if (minBlock < size) {
        const std::uint32_t noted = stream->tellBits();
        stream->mark();
        stream->push(0);
        const unsigned int h = size / 2;
        const std::uint32_t a = sectorField(ids, stride, stream, x0, y0, h, idBits, minBlock);
        const std::uint32_t b = sectorField(ids, stride, stream, x0 + h, y0, h, idBits, minBlock);
        const std::uint32_t c = sectorField(ids, stride, stream, x0 + h, y0 + h, h, idBits, minBlock);
        const std::uint32_t d = sectorField(ids, stride, stream, x0, y0 + h, h, idBits, minBlock);
        if (a != 0 && a == b && a == c && a == d) {
            stream->dropRecall();
            // After the rewind, the stream must be back at the position noted before the mark;
            // otherwise the collapsed code would not start where the block began.
            if (stream->tellBits() != noted)
                ErrMessage("compression_error: drop-back-error");
            stream->push(1);
            pushId(stream, a - 1, idBits);
            return a;
        }
        // Mixed quadrants keep their code, and the mark is discarded.
        stream->ignoreRecall();
        return 0;
    }
    const std::uint32_t fused = fuseColors(ids, stride, x0, y0, size);
    if (fused) {
        stream->push(1);
        pushId(stream, fused - 1, idBits);
        return fused;
    }
    // A mixed smallest block lists every pixel's id column by column (x outer, y inner), which
    // readBlock reads back in the same order.
    stream->push(0);
    for (unsigned int x = x0; x < x0 + size; ++x)
        for (unsigned int y = y0; y < y0 + size; ++y)
            pushId(stream, ids[x + std::size_t(y) * stride], idBits);
    return 0;
}

namespace {

// Reads the quadtree code of the block at (x0, y0) and hands every area it
// names to fill(x, y, size, id): a uniform block whole, a smallest block that
// lists its ids pixel by pixel. Stops at the first read past the stream's
// end (the stream's error flag).
template <typename Fill>
void readBlock(CBitStream* stream, unsigned int x0, unsigned int y0, unsigned int size, unsigned int idBits,
               unsigned int minBlock, Fill& fill) {
    const unsigned char uniform = stream->get();
    if (stream->error)
        return;
    if (uniform) {
        const std::uint32_t id = readId(stream, idBits);
        if (!stream->error)
            fill(x0, y0, size, id);
        return;
    }
    // Flag 0 above minBlock means four sub-blocks follow, in sectorField's quadrant order; reads
    // must mirror the writer bit for bit.
    if (size > minBlock) {
        const unsigned int h = size / 2;
        readBlock(stream, x0, y0, h, idBits, minBlock, fill);
        readBlock(stream, x0 + h, y0, h, idBits, minBlock, fill);
        readBlock(stream, x0 + h, y0 + h, h, idBits, minBlock, fill);
        readBlock(stream, x0, y0 + h, h, idBits, minBlock, fill);
        return;
    }
    for (unsigned int x = x0; x < x0 + size; ++x)
        for (unsigned int y = y0; y < y0 + size; ++y) {
            const std::uint32_t id = readId(stream, idBits);
            if (stream->error)
                return;
            fill(x, y, 1, id);
        }
}

} // namespace

void sectorReLink(std::uint32_t* ids, unsigned int stride, CBitStream* stream, unsigned int x0,
                  unsigned int y0, unsigned int size, unsigned int idBits, unsigned int minBlock) {
    // Writes id into every cell of the side x side area; stride is the row length of ids.
    auto fill = [ids, stride](unsigned int x, unsigned int y, unsigned int side, std::uint32_t id) {
        for (unsigned int row = y; row < y + side; ++row)
            std::fill_n(ids + x + std::size_t(row) * stride, side, id);
    };
    readBlock(stream, x0, y0, size, idBits, minBlock, fill);
}

// ---------------------------------------------------------------------------
// Image form

int CImage::compress(void* buffer, unsigned int length, bool search, unsigned char exponent) const {
    // Preconditions: a square image with a side of at least 64, 1 to 4 channels, and a buffer.
    if (width_ != height_ || height_ < 64 || channels_ == 0 || channels_ > 4 || !buffer)
        return -1;
    // The quadtree halves its blocks: on any other side it would leave
    // pixels uncoded, and the form would not restore the image.
    if (width_ & (width_ - 1))
        return -1;
    // Without search, the exponent goes into a 3-bit prefix, so only 0 to 7 are accepted.
    if (!search && exponent > 7)
        return -1;
    const unsigned int side = width_;
    const unsigned int channels = channels_;
    const std::size_t pixels = std::size_t(side) * side;

    // The palette is the sorted set of colours; the coded form depends only
    // on that order, so no search tree has to be built pixel by pixel.
    std::vector<std::uint32_t> keys(pixels);
    for (std::size_t p = 0; p < pixels; ++p)
        keys[p] = colourKey(data_ + p * channels, channels);
    std::vector<std::uint32_t> palette(keys);
    std::sort(palette.begin(), palette.end());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    const std::uint32_t count = std::uint32_t(palette.size());

    // Every colour ends before the buffer's last byte, as the coded ids
    // refer to all of them.
    if (length < 4 || std::uint64_t(count) * channels >= length - 4)
        return -1;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    // The colour count comes first as four bytes, low byte first, followed by each colour's
    // channels starting from the key's top byte: key 0x01020300 with 3 channels writes 1, 2, 3.
    out[0] = static_cast<unsigned char>(count);
    out[1] = static_cast<unsigned char>(count >> 8);
    out[2] = static_cast<unsigned char>(count >> 16);
    out[3] = static_cast<unsigned char>(count >> 24);
    for (std::uint32_t i = 0; i < count; ++i)
        for (unsigned int c = 0; c < channels; ++c)
            out[4 + std::size_t(i) * channels + c] = static_cast<unsigned char>(palette[i] >> (24 - 8 * c));

    // Each pixel's id is its colour's index in the sorted palette, found by binary search; the
    // keys are then freed because only the ids get coded.
    std::vector<std::uint32_t> ids(pixels);
    for (std::size_t p = 0; p < pixels; ++p)
        ids[p] = std::uint32_t(std::lower_bound(palette.begin(), palette.end(), keys[p]) - palette.begin());
    keys.clear();
    keys.shrink_to_fit();

    // Each id takes idWidth(count) bits, so 5 colours need 3 bits per id.
    const unsigned int idBits = idWidth(count);
    const std::uint32_t paletteEnd = 4 + count * channels;
    // The bit stream starts right after the palette and is capped at CBitStream::MaxBytes.
    const std::uint32_t room = std::min<std::uint32_t>(length - paletteEnd, CBitStream::MaxBytes);
    CBitStream stream(out + paletteEnd, room);

    unsigned int chosen = exponent;
    // Tries each smallest block side 2 << k that fits in the image, from 2 up to at most 256,
    // coding the whole image each time, and keeps the k with the fewest bytes (the first one on
    // ties); a side of 64 tries k from 0 to 5.
    if (search) {
        std::uint32_t best = 0;
        for (unsigned int k = 0; k <= 7 && (2u << k) <= side; ++k) {
            stream.reset();
            sectorField(ids.data(), side, &stream, 0, 0, side, idBits, 2u << k);
            const std::uint32_t used = stream.tellSize();
            if (k == 0 || used < best) {
                best = used;
                chosen = k;
            }
        }
    }
    stream.reset();
    const unsigned char prefix = static_cast<unsigned char>(chosen);
    // The chosen exponent goes first, as 3 bits; decompress reads it back and computes minBlock =
    // 2 << exponent.
    stream.push(&prefix, 3);
    sectorField(ids.data(), side, &stream, 0, 0, side, idBits, 2u << chosen);
    stream.finalize();
    if (stream.error)
        return -1;
    // Returns the total bytes used (count, palette and finalized stream), or -1 if the stream
    // reported an error.
    return int(paletteEnd + stream.tellSize());
}

// Fills an image whose width, height, channels and pixel buffer are already set; the coded form
// holds only the colour count, the palette and the quadtree code, not the image's size.
bool CImage::decompress(const void* data, unsigned int length) {
    const unsigned int channels = channels_;
    if (width_ != height_ || width_ == 0 || channels == 0 || !data_) {
        ErrMessage("decompression_error: image is not square");
        return false;
    }
    const unsigned char* in = static_cast<const unsigned char*>(data);
    if (!in || length < 4) {
        ErrMessage("decompression_error: stream range mismatch");
        return false;
    }
    const std::uint32_t count = std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 |
                                std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
    // Computed in 64 bits, so a large count cannot wrap around and slip past the length check.
    const std::uint64_t paletteEnd = 4 + std::uint64_t(count) * channels;
    if (paletteEnd > length) {
        ErrMessage("decompression_error: stream range mismatch");
        return false;
    }
    const unsigned char* palette = in + 4;
    const std::uint32_t streamBytes =
        std::min<std::uint32_t>(length - std::uint32_t(paletteEnd), CBitStream::MaxBytes);
    CBitStream stream(static_cast<const void*>(in + paletteEnd), streamBytes);

    // Blocks are written straight into the pixels: the quadtree's blocks do
    // not overlap, so the areas handed out add up to the pixels reached.
    const unsigned int side = width_;
    std::uint64_t reached = 0;
    bool idBeyondPalette = false;
    // Adds every area handed out to reached, even one with an id beyond the palette, and writes
    // valid areas by filling the block's first row and copying it to the rows below. Pixels are
    // written as they arrive, so a failing input may leave the image partly overwritten.
    auto fill = [&](unsigned int x0, unsigned int y0, unsigned int size, std::uint32_t id) {
        reached += std::uint64_t(size) * size;
        if (id >= count) {
            idBeyondPalette = true;
            return;
        }
        const unsigned char* colour = palette + std::size_t(id) * channels;
        unsigned char* first = pixel(x0, y0);
        if (channels == 1)
            std::memset(first, colour[0], size);
        else
            for (unsigned int x = 0; x < size; ++x)
                std::memcpy(first + std::size_t(x) * channels, colour, channels);
        const std::size_t rowBytes = std::size_t(size) * channels;
        const std::size_t stride = std::size_t(side) * channels;
        for (unsigned int y = 1; y < size; ++y)
            std::memcpy(first + y * stride, first, rowBytes);
    };
    unsigned char prefix = 0;
    stream.get(&prefix, 3);
    // Only the low 3 bits count, which gives a smallest block side from 2 to 256.
    const unsigned int minBlock = 2u << (prefix & 7);
    if (!stream.error)
        readBlock(&stream, 0, 0, side, idWidth(count), minBlock, fill);
    // The code must end exactly at length: trailing bytes and a read past the end both count as a
    // range fault.
    const bool rangeFault = stream.error || paletteEnd + stream.tellSize() != length;
    if (rangeFault)
        ErrMessage("decompression_error: stream range mismatch");
    // Pixels the code never reached count as ids beyond the palette.
    const bool idFault = idBeyondPalette || reached != std::uint64_t(side) * side;
    if (idFault)
        ErrMessage("decompression_error: at least one given id is above color-limit");
    // Both checks run and both may report a message before false is returned.
    return !rangeFault && !idFault;
}
