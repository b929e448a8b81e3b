/*
 * Holds a RIFF file in memory as a tree of chunks: each has an id and size, a padded byte buffer
 * if it is a leaf, a child list if it is a container (the root, or a chunk with the LIST id), and
 * a link to its next sibling. Loading goes through parse, which reads one header and either copies
 * the data or parses children recursively, sharing a LoadState that caps nesting and records
 * failure. saveToFile and saveToData first run resolveSize so container sizes match their
 * children, then write headers and data depth first. Each container keeps a cursor over its
 * children that first, next, select and the find methods move, and that the append, insert, erase
 * and resize methods act at.
 */
#include "io/riff_chunk.h"
#include "io/file_replace.h"
#include "io/whole_file.h"

#include "container/exception.h"
#include "io/riff_format.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Shared by every level of one parse: depth counts containers being parsed, failed records a chunk
// that did not fit or nesting past MaxDepth.
struct CRiffChunk::LoadState {
    unsigned depth = 0;
    bool failed = false;
};

namespace {

// A leaf's buffer: the data, a zero pad byte after an odd size.
unsigned char* leafCopy(const void* data, std::uint32_t size, std::uint32_t keep) {
    // Copies min(keep, size) bytes and zeroes the rest, pad included: size 5 with keep 3 gives 6
    // bytes, 3 copied and 3 zeroed. No buffer when the padded size is zero.
    std::uint64_t padded = Riff::padded(size);
    if (!padded)
        return nullptr;
    unsigned char* bytes = new unsigned char[padded];
    std::uint32_t copied = data ? std::min(keep, size) : 0;
    if (copied)
        std::memcpy(bytes, data, copied);
    std::memset(bytes + copied, 0, padded - copied);
    return bytes;
}

// A leaf without a buffer (a former container given another id) is saved
// as zeros, as toData saves it.
bool writeZeros(std::FILE* f, std::size_t count) {
    static const unsigned char zeros[4096] = {};
    while (count) {
        std::size_t part = std::min(count, sizeof zeros);
        if (std::fwrite(zeros, 1, part, f) != part)
            return false;
        count -= part;
    }
    return true;
}

} // namespace

CRiffChunk::CRiffChunk() : CRiffChunk(nullptr) {}

CRiffChunk::CRiffChunk(CRiffChunk* parentChunk)
    : streamPos(0), _data(nullptr), firstChild(nullptr), nextSibling(nullptr), cursor(nullptr),
      cursorPrev(nullptr), parent(parentChunk), cursorIndex(0), _info{Riff::RIFF, 0} {}

CRiffChunk::CRiffChunk(CRiffChunk* parentChunk, unsigned int id, const void* data, unsigned int size)
    : CRiffChunk(parentChunk) {
    _info.id = id;
    _info.size = size;
    _data = leafCopy(data, size, size);
}

CRiffChunk::~CRiffChunk() {
    delete[] _data;
    // The owned chunks (children and following siblings) are threaded into
    // one work list through their sibling links, so that neither long chains
    // nor deep nesting recurse.
    CRiffChunk* work = firstChild;
    // Children are put ahead of the siblings on the work list, and each chunk's links are cleared
    // before its delete, so its own destructor frees only its data.
    if (work) {
        CRiffChunk* last = work;
        while (last->nextSibling)
            last = last->nextSibling;
        last->nextSibling = nextSibling;
    } else {
        work = nextSibling;
    }
    firstChild = nextSibling = nullptr;
    while (work) {
        CRiffChunk* chunk = work;
        work = chunk->nextSibling;
        if (chunk->firstChild) {
            CRiffChunk* last = chunk->firstChild;
            while (last->nextSibling)
                last = last->nextSibling;
            last->nextSibling = work;
            work = chunk->firstChild;
        }
        chunk->firstChild = chunk->nextSibling = nullptr;
        delete chunk;
    }
}

// Deleting the first child frees the whole child list, since a chunk's destructor also frees the
// siblings after it.
void CRiffChunk::destroyChildren() {
    delete firstChild;
    firstChild = nullptr;
    cursor = cursorPrev = nullptr;
    cursorIndex = 0;
}

void CRiffChunk::clear() {
    destroyChildren();
    delete[] _data;
    _data = nullptr;
    _info.size = 0;
}

