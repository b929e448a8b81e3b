#pragma once
// Binary serialization: objects that write themselves to a byte stream and
// read themselves back. Counts are unsigned 32-bit little-endian values.

class IWriteStream {
public:
    virtual ~IWriteStream() = default;
    // Appends size bytes; true when all were taken. Must accept size 0.
    virtual bool write(const void* data, unsigned int size) = 0;
};

class IReadStream {
public:
    virtual ~IReadStream() = default;
    // Moves the next size bytes into data; false at the end of the data or
    // on an error. Must accept size 0.
    virtual bool read(void* data, unsigned int size) = 0;
};

// The element count that begins a serial form: 32 bits, little-endian.
inline bool writeSerialCount(IWriteStream& stream, unsigned int n) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                    static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    return stream.write(bytes, 4);
}

inline bool readSerialCount(IReadStream& stream, unsigned int& n) {
    unsigned char bytes[4];
    if (!stream.read(bytes, 4))
        return false;
    n = unsigned(bytes[0]) | unsigned(bytes[1]) << 8 | unsigned(bytes[2]) << 16 | unsigned(bytes[3]) << 24;
    return true;
}

// Reads size bytes into a byte container that grows with what arrives: each
// step is as large as what has arrived so far, at least 4 KiB and at most
// 1 MiB. So a damaged count costs about what the stream holds, and the
// container never holds more than twice what arrived plus the first step.
// False when the stream ends early.
template <typename Bytes> bool readBytesInSteps(IReadStream& stream, unsigned int size, Bytes& bytes) {
    constexpr unsigned int firstStepBytes = 4u << 10;
    constexpr unsigned int largestStepBytes = 1u << 20;
    bytes.clear();
    for (unsigned int done = 0; done < size;) {
        unsigned int step = done < firstStepBytes     ? firstStepBytes
                            : done < largestStepBytes ? done
                                                      : largestStepBytes;
        if (step > size - done)
            step = size - done;
        bytes.resize(static_cast<decltype(bytes.size())>(done) + step);
        if (!stream.read(&bytes[done], step))
            return false;
        done += step;
    }
    return true;
}

class ISerializable {
public:
    // Section size meaning "the section begins with its own element count".
    static constexpr unsigned int OwnCount = 0xFFFFFFFFu;

    virtual ~ISerializable() = default;
    virtual unsigned int serialSize(bool withCount) const = 0;
    virtual bool serialize(IWriteStream& stream, bool withCount) const = 0;
    virtual bool deserialize(IReadStream& stream, unsigned int sectionSize) = 0;
};
