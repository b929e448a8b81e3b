/*
 * In-memory write and read streams for serialization tests. Each can fail once a byte count would
 * pass a limit, and each counts its calls, failed ones included.
 */
#pragma once
// In-memory byte streams for serialization tests. Each can be told to fail
// once a given number of bytes has passed.

#include "container/serializable.h"

#include <cstring>
#include <string>
#include <vector>

class MemoryWriteStream : public IWriteStream {
public:
    // The default size_t(-1) is the largest count, so in practice no write fails.
    explicit MemoryWriteStream(size_t failAfter = size_t(-1)) : failAfter_(failAfter) {}

    bool write(const void* data, unsigned int size) override {
        ++calls;
        // Fails without appending when the total would pass failAfter_. With 8 bytes stored and a
        // limit of 10, writing 2 bytes succeeds and writing 4 fails.
        if (bytes.size() + size > failAfter_)
            return false;
        const unsigned char* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return true;
    }

    std::vector<unsigned char> bytes;
    unsigned calls = 0;

private:
    size_t failAfter_;
};

class MemoryReadStream : public IReadStream {
public:
    explicit MemoryReadStream(std::vector<unsigned char> source, size_t failAfter = size_t(-1))
        : bytes(std::move(source)), failAfter_(failAfter) {}

    bool read(void* data, unsigned int size) override {
        ++calls;
        // Fails without moving position when the read would run past the data or past failAfter_.
        // A zero-size read succeeds without touching data.
        if (position + size > bytes.size() || position + size > failAfter_)
            return false;
        if (size)
            std::memcpy(data, bytes.data() + position, size);
        position += size;
        return true;
    }

    size_t remaining() const { return bytes.size() - position; }

    std::vector<unsigned char> bytes;
    size_t position = 0;
    unsigned calls = 0;

private:
    size_t failAfter_;
};
