/*
 * Keeps a byte buffer of storageSize bytes whose content runs from storage to writeEnd, with
 * freeSpace tracking what is left, and writes no terminator. Every write path goes through
 * makeRoom first. For a growable buffer makeRoom doubles the storage; for a fixed one it sets the
 * overflow flag and refuses. Only then are the bytes copied in. reset, resize and assignment clear
 * the flag, and toString copies the content out as a CString. Source pointers that lie inside the
 * storage are handled apart, because growing or shifting would move the bytes under them.
 */
#include "string/string_buffer.h"

#include "string/str_class.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

char* newStorage(unsigned int size) {
    return size ? new char[size] : nullptr;
}

void copyBytes(char* to, const char* from, unsigned int n) {
    if (n)
        std::memcpy(to, from, n);
}

} // namespace

// storage is null for size 0; the first growth then starts at 256 bytes.
CStringBuffer::CStringBuffer(unsigned int size, bool growable)
    : storage(newStorage(size)), writeEnd(storage), storageSize(size), freeSpace(size), overflow(false),
      growable(growable) {}

// Only the content is copied, into storage of the same size, and the overflow flag starts clear.
CStringBuffer::CStringBuffer(const CStringBuffer& other)
    : storage(newStorage(other.storageSize)), writeEnd(storage), storageSize(other.storageSize),
      freeSpace(other.freeSpace), overflow(false), growable(other.growable) {
    copyBytes(storage, other.storage, other.length());
    writeEnd = storage + other.length();
}

CStringBuffer::~CStringBuffer() {
    delete[] storage;
}

CStringBuffer& CStringBuffer::operator=(const CStringBuffer& other) {
    if (&other == this)
        return *this;
    // Storage is replaced only when the sizes differ; otherwise the old array is reused.
    if (storageSize != other.storageSize) {
        char* fresh = newStorage(other.storageSize);
        delete[] storage;
        storage = fresh;
        storageSize = other.storageSize;
    }
    copyBytes(storage, other.storage, other.length());
    writeEnd = storage + other.length();
    freeSpace = other.freeSpace;
    growable = other.growable;
    overflow = false;
    return *this;
}

CStringBuffer& CStringBuffer::operator=(const CString& text) {
    reset();
    write(text.c_str(), text.Length());
    return *this;
}

void CStringBuffer::reset() {
    writeEnd = storage;
    freeSpace = storageSize;
    overflow = false;
}

// The content is dropped, not kept: the buffer is empty afterwards.
void CStringBuffer::resize(unsigned int size) {
    char* fresh = newStorage(size);
    delete[] storage;
    storage = fresh;
    storageSize = size;
    reset();
}

bool CStringBuffer::allocate(unsigned int n) {
    return makeRoom(n);
}

bool CStringBuffer::insideStorage(const char* p) const {
    const std::less<const char*> before;
    // std::less gives a total order over all pointers, so this test is defined even for a pointer
    // into another array, where a plain < would not be.
    return storage && !before(p, storage) && before(p, storage + storageSize);
}

bool CStringBuffer::makeRoom(unsigned int n) {
    // The strict test keeps at least one byte free after every write.
    if (n < freeSpace)
        return true;
    if (!growable) {
        overflow = true;
        return false;
    }
    const unsigned int content = length();
    // Sizes are computed in 64 bits so that a request near 4 GiB is refused
    // instead of wrapping the doubling around.
    std::uint64_t size = storageSize ? std::uint64_t(storageSize) * 2 : 256;
    // Doubling goes on until more than n bytes stay free past the content: a 256-byte buffer
    // holding 250 bytes grows to 512 for n = 10.
    while (size - content <= n)
        size *= 2;
    if (size > 0xFFFFFFFFull) {
        overflow = true;
        return false;
    }
    char* fresh = new char[size];
    copyBytes(fresh, storage, content);
    delete[] storage;
    storage = fresh;
    writeEnd = storage + content;
    storageSize = static_cast<unsigned int>(size);
    freeSpace = storageSize - content;
    return true;
}

