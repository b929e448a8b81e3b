/*
 * Gives offset-based reads and edits of one named file of at most 0xFFFFFFFF bytes, either through
 * a stdio stream (DirectAccess) or, for reading only, through a whole-file copy in a buffer of
 * 256-byte pages (MemoryImage). open and create record the name and call reopen, which opens the
 * file read-only and measures it; resize asks beginWrite to reopen it for update. insert, append
 * and erase are built from extract, resize and overwrite, moving the tail of the file through
 * memory. The assign overloads make this object a borrowed view of another object's stream and
 * buffer, or of a caller's buffer, which it never closes or frees.
 */
#include "io/random_access_file.h"

#include "container/exception.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint32_t PageSize = 256;
// Lengths and offsets are 32-bit, so no file over this many bytes is opened or grown.
constexpr std::uint64_t MaxFileLength = 0xFFFFFFFFu;

// Checks offset + len <= total without forming the sum, so it cannot wrap: offset 0xFFFFFFF0, len
// 0x20, total 0xFFFFFFFF fails since 0x20 > 0xF.
bool fits(std::uint64_t offset, std::uint64_t len, std::uint64_t total) {
    return offset <= total && len <= total - offset;
}

} // namespace

CRandomAccessFile::CRandomAccessFile()
    : f(nullptr), data(nullptr), writeEnabled(false), writePossible(false), active(false), changed(false),
      borrowed(false), length(0), capacity(0), mode(DirectAccess), name{} {}

// A borrowed object owns neither the stream nor the buffer, so it closes and frees nothing.
CRandomAccessFile::~CRandomAccessFile() {
    if (borrowed)
        return;
    close();
    releaseBuffer();
}

void CRandomAccessFile::releaseBuffer() {
    if (!borrowed)
        delete[] data;
    data = nullptr;
    capacity = 0;
}

void CRandomAccessFile::forgetStream() {
    f = nullptr;
    writeEnabled = false;
    writePossible = false;
}

bool CRandomAccessFile::setName(const char* newName) {
    if (!newName)
        return false;
    std::size_t n = std::strlen(newName);
    if (n == 0 || n > MaxNameLength)
        return false;
    std::memcpy(name, newName, n + 1);
    return true;
}

bool CRandomAccessFile::open(const char* newName, OpenMode newMode) {
    close();
    if (!setName(newName))
        return false;
    return reopen(newMode);
}

bool CRandomAccessFile::create(const char* newName, OpenMode newMode) {
    close();
    if (!setName(newName))
        return false;
    return recreate(newMode);
}

bool CRandomAccessFile::recreate(OpenMode newMode) {
    if (!name[0])
        return false;
    if (active && !borrowed && f) {
        std::fclose(f);
        forgetStream();
        active = false;
    }
    std::FILE* empty = std::fopen(name, "wb");
    if (!empty)
        return false;
    std::fclose(empty);
    changed = true;
    return reopen(newMode);
}

// Measures the file by seeking to its end, then rewinds the stream; sizes past MaxFileLength are
// refused.
bool CRandomAccessFile::readSize(std::uint32_t& size) {
    if (fseeko(f, 0, SEEK_END) != 0)
        return false;
    off_t end = ftello(f);
    if (fseeko(f, 0, SEEK_SET) != 0 || end < 0 || static_cast<std::uint64_t>(end) > MaxFileLength)
        return false;
    size = static_cast<std::uint32_t>(end);
    return true;
}

// Both modes open read-only first; write access comes later from beginWrite. DirectAccess keeps
// the stream, while MemoryImage reads the whole file into a fresh buffer and closes it.
bool CRandomAccessFile::reopen(OpenMode newMode) {
    if (active && !borrowed && f)
        std::fclose(f);
    forgetStream();
    changed = false;
    if (borrowed) {
        // The borrowed buffer is the owner's; drop it without freeing.
        data = nullptr;
        capacity = 0;
        borrowed = false;
    }
    mode = newMode;
    active = false;
    if (newMode != DirectAccess && newMode != MemoryImage)
        return false;
    if (newMode == DirectAccess)
        releaseBuffer();
    if (!name[0] || !openStream(false))
        return false;
    std::uint32_t fileSize = 0;
    if (!readSize(fileSize)) {
        std::fclose(f);
        forgetStream();
        return false;
    }
    if (newMode == DirectAccess) {
        length = fileSize;
        active = true;
        return true;
    }
    releaseBuffer();
    length = 0;
    bool loaded =
        applyBufferSize(fileSize) && (fileSize == 0 || std::fread(data, 1, fileSize, f) == fileSize);
    std::fclose(f);
    // The image keeps no stream and never gains update access.
    forgetStream();
    if (!loaded) {
        releaseBuffer();
        length = 0;
        return false;
    }
    active = true;
    return true;
}