bool CRiffChunk::isContainer(bool root) const {
    return root || _info.id == Riff::LIST;
}

// Returns the bytes this chunk takes in data, 8 plus its padded size (size 5 takes 14), or 0 when
// nothing was read; a chunk too large for available is kept empty with failed set and consumes 8.
unsigned int CRiffChunk::parse(const unsigned char* data, std::uint32_t available, bool root,
                               LoadState& state) {
    clear();
    if (available < 8)
        return 0;
    std::memcpy(&_info.id, data, 4);
    const std::uint32_t headerSize = Riff::readLittleEndian(data + 4);
    const std::uint64_t padded = Riff::padded(headerSize);
    if (padded > available - 8u) {
        // Does not fit (pad included): kept empty.
        state.failed = true;
        return 8;
    }
    // A "RIFF" chunk may start with a form type, which is not kept.
    std::uint32_t dataStart = 8, dataSize = headerSize;
    // The test looks at the bytes after the four-byte form type; headerSize >= 8 and the fit check
    // above keep them inside data.
    if (_info.id == Riff::RIFF && headerSize >= 8 && Riff::looksLikeChunkId(data + 12)) {
        dataStart = 12;
        dataSize -= 4;
    }
    if (isContainer(root)) {
        if (state.depth >= MaxDepth) {
            state.failed = true;
            return 0;
        }
        ++state.depth;
        std::uint32_t position = dataStart, remaining = dataSize;
        CRiffChunk* last = nullptr;
        // Children are read while a full header remains, so fewer than 8 trailing bytes are
        // skipped; a failure anywhere below ends every loop above it.
        while (remaining >= 8 && !state.failed) {
            CRiffChunk* child = new CRiffChunk(this);
            (last ? last->nextSibling : firstChild) = child;
            unsigned int consumed = child->parse(data + position, remaining, false, state);
            if (consumed == 0) {
                // Nothing read: the empty child is not kept.
                (last ? last->nextSibling : firstChild) = nullptr;
                delete child;
                break;
            }
            last = child;
            position += consumed;
            remaining -= consumed;
        }
        --state.depth;
    } else {
        _data = leafCopy(data + dataStart, dataSize, dataSize);
    }
    // For a form with its type dropped, the kept size is 4 less than the header's, while the
    // returned count still covers the whole chunk.
    _info.size = dataSize;
    cursor = cursorPrev = nullptr;
    cursorIndex = 0;
    return static_cast<unsigned int>(8 + padded);
}

// Unlike loadFromData, a failure inside the chunk does not turn the result into 0; the bytes
// consumed are still returned.
unsigned int CRiffChunk::fromFile(std::FILE* f, unsigned int available, bool root) {
    clear();
    unsigned char head[8];
    if (available < 8 || !f || std::fread(head, 1, 8, f) != 8)
        return 0;
    const std::uint64_t block = Riff::blockSize(Riff::readLittleEndian(head + 4));
    if (block > available) {
        // The header alone decides this; the parser reports it the same way.
        LoadState state;
        return parse(head, 8, root, state);
    }
    // The chunk is read whole and parsed like a memory block, so that a file
    // and the same bytes in memory load alike. A file shorter than its
    // header claims is read only as far as it goes.
    std::vector<unsigned char> bytes(head, head + 8);
    if (!WholeFile::readUpTo(f, bytes, block))
        return 0;
    LoadState state;
    return parse(bytes.data(), static_cast<std::uint32_t>(bytes.size()), root, state);
}

unsigned int CRiffChunk::fromData(const unsigned char* data, unsigned int available, bool root) {
    LoadState state;
    return parse(data, available, root, state);
}

bool CRiffChunk::loadFromFile(const char* path) {
    clear();
    std::vector<unsigned char> bytes;
    return WholeFile::read(path, bytes, 0xFFFFFFFFu) == WholeFile::Result::Ok &&
           loadFromData(bytes.data(), static_cast<unsigned int>(bytes.size())) != 0;
}

unsigned int CRiffChunk::loadFromData(const void* data, unsigned int length) {
    clear();
    LoadState state;
    unsigned int consumed = parse(static_cast<const unsigned char*>(data), length, true, state);
    return state.failed ? 0 : consumed;
}