// Copies n bytes to the end; room must have been made.
void CStringBuffer::append(const char* bytes, unsigned int n) {
    copyBytes(writeEnd, bytes, n);
    writeEnd += n;
    freeSpace -= n;
}

bool CStringBuffer::write(const char* bytes, unsigned int n) {
    if (!bytes && n)
        return false;
    // Bytes taken from this buffer itself must be found again after growth.
    const bool own = bytes && insideStorage(bytes);
    const std::size_t offset = own ? std::size_t(bytes - storage) : 0;
    if (!makeRoom(n))
        return false;
    append(own ? storage + offset : bytes, n);
    return true;
}

CStringBuffer& CStringBuffer::operator<<(const char* text) {
    if (text)
        write(text, static_cast<unsigned int>(std::strlen(text)));
    return *this;
}

CStringBuffer& CStringBuffer::operator<<(const CString& text) {
    write(text.c_str(), text.Length());
    return *this;
}

CStringBuffer& CStringBuffer::operator<<(const StrStream::TNewLine&) {
    const char lineEnd = '\n';
    write(&lineEnd, 1);
    return *this;
}

CStringBuffer& CStringBuffer::operator<<(const StrStream::TSpace& blanks) {
    if (blanks.count <= 0)
        return *this;
    const unsigned int n = static_cast<unsigned int>(blanks.count);
    // On failure nothing is written, and a fixed buffer has already set its overflow flag.
    if (makeRoom(n)) {
        std::memset(writeEnd, ' ', n);
        writeEnd += n;
        freeSpace -= n;
    }
    return *this;
}

bool CStringBuffer::insert(unsigned int position, char c) {
    return insert(position, &c, 1);
}

bool CStringBuffer::insert(unsigned int position, const char* bytes, unsigned int n) {
    if (n == 0)
        return true;
    if (!bytes)
        return false;
    if (insideStorage(bytes)) {
        // The move below would shift the source under our feet.
        const std::string copy(bytes, n);
        return insert(position, copy.data(), n);
    }
    if (!makeRoom(n))
        return false;
    const unsigned int content = length();
    // A position past the content appends; the tail is moved right by n bytes before the new bytes
    // go in.
    if (position > content)
        position = content;
    std::memmove(storage + position + n, storage + position, content - position);
    std::memcpy(storage + position, bytes, n);
    writeEnd += n;
    freeSpace -= n;
    return true;
}

bool CStringBuffer::insert(unsigned int position, const CString& text) {
    return insert(position, text.c_str(), text.Length());
}

// position is 0-based. A position at or past the end is refused, and count is clamped: erasing 10
// from position 2 of "abcdef" leaves "ab".
bool CStringBuffer::erase(unsigned int position, unsigned int count) {
    const unsigned int content = length();
    if (position >= content)
        return false;
    if (count > content - position)
        count = content - position;
    std::memmove(storage + position, storage + position + count, content - position - count);
    writeEnd -= count;
    freeSpace += count;
    return true;
}

// Takes over the other buffer's storage without copying and leaves that buffer with no storage;
// neither overflow flag is touched.
void CStringBuffer::adoptFrom(CStringBuffer& other) {
    if (&other == this)
        return;
    delete[] storage;
    storage = other.storage;
    writeEnd = other.writeEnd;
    storageSize = other.storageSize;
    freeSpace = other.freeSpace;
    growable = other.growable;
    other.storage = nullptr;
    other.writeEnd = nullptr;
    other.storageSize = 0;
    other.freeSpace = 0;
}

CString CStringBuffer::toString() const {
    CString text;
    const unsigned int n = length();
    if (n) {
        // SetLength sizes the string before the bytes are copied into its text.
        text.SetLength(n);
        std::memcpy(text.c_str(), storage, n);
    }
    return text;
}