void CRandomAccessFile::close() {
    if (!active || borrowed)
        return;
    if (f)
        std::fclose(f);
    forgetStream();
    active = false;
}

// Shares other's stream and buffer pointers rather than their contents; other must stay open and
// alive while this object uses them, since a borrowed object never closes or frees them.
void CRandomAccessFile::assign(const CRandomAccessFile& other) {
    if (&other == this)
        return;
    close();
    releaseBuffer();
    f = other.f;
    data = other.data;
    writeEnabled = other.writeEnabled;
    writePossible = other.writePossible;
    active = other.active;
    changed = other.changed;
    length = other.length;
    capacity = other.capacity;
    mode = other.mode;
    std::memcpy(name, other.name, sizeof name);
    borrowed = true;
    if (mode == MemoryImage)
        writeEnabled = writePossible = false;
}

// Wraps a caller's buffer of bufferLength bytes as a read-only image; capacity 0 and borrowed keep
// it from being resized or freed.
void CRandomAccessFile::assign(unsigned char* buffer, unsigned int bufferLength) {
    close();
    releaseBuffer();
    forgetStream();
    length = bufferLength;
    mode = MemoryImage;
    data = buffer;
    capacity = 0;
    changed = false;
    borrowed = true;
    active = true;
}

// With write, "w+b" creates or empties the file for reading and writing, falling back to
// read-only; without it the file opens read-only with writePossible set, so beginWrite may upgrade
// it.
bool CRandomAccessFile::openStream(bool write) {
    // A borrowed stream belongs to its owner; replacing it would leave the
    // owner with a closed stream.
    if (borrowed || !name[0])
        return false;
    if (write) {
        f = std::fopen(name, "w+b");
        writeEnabled = writePossible = f != nullptr;
        if (!f)
            f = std::fopen(name, "rb");
        return f != nullptr;
    }
    f = std::fopen(name, "rb");
    writePossible = true;
    writeEnabled = false;
    return f != nullptr;
}

// Upgrades a read-only stream by reopening the same file "r+b", which keeps its contents; on
// failure it falls back to "rb" and clears writePossible, so the upgrade is not tried again.
bool CRandomAccessFile::beginWrite() {
    if (writeEnabled)
        return true;
    if (!writePossible || !f || !active || borrowed)
        return false;
    std::fclose(f);
    f = std::fopen(name, "r+b");
    writeEnabled = writePossible = f != nullptr;
    if (f)
        return true;
    f = std::fopen(name, "rb");
    active = f != nullptr;
    return false;
}

// Reports and clears changed: the first call after a change in DirectAccess mode returns false,
// every other call returns writeEnabled.
bool CRandomAccessFile::update() {
    if (changed) {
        changed = false;
        if (mode == DirectAccess)
            return false;
    }
    return writeEnabled;
}

bool CRandomAccessFile::seekTo(std::uint64_t offset) {
    return f && fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// Image reads are bounds-checked against length and accept len 0; stream reads reject len 0 and
// fail on any short read.
bool CRandomAccessFile::extract(unsigned int offset, void* dst, unsigned int len) {
    if (mode == MemoryImage) {
        if (!fits(offset, len, length) || (len && !data))
            return false;
        if (len)
            std::memcpy(dst, data + offset, len);
        return true;
    }
    if (len == 0 || !seekTo(offset))
        return false;
    return std::fread(dst, 1, len, f) == len;
}

// The caller owns the returned block and frees it with delete[]; null on an empty or out-of-range
// request or a failed read.
unsigned char* CRandomAccessFile::extract(unsigned int offset, unsigned int len) {
    // The range is checked before anything is allocated: lengths often come
    // from the file itself.
    if (len == 0 || !fits(offset, len, length))
        return nullptr;
    std::unique_ptr<unsigned char[]> block(new unsigned char[len]);
    if (!extract(offset, block.get(), len))
        return nullptr;
    return block.release();
}

// Rewrites bytes only inside the current length and only in DirectAccess mode; growing goes
// through resize or append. Once write access is granted, changed is set even when the range is
// refused.
bool CRandomAccessFile::overwrite(unsigned int offset, const void* src, unsigned int len) {
    if (!writeEnabled)
        return false;
    changed = true;
    if (mode != DirectAccess || len == 0 || !fits(offset, len, length) || !seekTo(offset))
        return false;
    return std::fwrite(src, 1, len, f) == len;
}

bool CRandomAccessFile::writeFill(unsigned char value, std::uint64_t count) {
    unsigned char block[4096];
    std::memset(block, value, sizeof block);
    while (count) {
        std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof block));
        if (std::fwrite(block, 1, part, f) != part)
            return false;
        count -= part;
    }
    return true;
}

