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

class ISerializable {
public:
    // Section size meaning "the section begins with its own element count".
    static constexpr unsigned int OwnCount = 0xFFFFFFFFu;

    virtual ~ISerializable() = default;
    virtual unsigned int serialSize(bool withCount) const = 0;
    virtual bool serialize(IWriteStream& stream, bool withCount) const = 0;
    virtual bool deserialize(IReadStream& stream, unsigned int sectionSize) = 0;
};
