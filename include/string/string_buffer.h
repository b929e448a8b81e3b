#pragma once
// An append buffer for assembling long texts: spare capacity that grows by
// doubling, so appends cost amortised constant time per byte, and one exact
// copy into a CString at the end. The content is not NUL-terminated.

#include "string/str_stream.h"

class CString;

class CStringBuffer {
public:
    // A buffer with storage of size bytes (none for 0). A buffer that is not
    // growable refuses every append that does not fit.
    explicit CStringBuffer(unsigned int size = 1024, bool growable = true);
    CStringBuffer(const CStringBuffer& other);
    virtual ~CStringBuffer();

    CStringBuffer& operator=(const CStringBuffer& other);
    CStringBuffer& operator=(const CString& text);

    // Empties the content and keeps the storage.
    void reset();
    // Replaces the storage by a new one of size bytes (none for 0), always.
    void resize(unsigned int size);
    // Makes room for n more bytes.
    bool allocate(unsigned int n);

    // Appends n bytes, NUL bytes included.
    bool write(const char* bytes, unsigned int n);
    CStringBuffer& operator<<(const char* text);
    CStringBuffer& operator<<(const CString& text);
    CStringBuffer& operator<<(const StrStream::TNewLine& lineEnd);
    CStringBuffer& operator<<(const StrStream::TSpace& blanks);

    // Insertions before a 0-based position; a position at or past the end
    // appends.
    bool insert(unsigned int position, char c);
    bool insert(unsigned int position, const char* bytes, unsigned int n);
    bool insert(unsigned int position, const CString& text);
    // Removes up to count bytes from position; false when position is not
    // inside the content.
    bool erase(unsigned int position, unsigned int count);

    // Takes over other's storage and content; other is left without storage.
    void adoptFrom(CStringBuffer& other);

    CString toString() const;

    char* root() { return storage; }
    const char* root() const { return storage; }
    unsigned int length() const { return static_cast<unsigned int>(writeEnd - storage); }
    // The last content byte, or 0 when the buffer is empty.
    char terminator() const { return writeEnd != storage ? writeEnd[-1] : 0; }

    unsigned int capacity() const { return storageSize; }
    unsigned int freeBytes() const { return freeSpace; }
    // Whether an append or insertion was refused since the last reset,
    // resize or assignment.
    bool overflowed() const { return overflow; }
    bool isGrowable() const { return growable; }

private:
    char* storage;
    char* writeEnd;
    unsigned int storageSize;
    // Always storageSize minus the content length. An append is made in place
    // only when it is shorter than this, so one byte always stays free.
    unsigned int freeSpace;
    bool overflow;
    bool growable;

    bool makeRoom(unsigned int n);
    bool insideStorage(const char* p) const;
    void append(const char* bytes, unsigned int n);
};
