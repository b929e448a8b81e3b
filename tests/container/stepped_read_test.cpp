// Readers that take a count from the stream commit memory only as the data
// arrives: whatever the count claims, no read asks for more than what has
// already arrived plus a small first step.
#include "container/array.h"
#include "string/str_class.h"
#include "string/string_template.h"

#include "support/memory_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr size_t firstStep = 4096;

// Remembers the largest amount any read asked for beyond what had arrived.
class WatchedReadStream : public MemoryReadStream {
public:
    using MemoryReadStream::MemoryReadStream;

    bool read(void* data, unsigned int size) override {
        if (size > position && size - position > largestAskBeyondArrived)
            largestAskBeyondArrived = size - position;
        return MemoryReadStream::read(data, size);
    }

    size_t largestAskBeyondArrived = 0;
};

// Reads an object from the stream; on success, gives its serial form
// without the count.
template <typename T> bool readAndWriteBack(IReadStream& in, unsigned sectionSize, std::string& content) {
    T object;
    if (!object.deserialize(in, sectionSize))
        return false;
    MemoryWriteStream out;
    EXPECT_TRUE(object.serialize(out, false));
    content.assign(out.bytes.begin(), out.bytes.end());
    return true;
}

struct Reader {
    const char* name;
    unsigned elementBytes; // what one counted element takes
    bool ownCount;         // the form begins with its count; else a section of the claimed size
    std::function<bool(IReadStream&, unsigned, std::string&)> read;
};

TEST(SteppedRead, MemoryFollowsWhatArrivesWhateverTheCountClaims) {
    const Reader readers[] = {
        {"CString", 1, true, readAndWriteBack<CString>},
        {"CString section", 1, false, readAndWriteBack<CString>},
        {"CStringTemplate", 1, true, readAndWriteBack<CStringTemplate<char>>},
        {"CArray<int>", 4, true, readAndWriteBack<CArray<int>>},
        {"CArray<char>", 1, true, readAndWriteBack<CArray<char>>},
        {"CArray<uint16_t> section", 2, false, readAndWriteBack<CArray<std::uint16_t>>},
    };
    struct Form {
        const char* what;
        size_t claimedBytes;
        size_t presentBytes;
    };
    const Form forms[] = {
        {"256 MiB claimed, 4 bytes there", size_t(256) << 20, 4},
        {"1 MiB claimed, 4 bytes there", size_t(1) << 20, 4},
        {"100 KiB claimed, 10000 bytes there", 100 << 10, 10000},
        {"8 bytes", 8, 8},
        {"300000 bytes", 300000, 300000},
        {"2 MiB and 4 bytes", (size_t(2) << 20) + 4, (size_t(2) << 20) + 4},
    };
    for (const Reader& reader : readers) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(reader.name) + ": " + form.what);
            std::string payload(form.presentBytes, '\0');
            for (size_t i = 0; i < payload.size(); ++i)
                payload[i] = char(i % 251 + 1);
            std::vector<unsigned char> bytes;
            if (reader.ownCount) {
                const unsigned count = unsigned(form.claimedBytes / reader.elementBytes);
                for (int shift = 0; shift < 32; shift += 8)
                    bytes.push_back(static_cast<unsigned char>(count >> shift));
            }
            bytes.insert(bytes.end(), payload.begin(), payload.end());
            WatchedReadStream in(bytes);
            std::string content;
            const bool read = reader.read(
                in, reader.ownCount ? ISerializable::OwnCount : unsigned(form.claimedBytes), content);
            EXPECT_EQ(read, form.claimedBytes == form.presentBytes);
            if (read) {
                EXPECT_TRUE(content == payload);
            }
            EXPECT_LE(in.largestAskBeyondArrived, firstStep);
        }
    }
}

} // namespace
