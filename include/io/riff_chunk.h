#pragma once
// A RIFF chunk file held in memory as a tree of chunks: loaded whole from a
// file or a memory block, walked and edited freely, and written back with
// every container's size recomputed.
//
// A "LIST" chunk, and the root of a load or save, is a container whose
// content is its children; every other chunk is a leaf holding its data
// (with a zero pad byte after an odd size). Each chunk owns its first child
// and its next sibling.
//
// Loading checks every header against the bytes its container really has
// (pad included) and nests at most MaxDepth containers; a load that meets
// a chunk that does not fit reports failure. Files and memory blocks go
// through the same parser: a file is read into memory first. Any "RIFF"
// chunk whose fifth to eighth data bytes look like a chunk id starts with a
// form type, which is dropped (and never written).

#include <cstdint>
#include <cstdio>

namespace FileReplace {
class CReplacement;
}

class CRiffChunk {
public:
    static constexpr unsigned MaxDepth = 256;

    struct TInfo {
        std::uint32_t id;
        std::uint32_t size;
    };

    CRiffChunk();
    explicit CRiffChunk(CRiffChunk* parent);
    // A leaf with a copy of the data (zeros when data is null).
    CRiffChunk(CRiffChunk* parent, unsigned int id, const void* data, unsigned int size);
    CRiffChunk(const CRiffChunk&) = delete;
    CRiffChunk& operator=(const CRiffChunk&) = delete;
    // Destroys the subtree and every following sibling, without recursion.
    virtual ~CRiffChunk();

    void clear();
    // False when the file cannot be opened or read, or does not load
    // completely (as loadFromData of its bytes).
    bool loadFromFile(const char* path);
    // The bytes consumed, 0 when the block does not load completely.
    unsigned int loadFromData(const void* data, unsigned int length);
    // Read one chunk; the bytes consumed: 0 when nothing could be read (or
    // the file ends inside the chunk), 8 for a chunk larger than the bytes
    // available (kept empty). fromFile leaves the stream after the chunk.
    unsigned int fromFile(std::FILE* f, unsigned int available, bool root);
    unsigned int fromData(const unsigned char* data, unsigned int available, bool root);

    unsigned int resolveSize(bool root);
    // Writes the tree as a root with every container's size recomputed,
    // replacing the file whole (see io/file_replace.h): false, with an
    // existing file keeping its bytes, when it cannot be created or fully
    // written. A short data write takes the fatal road, as toFile does,
    // and leaves the old file too.
    bool saveToFile(const char* path);
    // The caller's buffer must hold resolveSize(true) bytes.
    unsigned int saveToData(void* out);
    // Both write this chunk with the sizes as they stand and return the
    // bytes written (headers, data and pads); toFile returns 0 when a header
    // could not be written.
    unsigned int toFile(std::FILE* f, bool root);
    unsigned int toData(unsigned char* out, bool root);

    // Navigation over the children.
    CRiffChunk* first();
    CRiffChunk* next();
    CRiffChunk* select(unsigned int index);
    CRiffChunk* findFirst(unsigned int id);
    CRiffChunk* findFirst(const char* id);
    CRiffChunk* findNext(unsigned int id);
    CRiffChunk* findNext(const char* id);
    CRiffChunk* current() const { return cursor; }
    std::uint32_t currentIndex() const { return cursorIndex; }

    // Editing the children through the cursor.
    CRiffChunk* appendBlock(unsigned int id, const void* data, unsigned int size);
    CRiffChunk* appendBlock(const char* id, const void* data, unsigned int size);
    CRiffChunk* insertBlock(unsigned int id, const void* data, unsigned int size);
    CRiffChunk* insertBlock(const char* id, const void* data, unsigned int size);
    bool eraseCurrent();
    bool resizeCurrent(unsigned int size);

    // This chunk itself.
    void setID(unsigned int id) { _info.id = id; }
    void setID(const char* id);
    std::uint32_t getID() const { return _info.id; }
    bool isID(unsigned int id) const { return _info.id == id; }
    bool isID(const char* id) const;
    std::uint32_t size() const { return _info.size; }
    bool multipleOf(unsigned int n) const { return n && _info.size && _info.size % n == 0; }
    // Copies size() bytes (zeros for a chunk without a data buffer) and
    // returns size().
    unsigned int get(void* dst) const;
    // The number of bytes copied: min(size, max).
    unsigned int get(void* dst, unsigned int max) const;
    bool overwrite(const void* data, unsigned int size);
    void openStream() { streamPos = 0; }
    bool streamPointer(void* dst, unsigned int n);
    void closeStream() {}

    CRiffChunk* parentChunk() const { return parent; }
    CRiffChunk* nextChunk() const { return nextSibling; }
    CRiffChunk* firstChildChunk() const { return firstChild; }

private:
    struct LoadState;

    std::uint32_t streamPos;
    unsigned char* _data;
    CRiffChunk* firstChild;
    CRiffChunk* nextSibling;
    CRiffChunk* cursor;
    CRiffChunk* cursorPrev;
    CRiffChunk* parent;
    std::uint32_t cursorIndex;
    TInfo _info;

    bool isContainer(bool root) const;
    unsigned int parse(const unsigned char* data, std::uint32_t available, bool root, LoadState& state);
    void destroyChildren();
    bool writeFile(std::FILE* f, bool root, unsigned int& result, FileReplace::CReplacement* replacing);
};
