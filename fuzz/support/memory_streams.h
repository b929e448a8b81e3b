#pragma once
// Byte streams over memory for the serialization targets.

#include "container/serializable.h"
#include "fuzz_input.h"

#include <cstring>
#include <string>

class FuzzReadStream : public IReadStream {
public:
    explicit FuzzReadStream(const std::string& bytes) : bytes_(bytes) {}

    bool read(void* data, unsigned int size) override {
        if (size > bytes_.size() - position_)
            return false;
        if (size)
            std::memcpy(data, bytes_.data() + position_, size);
        position_ += size;
        return true;
    }

    std::size_t consumed() const { return position_; }

private:
    const std::string& bytes_;
    std::size_t position_ = 0;
};

class FuzzWriteStream : public IWriteStream {
public:
    bool write(const void* data, unsigned int size) override {
        bytes.append(static_cast<const char*>(data), size);
        return true;
    }

    std::string bytes;
};

// Reads an object's serial form from the bytes. When it loads, writing it
// must give as many bytes as it consumed (as many as it says it needs), and
// reading that back and writing again must give the same bytes.
template <typename T> void checkSerialForm(const std::string& bytes, unsigned sectionSize) {
    T object;
    FuzzReadStream in(bytes);
    if (!object.deserialize(in, sectionSize))
        return;
    FuzzWriteStream out;
    const bool withCount = sectionSize == ISerializable::OwnCount;
    FUZZ_CHECK(object.serialize(out, withCount));
    FUZZ_CHECK(out.bytes.size() == object.serialSize(withCount));
    if (withCount)
        FUZZ_CHECK(out.bytes.size() == in.consumed());

    T again;
    FuzzReadStream written(out.bytes);
    FUZZ_CHECK(again.deserialize(written, withCount ? sectionSize : unsigned(out.bytes.size())));
    FuzzWriteStream rewritten;
    FUZZ_CHECK(again.serialize(rewritten, withCount));
    FUZZ_CHECK(rewritten.bytes == out.bytes);
}