// Sets each container's size to the sum of what its children return, bottom-up, and returns this
// chunk's block size, a container's being its size plus 8; leaf sizes are left as they are.
unsigned int CRiffChunk::resolveSize(bool root) {
    if (!isContainer(root))
        return static_cast<unsigned int>(Riff::blockSize(_info.size));
    std::uint32_t sum = 0;
    for (CRiffChunk* child = firstChild; child; child = child->nextSibling)
        sum += child->resolveSize(false);
    _info.size = sum;
    return sum + 8;
}

// Adds the bytes written to result; false when a header could not be
// written (a short data write is fatal; a file being replaced is discarded
// first, so that the fatal road leaves no temporary behind).
bool CRiffChunk::writeFile(std::FILE* f, bool root, unsigned int& result,
                           FileReplace::CReplacement* replacing) {
    unsigned char head[8];
    Riff::writeHeader(head, _info.id, _info.size);
    if (std::fwrite(head, 1, 8, f) != 8)
        return false;
    result += 8;
    if (isContainer(root)) {
        bool written = true;
        // A failed child header does not stop its siblings from being written; the failure is
        // carried in written.
        for (CRiffChunk* child = firstChild; child; child = child->nextSibling)
            written = child->writeFile(f, false, result, replacing) && written;
        return written;
    }
    std::size_t padded = static_cast<std::size_t>(Riff::padded(_info.size));
    if (padded && !(_data ? std::fwrite(_data, 1, padded, f) == padded : writeZeros(f, padded))) {
        if (replacing)
            replacing->discard();
        fatal(TCodeLocation("include/io/riff_handler", "toFile", 747),
              "[fwrite(_data,1,_info.size+_info.size%2,f)==_info.size+_info.size%2] evaluates to false");
    }
    result += static_cast<unsigned int>(padded);
    return true;
}

unsigned int CRiffChunk::toFile(std::FILE* f, bool root) {
    unsigned int result = 0;
    return writeFile(f, root, result, nullptr) ? result : 0;
}

bool CRiffChunk::saveToFile(const char* path) {
    FileReplace::CReplacement replacement(path);
    if (!replacement.isOpen())
        return false;
    // Sizes are resolved before any header is written, so each container's header matches what
    // follows it.
    resolveSize(true);
    unsigned int result = 0;
    // Written whole or not at all: a failed write leaves the old file.
    return writeFile(replacement.file(), true, result, &replacement) && replacement.commit();
}

unsigned int CRiffChunk::toData(unsigned char* out, bool root) {
    Riff::writeHeader(out, _info.id, _info.size);
    if (isContainer(root)) {
        std::uint32_t position = 8;
        for (CRiffChunk* child = firstChild; child; child = child->nextSibling)
            position += child->toData(out + position, false);
        return position;
    }
    std::uint32_t padded = static_cast<std::uint32_t>(Riff::padded(_info.size));
    if (padded && _data)
        std::memcpy(out + 8, _data, padded);
    else if (padded)
        std::memset(out + 8, 0, padded);
    return 8 + padded;
}

// out must hold as many bytes as resolveSize(true) returns, which is also the count returned.
unsigned int CRiffChunk::saveToData(void* out) {
    resolveSize(true);
    return toData(static_cast<unsigned char*>(out), true);
}

CRiffChunk* CRiffChunk::first() {
    cursor = firstChild;
    cursorPrev = nullptr;
    cursorIndex = 0;
    return cursor;
}

CRiffChunk* CRiffChunk::next() {
    if (!cursor)
        return nullptr;
    cursorPrev = cursor;
    cursor = cursor->nextSibling;
    ++cursorIndex;
    return cursor;
}

// Walks forward from the cursor and restarts from the first child only for an earlier index: at
// index 3, select(1) restarts, select(5) takes two steps. Past the last child it returns null with
// the cursor at null.
CRiffChunk* CRiffChunk::select(unsigned int index) {
    if (!cursor || index < cursorIndex)
        first();
    while (cursor && cursorIndex < index)
        next();
    return cursor && cursorIndex == index ? cursor : nullptr;
}

CRiffChunk* CRiffChunk::findFirst(unsigned int id) {
    first();
    while (cursor && cursor->_info.id != id)
        next();
    return cursor;
}