// Neither checks write access nor sets changed; overwrite, append and insert see to those before
// calling it.
bool CRandomAccessFile::fillAt(unsigned int offset, unsigned char value, unsigned int count) {
    if (count == 0)
        return true;
    if (mode != DirectAccess || !fits(offset, count, length) || !seekTo(offset))
        return false;
    return writeFill(value, count);
}

bool CRandomAccessFile::overwrite(unsigned int offset, unsigned char value, unsigned int count) {
    if (!writeEnabled)
        return false;
    changed = true;
    return fillAt(offset, value, count);
}

// beginWrite comes first, so the first resize upgrades a read-only stream. Growing writes zeros
// from the old end and stops through fatal if that fails; shrinking truncates through the
// descriptor after a flush.
bool CRandomAccessFile::resize(unsigned int newLength) {
    if (!beginWrite())
        return false;
    changed = true;
    if (newLength == length)
        return true;
    if (mode != DirectAccess)
        return false;
    if (newLength > length) {
        if (!seekTo(length) || !writeFill(0, newLength - length) || std::fflush(f) != 0)
            fatal(TCodeLocation("include/io/random_access_file", "resize", 125),
                  "[fwrite(&dummy,1,1,f)==1] evaluates to false");
        length = newLength;
        return true;
    }
    // Cut in place: the kept bytes are never rewritten.
    if (std::fflush(f) != 0 || ftruncate(fileno(f), static_cast<off_t>(newLength)) != 0)
        return false;
    length = newLength;
    return true;
}

// The guard keeps end + len within MaxFileLength: at length 0xFFFFFFF0, appending 0x20 bytes
// fails, as only 0xF more would fit.
bool CRandomAccessFile::append(const void* src, unsigned int len) {
    std::uint32_t end = length;
    if (len > MaxFileLength - end)
        return false;
    return resize(end + len) && overwrite(end, src, len);
}

bool CRandomAccessFile::append(unsigned char value, unsigned int count) {
    std::uint32_t end = length;
    if (count > MaxFileLength - end)
        return false;
    return resize(end + count) && fillAt(end, value, count);
}

// Moves the tail through memory: for length 10, inserting 3 at 4 reads bytes 4..9, grows to 13,
// writes them at 7..12, then write fills 4..6. Callers pass offset < length, so the tail is never
// empty.
template <typename Write>
bool CRandomAccessFile::insertWith(unsigned int offset, unsigned int count, Write write) {
    if (count > MaxFileLength - length)
        return false;
    std::uint32_t tailLength = length - offset;
    std::unique_ptr<unsigned char[]> tail(extract(offset, tailLength));
    if (!tail || !resize(length + count))
        return false;
    bool moved = overwrite(offset + count, tail.get(), tailLength);
    return moved && write();
}

// Needs write access already granted, unlike append; an offset at or past the end appends instead.
bool CRandomAccessFile::insert(unsigned int offset, const void* src, unsigned int len) {
    if (!writeEnabled)
        return false;
    changed = true;
    if (offset >= length)
        return append(src, len);
    return insertWith(offset, len, [&] { return overwrite(offset, src, len); });
}

bool CRandomAccessFile::insert(unsigned int offset, unsigned char value, unsigned int count) {
    if (!writeEnabled)
        return false;
    changed = true;
    if (offset >= length)
        return append(value, count);
    return insertWith(offset, count, [&] { return fillAt(offset, value, count); });
}

// For length 10, erasing 3 at 2 saves bytes 5..9, shrinks to 7, and writes them back at 2..6.
bool CRandomAccessFile::erase(unsigned int offset, unsigned int count) {
    if (!writeEnabled || !fits(offset, count, length))
        return false;
    if (count == 0)
        return true;
    std::uint32_t tailLength = length - offset - count;
    std::unique_ptr<unsigned char[]> tail;
    if (tailLength) {
        tail.reset(extract(offset + count, tailLength));
        if (!tail)
            return false;
    }
    if (!resize(length - count))
        return false;
    changed = true;
    return tailLength == 0 || overwrite(offset, tail.get(), tailLength);
}

// Rounds the length up to whole pages, 300 bytes giving 2 pages of 256, and reallocates only when
// the page count changes, keeping the first min(length, newLength) bytes. A borrowed buffer is
// never resized.
bool CRandomAccessFile::applyBufferSize(unsigned int newLength) {
    if (newLength > MaxImageLength || borrowed)
        return false;
    std::uint32_t pages = (newLength >> 8) + ((newLength & 0xFF) ? 1 : 0);
    if (pages != capacity) {
        unsigned char* fresh = pages ? new unsigned char[std::size_t(pages) * PageSize] : nullptr;
        std::uint32_t keep = std::min(length, newLength);
        if (data && fresh && keep)
            std::memcpy(fresh, data, keep);
        delete[] data;
        data = fresh;
        capacity = pages;
    }
    length = newLength;
    return true;
}
