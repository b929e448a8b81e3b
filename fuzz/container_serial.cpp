// Array deserialization over outside bytes: raw element arrays, arrays of
// strings and of arrays (their own serial forms), and queues, each read
// with its own count and from a fixed-size section.
#include "container/array.h"
#include "container/queue.h"
#include "string/str_class.h"
#include "support/fuzz_input.h"
#include "support/memory_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const unsigned fixedSection = input.byte();
    const std::string bytes = input.rest();

    checkSerialForm<CArray<int>>(bytes, ISerializable::OwnCount);
    checkSerialForm<CArray<std::uint16_t>>(bytes, fixedSection);
    checkSerialForm<CArray<char>>(bytes, ISerializable::OwnCount);
    checkSerialForm<CArray<char>>(bytes, fixedSection);
    checkSerialForm<CArray<CString>>(bytes, ISerializable::OwnCount);
    checkSerialForm<CArray<CArray<std::uint8_t>>>(bytes, ISerializable::OwnCount);

    // A queue that read a serial form is empty and works as a queue over
    // the slots read; one whose read failed still holds its waiting values.
    CQueue<int> queue(4);
    queue << 1 << 2;
    int value = -1;
    FUZZ_CHECK(queue.pop(value) && value == 1);
    FuzzReadStream in(bytes);
    if (queue.deserialize(in, ISerializable::OwnCount)) {
        FUZZ_CHECK(queue.isEmpty());
        for (int i = 0; i < 40; ++i)
            queue << i;
        for (int i = 0; i < 40; ++i)
            FUZZ_CHECK(queue.pop(value) && value == i);
    } else {
        FUZZ_CHECK(queue.pop(value) && value == 2);
    }
    FUZZ_CHECK(queue.isEmpty());
    return 0;
}