CRiffChunk* CRiffChunk::findFirst(const char* id) {
    return findFirst(Riff::idOf(id));
}

// Steps at least once before comparing, so repeated calls visit each later match in turn.
CRiffChunk* CRiffChunk::findNext(unsigned int id) {
    if (!cursor)
        return nullptr;
    do
        next();
    while (cursor && cursor->_info.id != id);
    return cursor;
}

CRiffChunk* CRiffChunk::findNext(const char* id) {
    return findNext(Riff::idOf(id));
}

// Walks the cursor to the last child and links the new leaf after it, leaving the cursor on the
// leaf.
CRiffChunk* CRiffChunk::appendBlock(unsigned int id, const void* data, unsigned int size) {
    if (!cursor)
        first();
    while (cursor && cursor->nextSibling)
        next();
    CRiffChunk* leaf = new CRiffChunk(this, id, data, size);
    if (cursor) {
        cursor->nextSibling = leaf;
        next();
    } else {
        firstChild = leaf;
        first();
    }
    return leaf;
}

CRiffChunk* CRiffChunk::appendBlock(const char* id, const void* data, unsigned int size) {
    return appendBlock(Riff::idOf(id), data, size);
}

// The new leaf takes the cursor's place and index, and the old current chunk moves one step on.
CRiffChunk* CRiffChunk::insertBlock(unsigned int id, const void* data, unsigned int size) {
    if (!cursor)
        return appendBlock(id, data, size);
    CRiffChunk* leaf = new CRiffChunk(this, id, data, size);
    leaf->nextSibling = cursor;
    (cursorPrev ? cursorPrev->nextSibling : firstChild) = leaf;
    cursor = leaf;
    return leaf;
}

CRiffChunk* CRiffChunk::insertBlock(const char* id, const void* data, unsigned int size) {
    return insertBlock(Riff::idOf(id), data, size);
}

// The chunk's sibling link is cut first so its destructor frees it alone; the cursor moves to the
// following chunk, which now has the same index.
bool CRiffChunk::eraseCurrent() {
    if (!cursor)
        return false;
    CRiffChunk* following = cursor->nextSibling;
    (cursorPrev ? cursorPrev->nextSibling : firstChild) = following;
    cursor->nextSibling = nullptr;
    delete cursor;
    cursor = following;
    return true;
}

// The new buffer keeps min(old, new size) bytes and zero-fills the rest; a chunk without a buffer
// comes out all zeros.
bool CRiffChunk::resizeCurrent(unsigned int newSize) {
    if (!cursor)
        return false;
    if (cursor->_info.size == newSize)
        return true;
    unsigned char* resized = leafCopy(cursor->_data, newSize, cursor->_data ? cursor->_info.size : 0);
    delete[] cursor->_data;
    cursor->_data = resized;
    cursor->_info.size = newSize;
    return true;
}

void CRiffChunk::setID(const char* id) {
    _info.id = Riff::idOf(id);
}

bool CRiffChunk::isID(const char* id) const {
    return _info.id == Riff::idOf(id);
}

unsigned int CRiffChunk::get(void* dst) const {
    if (_info.size && _data)
        std::memcpy(dst, _data, _info.size);
    else if (_info.size)
        std::memset(dst, 0, _info.size); // as such a chunk is saved
    return _info.size;
}

unsigned int CRiffChunk::get(void* dst, unsigned int max) const {
    unsigned int n = _data ? std::min(_info.size, max) : 0;
    if (n)
        std::memcpy(dst, _data, n);
    return n;
}

// Replaces the contents only at the same size; a size change goes through the parent's
// resizeCurrent.
bool CRiffChunk::overwrite(const void* data, unsigned int size) {
    if (size != _info.size || (size && !_data))
        return false;
    if (size)
        std::memcpy(_data, data, size);
    return true;
}

// Reads the next n bytes from streamPos and advances it; a read past size fails and leaves
// streamPos where it was.
bool CRiffChunk::streamPointer(void* dst, unsigned int n) {
    if (std::uint64_t(streamPos) + n > _info.size || (n && !_data))
        return false;
    if (n)
        std::memcpy(dst, _data + streamPos, n);
    streamPos += n;
    return true;
}
