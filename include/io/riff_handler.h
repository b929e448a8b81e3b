#pragma once
// A file of nested RIFF chunks, read and edited in place on disk.
//
// The cursor stands on one chunk of one container: it moves through the
// siblings, into "LIST" and "RIFF" chunks and back out, finds chunks by id,
// copies their data out whole, in part or as a stream of small reads, and
// the editing operations append, insert, drop, resize, overwrite and swap
// chunks with every enclosing header kept right.
//
// Every header is checked against its container and the file before the
// cursor moves onto it: a chunk whose data runs past its container or the
// file, or a container nested deeper than the stack holds, is not entered
// or stepped onto. After entering an empty container, or dropping its last
// chunk, the cursor stands on no chunk (hasChunk() is false) until a chunk
// is found or added.

#include "io/random_access_file.h"
#include "string/str_class.h"

#include <cstdint>

struct SRiffChunk {
    std::uint32_t id;
    std::uint32_t size;   // data size from the header, without pad
    std::uint32_t offset; // file offset of the data; the header is 8 bytes before
    std::uint32_t index;  // position among its siblings; 0xFFFFFFFF when not counted

    std::uint32_t blockEnd() const { return offset + size; }
    std::uint32_t root() const { return offset - 8; }
};

class CRiffFile : public CRandomAccessFile {
public:
    static constexpr unsigned StackSize = 256;
    static constexpr std::uint32_t Uncounted = 0xFFFFFFFFu;

    CRiffFile();
    explicit CRiffFile(const char* name);
    // Ends an open stream silently, then closes.
    ~CRiffFile() override;

    // Opens in direct access and enters the top chunk; false when the file
    // cannot be opened or holds no chunk header.
    bool open(const char* name);
    bool reopen();
    // Reads a caller's buffer as a read-only file.
    bool assign(unsigned char* buffer, std::uint32_t length);
    void close();
    bool reset();
    CString getFileName() const { return CString(fileName()); }

    // Navigation.
    bool enter();
    bool dropBack();
    bool first();
    bool next();
    bool select(unsigned int index);
    bool findFirst(const char* id);
    bool findFirst(unsigned int id);
    bool findNext(const char* id);
    bool findNext(unsigned int id);
    void mark();
    void recall();
    void forget();

    // Queries.
    // The cursor's record, read-only: edits go through the operations below.
    const SRiffChunk* getChunk() const { return &current; }
    bool hasChunk() const { return currentValid; }
    const char* getID();
    const char* mainID();
    const char* subID();
    std::uint32_t mainSize() const { return depth ? containers[0].size : 0; }
    std::uint32_t getSize() const { return current.size; }
    std::uint32_t getIndex() const { return current.index; }
    std::uint32_t getAddr() const { return current.offset; }
    bool isID(unsigned int id) const { return currentValid && current.id == id; }
    bool isID(const char* id) const;
    bool multipleOf(unsigned int n) const;
    std::uint32_t tell() const { return streamPos; }
    // Marks pushed and not yet recalled or forgotten.
    std::uint32_t markDepth() const { return markCount; }

    // Reading. Both return the chunk's full size, or 0 when the data could
    // not be read.
    std::uint32_t get(void* dst);
    std::uint32_t get(void* dst, unsigned int max);
    void openStream();
    void closeStream();
    bool skip(unsigned int n);
    bool streamPointer(void* dst, unsigned int n);

    // Editing in place; each needs update access (create, or beginWrite()
    // after open).
    bool create(const char* name);
    bool appendBlock(unsigned int id, const void* data, unsigned int size);
    bool appendBlock(const char* id, const void* data, unsigned int size);
    bool insertBlock(unsigned int id, const void* data, unsigned int size);
    bool insertBlock(const char* id, const void* data, unsigned int size);
    bool dropBlock();
    bool resizeBlock(unsigned int size);
    bool overwrite(const void* data, unsigned int size);
    bool swapBlocks(unsigned int a, unsigned int b);
    bool appendBlocks(CRiffFile& other);

    using CRandomAccessFile::overwrite;

private:
    SRiffChunk marks[StackSize];
    bool markValid[StackSize];
    std::uint32_t markCount; // counts on past StackSize; older entries are reused
    SRiffChunk containers[StackSize];
    std::uint32_t depth;
    SRiffChunk current;
    bool currentValid;
    char idText[5];
    bool streaming;
    std::uint32_t streamPos;
    std::uint32_t formType;

    const SRiffChunk& container() const { return containers[depth - 1]; }
    std::uint64_t dataEnd(const SRiffChunk& chunk) const;
    bool readHeader(std::uint64_t position, std::uint64_t end, SRiffChunk& chunk);
    bool step();
    void enterEmpty();
    bool readWhole(const SRiffChunk& chunk, unsigned char* dst);
    bool containerEditable(std::int64_t growth) const;
    bool maintainHeaders(std::int64_t d);
    std::uint32_t countedIndex();
    unsigned char* buildBlock(std::uint32_t id, const void* data, std::uint32_t size);
};
