#pragma once
// Byte-addressed access to one named file: read a block at any offset,
// overwrite it, and change the file's length in the middle (insert, erase)
// or at its end (append, resize).
//
// Direct access positions a C stream for every operation. A memory image
// reads the whole file into a buffer of 256-byte pages when it is opened and
// is read-only from then on. A borrowed alias points at another object's
// stream or at a caller's buffer, which it never closes or frees.
//
// A freshly opened file is read-only: resize, append and beginWrite() gain
// update access; overwrite, insert and erase need it already. Every
// operation reports failure by false or a null buffer. Offsets and lengths
// are 32-bit; every range is checked without wrapping.

#include <cstdint>
#include <cstdio>

class CRandomAccessFile {
public:
    enum OpenMode : std::int32_t { DirectAccess = 0, MemoryImage = 1 };
    static constexpr unsigned MaxNameLength = 153;
    // Largest image: its page count times 256 must stay 32-bit.
    static constexpr std::uint32_t MaxImageLength = 0xFFFFFF00u;

    CRandomAccessFile();
    CRandomAccessFile(const CRandomAccessFile&) = delete;
    CRandomAccessFile& operator=(const CRandomAccessFile&) = delete;
    virtual ~CRandomAccessFile();

    bool open(const char* name, OpenMode mode);
    // Creates or empties the file, then opens it.
    bool create(const char* name, OpenMode mode);
    // Empties the file of the current name, then opens it.
    bool recreate(OpenMode mode);
    bool reopen(OpenMode mode);
    void close();

    // Becomes a borrowed alias of the other object (its stream or image).
    void assign(const CRandomAccessFile& other);
    // Becomes a read-only memory image of the caller's buffer, which must
    // outlive the use and is never written.
    void assign(unsigned char* buffer, unsigned int length);

    bool isActive() const { return active; }
    bool writeAccess() const { return writeEnabled || writePossible; }
    // Whether update access is held now (not merely possible).
    bool updateEnabled() const { return writeEnabled; }
    // The C stream in direct access, null for a memory image; read-only
    // observers only (an alias shares its owner's).
    const std::FILE* stream() const { return f; }
    // The image buffer's size in pages of 256 bytes.
    std::uint32_t imagePages() const { return capacity; }
    bool beginWrite();
    bool update();
    std::uint32_t size() const { return length; }
    const char* fileName() const { return name; }

    bool extract(unsigned int offset, void* dst, unsigned int len);
    // A new array of len bytes (the caller deletes it with delete[]), or
    // null when the range is not inside the file or the read fails.
    unsigned char* extract(unsigned int offset, unsigned int len);
    // Writes inside the current length only.
    bool overwrite(unsigned int offset, const void* src, unsigned int len);
    bool overwrite(unsigned int offset, unsigned char value, unsigned int count);
    bool append(const void* src, unsigned int len);
    bool append(unsigned char value, unsigned int count);
    bool insert(unsigned int offset, const void* src, unsigned int len);
    bool insert(unsigned int offset, unsigned char value, unsigned int count);
    bool erase(unsigned int offset, unsigned int count);
    bool resize(unsigned int newLength);
    bool applyBufferSize(unsigned int newLength);
    bool openStream(bool write);

private:
    std::FILE* f;
    unsigned char* data;
    bool writeEnabled;
    bool writePossible;
    bool active;
    bool changed;
    bool borrowed;
    std::uint32_t length;
    std::uint32_t capacity; // image buffer size in pages of 256 bytes
    OpenMode mode;
    char name[256];

    bool setName(const char* newName);
    bool readSize(std::uint32_t& size);
    bool seekTo(std::uint64_t offset);
    bool writeFill(unsigned char value, std::uint64_t count);
    bool fillAt(unsigned int offset, unsigned char value, unsigned int count);
    void releaseBuffer();
    void forgetStream();
    template <typename Write> bool insertWith(unsigned int offset, unsigned int count, Write write);
};
